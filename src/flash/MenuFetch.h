#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The menu's requests over HTTP: one for the screen at a time (starting another or
// cancel() drops the earlier one and its answer), plus reports nobody waits for.
//
// The screen's request ends in answered() with the body as text (UTF-8, or Windows-1252
// line by line where it is not valid UTF-8) or in failed(). It fails when the server
// cannot be reached, answers with a status outside 2xx, sends no complete answer within
// the time-out, or sends more than the menu can show.
class TMenuFetch : public QObject
{
    Q_OBJECT
public:
    enum class Failure { Network, Status, Timeout, TooLarge };
    Q_ENUM(Failure)

    // The most text an answer may have.
    static constexpr qsizetype kMaxAnswer = 8000000;

    explicit TMenuFetch(QObject *parent = nullptr);
    ~TMenuFetch() override;

    // The connection to use; without one the fetcher makes its own.
    void setNetwork(QNetworkAccessManager *network);

    // A POST of body with the given content type.
    void post(const QUrl &url, const QByteArray &body, const QByteArray &contentType, int timeoutMs);
    void get(const QUrl &url, int timeoutMs);
    void cancel();

    // A POST whose answer nobody reads.
    void postAside(const QUrl &url, const QByteArray &body, const QByteArray &contentType);

signals:
    void answered(const QString &text);
    void failed(TMenuFetch::Failure failure);

private:
    QNetworkAccessManager *network();
    void start(QNetworkReply *reply, int timeoutMs);
    void finish();
    void fail(Failure failure);

    QPointer<QNetworkAccessManager> network_;
    QNetworkAccessManager *ownNetwork_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QTimer timer_;
};
