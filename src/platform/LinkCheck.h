#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;
class QUrl;

// Checks a download address before the download starts: sends a GET, follows up to five
// redirects, and stops reading as soon as the final answer's status line and headers
// have arrived, so the body is never transferred.
//
// Returns the HTTP status of the final answer, or 0 when there is none (no connection,
// not a web address, too many redirects, or no answer within timeoutMs). Blocks the
// calling thread; on the main thread user input stays queued while it waits.
int CheckLinkStatus(const QString &url, int timeoutMs);

// The address as the link check asks for it: unchanged when it names its scheme
// ("https://...", "HTTP://..."), else with "http://" in front ("www.example.com/a.avi").
QString AddressWithScheme(const QString &address);

// The same check without holding anyone: it runs on the event loop of the thread that
// makes it, and the windows take input all the while. finished(status) is emitted once,
// later, with what CheckLinkStatus would return. Deleting the check before then ends it:
// its request is dropped and nothing is emitted.
class PendingLinkCheck : public QObject
{
    Q_OBJECT
public:
    PendingLinkCheck(const QString &url, int timeoutMs, QObject *parent = nullptr);
    ~PendingLinkCheck() override;

signals:
    void finished(int status);

private:
    void request(const QUrl &address);
    void headersIn();
    void end(int status);
    // Lets the reply go without reading on and without hearing from it again.
    void drop(QNetworkReply *reply);

    QNetworkAccessManager manager_;
    QTimer deadline_;
    QNetworkReply *reply_ = nullptr;
    int redirects_ = 0;
    bool ended_ = false;
};
