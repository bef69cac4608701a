/*
 * Runs a small HTTP/1.1 server for tests, with its listener and connections on a private thread,
 * all parented to one object that the constructor and destructor set up and tear down through
 * blocking queued calls. Each accepted socket gets an HttpConnection, which buffers incoming
 * bytes, parses one request at a time, picks a handler from the routes, records the request and
 * writes the answer either whole or in timed steps. Routes and records sit in Private behind one
 * mutex, because the test thread adds routes and reads records while the server thread matches and
 * updates them. Record ids keep counting across clearRequests, so a connection whose record was
 * cleared updates nothing rather than a later record.
 */
#include "common/LoopbackHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <exception>

namespace {

// A head that grows past this size without its blank line is refused with 400, so a client that
// never ends its head cannot grow the buffer without bound.
constexpr int MaxHeadSize = 64 * 1024;

// Gives the phrase for the status line and for error bodies; any code not listed gets "Status".
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Splits "host[:port]/path" (the part after "http://") into host and path.
void SplitAuthority(const QString &rest, QString *host, QString *path)
{
    const qsizetype slash = rest.indexOf('/');
    QString authority = slash < 0 ? rest : rest.left(slash);
    *path = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon >= 0 && !authority.mid(colon).contains(']'))
        authority.truncate(colon);
    *host = authority.toLower();
}

// A Host header has no path, so the "/" that SplitAuthority reports is dropped.
QString HostWithoutPort(const QByteArray &hostHeader)
{
    QString host, path;
    SplitAuthority(QString::fromLatin1(hostHeader), &host, &path);
    return host;
}

struct Route
{
    QString host; // empty: any host
    QString path;
    bool prefix = false;
    HttpHandler handler;

    // An empty route host matches any host. An exact key "/watch" also matches "/watch?v=1"
    // because the query is cut before comparing, while the key "/watch?v=1" matches only that
    // exact path and query.
    bool matches(const QString &requestHost, const QString &requestPath) const
    {
        if (!host.isEmpty() && host != requestHost)
            return false;
        if (prefix)
            return requestPath.startsWith(path);
        if (requestPath == path)
            return true;
        return !path.contains('?') && requestPath.section('?', 0, 0) == path;
    }
};

