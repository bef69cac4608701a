#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/PageAnswer.h"

class QNetworkCookieJar;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// The page client: fetches web pages on the main thread and hands back their text.
//
// Fetch never holds its caller: the answer comes to a continuation later. Code on the
// window's thread fetches that way. Get blocks its caller until the answer is complete,
// running a local event loop that leaves user input queued (the windows repaint but take
// no clicks or keys); it serves callers that may wait, such as tests and tools.
//
// Requests carry the program's fixed user agent, accept and content-type headers; cookies
// are kept across requests. Redirects are followed, at most MaxRedirects of them; each
// one is reported to onRedirect before it is followed.
//
// A request that makes no progress (no connection, no header, no body bytes) for the
// transfer time-out is given up with a ProgramError, so a server that never answers
// cannot hang the program. A server that keeps trickling bytes cannot hold it either:
// a Get has an overall deadline, counted from its call across all its redirects, and a
// page has a size limit. The body is read as it arrives, so no more than the limit is
// ever held.
class TPageClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 2;
    static constexpr int DefaultTransferTimeoutMs = 30000;
    // Pages are text of a few hundred KB; the limits leave them plenty of room.
    static constexpr int DefaultDeadlineMs = 60000;
    static constexpr qint64 DefaultMaxPageBytes = 8 * 1024 * 1024;

    explicit TPageClient(QObject *parent = nullptr);
    ~TPageClient() override;

    // The body of the page at url, decoded as the program decodes its files (DecodeText).
    // Throws HttpStatusError when the server answers with a
    // status outside 200..299, ProgramError on a network failure, a time-out, the
    // deadline passing, a page larger than the size limit, a redirect beyond MaxRedirects, an address that is not http(s), or a call from inside
    // onRedirect.
    QString Get(const QString &url);
    // As Get, but its redirects are followed without being reported to onRedirect: for
    // pages that are only shown, whose redirects must not reach what onRedirect drives.
    QString GetQuietly(const QString &url);

    // Fetches url as Get does (the same requests, limits and errors) without holding the
    // caller. onRedirect, when given, is called with each redirect's destination before it
    // is followed; an exception it throws ends the fetch with that error. done is called
    // once, later (never from inside this call), with the page or the error Get would have
    // thrown. When context goes first, the request is aborted and nothing more is called.
    void Fetch(const QString &url, QObject *context, std::function<void(const QString &destination)> onRedirect,
               PageDone done);

    // Fetches url without holding the caller: done(true, body) is called later, on the
    // main thread, with the decoded page; done(false, {}) on any failure (a status outside
    // 200..299, a network error, the transfer time-out, the deadline, the size limit, an
    // address that is not http(s)). Redirects are followed (at most MaxRedirects, never to
    // a less safe scheme) without being reported. Nothing is called once context is gone.
    void GetLater(const QString &url, QObject *context, std::function<void(bool ok, const QString &body)> done);
    // As above, and on a failure also says why, in the words Get's errors use ("HTTP/1.1 404
    // Not Found", "No answer from ... within 30 s ...").
    void GetLater(const QString &url, QObject *context,
                  std::function<void(bool ok, const QString &body, const QString &failure)> done);

    // Called with the absolute destination before each redirect is followed.
    // The handler must not call Get: the client is in the middle of a request and says so
    // with a ProgramError. Work that needs the client is to be queued (for example with a
    // zero-time single-shot timer); it may then run while the outer Get is still waiting,
    // which is allowed. An exception thrown by the handler ends the Get with that error.
    std::function<void(const QString &destination)> onRedirect;

    // Milliseconds without any progress after which a request is given up.
    void setTransferTimeout(int milliseconds);
    int transferTimeout() const { return transferTimeoutMs_; }
    // Milliseconds a whole Get may take, redirects included.
    void setDeadline(int milliseconds);
    int deadline() const { return deadlineMs_; }
    // Bytes a page's body may have.
    void setMaxPageBytes(qint64 bytes);
    qint64 maxPageBytes() const { return maxPageBytes_; }

    QNetworkCookieJar *cookieJar() const;

private:
    QString fetchPage(const QString &url, bool reportRedirects);

    QNetworkAccessManager manager_;
    int transferTimeoutMs_ = DefaultTransferTimeoutMs;
    int deadlineMs_ = DefaultDeadlineMs;
    qint64 maxPageBytes_ = DefaultMaxPageBytes;
    int redirectHandlerDepth_ = 0; // > 0 while onRedirect runs
};

// A request for url with the headers every request of the program carries: the user
// agent, accept and content-type texts.
QNetworkRequest ProgramRequest(const QUrl &url);

// Whether url is an http or https address (the only kinds the clients fetch).
bool IsWebAddress(const QUrl &url);

// Where a redirect answer (301, 302, 303, 307, 308 with a Location) sends the client,
// resolved against the reply's address; an empty address for any other answer.
QUrl RedirectDestination(const QNetworkReply &reply);
