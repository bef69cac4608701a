/*
 * Runs one picture fetch on a worker thread and keeps the result only if it is a usable picture.
 * run() checks the address, opens a partial file in the job's folder and has Transfer() stream the
 * reply into it under a deadline and a byte limit. It then checks that the file decodes as an
 * image no larger than kMaxSide on a side before moving it to a free name. Stop() may come from
 * any thread: it shares stopped_ and reply_ with Transfer() under replyLock_. savedPath_ and
 * failureReason_ are written only by the worker and are meant to be read once it has finished.
 */
#include "downloads/ThumbnailFetch.h"

#include "downloads/DownloadClient.h"
#include "downloads/DownloadPlacement.h"
#include "platform/LinkCheck.h"
#include "platform/PageClient.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// A thumbnail is shown small: a picture larger than this on a side is no thumbnail, and
// decoding one would only cost memory.
constexpr int kMaxSide = 4096;

} // namespace

ThumbnailFetch::ThumbnailFetch(ThumbnailJob job, QObject *parent)
    : QThread(parent)
    , job_(std::move(job))
{
    setObjectName(QStringLiteral("ThumbnailFetch"));
}

ThumbnailFetch::~ThumbnailFetch()
{
    // The thread is stopped and joined before the members it uses are destroyed.
    if (isRunning()) {
        Stop();
        wait();
    }
}

void ThumbnailFetch::Stop()
{
    stopped_ = true;
    // Under the lock, reply_ is either unset (Transfer() then sees stopped_ and aborts by itself)
    // or still alive. The abort is queued to the reply's own thread, whose local loop runs it.
    QMutexLocker lock(&replyLock_);
    if (auto *reply = qobject_cast<QNetworkReply *>(reply_))
        QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

void ThumbnailFetch::run()
{
    if (job_.address.isEmpty()) {
        failureReason_ = QStringLiteral("no picture address");
        return;
    }
    // The address comes from a page or a list off the network: only a picture on the web
    // is fetched, never a file of this computer.
    if (!IsWebAddress(QUrl(AddressWithScheme(job_.address), QUrl::TolerantMode))) {
        failureReason_ = QStringLiteral("the picture address is not a web address");
        return;
    }
    // A failed mkpath is not checked here; it shows up as CreatePartialFile failing with its
    // reason.
    QDir().mkpath(job_.folder);
    QString why;
    const std::unique_ptr<QFile> file = CreatePartialFile(job_.folder + job_.baseName + QStringLiteral(".jpg"), &why);
    if (!file) {
        failureReason_ = QStringLiteral("the picture file could not be created: ") + why;
        return;
    }
    // The name is read back from the file, since the partial file's name is chosen by
    // CreatePartialFile.
    const QString partial = file->fileName();
    bool picture = Transfer(*file);
    file->close();
    // stopped_ is checked again because Stop() can arrive after Transfer() returned true.
    if (picture && !stopped_) {
        QImageReader reader(partial);
        // size() reads only the header, so a 5000x300 picture is turned down before any full
        // decode.
        const QSize size = reader.size();
        picture = size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide && !reader.read().isNull();
        if (!picture)
            failureReason_ = QStringLiteral("the answer is no picture");
    }
    if (picture && !stopped_) {
        savedPath_ = MoveToFreeName(partial, job_.folder, job_.baseName, QStringLiteral("jpg"), &why);
        if (savedPath_.isEmpty())
            failureReason_ = QStringLiteral("the picture could not be saved: ") + why;
    }
    // This covers every failure after the partial file exists, so no partial picture stays behind.
    if (savedPath_.isEmpty())
        QFile::remove(partial);
}

bool ThumbnailFetch::Transfer(QFile &file)
{
    // The manager lives on this thread's stack, so the reply and its signals belong to this thread
    // and are served by the local loop below.
    QNetworkAccessManager client;
    PrepareDownloadClient(client);
    QNetworkReply *reply = client.get(DownloadRequest(job_.address));
    // Together with the 64 KiB reads in take, this keeps the unread body bounded instead of
    // letting the reply buffer everything.
    reply->setReadBufferSize(256 * 1024);
    {
        QMutexLocker lock(&replyLock_);
        reply_ = reply;
        if (stopped_)
            reply->abort();
    }

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool late = false;
    bool tooLarge = false;
    bool writeFailed = false;
    qint64 received = 0;
    // The count is checked before writing: with maxBytes 4194304, the chunk that takes the total
    // past it aborts the fetch and is never written.
    const auto take = [&] {
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(qMin<qint64>(reply->bytesAvailable(), 64 * 1024));
            if (chunk.isEmpty())
                break;
            received += chunk.size();
            if (received > job_.maxBytes) {
                tooLarge = true;
                reply->abort();
                return;
            }
            if (file.write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
                return;
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        late = true;
        reply->abort();
    });
    deadline.start(job_.deadlineMs);
    // A reply already finished (for instance aborted above) would never emit finished again, so
    // the loop would never quit.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    // Bytes that arrived together with finished are drained here.
    if (!late && !tooLarge && !writeFailed && reply->error() == QNetworkReply::NoError)
        take();
    {
        // reply_ is cleared under the lock before the delete, so Stop() never queues an abort to a
        // deleted reply.
        QMutexLocker lock(&replyLock_);
        reply_ = nullptr;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A stop is tested first, since the abort it causes also shows up as a reply error.
    if (stopped_)
        failureReason_ = QStringLiteral("stopped");
    else if (late)
        failureReason_ = QStringLiteral("the picture did not arrive within %1 seconds").arg(job_.deadlineMs / 1000.0);
    else if (tooLarge)
        failureReason_ = QStringLiteral("the picture is larger than %1 bytes").arg(job_.maxBytes);
    else if (writeFailed)
        failureReason_ = QStringLiteral("writing the picture failed: ") + file.errorString();
    else if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        failureReason_ = QStringLiteral("the server answered %1: %2").arg(status).arg(reply->errorString());
    else if (!file.flush())
        failureReason_ = QStringLiteral("writing the picture failed: ") + file.errorString();
    // The reply is deleted directly, as it lives on this thread and the loop no longer runs.
    delete reply;
    return failureReason_.isEmpty();
}
