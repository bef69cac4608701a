/*
 * Turns a video site's page address into a playable link, and sorts the redirects that a page
 * request follows. SiteLinkResolution goes through four site steps in a fixed order. Each step the
 * current link matches asks for one request, a fetched page or a posted form, and its answer
 * replaces the link before the next step is tested. ResolveSiteLink runs those requests through
 * the SiteRequests functions and decodes the table's escapes in the final link. ClassifyRedirect
 * turns a redirect's destination into a rule number and what to play, if anything.
 */
#include "playback/SiteLinks.h"

#include "platform/ProgramError.h"
#include "settings/SiteHosts.h"
#include "playback/TextCut.h"

namespace {

struct Escape {
    const char *escape;
    char character;
};

// Applied in this order: "%25" comes fourth, so "%252F" ends as "/" but "%2520" as "%20".
const Escape EscapeTable[] = {
    {"%20", ' '}, {"%23", '#'}, {"%24", '$'}, {"%25", '%'}, {"%26", '&'}, {"%2B", '+'},
    {"%2C", ','}, {"%2D", '-'}, {"%2E", '.'}, {"%2F", '/'}, {"%3A", ':'}, {"%3B", ';'},
    {"%3C", '<'}, {"%3D", '='}, {"%3E", '>'}, {"%3F", '?'}, {"%40", '@'}, {"%5B", '['},
    {"%5C", '\\'}, {"%5D", ']'}, {"%5E", '^'}, {"%5F", '_'}, {"%60", '`'}, {"%7B", '{'},
    {"%7C", '|'}, {"%7D", '}'}, {"%7E", '~'},
};

// addVariable("url"  and  ");
const QString UrlVariableMarker = QStringLiteral("addVariable(\"url\"");
const QString CallEnd = QStringLiteral("\");");

QString getPage(const SiteRequests &requests, const QString &url)
{
    // A missing function throws ProgramError naming the address, so an empty std::function is
    // never called.
    if (!requests.getPage)
        throw ProgramError(QStringLiteral("No page client to fetch %1.").arg(url));
    return requests.getPage(url);
}

QString postForm(const SiteRequests &requests, const QString &url, const FormFields &fields)
{
    if (!requests.postForm)
        throw ProgramError(QStringLiteral("No form client to post to %1.").arg(url));
    return requests.postForm(url, fields);
}

// The page's video key and t token make the site's own video address.
QString youTubeVideoAddress(const QString &page)
{
    // Positions are 1-based, as the Copy(..., 1, ...) calls show, so p + 10 skips the ten
    // characters of "&video_id=".
    const qsizetype p = Pos(QStringLiteral("&video_id="), page);
    // The 15 characters after the marker; fewer when the marker is near the page's start.
    const QString key = Copy(Copy(page, p + 10, 15), 1, p - 1);
    const qsizetype q = Pos(QStringLiteral("&t="), page);
    const QString rest = Copy(page, q + 3, page.size());
    const qsizetype r = Pos(QStringLiteral("&"), rest);
    const QString token = Copy(rest, 1, r - 1);
    return QStringLiteral("http://") + YouTubeHost() + QStringLiteral("/get_video.php?video_id=") + key
           + QStringLiteral("&t=") + token + QStringLiteral("&.flv");
}

FormFields googleVideoFields(const QString &address)
{
    return {{QStringLiteral("url"), address}, {QStringLiteral("site"), QStringLiteral("aa")}};
}

QString googleVideoFormAddress()
{
    return QStringLiteral("http://") + LinkServiceHost() + QStringLiteral("/keepvid.php");
}

// The link service answers with the download server's secure URL and a signature.
QString googleVideoAddress(const QString &answer)
{
    const qsizetype a = Pos(QStringLiteral("secureurl="), answer) + 10;
    const qsizetype b = Pos(QStringLiteral("&sigh="), answer);
    // b − a characters from a: the text between "secureurl=" and "&sigh=".
    const QString secureUrl = Copy(answer, a, b - a);
    return QStringLiteral("http://") + GoogleVideoDownloadHost()
           + QStringLiteral("/videodownload?version=0&secureurl=") + secureUrl;
}

// The upload address on the page, turned from the original file into its Flash version.
QString gubaVideoAddress(const QString &page)
{
    const qsizetype p = Pos(QStringLiteral("http://") + GubaFreeHost() + QStringLiteral("/uploaditem/"), page);
    const QString rest = Copy(page, p, page.size());
    const qsizetype q = Pos(QStringLiteral("\""), rest);
    // The link runs from the host up to the first double quote after it.
    QString link = Copy(rest, 1, q - 1);
    link.replace(QStringLiteral("/original"), QStringLiteral("/flash"));
    // An .avi upload's type query becomes .flv, so the link names the Flash file.
    link.replace(QStringLiteral(".avi?mt=video/x-msvideo&"), QStringLiteral(".flv&"));
    return link + QStringLiteral("&.flv");
}

// The page sets the player's url variable: addVariable("url", "<link>");
QString dailymotionVideoAddress(const QString &page)
{
    const qsizetype p = Pos(UrlVariableMarker, page);
    const QString rest = Copy(page, p + 18, page.size());
    const qsizetype q = Pos(CallEnd, rest);
    // For addVariable("url", "X"); p + 18 skips the marker and its comma, so rest is ` "X");`. The
    // link starts at character 3 and is q − 3 = 1 character long.
    return Copy(rest, 3, q - 3) + QStringLiteral("&.flv");
}

} // namespace

