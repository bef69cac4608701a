/*
 * Runs the menu's HTTP requests. post and get first cancel any earlier request; start then
 * connects the new reply's readyRead and finished signals and arms a single-shot timer. reply_ is
 * the state these share, and the handlers ignore any reply that is not the current one. A request
 * ends once, through finish (answered or failed) or through fail (a time-out, or an answer too
 * large), while cancel drops a request without a signal. postAside stays outside this and only
 * deletes its reply when it finishes.
 */
#include "flash/MenuFetch.h"

#include "platform/TextDecoding.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A character takes at most three bytes of UTF-8 (or one of Windows-1252), so an answer
// this long can never fit; it is cut off before it is all in memory.
constexpr qint64 kMaxAnswerBytes = 3 * TMenuFetch::kMaxAnswer + 3;

QNetworkRequest requestFor(const QUrl &url)
{
    return QNetworkRequest(url);
}

} // namespace

TMenuFetch::TMenuFetch(QObject *parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { fail(Failure::Timeout); });
}

TMenuFetch::~TMenuFetch()
{
    cancel();
}

void TMenuFetch::setNetwork(QNetworkAccessManager *network)
{
    network_ = network;
}

QNetworkAccessManager *TMenuFetch::network()
{
    // A manager given by setNetwork is used while it exists. Once it is destroyed, the QPointer
    // turns null and a manager owned by this object is made once and kept.
    if (network_)
        return network_;
    if (!ownNetwork_)
        ownNetwork_ = new QNetworkAccessManager(this);
    return ownNetwork_;
}

void TMenuFetch::post(const QUrl &url, const QByteArray &body, const QByteArray &contentType, int timeoutMs)
{
    cancel();
    QNetworkRequest request = requestFor(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    start(network()->post(request, body), timeoutMs);
}

void TMenuFetch::get(const QUrl &url, int timeoutMs)
{
    cancel();
    start(network()->get(requestFor(url)), timeoutMs);
}

void TMenuFetch::start(QNetworkReply *reply, int timeoutMs)
{
    reply_ = reply;
    body_.clear();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // A reply from an earlier request can still deliver queued signals; this check drops them.
        if (reply != reply_)
            return;
        body_ += reply->readAll();
        // The size is checked as data arrives, so an oversized answer is aborted before it is all
        // held in memory.
        if (body_.size() > kMaxAnswerBytes)
            fail(Failure::TooLarge);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == reply_)
            finish();
    });
    // A time-out of zero or less falls back to 20000 ms.
    timer_.start(timeoutMs > 0 ? timeoutMs : 20000);
}

void TMenuFetch::cancel()
{
    timer_.stop();
    body_.clear();
    if (QNetworkReply *reply = reply_.data()) {
        // reply_ is cleared and the reply disconnected before the abort, because the abort emits
        // finished, which would otherwise run finish on the aborted reply.
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TMenuFetch::fail(Failure failure)
{
    cancel();
    emit failed(failure);
}

void TMenuFetch::finish()
{
    QNetworkReply *reply = reply_.data();
    body_ += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    timer_.stop();
    reply_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    QByteArray bytes;
    // Swapping leaves body_ empty for the next request.
    bytes.swap(body_);

    if (status == 0) {  // no HTTP answer at all
        emit failed(Failure::Network);
        return;
    }
    if (status < 200 || status >= 300) {
        emit failed(Failure::Status);
        return;
    }
    if (bytes.size() > kMaxAnswerBytes) {
        emit failed(Failure::TooLarge);
        return;
    }
    const QString text = DecodeText(bytes);
    // The decoded text is checked in characters against kMaxAnswer, because the byte limit above
    // allows up to three bytes per character.
    if (text.size() > kMaxAnswer) {
        emit failed(Failure::TooLarge);
        return;
    }
    emit answered(text);
}

void TMenuFetch::postAside(const QUrl &url, const QByteArray &body, const QByteArray &contentType)
{
    QNetworkRequest request = requestFor(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = network()->post(request, body);
    // The reply is deleted when it finishes; there is no timer, and no failure is reported.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
