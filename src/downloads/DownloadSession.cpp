#include "downloads/DownloadSession.h"

#include "downloads/DownloadClient.h"
#include "downloads/DownloadFileName.h"
#include "downloads/DownloadForm.h"
#include "downloads/DownloadWorker.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/ReplyWait.h"
#include "settings/ListFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

const QString kComplete = QStringLiteral("Download complete! The file can be found under Home -> Local Content.");

QString field(const QStringList &record, int i)
{
    return i < record.size() ? record.at(i) : QString();
}

// Fetches address into path with a download client of its own, on this thread. True
// when the answer was a picture; otherwise nothing is left at path.
bool FetchThumbnail(const QString &address, const QString &path, int idleTimeoutMs)
{
    QFile file(path);
    if (address.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QNetworkAccessManager client;
    PrepareDownloadClient(client);
    std::unique_ptr<QNetworkReply> reply(client.get(DownloadRequest(address)));
    reply->setReadBufferSize(1024 * 1024);
    bool written = true;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        const QByteArray chunk = reply->readAll();
        if (file.write(chunk) != chunk.size()) {
            written = false;
            reply->abort();
        }
    });
    const ReplyWaitEnd end = WaitForReply(*reply, {idleTimeoutMs, ReplyClock::Idle, false});
    if (end == ReplyWaitEnd::Finished && reply->error() == QNetworkReply::NoError && written) {
        const QByteArray rest = reply->readAll();
        written = file.write(rest) == rest.size();
    }
    file.close();
    const bool ok = end == ReplyWaitEnd::Finished && reply->error() == QNetworkReply::NoError && written
                 && !reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("html"),
                                                                                          Qt::CaseInsensitive)
                 && QImageReader(path).canRead();
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace

DownloadSession::DownloadSession(TdldForm *window, Hooks hooks, QObject *parent)
    : QObject(parent)
    , window_(window)
    , hooks_(std::move(hooks))
{
    if (window_)
        connect(window_, &TdldForm::cancelClicked, this, &DownloadSession::CancelDownload);
}

DownloadSession::~DownloadSession()
{
    Shutdown();
}

void DownloadSession::Start(const QStringList &record)
{
    DownloadRecord = {field(record, 0), field(record, 1), field(record, 2)};
    DownloadAddress = DownloadRecord.at(0);
    DownloadTitle = DownloadRecord.at(2);
    if (window_)
        window_->ShowForDownload(DownloadTitle);

    DownloadJob job;
    job.address = DownloadAddress;
    job.title = DownloadTitle;
    job.pictureAddress = DownloadRecord.at(1);
    job.folder = hooks_.downloadFolder ? hooks_.downloadFolder() : DataFolder() + QStringLiteral("downloads/");
    if (!job.folder.endsWith(QLatin1Char('/')) && !job.folder.endsWith(QLatin1Char('\\')))
        job.folder += QLatin1Char('/');
    job.programFolder = ProgramFolder();
    job.stallTimeoutMs = stallTimeoutMs_;
    job.cancelRequested = cancelRequested_;

    auto *worker = new TMyThread(std::move(job), this);
    workers_.append(worker);
    current_ = worker;
    // Only the current download drives the window: an old one that is still winding
    // down after a cancel must not touch the window of the next.
    const auto isCurrent = [this, worker] { return worker == current_; };
    connect(worker, &TMyThread::workBegin, this, [this, isCurrent](qint64 size) {
        if (!isCurrent())
            return;
        if (window_)
            window_->IdHTTP1WorkBegin(size);
        emit workBegin(size);
    });
    connect(worker, &TMyThread::work, this, [this, isCurrent](qint64 bytes) {
        if (!isCurrent())
            return;
        if (window_)
            window_->IdHTTP1Work(bytes);
        emit work(bytes);
    });
    connect(worker, &TMyThread::workEnd, this, [this, isCurrent] {
        if (!isCurrent())
            return;
        if (window_)
            window_->IdHTTP1WorkEnd();
        emit workEnd();
    });
    connect(worker, &TMyThread::status, this, [this, isCurrent](const QString &text) {
        if (isCurrent() && hooks_.showStatus)
            hooks_.showStatus(text);
    });
    connect(worker, &TMyThread::transferFailed, this, [this, isCurrent] {
        if (isCurrent())
            closeWindow();
    });
    connect(worker, &TMyThread::deleteFailed, this, [] { Dialogs::Notice(nullptr, QStringLiteral("mislukt")); });
    connect(worker, &QThread::finished, this, [this, worker] { FinishDownload(worker); }, Qt::QueuedConnection);
    worker->start();
}

