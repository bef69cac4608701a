/*
 * Runs one download at a time from the main thread. CheckLinkThenStart or Start builds a
 * DownloadJob and starts a TMyThread, whose queued signals reach the window only while that worker
 * is current_. When a worker's thread finishes, FinishDownload either discards its file
 * (cancelled, refused or failed) or keeps it under a free name. It may then fetch a picture on
 * another thread, and complete writes the Local Content entry and tells the user. workers_ and
 * pictures_ hold every thread not yet ended, so Shutdown can stop and wait for each, and the
 * completion handlers ignore anything Shutdown has already taken.
 */
#include "downloads/DownloadSession.h"

#include "downloads/DownloadForm.h"
#include "downloads/DownloadWorker.h"
#include "downloads/ThumbnailFetch.h"
#include "platform/Dialogs.h"
#include "platform/LinkCheck.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

// Used only when the Local Content entry was written; otherwise complete builds its own text.
const QString kComplete = QStringLiteral("Download complete! The file can be found under Home -> Local Content.");

QString field(const QStringList &record, int i)
{
    // A short record reads as empty fields: with two entries, field(record, 2) is an empty title
    // rather than an out-of-range access.
    return i < record.size() ? record.at(i) : QString();
}

} // namespace

DownloadSession::DownloadSession(TdldForm *window, Hooks hooks, QObject *parent)
    : QObject(parent)
    , window_(window)
    , hooks_(std::move(hooks))
{
    // window_ may be null, and as a QPointer it also becomes null once the form is destroyed, so
    // every window call below checks it.
    if (window_)
        connect(window_, &TdldForm::cancelClicked, this, &DownloadSession::CancelDownload);
}

DownloadSession::~DownloadSession()
{
    // Stops and waits for every thread before the members they report into are destroyed.
    Shutdown();
}

void DownloadSession::CheckLinkThenStart(const QStringList &record, std::function<void(const QString &)> refused)
{
    // The worker's own request is the check: the file is fetched once, and the window
    // shows when its answer has passed.
    checking_ = true;
    refused_ = std::move(refused);
    // The window is not shown yet; accept runs from the linkAccepted handler once the answer
    // passes.
    startWorker(record, true);
}

void DownloadSession::Start(const QStringList &record)
{
    checking_ = false;
    // A refusal reported later must not reach a callback from an earlier check.
    refused_ = nullptr;
    accept(record);
    startWorker(record, false);
}

void DownloadSession::accept(const QStringList &record)
{
    // Always exactly three entries, so at(0) and at(2) are in range.
    DownloadRecord = {field(record, 0), field(record, 1), field(record, 2)};
    DownloadAddress = DownloadRecord.at(0);
    DownloadTitle = DownloadRecord.at(2);
    if (window_)
        window_->ShowForDownload(DownloadTitle);
}

void DownloadSession::startWorker(const QStringList &record, bool checkLink)
{
    DownloadJob job;
    job.address = field(record, 0);
    job.title = field(record, 2);
    job.pictureAddress = field(record, 1);
    // Normalised to end in a separator, for example "D:/videos" becomes "D:/videos/".
    job.folder = hooks_.downloadFolder ? hooks_.downloadFolder() : DataFolder() + QStringLiteral("downloads/");
    if (!job.folder.endsWith(QLatin1Char('/')) && !job.folder.endsWith(QLatin1Char('\\')))
        job.folder += QLatin1Char('/');
    job.programFolder = ProgramFolder();
    job.stallTimeoutMs = stallTimeoutMs_;
    job.checkLink = checkLink;
    job.checkTimeoutMs = linkCheckTimeoutMs_;
    // The job shares the session's current flag, so setting it reaches this worker; clearing
    // replaces the flag only for later workers.
    job.cancelRequested = cancelRequested_;

    // Any previous worker stays in workers_ until its own completion step, but it no longer drives
    // the window.
    auto *worker = new TMyThread(std::move(job), this);
    workers_.append(worker);
    current_ = worker;
    // Only the current download drives the window: an old one that is still winding
    // down after a cancel must not touch the window of the next.
    const auto isCurrent = [this, worker] { return worker == current_; };
    connect(worker, &TMyThread::linkAccepted, this, [this, worker, isCurrent, record] {
        // A cancel, or an ended check, makes a late acceptance show nothing.
        if (!isCurrent() || worker->Cancelled || !checking_)
            return;
        checking_ = false;
        accept(record);
    });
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
    // Reported for any worker, current or not.
    connect(worker, &TMyThread::deleteFailed, this, [] { Dialogs::Notice(nullptr, QStringLiteral("mislukt")); });
    // Queued, so the completion step runs in the main event loop after the thread has ended, never
    // on the worker's thread.
    connect(worker, &QThread::finished, this, [this, worker] { FinishDownload(worker); }, Qt::QueuedConnection);
    worker->start();
}

