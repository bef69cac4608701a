#include "platform/LinkCheck.h"

#include "platform/PageClient.h"
#include "platform/ReplyWait.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

namespace {

constexpr int MaxLinkRedirects = 5;

struct Headers
{
    int status = 0;   // 0: no answer
    QUrl redirectTo;  // set when the answer is a redirect
};

// The status line and headers of one GET; the transfer stops as soon as they are in.
Headers ReadHeaders(QNetworkAccessManager &manager, const QUrl &url, int timeoutMs)
{
    QNetworkRequest request = ProgramRequest(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Deleting an unfinished reply drops its connection: the body is never read.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    ReplyWaitOptions wait;
    wait.timeoutMs = timeoutMs;
    wait.clock = ReplyClock::Total;
    wait.stopAtHeaders = true;
    if (WaitForReply(*reply, wait) == ReplyWaitEnd::TimedOut)
        return {}; // time is up

    Headers headers;
    headers.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    headers.redirectTo = RedirectDestination(*reply);
    return headers;
}

} // namespace

QString AddressWithScheme(const QString &address)
{
    // A scheme is a letter, then letters, digits, "+", "-" or ".", then "://".
    static const QRegularExpression scheme(QStringLiteral("\\A[A-Za-z][A-Za-z0-9+.-]*://"));
    if (scheme.match(address).hasMatch())
        return address;
    return QStringLiteral("http://") + address;
}

int CheckLinkStatus(const QString &url, int timeoutMs)
{
    QUrl address(url);
    if (!IsWebAddress(address))
        return 0;

    // A manager of its own: the check may run on any thread that has an event loop.
    QNetworkAccessManager manager;
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (int redirects = 0;; ++redirects) {
        const Headers headers = ReadHeaders(manager, address, int(deadline.remainingTime()));
        if (headers.redirectTo.isEmpty())
            return headers.status;
        if (redirects == MaxLinkRedirects || !IsWebAddress(headers.redirectTo))
            return 0;
        address = headers.redirectTo;
    }
}

PendingLinkCheck::PendingLinkCheck(const QString &url, int timeoutMs, QObject *parent)
    : QObject(parent)
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { end(0); });
    deadline_.start(qMax(0, timeoutMs));
    const QUrl address(url);
    if (!IsWebAddress(address)) {
        // Told later all the same: whoever made the check is ready for its answer then.
        QTimer::singleShot(0, this, [this] { end(0); });
        return;
    }
    request(address);
}

PendingLinkCheck::~PendingLinkCheck()
{
    if (reply_)
        drop(reply_);
}

void PendingLinkCheck::drop(QNetworkReply *reply)
{
    if (reply == reply_)
        reply_ = nullptr;
    reply->disconnect(this);
    // Deleting an unfinished reply drops its connection (aborting it as well would have
    // its late error reported twice).
    reply->deleteLater();
}

void PendingLinkCheck::request(const QUrl &address)
{
    QNetworkRequest request = ProgramRequest(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply_ = manager_.get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &PendingLinkCheck::headersIn);
    connect(reply_, &QNetworkReply::finished, this, &PendingLinkCheck::headersIn);
}

void PendingLinkCheck::headersIn()
{
    QNetworkReply *reply = reply_;
    if (!reply)
        return;
    // A status arrives with the headers; a reply that finishes without one failed.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && !reply->isFinished())
        return;
    const QUrl redirect = RedirectDestination(*reply);
    // The body is never read: the connection goes with the reply.
    drop(reply);
    if (redirect.isEmpty()) {
        end(status.toInt());
        return;
    }
    if (redirects_ == MaxLinkRedirects || !IsWebAddress(redirect)) {
        end(0);
        return;
    }
    ++redirects_;
    request(redirect);
}

void PendingLinkCheck::end(int status)
{
    if (ended_)
        return;
    ended_ = true;
    deadline_.stop();
    if (reply_)
        drop(reply_);
    emit finished(status);
}
