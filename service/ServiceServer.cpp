#include "ServiceServer.h"

#include "AccountEndpoints.h"
#include "BodyGuard.h"
#include "CatalogueStore.h"
#include "DemoCatalogue.h"
#include "DemoFeeds.h"
#include "MenuRequest.h"
#include "RequestLog.h"
#include "SitePages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace {

using Status = QHttpServerResponse::StatusCode;

const QByteArray kXml = "text/xml; charset=utf-8";
const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kRss = "application/rss+xml; charset=utf-8";

const char kRequestServicePath[] = "/vistrella/backend/request_new.php";

// A 200 answer as it goes on the wire, with the head the HTTP server itself would write.
QByteArray wholeAnswer(const QByteArray &mimeType, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + mimeType + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

QHttpServerResponse textAnswer(const QByteArray &text, Status status)
{
    return QHttpServerResponse(kText, text, status);
}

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

QByteArray mimeTypeOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("flv")) return "video/x-flv";
    if (suffix == QLatin1String("avi")) return "video/x-msvideo";
    if (suffix == QLatin1String("mp4")) return "video/mp4";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
    if (suffix == QLatin1String("png")) return "image/png";
    return "application/octet-stream";
}

// A file name from a path segment, or nothing when it could point anywhere but at a file
// right inside its folder.
std::optional<QString> safeName(const QString &encoded)
{
    const QString name = QUrl::fromPercentEncoding(encoded.toUtf8());
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) || name.contains(QChar(0xFFFD)))
        return std::nullopt;
    return name;
}

struct ByteRange
{
    qint64 first = 0;
    qint64 last = 0;
};

enum class RangeKind { None, Satisfiable, Unsatisfiable };

// One "bytes=" range of a file of the given size. A header that is not a single byte range
// is not honoured (the whole file is sent), as HTTP allows.
RangeKind parseRange(const QByteArray &header, qint64 size, ByteRange &range)
{
    static const QRegularExpression form(QStringLiteral("^bytes=\\s*(\\d*)-(\\d*)\\s*$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(header));
    if (header.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return RangeKind::None;
    bool ok1 = true, ok2 = true;
    if (m.captured(1).isEmpty()) {  // the last n bytes
        const qint64 n = m.captured(2).toLongLong(&ok2);
        if (!ok2 || n == 0 || size == 0)
            return RangeKind::Unsatisfiable;
        range.first = qMax<qint64>(0, size - n);
        range.last = size - 1;
        return RangeKind::Satisfiable;
    }
    range.first = m.captured(1).toLongLong(&ok1);
    range.last = m.captured(2).isEmpty() ? size - 1 : m.captured(2).toLongLong(&ok2);
    if (!ok1 || !ok2)
        return RangeKind::Unsatisfiable;
    if (range.first >= size)
        return RangeKind::Unsatisfiable;
    if (range.last < range.first)
        return RangeKind::None;
    range.last = qMin(range.last, size - 1);
    return RangeKind::Satisfiable;
}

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
    http_.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        dispatch(request, std::move(responder));
    });
}

