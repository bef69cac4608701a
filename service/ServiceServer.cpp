/*
 * Serves every HTTP request of the player and its web pages through one dispatcher that times each
 * request and logs one line for it. dispatch leaves unanswered any request that arrives behind a
 * file still streaming on its socket. It then streams GETs of media and logo files, replays a kept
 * whole answer for a repeated menu POST, and otherwise lets answer() pick a reply by path.
 * Database failures are cleared at the start of each request and checked after the answer is
 * built, so a failed statement turns the reply into a 500 or 503. Menu list answers go into
 * answers_ with the store's change count, and find() is called with the current count.
 */
#include "ServiceServer.h"

#include "AccountEndpoints.h"
#include "BodyGuard.h"
#include "CatalogueStore.h"
#include "DemoCatalogue.h"
#include "DemoFeeds.h"
#include "FileAnswer.h"
#include "FileStream.h"
#include "MenuRequest.h"
#include "PortMemory.h"
#include "RequestLog.h"
#include "SitePages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>

#include <optional>

namespace {

using Status = QHttpServerResponse::StatusCode;

const QByteArray kXml = "text/xml; charset=utf-8";
const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kRss = "application/rss+xml; charset=utf-8";

// The menu's request service; dispatch's replay check and answer() both compare the path against
// it.
const char kRequestServicePath[] = "/vistrella/backend/request_new.php";

// A 200 answer as it goes on the wire, with the head the HTTP server itself would write.
QByteArray wholeAnswer(const QByteArray &mimeType, const QByteArray &body)
{
    // Kept answers are written straight to the socket, so the head must be complete here;
    // Content-Length is the body's byte count, e.g. a 3-byte body gives "Content-Length: 3".
    return "HTTP/1.1 200 OK\r\nContent-Type: " + mimeType + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

QHttpServerResponse textAnswer(const QByteArray &text, Status status)
{
    return QHttpServerResponse(kText, text, status);
}

// Only for the log line; any method not listed logs as "OTHER".
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "OTHER";
    }
}

// Yields a value only for a whole positive number: "42" gives 42, while "0", "-3", "12x" and ""
// give nothing.
std::optional<qint64> positiveNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

ServiceServer::ServiceServer(const ServiceOptions &options, CatalogueStore &store, QObject *parent)
    : QObject(parent)
    , options_(options)
    , store_(store)
    , tcp_(new GuardedTcpServer(options.limits, &http_))  // the HTTP server takes it over on bind()
{
    // The constructor adds no routes, so requests reach dispatch through the missing handler.
    http_.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        dispatch(request, std::move(responder));
    });
}