void DownloadSession::CancelDownload()
{
    // Stores true into the flag the current job holds; it is only replaced when the flag is
    // cleared.
    setCancelRequested(true);
    DownloadActive = false;
    // A check that has not answered ends here, with its worker: its answer starts nothing.
    checking_ = false;
    // A saved download whose picture is on its way keeps its file and gets its entry
    // without the picture.
    if (thumbnail_) {
        thumbnail_->Stop();
        thumbnail_ = nullptr;
        // Clearing thumbnail_ makes the fetch's handler see stillCurrent false, so it neither
        // closes the window again nor treats the download as current; its pictures_ entry remains
        // and complete still runs.
        closeWindow();
    }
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
    // Shutdown empties workers_ and deletes the threads, so a queued finish arriving afterwards is
    // dropped here.
    if (!workers_.contains(worker))
        return; // already ended (at shutdown)
    // Makes sure run() has fully returned before the outcome and file are read.
    worker->wait();
    workers_.removeAll(worker);
    const bool current = worker == current_;
    if (current)
        current_ = nullptr;
    // Schedules deletion on every return path below.
    const std::unique_ptr<TMyThread, void (*)(TMyThread *)> release(worker, [](TMyThread *w) { w->deleteLater(); });

    // Checked before the outcome, so even a transfer that succeeded has its file discarded once
    // cancelled.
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
    if (worker->outcome() == TMyThread::Outcome::Refused) {
        if (current) {
            DownloadActive = false;
            checking_ = false;
            // std::exchange calls the callback at most once; a refusal from a non-current worker
            // tells no one.
            if (const auto refused = std::exchange(refused_, nullptr))
                refused(LinkRefusalText(worker->refusedStatus(), worker->refusedReason(),
                                        AddressWithScheme(worker->job().address)));
        }
        return;
    }
    // CancelledBeforeTransfer also lands here; a message appears only for Failed with a reason.
    if (worker->outcome() != TMyThread::Outcome::Succeeded) {
        if (current) {
            DownloadActive = false;
            checking_ = false;
        }
        if (worker->outcome() == TMyThread::Outcome::Failed && !worker->failureReason().isEmpty())
            Dialogs::Notice(nullptr, QStringLiteral("The download of \"%1\" failed. %2")
                                         .arg(worker->job().title, worker->failureReason()));
        return;
    }

    // Under the wanted name when it is free, else "title (2).extension" and so on: a
    // file of the user's is never replaced.
    if (!worker->KeepFile()) {
        if (!worker->DiscardFile())
            Dialogs::Notice(nullptr, QStringLiteral("mislukt"));
        if (current) {
            DownloadActive = false;
            closeWindow();
        }
        Dialogs::Notice(nullptr, QStringLiteral("The download of \"%1\" failed. %2")
                                     .arg(worker->job().title, worker->failureReason()));
        return;
    }
    // From here the record's first field is the saved path, not the address.
    const QStringList record{worker->TargetPath(), worker->job().pictureAddress, worker->job().title};
    if (current)
        DownloadRecord = record;
    // DownloadThumbnail is read when the download ends, not when it starts.
    if (DownloadThumbnail && !field(record, 1).isEmpty()) {
        fetchThumbnail(record, current);
        return;
    }
    complete(record, QString(), current, true);
}

