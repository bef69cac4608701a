// The page client's fetch that does not hold its caller: the one way pages are fetched.
// The waiting Get runs it too, in a loop of its own.
#include "platform/PageClient.h"

#include "platform/ProgramError.h"
#include "platform/TextDecoding.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <optional>

namespace {

// A size as the messages give it: in MiB or KiB when it is a whole number of them.
QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qBound<qint64>(0, deadline.remainingTime(), qint64(std::numeric_limits<int>::max())));
}

} // namespace

// One fetch: its requests one after the other, a redirect at a time, until the page or a
// failure. It ends by calling done once, or silently when what it was for (its context)
// goes first; then its request is aborted.
class PageFetchJob : public QObject
{
public:
    struct Limits {
        int transferTimeoutMs;
        int deadlineMs;
        qint64 maxPageBytes;
    };

    PageFetchJob(QNetworkAccessManager &manager, const QString &url, const Limits &limits, QObject *context,
                 std::function<void(const QString &)> onRedirect, PageDone done)
        : manager_(manager)
        , url_(url)
        , address_(url)
        , limits_(limits)
        , deadline_(limits.deadlineMs)
        , onRedirect_(std::move(onRedirect))
        , done_(std::move(done))
    {
        idle_.setSingleShot(true);
        idle_.setInterval(qMax(0, limits_.transferTimeoutMs));
        connect(&idle_, &QTimer::timeout, this, [this] { giveUp(End::TimedOut); });
        overall_.setSingleShot(true);
        connect(&overall_, &QTimer::timeout, this, [this] { giveUp(End::DeadlinePassed); });
        if (context)
            connect(context, &QObject::destroyed, this, &PageFetchJob::cancel);
    }

    ~PageFetchJob() override { dropReply(); }

    void start()
    {
        if (!IsWebAddress(address_)) {
            fail(ProgramError(QStringLiteral("Not a web address: %1").arg(url_)));
            return;
        }
        overall_.start(remainingMs(deadline_));
        requestOnce();
    }

private:
    // How the request in flight ended, besides what its reply says.
    enum class End { Done, TimedOut, DeadlinePassed, TooLarge };