bool ServiceServer::start(QString *error)
{
    // The last run's port while it is free, so that addresses clients saved keep working.
    bool listening = false;
    // Skipped when the remembered port equals the configured one, so that port is not tried twice;
    // if the remembered port is taken, the configured one is tried next.
    if (const std::optional<quint16> last = PortMemory::read(options_.portFile); last && *last != options_.port)
        listening = tcp_->listen(options_.address, *last);
    // The error names the configured port even when a remembered port was tried first.
    if (!listening && !tcp_->listen(options_.address, options_.port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(options_.address.toString())
                     .arg(options_.port)
                     .arg(tcp_->errorString());
        return false;
    }
    // Bound only after listening succeeded, so a failed start leaves the HTTP server without the
    // socket server.
    http_.bind(tcp_);
    if (options_.publicUrl.isEmpty()) {
        QString host = tcp_->serverAddress().toString();
        if (tcp_->serverAddress().protocol() == QAbstractSocket::IPv6Protocol)
            host = QLatin1Char('[') + host + QLatin1Char(']');
        // serverPort() is the port actually taken, which may be the remembered one rather than
        // options_.port.
        baseUrl_ = QStringLiteral("http://%1:%2").arg(host).arg(tcp_->serverPort());
    } else {
        baseUrl_ = options_.publicUrl;
    }
    QString why;
    // A port file that cannot be written only warns; the service keeps running on the port it has.
    if (!options_.portFile.isEmpty() && !PortMemory::write(options_.portFile, tcp_->serverPort(), &why))
        qWarning("vistrella-service: %s", qPrintable(why));
    return true;
}

void ServiceServer::stop()
{
    // QTcpServer's own close() stops listening; connections already accepted are not closed by it.
    tcp_->QTcpServer::close();
}

void ServiceServer::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    QElapsedTimer timer;
    timer.start();
    ServiceDatabase &database = store_.database();
    // Clears what earlier requests left, so outcome() and anyFailed() below describe this request
    // alone.
    database.forgetFailures();
    // The path without its query, percent-encoded as received; it is used for routing, caching and
    // the log line.
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
    QTcpSocket *socket = responder.socket();
    // Status 0 in the log marks a request left unanswered.
    if (tcp_->isStreaming(socket)) {
        // Sent behind a file still going out, whose bytes its answer would split: it is left
        // unanswered, and the connection closes after the file (see GuardedTcpServer).
        LogRequest(request.remoteAddress(), methodName(request.method()), path, 0, timer.nsecsElapsed());
        return;
    }
    int fileStatus = 0;
    // sendFile returns false unless the request is a GET of a media or logo path, so "GET" is
    // logged only in that case.
    if (sendFile(QString::fromUtf8(path), request, responder, &fileStatus)) {
        LogRequest(request.remoteAddress(), "GET", path, fileStatus, timer.nsecsElapsed());
        return;
    }
    // A list the menu asked for a moment ago goes out as it went then, head and all.
    if (request.method() == QHttpServerRequest::Method::Post && path == kRequestServicePath) {
        // The kept answer is looked up by the exact request body and the store's current change
        // count.
        if (const std::optional<QByteArray> kept = answers_.find(request.body(), store_.changes())) {
            responder.socket()->write(*kept);
            LogRequest(request.remoteAddress(), "POST", path, 200, timer.nsecsElapsed());
            return;
        }
    }
    // Built before the database outcome is checked, since the outcome only exists once the
    // request's statements have run.
    QHttpServerResponse response = answer(request);
    // An answer made from statements that failed would be wrong: the client hears that
    // instead, and may ask again (another instance, or this one once reconnected).
    switch (database.outcome()) {
    case ServiceDatabase::Outcome::Fine:
        break;
    case ServiceDatabase::Outcome::StatementFailed:
        response = textAnswer("the database failed to answer\n", Status::InternalServerError);
        break;
    case ServiceDatabase::Outcome::ConnectionLost:
        response = textAnswer("the database is unavailable, try again\n", Status::ServiceUnavailable);
        // Asks the client to retry after one second.
        response.setHeader("Retry-After", "1");
        break;
    }
    // Read after any replacement above, so the log shows the status actually sent.
    const int status = int(response.statusCode());
    response.write(std::move(responder));
    LogRequest(request.remoteAddress(), methodName(request.method()), path, status, timer.nsecsElapsed());
}

// Exact paths are matched first, then feeds, the request service, the file prefixes and finally
// the account endpoints; anything left is 404.
QHttpServerResponse ServiceServer::answer(const QHttpServerRequest &request)
{
    const QString path = request.url().path(QUrl::FullyEncoded);
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    static const QString mediaPrefix = QStringLiteral("/media/");
    static const QString logoPrefix = QStringLiteral("/images/sitelogos/");

    if (path == QLatin1String("/health"))
        return get ? textAnswer("ok\n", Status::Ok) : textAnswer("method not allowed\n", Status::MethodNotAllowed);
    if (path == QLatin1String("/version.txt")) {
        // The player reads the whole body as one whole number: nothing may follow it.
        return get ? textAnswer(QByteArray::number(options_.latestVersion), Status::Ok)
                   : textAnswer("method not allowed\n", Status::MethodNotAllowed);
    }
    if (path == QLatin1String("/") || path == QLatin1String("/newversion/") || path == QLatin1String("/newversion")) {
        if (!get)
            return textAnswer("method not allowed\n", Status::MethodNotAllowed);
        return QHttpServerResponse(kHtml, path == QLatin1String("/") ? WebSitePage(options_.latestVersion)
                                                                     : NewVersionPage(options_.latestVersion));
    }
    if (const FeedChannel *feed = FeedAt(path)) {
        // The menu reads a feed with an empty POST; a feed reader uses GET.
        if (!get && request.method() != QHttpServerRequest::Method::Post)
            return textAnswer("method not allowed\n", Status::MethodNotAllowed);
        // The feed's items are the result of an empty search of the catalogue.
        return QHttpServerResponse(kRss, FeedDocument(*feed, store_.search(QString()), baseUrl_));
    }
    if (path == QLatin1String(kRequestServicePath)) {
        if (request.method() != QHttpServerRequest::Method::Post)
            return textAnswer("the request service takes POST\n", Status::MethodNotAllowed);
        return menuRequest(request);
    }
    // Only non-GET requests for these prefixes reach here, because sendFile already handled GETs.
    if (path.startsWith(mediaPrefix) || path.startsWith(logoPrefix))  // a GET is streamed (see dispatch)
        return textAnswer("method not allowed\n", Status::MethodNotAllowed);
    // accounts_ may be unset; an empty optional from it means the path is not one of its own, and
    // the request falls to 404.
    if (accounts_) {
        if (std::optional<QHttpServerResponse> response = accounts_->answer(request, baseUrl_))
            return std::move(*response);
    }
    return textAnswer("not found\n", Status::NotFound);
}

