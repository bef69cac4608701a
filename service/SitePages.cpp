/*
 * Builds the service's two HTML pages, the web site and the new-version page, from one shared
 * template, each showing the latest version as VersionText writes it. page() wraps a title, a
 * style sheet and a body into a complete UTF-8 document.
 */
#include "SitePages.h"

namespace {

const char *const kProgramName = "Vistrella";

// Only the title is escaped here; style and body go in as given, so callers escape what they
// insert. The three-argument arg() fills %1 to %3 in one pass, so a '%' inside the body is not
// substituted again.
QByteArray page(const QString &title, const QString &style, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html lang=\"en\">\n"
                          "<head>\n"
                          "<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n"
                          "<style>%2</style>\n"
                          "</head>\n"
                          "<body>\n%3</body>\n"
                          "</html>\n")
        .arg(title.toHtmlEscaped(), style, body)
        .toUtf8();
}

} // namespace

QString VersionText(int number)
{
    // Negative numbers clamp to zero, giving "0.0.00".
    if (number < 0)
        number = 0;
    // 1700 gives 1700/1000 = 1, 1700/100%10 = 7 and 1700%100 = 0, padded to "00", so "1.7.00";
    // 12345 gives "12.3.45".
    return QStringLiteral("%1.%2.%3")
        .arg(number / 1000)
        .arg(number / 100 % 10)
        .arg(number % 100, 2, 10, QLatin1Char('0'));
}

QByteArray WebSitePage(int latestVersion)
{
    const QString program = QString::fromLatin1(kProgramName);
    const QString version = VersionText(latestVersion);
    const QString style = QStringLiteral(
        "body{margin:0;background:#111;color:#ddd;font-family:sans-serif;line-height:1.5}"
        "header{background:#222;padding:24px 32px;border-bottom:3px solid #e80}"
        "h1{margin:0;color:#fff;font-size:28px}"
        "main{padding:8px 32px 32px;max-width:720px}"
        "h2{color:#e80;font-size:18px;margin-top:28px}"
        "a{color:#fb4}"
        "ul{padding-left:20px}"
        ".version{font-size:15px;color:#aaa}");
    // %1 is the escaped program name and %2 the version text; each appears twice in the body.
    const QString body = QStringLiteral(
        "<header>\n"
        "<h1>%1</h1>\n"
        "<div class=\"version\">The latest version is %2.</div>\n"
        "</header>\n"
        "<main>\n"
        "<p>%1 is a video player for the desktop. It plays the video files on your computer, "
        "Flash video and the clips of video web sites, browses featured clips, web sites and "
        "their feeds from its own menu, downloads clips to watch later and keeps your own "
        "playlists of clips from around the web.</p>\n"
        "<h2>Your account</h2>\n"
        "<p>With an account you can share your playlists with other users of %1. "
        "<a href=\"/account.php\">Create an account</a>.</p>\n"
        "<h2>Shared playlists</h2>\n"
        "<p>See the <a href=\"/lists.php?id=vslplayer\">playlists our users have shared</a>.</p>\n"
        "<h2>Get the latest version</h2>\n"
        "<p>%1 %2 is out: <a href=\"/newversion/\">what is new</a>.</p>\n"
        "</main>\n")
        .arg(program.toHtmlEscaped(), version);
    return page(program, style, body);
}

QByteArray NewVersionPage(int latestVersion)
{
    // Drawn by a simple HTML renderer in a small window that crops the page's edges (about
    // ten pixels at the top and bottom, twenty at the right): the text sits in a padded
    // table cell, which such renderers honour where they drop a first paragraph's margin.
    const QString program = QString::fromLatin1(kProgramName);
    const QString version = VersionText(latestVersion);
    // Inserted as %3 into both the lead-in paragraph and the list, so they share one text size and
    // colour.
    const QString text = QStringLiteral("font-size:11px;color:#dddddd");
    const QString body = QStringLiteral(
        "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"18\"><tr><td>\n"
        "<p style=\"margin:0 0 6px 0;font-size:15px;font-weight:bold;color:#ffffff\">"
        "Version %2 is available</p>\n"
        "<p style=\"margin:0 0 4px 0;%3\">What is new in %1 %2:</p>\n"
        "<ul style=\"margin:0 0 6px 0;%3\">\n"
        "<li>Smoother playback of Flash video and of clips played by the engine.</li>\n"
        "<li>New sites and feeds to browse from the menu.</li>\n"
        "<li>Fixes to downloads and shared playlists.</li>\n"
        "</ul>\n"
        "<p style=\"margin:0;font-size:11px\">"
        "<a href=\"/\" style=\"color:#ffbb44\">Get it from the %1 web site</a></p>\n"
        "</td></tr></table>\n")
        .arg(program.toHtmlEscaped(), version, text);
    // The title is escaped inside page(); the body style sets the black background behind the
    // cell.
    return page(QStringLiteral("%1 %2 is available").arg(program, version),
                QStringLiteral("body{margin:0;background:#000000;color:#dddddd;font-family:sans-serif}"), body);
}