    void requestOnce()
    {
        if (deadline_.hasExpired()) {
            fail(deadlinePassed());
            return;
        }
        QNetworkRequest request = ProgramRequest(address_);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        body_.clear();
        end_ = End::Done;
        reply_ = manager_.get(request);
        connect(reply_, &QNetworkReply::readyRead, this, [this] { signOfLife(); takeBody(); });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
            signOfLife();
            // A page that announces more than the limit is refused before its body comes.
            const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limits_.maxPageBytes)
                giveUp(End::TooLarge);
        });
        connect(reply_, &QNetworkReply::downloadProgress, this, &PageFetchJob::signOfLife);
        connect(reply_, &QNetworkReply::uploadProgress, this, &PageFetchJob::signOfLife);
        connect(reply_, &QNetworkReply::finished, this, &PageFetchJob::replyFinished);
        idle_.start();
    }

    void signOfLife()
    {
        if (end_ == End::Done && reply_ && !reply_->isFinished())
            idle_.start();
    }

    void takeBody()
    {
        if (end_ != End::Done || !reply_)
            return;
        // One byte past the limit tells a page that is too large from one that just fits;
        // nothing beyond that is ever taken from the reply.
        body_.append(reply_->read(limits_.maxPageBytes - body_.size() + 1));
        if (body_.size() > limits_.maxPageBytes)
            giveUp(End::TooLarge);
    }

    void giveUp(End why)
    {
        if (end_ != End::Done || !reply_ || reply_->isFinished())
            return;
        end_ = why;
        reply_->abort(); // finishes the reply, and replyFinished tells why
    }

    void replyFinished()
    {
        takeBody(); // what arrived together with the end
        idle_.stop();
        QNetworkReply *reply = reply_;
        const auto release = qScopeGuard([reply] { reply->deleteLater(); });
        reply_->disconnect(this);
        reply_ = nullptr;

        switch (end_) {
        case End::Done:
            break;
        case End::TimedOut:
            fail(ProgramError(QStringLiteral("No answer from %1 within %2 s: the request was given up.")
                                  .arg(address_.host())
                                  .arg(limits_.transferTimeoutMs / 1000.0)));
            return;
        case End::DeadlinePassed:
            fail(deadlinePassed());
            return;
        case End::TooLarge:
            fail(ProgramError(QStringLiteral("The page %1 is larger than %2: it was not read.")
                                  .arg(address_.toDisplayString(), sizeText(limits_.maxPageBytes))));
            return;
        }

        const QUrl destination = RedirectDestination(*reply);
        if (!destination.isEmpty()) {
            if (!IsWebAddress(destination)) {
                fail(ProgramError(QStringLiteral("%1 redirects to %2, which is not a web address.")
                                      .arg(address_.toDisplayString(), destination.toDisplayString())));
                return;
            }
            if (redirects_ == TPageClient::MaxRedirects) {
                fail(ProgramError(QStringLiteral("Too many redirects for %1 (at most %2 are followed).")
                                      .arg(url_)
                                      .arg(TPageClient::MaxRedirects)));
                return;
            }
            ++redirects_;
            if (onRedirect_) {
                // The handler may end what this fetch is for; then the fetch ends silently.
                const QPointer<PageFetchJob> alive(this);
                try {
                    onRedirect_(destination.toString());
                } catch (...) {
                    if (alive)
                        finish(PageAnswer{QString(), std::current_exception()});
                    return;
                }
                if (!alive || finished_)
                    return;
            }
            address_ = destination;
            requestOnce();
            return;
        }

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            fail(HttpStatusError(status.toInt(),
                                 QStringLiteral("HTTP/1.1 %1 %2").arg(QString::number(status.toInt()), reason).trimmed()));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(ProgramError(QStringLiteral("%1: %2").arg(address_.toDisplayString(), reply->errorString())));
            return;
        }
        finish(PageAnswer{DecodeText(body_), nullptr});
    }

    ProgramError deadlinePassed() const
    {
        return ProgramError(QStringLiteral("The page %1 took longer than %2 s to arrive: the request was given up.")
                                .arg(url_)
                                .arg(limits_.deadlineMs / 1000.0));
    }

    template <typename Error>
    void fail(const Error &error)
    {
        finish(PageAnswer{QString(), std::make_exception_ptr(error)});
    }

    void finish(const PageAnswer &answer)
    {
        if (finished_)
            return;
        finished_ = true;
        dropReply();
        idle_.stop();
        overall_.stop();
        // Taken out first: done may end the context, and with it this job's connection.
        const PageDone done = std::move(done_);
        deleteLater();
        if (done)
            done(answer);
    }

    void cancel()
    {
        if (finished_)
            return;
        finished_ = true;
        done_ = nullptr;
        onRedirect_ = nullptr;
        dropReply();
        idle_.stop();
        overall_.stop();
        deleteLater();
    }

    void dropReply()
    {
        if (!reply_)
            return;
        QNetworkReply *reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }

    QNetworkAccessManager &manager_;
    const QString url_;
    QUrl address_;
    const Limits limits_;
    const QDeadlineTimer deadline_;
    std::function<void(const QString &)> onRedirect_;
    PageDone done_;
    QNetworkReply *reply_ = nullptr;
    QByteArray body_;
    End end_ = End::Done;
    int redirects_ = 0;
    bool finished_ = false;
    QTimer idle_;
    QTimer overall_;
};

void TPageClient::Fetch(const QString &url, QObject *context, std::function<void(const QString &)> onRedirect,
                        PageDone done)
{
    auto *job = new PageFetchJob(manager_, url, {transferTimeoutMs_, deadlineMs_, maxPageBytes_}, context,
                                 std::move(onRedirect), std::move(done));
    job->setParent(this);
    // Started from the event loop, so done is never called from inside this call.
    QTimer::singleShot(0, job, [job] { job->start(); });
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

    std::function<void(const QString &)> reported;
    if (reportRedirects && onRedirect) {
        reported = [this](const QString &destination) {
            ++redirectHandlerDepth_;
            const auto leaveHandler = qScopeGuard([this] { --redirectHandlerDepth_; });
            onRedirect(destination);
        };
    }
    // The caller waits: the windows repaint, but user input stays queued until the end.
    QEventLoop loop;
    std::optional<PageAnswer> answer;
    Fetch(url, &loop, std::move(reported), [&](const PageAnswer &a) {
        answer = a;
        loop.quit();
    });
    while (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer->take();
}