QHttpServerResponse ServiceServer::menuRequest(const QHttpServerRequest &request)
{
    const QByteArray body = request.body();
    // Checked before parsing, so an oversized body is refused without being read field by field.
    if (body.size() > kMaxRequestBody)
        return textAnswer("request body too large\n", Status::PayloadTooLarge);
    MenuRequest fields;
    QString reason;
    if (!ParseMenuRequest(body, fields, reason))
        return textAnswer("bad request: " + reason.toUtf8() + '\n', Status::BadRequest);

    const QString mediaBase = baseUrl_ + QStringLiteral("/media/");
    // A non-empty dead field wins over every list field. A valid id that the store accepts gets an
    // empty project list, and anything else gets "NO DATA". Neither reply is kept for replay.
    if (!fields.dead.isEmpty()) {
        const std::optional<qint64> id = positiveNumber(fields.dead);
        if (id && store_.reportDead(*id, request.remoteAddress().toString()))
            return QHttpServerResponse(kXml, ProjectsAnswer({}, mediaBase));
        return QHttpServerResponse(kXml, ErrorAnswer(QStringLiteral("NO DATA")));
    }
    // The lists only read the catalogue: their answers are kept for a moment (see dispatch),
    // unless the database failed while one was made.
    const quint64 changes = store_.changes();
    const QByteArray answer = menuList(fields, mediaBase);
    if (!store_.database().anyFailed())
        answers_.insert(body, wholeAnswer(kXml, answer), changes);
    return QHttpServerResponse(kXml, answer);
}

QByteArray ServiceServer::menuList(const MenuRequest &fields, const QString &mediaBase)
{
    // A missing result and an empty list both answer "NO DATA".
    const auto listOrNoData = [&](const std::optional<QList<CatalogueEntry>> &entries) {
        if (!entries || entries->isEmpty())
            return ErrorAnswer(QStringLiteral("NO DATA"));
        return ProjectsAnswer(*entries, mediaBase);
    };
    // The first non-empty field decides the list, in order category, parent, site, search, then
    // top level. With category "5" and search "x", the children of 5 are listed, and a non-numeric
    // category gives "NO DATA".
    if (!fields.category.isEmpty()) {
        const std::optional<qint64> id = positiveNumber(fields.category);
        return listOrNoData(id ? store_.children(*id) : std::nullopt);
    }
    if (!fields.parent.isEmpty()) {
        const std::optional<qint64> id = positiveNumber(fields.parent);
        return listOrNoData(id ? store_.listContaining(*id) : std::nullopt);
    }
    if (!fields.site.isEmpty())
        return listOrNoData(store_.siteListing(fields.site));
    if (!fields.search.isEmpty())
        return listOrNoData(store_.search(fields.search));
    return listOrNoData(store_.topLevel());
}

bool ServiceServer::sendFile(const QString &path, const QHttpServerRequest &request, QHttpServerResponder &responder,
                             int *status)
{
    static const QString mediaPrefix = QStringLiteral("/media/");
    static const QString logoPrefix = QStringLiteral("/images/sitelogos/");
    const bool media = path.startsWith(mediaPrefix);
    // Returns false for anything dispatch must still answer itself; true means the responder has
    // been used or the file is streaming.
    if (request.method() != QHttpServerRequest::Method::Get || (!media && !path.startsWith(logoPrefix)))
        return false;
    const QString folder =
        QDir(options_.dataFolder).filePath(media ? DemoCatalogue::mediaFolder() : DemoCatalogue::logoFolder());
    // The name after the prefix is looked up in that folder, e.g. "/media/a.flv" gives "a.flv" in
    // the media folder; the Range header is passed on for partial answers.
    FileAnswer answer = FileAnswer::prepare(folder, path.mid((media ? mediaPrefix : logoPrefix).size()),
                                            request.value("Range"));
    // The refusal goes out as prepared, and its status is reported for the log.
    if (answer.refusal) {
        *status = int(answer.refusal->statusCode());
        answer.refusal->write(std::move(responder));
        return true;
    }
    *status = answer.status;
    QTcpSocket *socket = responder.socket();
    FileStream *stream = FileStream::open(socket, std::move(answer.file), answer.offset, answer.length);
    if (!stream) {
        *status = int(Status::InternalServerError);
        textAnswer("the file cannot be read\n", Status::InternalServerError).write(std::move(responder));
        return true;
    }
    // Marked before the first bytes go out, so requests arriving on this socket meanwhile are left
    // unanswered by dispatch; the mark is cleared when the stream finishes.
    tcp_->streamStarted(socket);
    connect(stream, &FileStream::finished, tcp_, [this, socket] { tcp_->streamEnded(socket); });
    stream->send(answer.head);
    return true;
}