Route MakeRoute(const QString &key, bool prefix, HttpHandler handler)
{
    Route route;
    route.prefix = prefix;
    route.handler = std::move(handler);
    if (key.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        SplitAuthority(key.mid(7), &route.host, &route.path);
    else
        route.path = key;
    return route;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // Gives the first match, in the order the headers were received.
    for (const HttpHeader &h : headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            return h.value;
    return {};
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const HttpHeader &h : headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            values.append(h.value);
    return values;
}

// Appends without replacing, so two calls with the same name send both headers.
HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

HttpResponse HttpResponse::text(const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.body = body;
    r.withHeader("Content-Type", contentType);
    return r;
}

// The file is read in full when the response is built, not when it is served; if it cannot be
// opened, the answer is error(404).
HttpResponse HttpResponse::file(const QString &path, const QByteArray &contentType)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return error(404);
    return text(f.readAll(), contentType);
}

HttpResponse HttpResponse::redirect(const QByteArray &location, int status)
{
    HttpResponse r = text("<html><body>Moved</body></html>");
    r.status = status;
    r.withHeader("Location", location);
    return r;
}

HttpResponse HttpResponse::error(int status)
{
    HttpResponse r = text("<html><body>" + QByteArray::number(status) + " " + ReasonPhrase(status)
                          + "</body></html>");
    r.status = status;
    return r;
}

HttpResponse HttpResponse::silent()
{
    HttpResponse r;
    r.kind = Kind::Silent;
    return r;
}

// The counter is shared with the test, which raises it with store() while the server thread reads
// it.
HttpResponse &HttpResponse::heldAt(std::shared_ptr<std::atomic<qint64>> limit)
{
    sendLimit = std::move(limit);
    return *this;
}

HttpResponse HttpResponse::throttled(const QByteArray &body, int bytesPerStep, int intervalMs,
                                     const QByteArray &contentType, bool closeDelimited)
{
    HttpResponse r = text(body, contentType);
    r.kind = Kind::Throttled;
    // At least one byte per step, so each step makes progress; an interval of 0 fires the next
    // step as soon as the server thread's event loop runs the timer.
    r.throttleBytes = qMax(1, bytesPerStep);
    r.throttleIntervalMs = qMax(0, intervalMs);
    r.closeDelimited = closeDelimited;
    return r;
}

HttpResponse HttpResponse::generated(qint64 size, const QByteArray &contentType, bool closeDelimited)
{
    // generatedSize of 0 or more is what makes answer() generate the body; the 64 KiB steps are
    // further held back by the client's pace in sendStep. A negative size is clamped to 0.
    HttpResponse r = text(QByteArray(), contentType);
    r.kind = Kind::Throttled;
    r.generatedSize = qMax<qint64>(0, size);
    r.throttleBytes = 64 * 1024;
    r.throttleIntervalMs = 1;
    r.closeDelimited = closeDelimited;
    return r;
}

// State shared between the test thread and the server thread. The port is written once, inside the
// constructor's blocking call, and only read after that.
struct LoopbackHttpServer::Private
{
    QThread thread;
    QObject *home = nullptr; // lives on thread; parent of the listener and the connections
    QTcpServer *listener = nullptr;
    quint16 port = 0;

    mutable QMutex mutex;
    QList<Route> routes;
    QList<RecordedRequest> records;
    int firstRecordId = 0; // id of records[0]; ids survive clearRequests

    HttpHandler handlerFor(const QString &host, const QString &path) const
    {
        QMutexLocker lock(&mutex);
        // Scans from last to first, so the route added last wins.
        for (qsizetype i = routes.size() - 1; i >= 0; --i)
            if (routes[i].matches(host, path))
                return routes[i].handler;
        return {};
    }

    int addRecord(const RecordedRequest &request)
    {
        QMutexLocker lock(&mutex);
        records.append(request);
        // Ids are positions counted since the first record ever made. For example, with
        // firstRecordId 5 and three records after the append, the new record's id is 7.
        return firstRecordId + int(records.size()) - 1;
    }

    template <typename Change> void updateRecord(int id, Change change)
    {
        QMutexLocker lock(&mutex);
        // An id whose record was removed by clearRequests gives a negative index and is ignored.
        const int index = id - firstRecordId;
        if (index >= 0 && index < records.size())
            change(records[index]);
    }
};

namespace {

// One client connection: reads requests one after the other and answers each in turn.
class HttpConnection : public QObject
{
public:
    HttpConnection(QTcpSocket *socket, LoopbackHttpServer::Private *server, QObject *parent)
        : QObject(parent)
        , socket_(socket)
        , server_(server)
    {
        // The socket is reparented so that it goes with the connection. readIncoming runs at once
        // for bytes that arrived before readyRead was connected.
        socket_->setParent(this);
        step_.setSingleShot(true);
        connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::readIncoming);
        connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::closed);
        connect(&step_, &QTimer::timeout, this, &HttpConnection::sendStep);
        readIncoming();
    }

private:
    void readIncoming()
    {
        buffer_ += socket_->readAll();
        // Parses requests until one is incomplete, an answer is under way or the socket has left
        // the connected state; pipelined requests wait in buffer_ until the current answer ends.
        while (!answering_ && socket_->state() == QAbstractSocket::ConnectedState && takeRequest()) {
        }
    }

    // Answers the first request in the buffer; false when it is not complete yet.
    bool takeRequest()
    {
        const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer_.size() > MaxHeadSize)
                refuse(400);
            return false;
        }
        // Splitting on '\n' and trimming each part also drops the '\r' of CRLF line ends.
        const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3) {
            refuse(400);
            return false;
        }
        RecordedRequest request;
        request.method = requestLine[0];
        request.target = requestLine[1];
        const QByteArray version = requestLine[2];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines without a name before their colon are skipped.
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        if (!request.header("Transfer-Encoding").isEmpty() || request.method == "CONNECT") {
            refuse(501); // chunked uploads and tunnels are not needed by the tests
            return false;
        }
        // A missing or non-numeric Content-Length reads as 0, meaning no body.
        const qint64 bodySize = request.header("Content-Length").toLongLong();
        // With the blank line at 100 and Content-Length 10, the request is complete only once the
        // buffer holds 114 bytes.
        if (buffer_.size() < headEnd + 4 + bodySize)
            return false;
        request.body = buffer_.mid(headEnd + 4, bodySize);
        buffer_.remove(0, headEnd + 4 + bodySize);

        const QString target = QString::fromLatin1(request.target);
        request.viaProxy = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
        if (request.viaProxy) {
            SplitAuthority(target.mid(7), &request.host, &request.path);
        } else {
            request.host = HostWithoutPort(request.header("Host"));
            request.path = target;
        }

        // HTTP/1.1 keeps the connection unless "close" appears; any other version keeps it only
        // when "keep-alive" appears. Both the Connection and Proxy-Connection headers count.
        const QByteArray connection = (request.header("Connection") + ","
                                       + request.header("Proxy-Connection")).toLower();
        keepAlive_ = version == "HTTP/1.1" ? !connection.contains("close")
                                          : connection.contains("keep-alive");
        answer(request);
        return true;
    }

    void answer(RecordedRequest request)
    {
        // The answer is a 404 when no route matches, and a 500 carrying the exception's message
        // when the handler throws.
        HttpResponse response = HttpResponse::error(404);
        if (const HttpHandler handler = server_->handlerFor(request.host, request.path)) {
            try {
                response = handler(request);
            } catch (const std::exception &e) {
                response = HttpResponse::text(e.what());
                response.status = 500;
            }
        }
        // A HEAD answer announces the body's length but carries none.
        const QByteArray body = request.method == "HEAD" ? QByteArray() : response.body;
        generated_ = response.generatedSize >= 0;
        const qint64 announcedSize = generated_ ? response.generatedSize : response.body.size();
        // For HEAD, announcedSize still goes out as Content-Length while nothing is sent, so the
        // answer is complete after a zero-byte step.
        bodySize_ = request.method == "HEAD" ? 0 : announcedSize;
        request.answerBodySize = response.kind == HttpResponse::Kind::Silent ? -1 : bodySize_;
        // The request is recorded before any byte is written, so a test sees it even while the
        // answer is held or silent.
        recordId_ = server_->addRecord(request);
        // Set before the silent return, which stops readIncoming from parsing further requests on
        // this connection until the client closes.
        answering_ = true;
        if (response.kind == HttpResponse::Kind::Silent)
            return; // stays "answering" until the client gives up

        // Without a Content-Length, only the close tells the client where the body ends, so the
        // connection cannot be kept.
        if (response.closeDelimited)
            keepAlive_ = false;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " "
                          + ReasonPhrase(response.status) + "\r\n";
        for (const HttpHeader &h : response.headers)
            head += h.name + ": " + h.value + "\r\n";
        if (!response.closeDelimited)
            head += "Content-Length: " + QByteArray::number(announcedSize) + "\r\n";
        head += keepAlive_ ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        socket_->write(head);

        pending_ = body;
        sent_ = 0;
        sendLimit_ = response.sendLimit;
        if (response.kind == HttpResponse::Kind::Throttled) {
            stepBytes_ = response.throttleBytes;
            step_.setInterval(response.throttleIntervalMs);
            step_.start();
        } else {
            // A Complete answer goes out in one step of its whole body.
            stepBytes_ = int(pending_.size());
            sendStep();
        }
    }

    void sendStep()
    {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            return;
        // A generated body waits while the client has not taken what was written.
        if (generated_ && socket_->bytesToWrite() > 4 * qint64(stepBytes_)) {
            step_.start();
            return;
        }
        qint64 step = stepBytes_;
        if (sendLimit_)
            step = qBound<qint64>(0, qMin(step, sendLimit_->load() - sent_), step);
        const QByteArray part = generated_ ? generatedPart(sent_, qMin(step, bodySize_ - sent_))
                                           : pending_.mid(sent_, step);
        socket_->write(part);
        sent_ += part.size();
        const qint64 sent = sent_;
        const bool complete = sent_ >= bodySize_;
        // The values are copied into the lambda because it runs under the server's mutex on the
        // shared record.
        server_->updateRecord(recordId_, [sent, complete](RecordedRequest &r) {
            r.answerBytesSent = sent;
            r.answerComplete = complete;
        });
        if (!complete) {
            step_.start();
            return;
        }
        answering_ = false;
        pending_.clear();
        if (keepAlive_)
            readIncoming(); // a request may already be waiting behind this one
        else
            socket_->disconnectFromHost(); // after the written bytes have gone
    }

    // Bytes from..from+count of a generated body: lines of text, the same for every answer.
    static QByteArray generatedPart(qint64 from, qint64 count)
    {
        // The byte at offset n is line[n % line.size()], so the content depends only on position
        // and is the same however the body is cut into steps.
        static const QByteArray line = "generated page text, line after line after line.\n";
        QByteArray part;
        part.reserve(count);
        for (qint64 at = from; at < from + count; ++at)
            part.append(line.at(at % line.size()));
        return part;
    }

    void refuse(int status)
    {
        const QByteArray body = ReasonPhrase(status);
        socket_->write("HTTP/1.1 " + QByteArray::number(status) + " " + body
                       + "\r\nContent-Length: " + QByteArray::number(body.size())
                       + "\r\nConnection: close\r\n\r\n" + body);
        // Clearing the buffer and disconnecting stops further parsing, since readIncoming's loop
        // needs a connected socket.
        buffer_.clear();
        socket_->disconnectFromHost();
    }

    void closed()
    {
        step_.stop();
        // Also marks a silent answer, which stays "answering" until the client leaves.
        if (answering_)
            server_->updateRecord(recordId_, [](RecordedRequest &r) { r.clientClosedEarly = true; });
        answering_ = false;
        deleteLater();
    }

    QTcpSocket *socket_;
    LoopbackHttpServer::Private *server_;
    QByteArray buffer_;
    std::shared_ptr<std::atomic<qint64>> sendLimit_;
    bool keepAlive_ = true;
    bool answering_ = false; // an answer is under way (or a silent one holds the connection)
    int recordId_ = -1;
    QByteArray pending_;     // body of the answer under way
    bool generated_ = false; // the body is made as it is sent (pending_ unused)
    qint64 bodySize_ = 0;
    qint64 sent_ = 0;
    int stepBytes_ = 0;
    QTimer step_;
};

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
    : d(std::make_unique<Private>())
{
    // home is made on the calling thread and moved before the thread starts. The listener is
    // created inside the thread through a blocking call, so port is known when the constructor
    // returns. Port 0 lets the system choose; a failed listen leaves port at 0, and isListening
    // then returns false.
    d->home = new QObject;
    d->home->moveToThread(&d->thread);
    d->thread.setObjectName(QStringLiteral("LoopbackHttpServer"));
    d->thread.start();
    QMetaObject::invokeMethod(
        d->home,
        [this] {
            d->listener = new QTcpServer(d->home);
            if (d->listener->listen(QHostAddress::LocalHost, 0))
                d->port = d->listener->serverPort();
            QObject::connect(d->listener, &QTcpServer::newConnection, d->home, [this] {
                while (QTcpSocket *socket = d->listener->nextPendingConnection())
                    new HttpConnection(socket, d.get(), d->home);
            });
        },
        Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Sockets and timers must go on the thread they live on.
    QMetaObject::invokeMethod(
        d->home,
        [this] {
            // Deleting the children on the server thread runs their destructors there. home itself
            // is deleted only after the thread has stopped.
            const QObjectList children = d->home->children(); // a copy: deleting edits the list
            qDeleteAll(children);
        },
        Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    delete d->home;
}

bool LoopbackHttpServer::isListening() const
{
    return d->port != 0;
}

quint16 LoopbackHttpServer::port() const
{
    return d->port;
}

QString LoopbackHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(path);
}

QNetworkProxy LoopbackHttpServer::proxy() const
{
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), d->port);
}

