#include "downloads/DownloadWorker.h"

#include "downloads/DownloadClient.h"
#include "downloads/DownloadFileName.h"
#include "downloads/DownloadPlacement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// The most the client holds before the file has taken it: the body never piles up in
// memory however fast the server sends.
constexpr qint64 ReadBufferBytes = 4 * 1024 * 1024;
// Progress is reported at most this often, so that a fast transfer does not flood the
// window with events it cannot show anyway.
constexpr qint64 WorkEventIntervalMs = 100;

// What went wrong with a reply, in words for the user.
QString FailureText(const QNetworkReply &reply)
{
    const int code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (code >= 400)
        return QStringLiteral("The server answered %1 %2 for %3.")
            .arg(code)
            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), reply.url().toDisplayString());
    const QString host = reply.url().host();
    switch (reply.error()) {
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection before the whole file had arrived.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The server %1 refused the connection.").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The server %1 was not found.").arg(host);
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The server sent the download elsewhere too often or to an unsafe address.");
    default:
        return reply.errorString() + QLatin1Char('.');
    }
}

} // namespace

TMyThread::TMyThread(DownloadJob job, QObject *parent)
    : QThread(parent)
    , job_(std::move(job))
{
    setObjectName(QStringLiteral("TMyThread"));
}

TMyThread::~TMyThread()
{
    // The owner waits for the body before it lets the worker go; this is a last guard.
    if (isRunning()) {
        Cancelled = true;
        Disconnect();
        wait();
    }
}

void TMyThread::run()
{
    Execute();
}

void TMyThread::Execute()
{
    QDir().mkpath(job_.programFolder + QStringLiteral("data/downloads"));

    if (!QFileInfo(job_.folder).isDir()) {
        Fail(QStringLiteral("The download folder %1 does not exist.").arg(QDir::toNativeSeparators(job_.folder)));
        return;
    }
    wantedPath_ = DownloadFilePath(job_.folder, job_.title, job_.address);

    // Never the wanted name itself: a file of that name may be the user's.
    QString why;
    targetStream_ = CreatePartialFile(wantedPath_, &why);
    if (!targetStream_) {
        Fail(QStringLiteral("The file %1 could not be created: %2")
                 .arg(QDir::toNativeSeparators(PartialFileName(wantedPath_, 1)), why));
        return;
    }
    targetPath_ = targetStream_->fileName();

    if (Cancelled || (job_.cancelRequested && job_.cancelRequested->load())) {
        emit transferFailed();
        if (!DiscardFile())
            emit deleteFailed();
        outcome_ = Outcome::CancelledBeforeTransfer;
        return;
    }

    if (Transfer()) {
        outcome_ = Outcome::Succeeded;
        return;
    }
    emit transferFailed();
    if (!DiscardFile())
        emit deleteFailed();
    outcome_ = refused_ ? Outcome::Refused : Outcome::Failed;
}

void TMyThread::Fail(const QString &reason)
{
    failureReason_ = reason;
    outcome_ = Outcome::Failed;
    emit transferFailed();
}

bool TMyThread::DiscardFile()
{
    if (!targetStream_)
        return true;
    targetStream_->close();
    const bool gone = !targetStream_->exists() || targetStream_->remove();
    // Either way the file is no longer ours: one that could not go is reported once.
    targetStream_.reset();
    return gone;
}

bool TMyThread::KeepFile()
{
    if (!targetStream_)
        return false;
    targetStream_->close();
    const QFileInfo wanted(wantedPath_);
    const QString name = wanted.fileName();
    const QString extension = DownloadExtension(job_.address);
    const QString base = name.left(name.size() - extension.size() - 1);
    QString why;
    const QString saved = MoveToFreeName(targetPath_, job_.folder, base, extension, &why);
    if (saved.isEmpty()) {
        failureReason_ = QStringLiteral("The file could not be saved in %1: %2")
                             .arg(QDir::toNativeSeparators(job_.folder), why);
        return false;
    }
    targetStream_.reset();
    targetPath_ = saved;
    return true;
}

bool TMyThread::Connected() const
{
    QMutexLocker lock(&clientLock_);
    return client_ != nullptr;
}

