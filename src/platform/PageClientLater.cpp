// The page client's fetch that does not wait: for work that may finish whenever it likes
// (the version check at start, the new-version page), so the window takes input all the
// while.
#include "platform/PageClient.h"

#include "platform/TextDecoding.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Why a request was given up by the client itself rather than ended by the network.
enum class GiveUp { No, TooLarge, DeadlinePassed };

// Words a failure in the order its causes are checked: the client's own give-up first, then an
// HTTP status outside 200..299, then a cancelled or timed-out reply, and last the network's own
// error text.
QString failureText(const QNetworkReply &reply, GiveUp givenUp, qint64 limit, int deadlineMs)
{
    const QString address = reply.url().toDisplayString();
    switch (givenUp) {
    case GiveUp::TooLarge:
        // The limit is shown in MB with one decimal: 8388608 bytes gives "8.0 MB".
        return QStringLiteral("The page %1 is larger than %2 MB: it was not read.")
            .arg(address)
            .arg(limit / (1024.0 * 1024.0), 0, 'f', 1);
    case GiveUp::DeadlinePassed:
        // A deadline of 60000 ms gives "60 s".
        return QStringLiteral("The page %1 took longer than %2 s to arrive: the request was given up.")
            .arg(address)
            .arg(deadlineMs / 1000.0);
    case GiveUp::No:
        break;
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // trimmed drops the trailing blank when the server sends no reason phrase, leaving for
        // example "HTTP/1.1 404".
        return QStringLiteral("HTTP/1.1 %1 %2").arg(QString::number(status.toInt()), reason).trimmed();
    }
    // Cancelled or timed-out replies that the client did not give up itself are reported by host
    // alone.
    if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("No answer from %1: the request was given up.").arg(reply.url().host());
    return QStringLiteral("%1: %2").arg(address, reply.errorString());
}

} // namespace

void TPageClient::GetLater(const QString &url, QObject *context,
                           std::function<void(bool ok, const QString &body)> done)
{
    // Wraps done so that the failure text is dropped.
    GetLater(url, context, [done = std::move(done)](bool ok, const QString &body, const QString &) { done(ok, body); });
}

void TPageClient::GetLater(const QString &url, QObject *context,
                           std::function<void(bool ok, const QString &body, const QString &failure)> done)
{
    const QUrl address(url);
    QPointer<QObject> guard(context);
    // A non-web address fails without a request; the zero-time timer, tied to context, calls done
    // from the event loop, and not at all if context is destroyed first.
    if (!IsWebAddress(address)) {
        QTimer::singleShot(0, context, [done, url] { done(false, {}, QStringLiteral("Not a web address: %1").arg(url)); });
        return;
    }
    QNetworkRequest request = ProgramRequest(address);
    // Qt follows the redirects itself here, at most MaxRedirects of them, and refuses one from
    // https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setTransferTimeout(transferTimeoutMs_);
    QNetworkReply *reply = manager_.get(request);

    // The body is gathered as it comes, and the request given up at the size limit or
    // the deadline, as Get does.
    auto body = std::make_shared<QByteArray>();
    // Each lambda holds a copy of these shared pointers, so the body and the reason for giving up
    // are shared between them and live until the last connection goes.
    auto givenUp = std::make_shared<GiveUp>(GiveUp::No);
    const qint64 limit = maxPageBytes_;
    const int deadlineMs = deadlineMs_;
    // Aborting ends the reply with an error; the finished handler then sees TooLarge and reports
    // it as such.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit, givenUp] {
        body->append(reply->readAll());
        if (body->size() > limit) {
            *givenUp = GiveUp::TooLarge;
            reply->abort();
        }
    });
    // Parented to the reply, the timer is deleted together with it.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, givenUp] {
        *givenUp = GiveUp::DeadlinePassed;
        reply->abort();
    });
    deadline->start(deadlineMs);

    connect(reply, &QNetworkReply::finished, reply,
            [reply, body, guard, givenUp, limit, deadlineMs, done = std::move(done)] {
                reply->deleteLater();
                body->append(reply->readAll());
                // A reply that carries no status reads as 0, which is not ok.
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                const bool ok = *givenUp == GiveUp::No && reply->error() == QNetworkReply::NoError && status >= 200
                             && status <= 299;
                // guard turns null once context is destroyed, and then done is skipped; the reply
                // is deleted either way.
                if (guard)
                    done(ok, ok ? DecodeText(*body) : QString(),
                         ok ? QString() : failureText(*reply, *givenUp, limit, deadlineMs));
            });
}
