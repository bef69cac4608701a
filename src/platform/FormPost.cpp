#include "platform/FormPost.h"

#include "platform/PageClient.h"
#include "platform/ProgramError.h"
#include "platform/ReplyWait.h"
#include "platform/TextDecoding.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace {

// One form field as a part: Content-Disposition: form-data; name="<name>".
QHttpPart textField(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

QString PostMultipartForm(const QString &url, const QList<QPair<QString, QString>> &fields,
                          int timeoutMs)
{
    const QUrl address(url);
    if (!IsWebAddress(address))
        throw ProgramError(QStringLiteral("Not a web address: %1").arg(url));

    QNetworkAccessManager manager;
    manager.setCookieJar(new QNetworkCookieJar(&manager));

    // The multipart body sets its own content type (with the boundary): the program's
    // plain content type must not replace it.
    QNetworkRequest request = ProgramRequest(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    // The body is owned by the reply once posted and goes with it also when the POST fails.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &field : fields)
        form->append(textField(field.first, field.second));

    const std::unique_ptr<QNetworkReply> reply(manager.post(request, form));
    form->setParent(reply.get());

    ReplyWaitOptions wait;
    wait.timeoutMs = timeoutMs;
    const bool timedOut = WaitForReply(*reply, wait) == ReplyWaitEnd::TimedOut;

    if (timedOut)
        throw ProgramError(QStringLiteral("No answer from %1 within %2 s: the request was given up.")
                               .arg(address.host())
                               .arg(timeoutMs / 1000.0));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw HttpStatusError(status.toInt(), QStringLiteral("HTTP/1.1 %1 %2")
                                                  .arg(QString::number(status.toInt()), reason)
                                                  .trimmed());
    }
    if (reply->error() != QNetworkReply::NoError)
        throw ProgramError(QStringLiteral("%1: %2").arg(address.toDisplayString(), reply->errorString()));

    return DecodeText(reply->readAll());
}