void DownloadSession::CancelDownload()
{
    setCancelRequested(true);
    DownloadActive = false;
    try {
        // The worker stays ours until its completion step, also when its body has
        // already returned: that step then discards the file.
        if (current_) {
            current_->Cancelled = true;
            if (current_->Connected())
                current_->Disconnect();
        }
    } catch (...) {
        Dialogs::Notice(nullptr, QStringLiteral("Download Cancel failed!"));
    }
}

void DownloadSession::FinishDownload(TMyThread *worker)
{
    if (!workers_.contains(worker))
        return; // already ended (at shutdown)
    worker->wait();
    workers_.removeAll(worker);
    const bool current = worker == current_;
    if (current)
        current_ = nullptr;
    const std::unique_ptr<TMyThread, void (*)(TMyThread *)> release(worker, [](TMyThread *w) { w->deleteLater(); });

    if (worker->Cancelled) {
        // A transfer that ended just before the cancel leaves its file open.
        if (!worker->DiscardFile())
            Dialogs::Notice(nullptr, QStringLiteral("mislukt"));
        if (current) {
            DownloadActive = false;
            closeWindow();
        }
        return;
    }
    if (worker->outcome() != TMyThread::Outcome::Succeeded) {
        if (current)
            DownloadActive = false;
        if (worker->outcome() == TMyThread::Outcome::Failed && !worker->failureReason().isEmpty())
            Dialogs::Notice(nullptr, QStringLiteral("The download of \"%1\" failed. %2")
                                         .arg(worker->job().title, worker->failureReason()));
        return;
    }

    worker->TargetStream()->close();
    if (current)
        DownloadActive = false;
    const QStringList record{worker->TargetPath(), worker->job().pictureAddress, worker->job().title};
    if (current)
        DownloadRecord = record;
    CreateInfoXml(record);
    if (current)
        closeWindow();
    Dialogs::Notice(nullptr, kComplete);
}

void DownloadSession::CreateInfoXml(const QStringList &record)
{
    QString thumbnail;
    if (DownloadThumbnail) {
        const QString folder = DataFolder() + QStringLiteral("downloads/thumbnails/");
        QDir().mkpath(folder);
        // The thumbnail carries the same safe name as the saved file.
        const QString savedName = QFileInfo(field(record, 0)).fileName();
        const QString safeTitle = savedName.left(savedName.size() - DownloadExtension(savedName).size() - 1);
        const QString path = folder + safeTitle + QStringLiteral(".jpg");
        // A picture that cannot be fetched, or an answer that is no picture (an error
        // page), leaves no file, and the entry is written without a picture.
        if (FetchThumbnail(field(record, 1), path, stallTimeoutMs_))
            thumbnail = path;
    }
    const ListFileResult saved = AppendLocalContentEntry(DataFolder() + QStringLiteral("harddisk.xml"),
                                                         field(record, 0), thumbnail, field(record, 2));
    if (saved == ListFileResult::SaveFailed)
        Dialogs::Notice(nullptr, QString::fromLatin1(WriteFailureMessage));
    else if (saved == ListFileResult::NotInLayout)
        Dialogs::Notice(nullptr, QString::fromLatin1(ListLayoutMessage));
}

void DownloadSession::Shutdown()
{
    setCancelRequested(true);
    DownloadActive = false;
    const QList<TMyThread *> workers = workers_;
    workers_.clear();
    current_ = nullptr;
    for (TMyThread *worker : workers) {
        worker->Cancelled = true;
        worker->Disconnect();
    }
    for (TMyThread *worker : workers) {
        worker->wait();
        worker->DiscardFile();
        delete worker;
    }
}

void DownloadSession::closeWindow()
{
    if (window_)
        window_->close();
}
