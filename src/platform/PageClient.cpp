#include "platform/PageClient.h"

#include "platform/ProgramError.h"
#include "platform/ReplyWait.h"
#include "platform/TextDecoding.h"

#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <memory>

namespace {

const char *const UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
const char *const AcceptTypes = "text/html, */*";
const char *const ContentType = "text/html";

// A size as the messages give it: in MiB or KiB when it is a whole number of them.
QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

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

void TPageClient::setDeadline(int milliseconds)
{
    deadlineMs_ = qMax(0, milliseconds);
}

void TPageClient::setMaxPageBytes(qint64 bytes)
{
    maxPageBytes_ = qMax<qint64>(0, bytes);
}

QNetworkCookieJar *TPageClient::cookieJar() const
{
    return manager_.cookieJar();
}

QNetworkReply *TPageClient::fetchOnce(const QUrl &url, const QDeadlineTimer &deadline, QByteArray *body,
                                      FetchEnd *end)
{
    QNetworkRequest request = ProgramRequest(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager_.get(request);
    body->clear();
    *end = FetchEnd::Done;

    // The connections end with this call: the reply outlives it until deleteLater.
    QObject scope;
    const auto giveUp = [reply, end](FetchEnd why) {
        if (*end != FetchEnd::Done)
            return;
        *end = why;
        reply->abort();
    };
    const qint64 limit = maxPageBytes_;
    const auto takeBody = [reply, body, end, limit, giveUp] {
        if (*end != FetchEnd::Done)
            return;
        // One byte past the limit tells a page that is too large from one that just fits;
        // nothing beyond that is ever taken from the reply.
        body->append(reply->read(limit - body->size() + 1));
        if (body->size() > limit)
            giveUp(FetchEnd::TooLarge);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &scope, takeBody);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope, [reply, limit, giveUp] {
        // A page that announces more than the limit is refused before its body comes.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            giveUp(FetchEnd::TooLarge);
    });
    QTimer deadlineClock;
    deadlineClock.setSingleShot(true);
    QObject::connect(&deadlineClock, &QTimer::timeout, &scope, [giveUp] { giveUp(FetchEnd::DeadlinePassed); });
    deadlineClock.start(int(qBound<qint64>(0, deadline.remainingTime(), qint64(std::numeric_limits<int>::max()))));

    ReplyWaitOptions wait;
    wait.timeoutMs = transferTimeoutMs_;
    const ReplyWaitEnd waited = WaitForReply(*reply, wait);
    if (waited == ReplyWaitEnd::TimedOut && *end == FetchEnd::Done)
        *end = FetchEnd::TimedOut;
    takeBody(); // what arrived together with the end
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

    const auto deadlinePassed = [&] {
        return ProgramError(QStringLiteral("The page %1 took longer than %2 s to arrive: the request was given up.")
                                .arg(url)
                                .arg(deadlineMs_ / 1000.0));
    };
    const QDeadlineTimer deadline(deadlineMs_);

    // Redirects are followed here rather than by the network library, so that every
    // request carries the same headers and each one is reported before it is made.
    for (int redirects = 0;; ++redirects) {
        if (deadline.hasExpired())
            throw deadlinePassed();
        QByteArray body;
        FetchEnd end = FetchEnd::Done;
        const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            fetchOnce(address, deadline, &body, &end), [](QNetworkReply *r) { r->deleteLater(); });

        switch (end) {
        case FetchEnd::Done:
            break;
        case FetchEnd::TimedOut:
            throw ProgramError(QStringLiteral("No answer from %1 within %2 s: the request was given up.")
                                   .arg(address.host())
                                   .arg(transferTimeoutMs_ / 1000.0));
        case FetchEnd::DeadlinePassed:
            throw deadlinePassed();
        case FetchEnd::TooLarge:
            throw ProgramError(QStringLiteral("The page %1 is larger than %2: it was not read.")
                                   .arg(address.toDisplayString(), sizeText(maxPageBytes_)));
        }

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

        return DecodeText(body);
    }
}