void LoopbackHttpServer::route(const QString &key, HttpHandler handler)
{
    // Locked because the server thread reads routes while matching requests.
    QMutexLocker lock(&d->mutex);
    d->routes.append(MakeRoute(key, false, std::move(handler)));
}

void LoopbackHttpServer::routePrefix(const QString &keyPrefix, HttpHandler handler)
{
    QMutexLocker lock(&d->mutex);
    d->routes.append(MakeRoute(keyPrefix, true, std::move(handler)));
}

void LoopbackHttpServer::serve(const QString &key, const HttpResponse &response)
{
    // Each request gets a copy of the captured response; copies share any sendLimit counter.
    route(key, [response](const RecordedRequest &) { return response; });
}

void LoopbackHttpServer::servePrefix(const QString &keyPrefix, const HttpResponse &response)
{
    routePrefix(keyPrefix, [response](const RecordedRequest &) { return response; });
}

QList<RecordedRequest> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    // A copy taken under the lock, so later updates from the server thread do not change it.
    return d->records;
}

int LoopbackHttpServer::requestCount() const
{
    QMutexLocker lock(&d->mutex);
    return int(d->records.size());
}

void LoopbackHttpServer::clearRequests()
{
    QMutexLocker lock(&d->mutex);
    // Ids stay unique: after clearing three records from firstRecordId 0, the next record's id is
    // 3.
    d->firstRecordId += int(d->records.size());
    d->records.clear();
}

ScopedApplicationProxy::ScopedApplicationProxy(const QNetworkProxy &proxy)
    : previous_(QNetworkProxy::applicationProxy())
{
    QNetworkProxy::setApplicationProxy(proxy);
}

ScopedApplicationProxy::~ScopedApplicationProxy()
{
    QNetworkProxy::setApplicationProxy(previous_);
}
