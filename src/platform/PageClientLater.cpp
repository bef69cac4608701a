// The page client's fetch that does not wait: for work that may finish whenever it likes
// (the version check at start), so the window takes input all the while.
#include "platform/PageClient.h"

#include "platform/TextDecoding.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

void TPageClient::GetLater(const QString &url, QObject *context,
                           std::function<void(bool ok, const QString &body)> done)
{
    const QUrl address(url);
    QPointer<QObject> guard(context);
    if (!IsWebAddress(address)) {
        QTimer::singleShot(0, context, [done] { done(false, {}); });
        return;
    }
    QNetworkRequest request = ProgramRequest(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setTransferTimeout(transferTimeoutMs_);
    QNetworkReply *reply = manager_.get(request);

    // The body is gathered as it comes, and the request given up at the size limit or
    // the deadline, as Get does.
    auto body = std::make_shared<QByteArray>();
    const qint64 limit = maxPageBytes_;
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit] {
        body->append(reply->readAll());
        if (body->size() > limit)
            reply->abort();
    });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(deadlineMs_);

    connect(reply, &QNetworkReply::finished, reply, [reply, body, guard, done = std::move(done)] {
        reply->deleteLater();
        body->append(reply->readAll());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
        if (guard)
            done(ok, ok ? DecodeText(*body) : QString());
    });
}