void DownloadSession::fetchThumbnail(const QStringList &record, bool current)
{
    ThumbnailJob job;
    job.address = field(record, 1);
    job.folder = DataFolder() + QStringLiteral("downloads/thumbnails/");
    // The picture carries the saved file's name, without its extension.
    const QString savedName = QFileInfo(field(record, 0)).fileName();
    // For "Clip (2).mp4" this gives "Clip (2)"; a name with no dot makes lastIndexOf return -1,
    // and left(-1) keeps the whole name.
    job.baseName = savedName.left(savedName.lastIndexOf(QLatin1Char('.')));
    job.deadlineMs = thumbnailDeadlineMs_;
    job.maxBytes = thumbnailMaxBytes_;

    auto *fetch = new ThumbnailFetch(std::move(job), this);
    pictures_.append({fetch, record});
    if (current)
        thumbnail_ = fetch;
    if (current && window_)
        window_->ShowStep(QStringLiteral("Fetching the picture..."));
    if (hooks_.showStatus)
        hooks_.showStatus(QStringLiteral("Fetching the picture."));
    connect(fetch, &QThread::finished, this, [this, fetch] {
        // An empty record means Shutdown has already taken and completed this fetch.
        const QStringList record = takePicture(fetch);
        if (record.isEmpty())
            return; // ended at shutdown
        fetch->wait();
        // False after a cancel or when a newer download took thumbnail_; then the window is not
        // closed from here.
        const bool stillCurrent = fetch == thumbnail_;
        if (stillCurrent)
            thumbnail_ = nullptr;
        const QString picture = fetch->savedPath();
        fetch->deleteLater();
        complete(record, picture, stillCurrent, true);
    }, Qt::QueuedConnection);
    fetch->start();
}

void DownloadSession::complete(const QStringList &record, const QString &thumbnail, bool current, bool tell)
{
    // Only the current download clears the shared flag; an older one must not end the newer one's
    // state.
    if (current)
        DownloadActive = false;
    // The entry is written before the window closes, and its result picks the message.
    const bool listed = CreateInfoXml(record, thumbnail);
    if (current)
        closeWindow();
    if (!tell)
        return;
    const QString saved = QDir::toNativeSeparators(field(record, 0));
    // Home -> Local Content only where the entry was written; else the path is the only
    // way to the file.
    Dialogs::Notice(nullptr, listed ? kComplete + QStringLiteral("\nSaved as %1.").arg(saved)
                                    : QStringLiteral("Download complete! The file was saved as %1.\n"
                                                     "It is not listed under Home -> Local Content.")
                                          .arg(saved));
}

QStringList DownloadSession::takePicture(ThumbnailFetch *fetch)
{
    for (qsizetype i = 0; i < pictures_.size(); ++i) {
        if (pictures_.at(i).fetch == fetch)
            return pictures_.takeAt(i).record;
    }
    return {};
}

bool DownloadSession::CreateInfoXml(const QStringList &record, const QString &thumbnail)
{
    const ListFileResult saved = AppendLocalContentEntry(DataFolder() + QStringLiteral("harddisk.xml"),
                                                         field(record, 0), thumbnail, field(record, 2));
    if (saved == ListFileResult::SaveFailed)
        Dialogs::Notice(nullptr, QString::fromLatin1(WriteFailureMessage));
    else if (saved == ListFileResult::NotInLayout)
        Dialogs::Notice(nullptr, QString::fromLatin1(ListLayoutMessage));
    // Only Saved counts as listed; the other results tell the user first.
    return saved == ListFileResult::Saved;
}

void DownloadSession::Shutdown()
{
    setCancelRequested(true);
    DownloadActive = false;
    checking_ = false;
    refused_ = nullptr;
    // A saved download keeps its file and gets its entry, without the picture that was
    // still on its way; no message at the program's end.
    const QList<PendingPicture> pictures = pictures_;
    pictures_.clear();
    thumbnail_ = nullptr;
    // Every fetch is asked to stop before any is waited for, so they wind down together.
    for (const PendingPicture &picture : pictures)
        picture.fetch->Stop();
    for (const PendingPicture &picture : pictures) {
        picture.fetch->wait();
        delete picture.fetch;
        // current false and tell false: the entry is written without the picture, with no window
        // and no message.
        complete(picture.record, QString(), false, false);
    }
    const QList<TMyThread *> workers = workers_;
    workers_.clear();
    current_ = nullptr;
    // Every worker is cancelled and disconnected before the first wait, so none waits on another's
    // stall timeout.
    for (TMyThread *worker : workers) {
        worker->Cancelled = true;
        worker->Disconnect();
    }
    for (TMyThread *worker : workers) {
        worker->wait();
        // The partial file goes; a failure here is not reported at program end.
        worker->DiscardFile();
        // Deleted directly, since wait has returned and no queued completion will reach it through
        // workers_.
        delete worker;
    }
}

void DownloadSession::closeWindow()
{
    if (window_)
        window_->close();
}
