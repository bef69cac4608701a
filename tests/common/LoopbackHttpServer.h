#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for tests. It runs on a thread of its own, so a
// client that blocks the main thread can still talk to it.
//
// Answers come from routes. A route key is a path ("/watch?v=1", "/files/") that matches
// requests for any host, or an address ("http://www.example.test/watch") that matches
// only that host. An exact route matches the request's path with its query, or its path
// alone when the key has no query; a prefix route matches any path that starts with the
// key. Paths are compared as sent, percent escapes and all. The route added last wins.
// Unmatched requests get a 404.
//
// It also serves as an HTTP proxy: a request whose target is an absolute address
// ("GET http://www.example.test/page HTTP/1.1") is routed by that address's host and
// path. Set proxy() as the application proxy and test addresses can keep real-looking
// host names.
//
// Every request is recorded (method, host, path, headers, body) together with how far its
// answer got, for assertions.

struct HttpHeader
{
    QByteArray name;
    QByteArray value;
};

struct RecordedRequest
{
    QByteArray method;
    QByteArray target;           // as on the request line
    QString host;                // lower case, without port
    QString path;                // path and query, as sent: "/a/b?c=d"
    bool viaProxy = false;       // the target was an absolute address
    QList<HttpHeader> headers;   // in the order received
    QByteArray body;             // read by Content-Length

    qint64 answerBodySize = 0;   // bytes of body the answer has (-1: never answered)
    qint64 answerBytesSent = 0;  // of those, written to the connection so far
    bool answerComplete = false;
    bool clientClosedEarly = false; // the client went away before the answer was complete

    // The first header of that name (case-insensitive), empty when missing.
    QByteArray header(const QByteArray &name) const;
    // All headers of that name, for repeated ones.
    QList<QByteArray> headerValues(const QByteArray &name) const;
};

struct HttpResponse
{
    enum class Kind { Complete, Silent, Throttled };

    int status = 200;
    QList<HttpHeader> headers;  // Content-Length and Connection are added by the server
    QByteArray body;
    Kind kind = Kind::Complete;
    int throttleBytes = 0;      // Throttled: bytes per step
    int throttleIntervalMs = 0; // Throttled: time between steps
    bool closeDelimited = false; // Throttled: no Content-Length, the end is the close
    // Throttled: when set, no byte past this many is sent until the test raises it, so a
    // test decides how far a slow download has come, however busy the machine is.
    std::shared_ptr<std::atomic<qint64>> sendLimit;
    // When 0 or more: a body of this many bytes, made as it is sent and never held whole
    // (body is then unused). The server writes it only as fast as the client takes it.
    qint64 generatedSize = -1;

    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
    HttpResponse &heldAt(std::shared_ptr<std::atomic<qint64>> limit);

    static HttpResponse text(const QByteArray &body, const QByteArray &contentType = "text/html");
    // The file's bytes, read now; a 404 when it cannot be read.
    static HttpResponse file(const QString &path,
                             const QByteArray &contentType = "application/octet-stream");
    static HttpResponse redirect(const QByteArray &location, int status = 302);
    static HttpResponse error(int status);
    // Reads the request and never answers; the connection stays open.
    static HttpResponse silent();
    // The headers at once, then the body bytesPerStep at a time every intervalMs.
    // A body of size bytes of repeating text, generated chunk by chunk while it is sent, so a
    // test can serve far more than it could hold.
    static HttpResponse generated(qint64 size, const QByteArray &contentType = "text/html",
                                  bool closeDelimited = false);
    static HttpResponse throttled(const QByteArray &body, int bytesPerStep, int intervalMs,
                                  const QByteArray &contentType = "application/octet-stream",
                                  bool closeDelimited = false);
};

// Handlers run on the server's thread.
using HttpHandler = std::function<HttpResponse(const RecordedRequest &request)>;

class LoopbackHttpServer
{
public:
    LoopbackHttpServer();  // listens on a free port at once
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString &path = QStringLiteral("/")) const;
    // This server as an HTTP proxy.
    QNetworkProxy proxy() const;

    void route(const QString &key, HttpHandler handler);
    void routePrefix(const QString &keyPrefix, HttpHandler handler);
    // The same answer to every request.
    void serve(const QString &key, const HttpResponse &response);
    void servePrefix(const QString &keyPrefix, const HttpResponse &response);

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    void clearRequests();

    struct Private; // the server's state, shared with its connections (in the .cpp)

private:
    std::unique_ptr<Private> d;
};

// Sets an application proxy for the lifetime of the object and restores the previous one.
class ScopedApplicationProxy
{
public:
    explicit ScopedApplicationProxy(const QNetworkProxy &proxy);
    ~ScopedApplicationProxy();
    ScopedApplicationProxy(const ScopedApplicationProxy &) = delete;
    ScopedApplicationProxy &operator=(const ScopedApplicationProxy &) = delete;

private:
    QNetworkProxy previous_;
};