void TMyThread::Disconnect()
{
    QMutexLocker lock(&clientLock_);
    disconnectAsked_ = true;
    if (auto *reply = qobject_cast<QNetworkReply *>(client_))
        QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

bool TMyThread::Transfer()
{
    QNetworkAccessManager client;
    PrepareDownloadClient(client);
    const QNetworkRequest request = DownloadRequest(job_.address);
    if (!request.url().isValid() || request.url().host().isEmpty()) {
        failureReason_ = QStringLiteral("The address %1 is not a web address.").arg(job_.address);
        if (job_.checkLink) {
            refused_ = true;
            refusedReason_ = failureReason_;
            failureReason_.clear();
        }
        return false;
    }

    emit status(QStringLiteral("Connecting to %1.").arg(request.url().host()));
    QNetworkReply *reply = client.get(request);
    reply->setReadBufferSize(ReadBufferBytes);
    {
        QMutexLocker lock(&clientLock_);
        client_ = reply;
        // A cancel that came while the request was being made.
        if (disconnectAsked_ || Cancelled || (job_.cancelRequested && job_.cancelRequested->load()))
            reply->abort();
    }

    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(job_.stallTimeoutMs);
    // The link check's own time-out: the answer's status must come within it.
    QTimer check;
    check.setSingleShot(true);
    bool stalled = false;
    bool writeFailed = false;
    bool begun = false;
    qint64 received = 0;
    QElapsedTimer sinceWork;

    const auto refuse = [&](int code, const QString &reason) {
        refused_ = true;
        refusedStatus_ = code;
        refusedReason_ = reason;
        reply->abort();
    };
    // The answer that counts: the first one that is not a redirect being followed. With
    // the link check, only 200 and 302 go on to the file; anything else ends the request
    // before its body is read.
    const auto begin = [&](bool ended) {
        if (begun || refused_)
            return;
        const QVariant answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!answered.isValid())
            return;
        const int code = answered.toInt();
        if (!ended && code >= 300 && code < 400 && reply->hasRawHeader("Location"))
            return; // the client follows it; the answer that counts comes next
        if (job_.checkLink) {
            if (code != 200 && code != 302) {
                refuse(code, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
                return;
            }
            check.stop();
            emit linkAccepted();
        }
        begun = true;
        emit status(QStringLiteral("Connected."));
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        emit workBegin(announced > 0 ? announced : 0);
        sinceWork.start();
    };
    const auto take = [&] {
        stall.start();
        begin(false);
        if (!begun)
            return; // nothing of a redirect or of a refused answer goes into the file
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(qMin<qint64>(reply->bytesAvailable(), 1024 * 1024));
            if (chunk.isEmpty())
                break;
            if (targetStream_->write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
                return;
            }
            received += chunk.size();
        }
        if (sinceWork.elapsed() >= WorkEventIntervalMs) {
            emit work(received);
            sinceWork.restart();
        }
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        stall.start();
        begin(false);
    });
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl &) { stall.start(); });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        stalled = true;
        reply->abort();
    });
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!begun)
            refuse(0, QStringLiteral("No answer within %1 s.").arg(job_.checkTimeoutMs / 1000.0));
    });

    stall.start();
    if (job_.checkLink)
        check.start(qMax(0, job_.checkTimeoutMs));
    if (!reply->isFinished())
        loop.exec();
    stall.stop();
    check.stop();
    if (!writeFailed && !refused_ && reply->error() == QNetworkReply::NoError) {
        begin(true);
        take(); // what came with the end
    }

    {
        QMutexLocker lock(&clientLock_);
        client_ = nullptr;
    }
    if (begun) {
        emit work(received);
        emit workEnd();
    }
    emit status(QStringLiteral("Disconnected."));

    if (refused_)
        return false;
    if (writeFailed) {
        failureReason_ = QStringLiteral("Writing to %1 failed: %2")
                             .arg(QDir::toNativeSeparators(targetPath_), targetStream_->errorString());
        return false;
    }
    if (stalled) {
        failureReason_ = QStringLiteral("The server sent nothing for %1 seconds.").arg(job_.stallTimeoutMs / 1000.0);
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        bool asked = false;
        {
            QMutexLocker lock(&clientLock_);
            asked = disconnectAsked_;
        }
        if (asked || Cancelled || (job_.cancelRequested && job_.cancelRequested->load()))
            return false; // cancelled: no reason to tell
        if (job_.checkLink && !begun) {
            // No answer that passes: the link check fails, with the status if one came.
            refused_ = true;
            refusedStatus_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            refusedReason_ = refusedStatus_ > 0
                ? reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()
                : FailureText(*reply);
            return false;
        }
        failureReason_ = FailureText(*reply);
        return false;
    }
    if (!targetStream_->flush()) {
        failureReason_ = QStringLiteral("Writing to %1 failed: %2")
                             .arg(QDir::toNativeSeparators(targetPath_), targetStream_->errorString());
        return false;
    }
    return true;
}
