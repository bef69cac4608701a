/*
 * Builds the requests and the network manager that downloads go through. DownloadRequest fixes
 * each request's headers and its redirect, cookie and authentication settings.
 * PrepareDownloadClient gives the manager a cookie jar and an authentication handler that supplies
 * nothing. Because each request loads and saves cookies automatically, cookies set during one
 * download reach later ones through that jar.
 */
#include "downloads/DownloadClient.h"

#include "platform/LinkCheck.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkCookieJar>
#include <QUrl>

QNetworkRequest DownloadRequest(const QString &address)
{
    QNetworkRequest request(QUrl(AddressWithScheme(address), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    // Redirects are followed up to 15 times, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(15);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Automatic);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Automatic);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // HTTP/2 is refused for the request.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

void PrepareDownloadClient(QNetworkAccessManager &client)
{
    // The jar is a child of the manager and is deleted with it.
    client.setCookieJar(new QNetworkCookieJar(&client));
    client.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // No basic authentication: a server that asks for it gets no answer from us.
    QObject::connect(&client, &QNetworkAccessManager::authenticationRequired, &client,
                     [](QNetworkReply *, QAuthenticator *) {});
}
