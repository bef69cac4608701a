#include "platform/PageClient.h"

#include "platform/ProgramError.h"
#include "platform/ReplyWait.h"
#include "platform/TextDecoding.h"

#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QUrl>
#include <memory>

namespace {

const char *const UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
const char *const AcceptTypes = "text/html, */*";
const char *const ContentType = "text/html";

} // namespace

QNetworkRequest ProgramRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    request.setRawHeader("Accept", AcceptTypes);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(ContentType));
    return request;
}

bool IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

QUrl RedirectDestination(const QNetworkReply &reply)
{
    switch (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301: case 302: case 303: case 307: case 308:
        break;
    default:
        return {};
    }
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty())
        return {};
    return reply.url().resolved(QUrl(QString::fromUtf8(location)));
}

TPageClient::TPageClient(QObject *parent)
    : QObject(parent)
{
    manager_.setCookieJar(new QNetworkCookieJar(&manager_));
}

TPageClient::~TPageClient() = default;

void TPageClient::setTransferTimeout(int milliseconds)
{
    transferTimeoutMs_ = milliseconds;
}

QNetworkCookieJar *TPageClient::cookieJar() const
{
    return manager_.cookieJar();
}

QNetworkReply *TPageClient::fetchOnce(const QUrl &url, bool *timedOut)
{
    QNetworkRequest request = ProgramRequest(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager_.get(request);

    ReplyWaitOptions wait;
    wait.timeoutMs = transferTimeoutMs_;
    *timedOut = WaitForReply(*reply, wait) == ReplyWaitEnd::TimedOut;
    return reply;
}

QString TPageClient::Get(const QString &url)
{
    return fetchPage(url, true);
}

QString TPageClient::GetQuietly(const QString &url)
{
    return fetchPage(url, false);
}

QString TPageClient::fetchPage(const QString &url, bool reportRedirects)
{
    if (redirectHandlerDepth_ > 0)
        throw ProgramError(
            QStringLiteral("The page %1 cannot be fetched from inside the redirect handler: "
                           "the page client is still following a redirect.")
                .arg(url));

    QUrl address(url);
    if (!IsWebAddress(address))
        throw ProgramError(QStringLiteral("Not a web address: %1").arg(url));

    // Redirects are followed here rather than by the network library, so that every
    // request carries the same headers and each one is reported before it is made.
    for (int redirects = 0;; ++redirects) {
        bool timedOut = false;
        const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            fetchOnce(address, &timedOut), [](QNetworkReply *r) { r->deleteLater(); });

        if (timedOut)
            throw ProgramError(QStringLiteral("No answer from %1 within %2 s: the request was given up.")
                                   .arg(address.host())
                                   .arg(transferTimeoutMs_ / 1000.0));

        const QUrl destination = RedirectDestination(*reply);
        if (!destination.isEmpty()) {
            if (!IsWebAddress(destination))
                throw ProgramError(QStringLiteral("%1 redirects to %2, which is not a web address.")
                                       .arg(address.toDisplayString(), destination.toDisplayString()));
            if (redirects == MaxRedirects)
                throw ProgramError(QStringLiteral("Too many redirects for %1 (at most %2 are followed).")
                                       .arg(url)
                                       .arg(MaxRedirects));
            ++redirectHandlerDepth_;
            const auto leaveHandler = qScopeGuard([this] { --redirectHandlerDepth_; });
            if (reportRedirects && onRedirect)
                onRedirect(destination.toString());
            address = destination;
            continue;
        }

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            throw HttpStatusError(status.toInt(),
                                  QStringLiteral("HTTP/1.1 %1 %2").arg(QString::number(status.toInt()), reason).trimmed());
        }
        if (reply->error() != QNetworkReply::NoError)
            throw ProgramError(QStringLiteral("%1: %2").arg(address.toDisplayString(), reply->errorString()));

        return DecodeText(reply->readAll());
    }
}
