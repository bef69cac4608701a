#include "AccountEndpoints.h"

#include "AccountPage.h"
#include "AccountStore.h"
#include "FormFields.h"
#include "ListStore.h"
#include "PlaylistCheck.h"

#include <QHttpServerRequest>
#include <QUrl>

namespace {

using Status = QHttpServerResponse::StatusCode;

const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kXml = "text/xml; charset=utf-8";
const QString kListsPrefix = QStringLiteral("/lists/");

QHttpServerResponse text(const QByteArray &body, Status status = Status::Ok)
{
    return QHttpServerResponse(kText, body, status);
}

QHttpServerResponse html(const QByteArray &body, Status status)
{
    QHttpServerResponse response(kHtml, body, status);
    // The player opens the page with the password in its address: no cache keeps it and
    // no link from the page passes it on.
    response.setHeader("Cache-Control", "no-store");
    response.setHeader("Referrer-Policy", "no-referrer");
    return response;
}

// The fields of a GET's query or of a POSTed form; nothing for any other request.
std::optional<FormFields> fieldsOf(const QHttpServerRequest &request)
{
    if (request.method() == QHttpServerRequest::Method::Get)
        return FormFields(request.url().query(QUrl::FullyEncoded).toUtf8());
    if (request.method() == QHttpServerRequest::Method::Post) {
        const QByteArray type = request.value("Content-Type").split(';').value(0).trimmed().toLower();
        if (type == "application/x-www-form-urlencoded")
            return FormFields(request.body());
    }
    return std::nullopt;
}

// Whom failed logins are counted against: the client's address, or for IPv6 its /64
// network, which one user usually has whole.
QString clientOf(const QHttpServerRequest &request)
{
    const QHostAddress address = request.remoteAddress();
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        Q_IPV6ADDR bytes = address.toIPv6Address();
        for (int i = 8; i < 16; ++i)
            bytes[i] = 0;
        return QHostAddress(bytes).toString() + QStringLiteral("/64");
    }
    return address.toString();
}

QString xmlEscaped(QString value)
{
    return value.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// A User TV catalogue, line by line as the player writes one.
QByteArray catalogueText(const QList<SharedList> &lists, const QString &baseUrl)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n");
    for (const SharedList &list : lists) {
        const QString address = baseUrl + kListsPrefix + list.owner + QLatin1Char('/') + list.fileName;
        const QString title = list.fileName.chopped(4) + QStringLiteral(" (") + list.owner + QLatin1Char(')');
        out += QStringLiteral("  <Playlist>\r\n    <filename>") + xmlEscaped(address)
               + QStringLiteral("</filename>\r\n    <title>") + xmlEscaped(title)
               + QStringLiteral("</title>\r\n  </Playlist>\r\n");
    }
    out += QStringLiteral("</playlists>\r\n");
    return out.toUtf8();
}

// The wait after failed logins, in whole minutes rounded up.
QByteArray waitText(qint64 waitMs)
{
    const qint64 minutes = qMax<qint64>(1, (waitMs + 59999) / 60000);
    return "Too many failed logins; try again in " + QByteArray::number(minutes)
           + (minutes == 1 ? " minute." : " minutes.");
}

QString nameProblem(AccountStore::NameProblem problem)
{
    switch (problem) {
    case AccountStore::NameProblem::Empty:
        return QStringLiteral("Please choose a user name.");
    case AccountStore::NameProblem::TooLong:
        return QStringLiteral("A user name has at most %1 characters.").arg(AccountStore::kMaxNameLength);
    case AccountStore::NameProblem::BadCharacters:
        return QStringLiteral("A user name may hold only letters, digits, dots, underscores and hyphens, and"
                              " starts with a letter or a digit.");
    case AccountStore::NameProblem::None:
        break;
    }
    return {};
}

} // namespace

AccountEndpoints::AccountEndpoints(AccountStore &accounts, ListStore &lists)
    : accounts_(accounts)
    , lists_(lists)
{
}

std::optional<QHttpServerResponse> AccountEndpoints::answer(const QHttpServerRequest &request, const QString &baseUrl)
{
    const QString path = request.url().path(QUrl::FullyEncoded);
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    const bool known = path == QLatin1String("/check.php") || path == QLatin1String("/account.php")
                       || path == QLatin1String("/backend/addlist.php") || path == QLatin1String("/lists.php")
                       || path.startsWith(kListsPrefix);
    if (!known)
        return std::nullopt;

    if (path.startsWith(kListsPrefix) || path == QLatin1String("/lists.php")) {
        if (!get)
            return text("method not allowed\n", Status::MethodNotAllowed);
        if (path.startsWith(kListsPrefix))
            return sharedList(path);
        return catalogue(*fieldsOf(request), baseUrl);
    }
    if (!get && !post)
        return text("method not allowed\n", Status::MethodNotAllowed);
    const std::optional<FormFields> fields = fieldsOf(request);
    if (!fields)
        return text("a form is sent as application/x-www-form-urlencoded\n", Status::UnsupportedMediaType);
    if (path == QLatin1String("/check.php"))
        return check(*fields, clientOf(request));
    if (path == QLatin1String("/account.php"))
        return accountPage(request, *fields, clientOf(request));
    return addList(*fields, clientOf(request));
}

QHttpServerResponse AccountEndpoints::check(const FormFields &fields, const QString &client)
{
    const AccountStore::Login login =
        accounts_.login(fields.text(QStringLiteral("username")), fields.bytes(QStringLiteral("password")), client);
    return text(login == AccountStore::Login::Accepted ? "logged" : "failed");
}

