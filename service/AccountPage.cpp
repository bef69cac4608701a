/*
 * Builds the HTML of the account page. form and created each put together the body of a page,
 * escaping the name and the problem they are given, and hand it to page, which wraps it in one
 * shared document with its styling. page escapes only the title, so whatever a caller puts into
 * the content must already be escaped.
 */
#include "AccountPage.h"

#include "AccountStore.h"

namespace AccountPage {

namespace {

// Both place holders are filled in one arg call, so a "%" in the escaped title is never read as
// "%2". The content goes in unescaped, so it must already be markup.
QByteArray page(const QString &title, const QString &content)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n"
               "<html lang=\"en\">\n"
               "<head>\n"
               "<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>%1</title>\n"
               "<style>\n"
               "body { font-family: sans-serif; background: #1c1c1c; color: #e8e8e8; margin: 3em auto;"
               " max-width: 28em; padding: 0 1em; }\n"
               "h1 { font-size: 1.4em; }\n"
               "label { display: block; margin: 1em 0 0.3em; }\n"
               "input { width: 100%; box-sizing: border-box; padding: 0.4em; }\n"
               "button { margin-top: 1.5em; padding: 0.5em 1.5em; }\n"
               ".problem { background: #5a1e1e; border: 1px solid #b33; padding: 0.6em; }\n"
               ".hint { color: #aaa; font-size: 0.9em; }\n"
               "</style>\n"
               "</head>\n"
               "<body>\n"
               "%2"
               "</body>\n"
               "</html>\n")
        .arg(title.toHtmlEscaped(), content)
        .toUtf8();
}

} // namespace

QByteArray form(const QString &name, const QString &problem)
{
    QString content = QStringLiteral("<h1>Create a Vistrella account</h1>\n");
    // On the first GET the problem is empty and no alert is shown.
    if (!problem.isEmpty())
        content += QStringLiteral("<p class=\"problem\" role=\"alert\">%1</p>\n").arg(problem.toHtmlEscaped());
    // "%2" and "%3" each stand twice; arg fills every place a number stands. The maxlength and
    // minlength attributes only guide the browser; accountPage checks the name and password again
    // on the server.
    content += QStringLiteral(
                   "<form method=\"post\" action=\"/account.php\" accept-charset=\"utf-8\">\n"
                   "<label for=\"user\">User name</label>\n"
                   "<input id=\"user\" name=\"user\" value=\"%1\" maxlength=\"%2\" required"
                   " autocomplete=\"username\">\n"
                   "<label for=\"password\">Password</label>\n"
                   "<input id=\"password\" name=\"password\" type=\"password\" minlength=\"%3\" required"
                   " autocomplete=\"new-password\">\n"
                   "<label for=\"password2\">Password again</label>\n"
                   "<input id=\"password2\" name=\"password2\" type=\"password\" minlength=\"%3\" required"
                   " autocomplete=\"new-password\">\n"
                   "<button type=\"submit\">Create account</button>\n"
                   "</form>\n"
                   "<p class=\"hint\">A user name has 1 to %2 letters, digits, dots, underscores or hyphens and"
                   " starts with a letter or a digit. A password has at least %3 characters.</p>\n")
                   // One pass, so that a "%" in the name is never taken for a place holder.
                   .arg(name.toHtmlEscaped(), QString::number(AccountStore::kMaxNameLength),
                        QString::number(AccountStore::kMinPasswordLength));
    return page(QStringLiteral("Create a Vistrella account"), content);
}

QByteArray created(const QString &name)
{
    // The name has passed checkName by now, but it is still escaped, like every value put into a
    // page.
    const QString content =
        QStringLiteral("<h1>Account created</h1>\n"
                       "<p>Your account <strong>%1</strong> is ready. Log in with it in the player's playlist"
                       " wizard to share your playlists with other users.</p>\n")
            .arg(name.toHtmlEscaped());
    return page(QStringLiteral("Account created"), content);
}

} // namespace AccountPage
