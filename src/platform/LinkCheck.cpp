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

QString LinkRefusalText(int status, const QString &reason, const QString &address)
{
    if (status <= 0)
        return QStringLiteral("This URL is invalid!");
    const QString answer = QStringLiteral("HTTP %1%2").arg(status).arg(reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    if (status == 404 || status == 410)
        return QStringLiteral("The file was not found on its server (%1):\n%2").arg(answer, address);
    return QStringLiteral("The server did not send the file (%1):\n%2").arg(answer, address);
}
