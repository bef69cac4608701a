#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkCookieJar;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// The page client: fetches web pages on the main thread and hands back their text.
//
// Get blocks its caller until the answer is complete. While it waits it runs a local
// event loop that leaves user input queued, so the windows repaint but take no clicks or
// keys until the request has ended. Timers and queued calls do run during the wait.
//
// Requests carry the program's fixed user agent, accept and content-type headers; cookies
// are kept across requests. Redirects are followed, at most MaxRedirects of them; each
// one is reported to onRedirect before it is followed.
//
// A request that makes no progress (no connection, no header, no body bytes) for the
// transfer time-out is given up with a ProgramError, so a server that never answers
// cannot hang the program.
class TPageClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 2;
    static constexpr int DefaultTransferTimeoutMs = 30000;

    explicit TPageClient(QObject *parent = nullptr);
    ~TPageClient() override;

    // The body of the page at url, decoded as the program decodes its files (DecodeText).
    // Throws HttpStatusError when the server answers with a
    // status outside 200..299, ProgramError on a network failure, a time-out, a redirect
    // beyond MaxRedirects, an address that is not http(s), or a call from inside
    // onRedirect.
    QString Get(const QString &url);
    // As Get, but its redirects are followed without being reported to onRedirect: for
    // pages that are only shown, whose redirects must not reach what onRedirect drives.
    QString GetQuietly(const QString &url);

    // Called with the absolute destination before each redirect is followed.
    // The handler must not call Get: the client is in the middle of a request and says so
    // with a ProgramError. Work that needs the client is to be queued (for example with a
    // zero-time single-shot timer); it may then run while the outer Get is still waiting,
    // which is allowed. An exception thrown by the handler ends the Get with that error.
    std::function<void(const QString &destination)> onRedirect;

    // Milliseconds without any progress after which a request is given up.
    void setTransferTimeout(int milliseconds);
    int transferTimeout() const { return transferTimeoutMs_; }

    QNetworkCookieJar *cookieJar() const;

private:
    QString fetchPage(const QString &url, bool reportRedirects);
    // Fetches one address without following redirects; the reply has finished (or was
    // given up after the transfer time-out).
    QNetworkReply *fetchOnce(const QUrl &url, bool *timedOut);

    QNetworkAccessManager manager_;
    int transferTimeoutMs_ = DefaultTransferTimeoutMs;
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
