#include "platform/FormPost.h"

#include "platform/PageClient.h"
#include "platform/ProgramError.h"
#include "platform/TextDecoding.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <optional>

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

// One POST in flight, with a network manager (and cookies) of its own. It ends by calling
// done once, or silently when its context goes first; then the request is aborted.
class FormPostJob : public QObject
{
public:
    FormPostJob(const QUrl &address, int timeoutMs, QObject *context, PageDone done)
        : address_(address)
        , timeoutMs_(timeoutMs)
        , done_(std::move(done))
    {
        manager_.setCookieJar(new QNetworkCookieJar(&manager_));
        idle_.setSingleShot(true);
        idle_.setInterval(qMax(0, timeoutMs));
        connect(&idle_, &QTimer::timeout, this, [this] {
            if (!reply_ || reply_->isFinished())
                return;
            timedOut_ = true;
            reply_->abort();
        });
        if (context)
            connect(context, &QObject::destroyed, this, [this] {
                done_ = nullptr;
                if (reply_)
                    reply_->abort();
                deleteLater();
            });
    }

    void start(const QList<QPair<QString, QString>> &fields)
    {
        // The multipart body sets its own content type (with the boundary): the program's
        // plain content type must not replace it.
        QNetworkRequest request = ProgramRequest(address_);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // The body is owned by the reply once posted and goes with it also when the POST fails.
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &field : fields)
            form->append(textField(field.first, field.second));
        reply_ = manager_.post(request, form);
        form->setParent(reply_);
        const auto signOfLife = [this] {
            if (reply_ && !reply_->isFinished())
                idle_.start();
        };
        connect(reply_, &QNetworkReply::metaDataChanged, this, signOfLife);
        connect(reply_, &QNetworkReply::readyRead, this, signOfLife);
        connect(reply_, &QNetworkReply::downloadProgress, this, signOfLife);
        connect(reply_, &QNetworkReply::uploadProgress, this, signOfLife);
        connect(reply_, &QNetworkReply::finished, this, &FormPostJob::finished);
        idle_.start();
    }

private:
    void finished()
    {
        idle_.stop();
        PageAnswer answer;
        try {
            answer.body = readAnswer();
        } catch (...) {
            answer.error = std::current_exception();
        }
        const PageDone done = std::move(done_);
        deleteLater();
        if (done)
            done(answer);
    }

    QString readAnswer()
    {
        if (timedOut_)
            throw ProgramError(QStringLiteral("No answer from %1 within %2 s: the request was given up.")
                                   .arg(address_.host())
                                   .arg(timeoutMs_ / 1000.0));
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            const QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            throw HttpStatusError(status.toInt(), QStringLiteral("HTTP/1.1 %1 %2")
                                                      .arg(QString::number(status.toInt()), reason)
                                                      .trimmed());
        }
        if (reply_->error() != QNetworkReply::NoError)
            throw ProgramError(QStringLiteral("%1: %2").arg(address_.toDisplayString(), reply_->errorString()));
        return DecodeText(reply_->readAll());
    }

    QNetworkAccessManager manager_;
    const QUrl address_;
    const int timeoutMs_;
    PageDone done_;
    QNetworkReply *reply_ = nullptr;
    bool timedOut_ = false;
    QTimer idle_;
};

} // namespace

void PostMultipartFormLater(const QString &url, const QList<QPair<QString, QString>> &fields, QObject *context,
                            PageDone done, int timeoutMs)
{
    const QUrl address(url);
    if (!IsWebAddress(address)) {
        const auto error = std::make_exception_ptr(ProgramError(QStringLiteral("Not a web address: %1").arg(url)));
        const auto tell = [done = std::move(done), error] { done(PageAnswer{QString(), error}); };
        if (context)
            QTimer::singleShot(0, context, tell);
        else
            QTimer::singleShot(0, tell);
        return;
    }
    auto *job = new FormPostJob(address, timeoutMs, context, std::move(done));
    // Started from the event loop, so done is never called from inside this call.
    QTimer::singleShot(0, job, [job, fields] { job->start(fields); });
}

QString PostMultipartForm(const QString &url, const QList<QPair<QString, QString>> &fields, int timeoutMs)
{
    // The caller waits: the windows repaint, but user input stays queued until the end.
    QEventLoop loop;
    std::optional<PageAnswer> answer;
    PostMultipartFormLater(url, fields, &loop, [&](const PageAnswer &a) {
        answer = a;
        loop.quit();
    }, timeoutMs);
    while (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer->take();
}