QString DecodePercentEscapes(const QString &text)
{
    QString result = text;
    // The replacements are case-sensitive, so a lowercase escape such as "%2f" stays as it is.
    for (const Escape &row : EscapeTable)
        result.replace(QLatin1String(row.escape), QString(QLatin1Char(row.character)));
    return result;
}

SiteLinkResolution::SiteLinkResolution(const QString &address)
    : link_(address)
{
    // Even before any request, the constructor moves to the first step that applies, or to Done.
    skipSteps();
}

void SiteLinkResolution::skipSteps()
{
    // Each step looks at the link the steps before it left.
    while (stage_ != Stage::Done) {
        const bool applies = [this] {
            switch (stage_) {
            case Stage::YouTube: return Contains(link_, QStringLiteral("youtube"));
            case Stage::GoogleVideo: return Contains(link_, GoogleVideoMarker());
            case Stage::Guba: return Contains(link_, GubaDomain());
            case Stage::Dailymotion: return Contains(link_, QStringLiteral("dailymotion"));
            case Stage::Done: break;
            }
            return false;
        }();
        if (applies)
            return;
        // A step that does not match is passed over for good. Stages only move forward, so each
        // step runs at most once.
        stage_ = Stage(int(stage_) + 1);
    }
}

SiteRequest SiteLinkResolution::request() const
{
    if (stage_ == Stage::GoogleVideo)
        return {true, googleVideoFormAddress(), googleVideoFields(link_)};
    return {false, link_, {}};
}

void SiteLinkResolution::answer(const QString &body)
{
    switch (stage_) {
    case Stage::YouTube: link_ = youTubeVideoAddress(body); break;
    case Stage::GoogleVideo: link_ = googleVideoAddress(body); break;
    case Stage::Guba: link_ = gubaVideoAddress(body); break;
    case Stage::Dailymotion: link_ = dailymotionVideoAddress(body); break;
    case Stage::Done: return;
    }
    // The answer has already replaced the link, so the next step tests the link this step
    // produced.
    stage_ = Stage(int(stage_) + 1);
    skipSteps();
}

QString SiteLinkResolution::link() const
{
    // "&.flv" on the results gives them the extension the player and the routing expect.
    return DecodePercentEscapes(link_);
}

QString ResolveSiteLink(const QString &address, const SiteRequests &requests)
{
    SiteLinkResolution resolution(address);
    while (!resolution.done()) {
        const SiteRequest request = resolution.request();
        // Each pass makes one request for the current step; request.post chooses between POST and
        // GET.
        resolution.answer(request.post ? postForm(requests, request.url, request.fields)
                                       : getPage(requests, request.url));
    }
    return resolution.link();
}

RedirectAction ClassifyRedirect(const QString &destination)
{
    const QString &dest = destination;
    const auto afterFile = [&dest] { return Copy(dest, Pos(QStringLiteral("file="), dest) + 5, dest.size()); };

    // The order matters here. "oldplayer" is tested first, so a destination that also holds
    // "flvplayer.swf?file=" plays as rule 1, without "&.flv" added.
    if (Contains(dest, QStringLiteral("oldplayer")))
        return {RedirectAction::PlayFlashVideo, afterFile(), 1};
    if (Contains(dest, GubaDomain() + QStringLiteral("/f/root"))) {
        const QString bid = Copy(dest, Pos(QStringLiteral("bid="), dest) + 4, dest.size());
        // A Guba root redirect becomes that site's watch page for the bid, which
        // RunPendingRedirects hands to PlayMedia's rules.
        return {RedirectAction::PlayMedia, QStringLiteral("http://") + GubaWebHost() + QStringLiteral("/watch/") + bid, 2};
    }
    if (Contains(dest, QStringLiteral("flvplayer.swf?file="))) {
        const QString link = afterFile();
        // A link to a .rar archive plays nothing and records rule 3.
        if (Contains(link, QStringLiteral(".rar")))
            return {RedirectAction::Nothing, QString(), 3};
        return {RedirectAction::PlayFlashVideo, link + QStringLiteral("&.flv"), 3};
    }
    if (Contains(dest, QStringLiteral("tudu")))
        return {RedirectAction::PlayFlashVideo, dest, 4};
    // Anything else plays nothing and counts as rule 5.
    return {RedirectAction::Nothing, QString(), 5};
}
