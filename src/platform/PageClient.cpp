/*
 * Sets up the page client and the pieces every fetch shares: the request with the program's fixed
 * headers, the test that an address is http(s) with a host, and the reading of a redirect's
 * destination. The limit setters only store values that later fetches copy.
 */
#include "platform/PageClient.h"

#include "platform/ProgramError.h"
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
    // Any other status, 300 and 304 among them, gives an empty address, so the reply is taken as
    // the final answer.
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
    // The jar is a child of the manager, which deletes it; cookies last as long as the client.
    manager_.setCookieJar(new QNetworkCookieJar(&manager_));
}

TPageClient::~TPageClient()
{
    // The fetches in flight go before the network manager their replies belong to.
    const QObjectList fetches = children();
    // Fetch makes each job a child of this client; they are deleted here, before the member
    // manager_ is destroyed.
    qDeleteAll(fetches);
}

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