bool ServiceServer::start(QString *error)
{
    if (!tcp_->listen(options_.address, options_.port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(options_.address.toString())
                     .arg(options_.port)
                     .arg(tcp_->errorString());
        return false;
    }
    http_.bind(tcp_);
    if (options_.publicUrl.isEmpty()) {
        QString host = tcp_->serverAddress().toString();
        if (tcp_->serverAddress().protocol() == QAbstractSocket::IPv6Protocol)
            host = QLatin1Char('[') + host + QLatin1Char(']');
        baseUrl_ = QStringLiteral("http://%1:%2").arg(host).arg(tcp_->serverPort());
    } else {
        baseUrl_ = options_.publicUrl;
    }
    return true;
}

void ServiceServer::stop()
{
    tcp_->close();
}

void ServiceServer::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    QElapsedTimer timer;
    timer.start();
    ServiceDatabase &database = store_.database();
    database.forgetFailures();
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
    // A list the menu asked for a moment ago goes out as it went then, head and all.
    if (request.method() == QHttpServerRequest::Method::Post && path == kRequestServicePath) {
        if (const std::optional<QByteArray> kept = answers_.find(request.body(), store_.changes())) {
            responder.socket()->write(*kept);
            LogRequest(request.remoteAddress(), "POST", path, 200, timer.nsecsElapsed());
            return;
        }
    }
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
        response.setHeader("Retry-After", "1");
        break;
    }
    const int status = int(response.statusCode());
    response.write(std::move(responder));
    LogRequest(request.remoteAddress(), methodName(request.method()), path, status, timer.nsecsElapsed());
}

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
        return QHttpServerResponse(kRss, FeedDocument(*feed, store_.search(QString()), baseUrl_));
    }
    if (path == QLatin1String(kRequestServicePath)) {
        if (request.method() != QHttpServerRequest::Method::Post)
            return textAnswer("the request service takes POST\n", Status::MethodNotAllowed);
        return menuRequest(request);
    }
    if (path.startsWith(mediaPrefix) || path.startsWith(logoPrefix)) {
        if (!get)
            return textAnswer("method not allowed\n", Status::MethodNotAllowed);
        const bool media = path.startsWith(mediaPrefix);
        const QString folder = QDir(options_.dataFolder)
                                   .filePath(media ? DemoCatalogue::mediaFolder() : DemoCatalogue::logoFolder());
        return fileFrom(folder, path.mid((media ? mediaPrefix : logoPrefix).size()), request);
    }
    if (accounts_) {
        if (std::optional<QHttpServerResponse> response = accounts_->answer(request, baseUrl_))
            return std::move(*response);
    }
    return textAnswer("not found\n", Status::NotFound);
}

QHttpServerResponse ServiceServer::menuRequest(const QHttpServerRequest &request)
{
    const QByteArray body = request.body();
    if (body.size() > kMaxRequestBody)
        return textAnswer("request body too large\n", Status::PayloadTooLarge);
    MenuRequest fields;
    QString reason;
    if (!ParseMenuRequest(body, fields, reason))
        return textAnswer("bad request: " + reason.toUtf8() + '\n', Status::BadRequest);

    const QString mediaBase = baseUrl_ + QStringLiteral("/media/");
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
    const auto listOrNoData = [&](const std::optional<QList<CatalogueEntry>> &entries) {
        if (!entries || entries->isEmpty())
            return ErrorAnswer(QStringLiteral("NO DATA"));
        return ProjectsAnswer(*entries, mediaBase);
    };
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

QHttpServerResponse ServiceServer::fileFrom(const QString &folder, const QString &encodedName,
                                            const QHttpServerRequest &request)
{
    const std::optional<QString> name = safeName(encodedName);
    if (!name)
        return textAnswer("bad file name\n", Status::BadRequest);
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(QDir(folder).filePath(*name));
    const QString canonical = info.canonicalFilePath();
    // A link inside the folder must not lead out of it either.
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')) || !info.isFile())
        return textAnswer("not found\n", Status::NotFound);
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return textAnswer("not found\n", Status::NotFound);
    const qint64 size = file.size();

    ByteRange range;
    switch (parseRange(request.value("Range"), size, range)) {
    case RangeKind::Unsatisfiable: {
        QHttpServerResponse r = textAnswer("range not satisfiable\n", Status::RequestRangeNotSatisfiable);
        r.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
        return r;
    }
    case RangeKind::Satisfiable: {
        file.seek(range.first);
        QHttpServerResponse r(mimeTypeOf(canonical), file.read(range.last - range.first + 1), Status::PartialContent);
        r.setHeader("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                         + QByteArray::number(range.last) + '/' + QByteArray::number(size));
        r.setHeader("Accept-Ranges", "bytes");
        return r;
    }
    case RangeKind::None:
        break;
    }
    QHttpServerResponse r(mimeTypeOf(canonical), file.readAll(), Status::Ok);
    r.setHeader("Accept-Ranges", "bytes");
    return r;
}