QHttpServerResponse AccountEndpoints::accountPage(const QHttpServerRequest &request, const FormFields &fields,
                                                  const QString &client)
{
    const QString name = fields.text(QStringLiteral("user"));
    // The player sends the password along ("pass"); it is never put into the page.
    if (request.method() == QHttpServerRequest::Method::Get)
        return html(AccountPage::form(name), Status::Ok);

    const QByteArray password = fields.bytes(QStringLiteral("password"));
    QString problem = nameProblem(AccountStore::checkName(name));
    if (problem.isEmpty() && password != fields.bytes(QStringLiteral("password2")))
        problem = QStringLiteral("The two passwords differ.");
    if (problem.isEmpty() && QString::fromUtf8(password).size() < AccountStore::kMinPasswordLength)
        problem = QStringLiteral("A password needs at least %1 characters.").arg(AccountStore::kMinPasswordLength);
    if (problem.isEmpty() && password.size() > AccountStore::kMaxPasswordBytes)
        problem = QStringLiteral("This password is too long.");
    if (!problem.isEmpty())
        return html(AccountPage::form(name, problem), Status::BadRequest);

    switch (accounts_.create(name, password, client)) {
    case AccountStore::Creation::Created:
        return html(AccountPage::created(name), Status::Ok);
    case AccountStore::Creation::NameTaken:
        return html(AccountPage::form(name, QStringLiteral("The user name %1 is taken. Please choose another.").arg(name)),
                    Status::Conflict);
    case AccountStore::Creation::Refused:
        return html(AccountPage::form(name, QStringLiteral("Several accounts were made from your address just now."
                                                           " Please try again later.")),
                    Status::TooManyRequests);
    case AccountStore::Creation::Failed:
        break;
    }
    return html(AccountPage::form(name, QStringLiteral("The account could not be made just now. Please try again later.")),
                Status::InternalServerError);
}

QHttpServerResponse AccountEndpoints::addList(const FormFields &fields, const QString &client)
{
    if (fields.text(QStringLiteral("id")) != QLatin1String(kListId))
        return text("This list is not known.");
    const QByteArray file = fields.bytes(QStringLiteral("file"));
    const QString given = fields.text(QStringLiteral("filename"));
    if (file.isEmpty() || given.isEmpty())
        return text("Empty");
    if (file.size() > PlaylistCheck::kMaxPlaylistBytes)
        return text("The file is too large (at most " + QByteArray::number(PlaylistCheck::kMaxPlaylistBytes / 1024)
                    + " KB).");
    const QString fileName = PlaylistCheck::safeFileName(given);
    if (fileName.isEmpty())
        return text("The file name is not usable.");
    const PlaylistCheck::Reading reading = PlaylistCheck::read(file);
    switch (reading.verdict) {
    case PlaylistCheck::Verdict::NotPlaylist:
        return text("The file is not a playlist.");
    case PlaylistCheck::Verdict::NoItems:
        return text("Empty");
    case PlaylistCheck::Verdict::Playlist:
        break;
    }

    qint64 accountId = 0;
    qint64 waitMs = 0;
    switch (accounts_.login(fields.text(QStringLiteral("username")), fields.bytes(QStringLiteral("password")), client,
                            &accountId, &waitMs)) {
    case AccountStore::Login::Accepted:
        break;
    case AccountStore::Login::Rejected:
        return text("Error");
    case AccountStore::Login::Refused:
        // The player shows any answer but its four words as it is: the owner learns why,
        // and for how long, instead of a bare error.
        return text(waitText(waitMs));
    }

    // What was read is kept, not what was sent.
    switch (lists_.add(accountId, fileName, QString::fromUtf8(reading.text))) {
    case ListStore::Adding::Added:
        return text("Ok");
    case ListStore::Adding::Exists:
        return text("Exists");
    case ListStore::Adding::Failed:
        break;
    }
    return text("The list could not be stored just now. Please try again later.");
}

QHttpServerResponse AccountEndpoints::catalogue(const FormFields &fields, const QString &baseUrl)
{
    // Only the player's list is known; any other asks for an empty catalogue.
    const bool ours = fields.text(QStringLiteral("id")) == QLatin1String(kListId);
    // Only the service's own names and addresses are in it; it is read as what it says it is.
    QHttpServerResponse response(kXml, catalogueText(ours ? lists_.newestFirst() : QList<SharedList>(), baseUrl));
    response.setHeader("X-Content-Type-Options", "nosniff");
    return response;
}

QHttpServerResponse AccountEndpoints::sharedList(const QString &path)
{
    const QStringList parts = path.mid(kListsPrefix.size()).split(QLatin1Char('/'));
    if (parts.size() == 2) {
        const QString owner = QUrl::fromPercentEncoding(parts[0].toUtf8());
        const QString fileName = QUrl::fromPercentEncoding(parts[1].toUtf8());
        // Only names the service hands out are looked up at all.
        if (AccountStore::checkName(owner) == AccountStore::NameProblem::None
            && PlaylistCheck::safeFileName(fileName) == fileName) {
            const std::optional<QString> content = lists_.content(owner, fileName);
            // Lists kept by an earlier version are as they were sent: they too go out only as
            // read anew (one with markup no longer taken not at all).
            const PlaylistCheck::Reading reading =
                content ? PlaylistCheck::read(content->toUtf8()) : PlaylistCheck::Reading();
            if (reading.verdict == PlaylistCheck::Verdict::Playlist) {
                // A file to save, never a page: lists come from anyone, and the service's own
                // pages are of the same origin. The player reads the bytes whatever the type.
                QHttpServerResponse response("application/octet-stream", reading.text);
                response.setHeader("Content-Disposition", "attachment; filename=\"" + fileName.toUtf8() + '"');
                response.setHeader("X-Content-Type-Options", "nosniff");
                response.setHeader("Content-Security-Policy", "default-src 'none'; sandbox");
                return response;
            }
        }
    }
    return text("not found\n", Status::NotFound);
}
