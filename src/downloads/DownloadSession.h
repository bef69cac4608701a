#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class ThumbnailFetch;
class TdldForm;
class TMyThread;

// The download under way and its flags, owned by the main window: checks the link, starts
// the worker, cancels it, and when it ends moves the file to a free name, fetches its
// picture and registers it in Local Content and tells the user. Runs on the main thread
// and never waits there for the network: the link check answers later, and the worker
// and the picture's fetch run on threads of their own and report through queued signals.
class DownloadSession : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        // The download folder as it is now, ending in a separator.
        std::function<QString()> downloadFolder;
        // A status text of the download client, for the main window's time display.
        std::function<void(const QString &)> showStatus;
    };

    DownloadSession(TdldForm *window, Hooks hooks, QObject *parent = nullptr);
    ~DownloadSession() override;

    // The flags the "download" command shares with the worker.
    bool DownloadActive = false;
    bool DownloadThumbnail = false;
    bool cancelRequested() const { return cancelRequested_->load(); }
    // Clearing starts a fresh flag for the next worker, so that it never revives an
    // earlier download still winding down after its cancel.
    void setCancelRequested(bool on)
    {
        if (on)
            cancelRequested_->store(true);
        else
            cancelRequested_ = std::make_shared<std::atomic<bool>>(false);
    }

    // The current download: its record (address, picture address, title), its address
    // and title.
    QStringList DownloadRecord;
    QString DownloadAddress;
    QString DownloadTitle;

    // Starts the download of record's address (already rewritten) with its link check,
    // without holding the window: the worker's own request is the check, so the file is
    // fetched once. When its answer is 200 or 302 the window shows and the transfer goes
    // on; otherwise nothing is kept, DownloadActive is cleared and refused() gets what to
    // tell the user (LinkRefusalText). A cancel before the answer ends the check, and its
    // answer, if it still comes, starts nothing.
    void CheckLinkThenStart(const QStringList &record, std::function<void(const QString &why)> refused);
    bool linkCheckPending() const { return checking_; }
    // Shows the window for record (address already rewritten) and starts the worker,
    // without a link check.
    void Start(const QStringList &record);
    // Asks the running download to stop (the window's strips, the busy question).
    void CancelDownload();
    // The completion step, once per worker after its body has returned: keeps the file
    // under a free name, then fetches its picture when DownloadThumbnail is set and
    // registers it (the window says so meanwhile), or discards a cancelled or failed one.
    void FinishDownload(TMyThread *worker);
    // Registers a saved download in Local Content: record = saved path, picture, title;
    // thumbnail = the kept picture's path, empty for none. False, after telling the user
    // why, when the entry could not be written.
    bool CreateInfoXml(const QStringList &record, const QString &thumbnail);
    // At program end: stops any worker, deletes what it wrote and waits for its thread.
    void Shutdown();

    // True while a download has not ended: a worker thread exists (running or waiting
    // for its completion step) or a finished download's picture is being fetched.
    bool workerAlive() const { return !workers_.isEmpty() || !pictures_.isEmpty(); }
    TMyThread *currentWorker() const { return current_; }
    // True while a finished download's picture is being fetched.
    bool fetchingThumbnail() const { return thumbnail_ != nullptr; }
    // How long a transfer may make no progress before it fails (60 s by default).
    void setStallTimeoutMs(int ms) { stallTimeoutMs_ = ms; }
    // How long the link check may wait for the answer's status (30 s by default).
    void setLinkCheckTimeoutMs(int ms) { linkCheckTimeoutMs_ = ms; }
    // The picture's fetch: how long it may take in all, how large it may be.
    void setThumbnailLimits(int deadlineMs, qint64 maxBytes)
    {
        thumbnailDeadlineMs_ = deadlineMs;
        thumbnailMaxBytes_ = maxBytes;
    }

signals:
    // The current download's progress, as the window gets it (for other displays of it).
    void workBegin(qint64 expectedBytes);
    void work(qint64 bytesSoFar);
    void workEnd();

private:
    // The download becomes the current one: its record, and the window shows it.
    void accept(const QStringList &record);
    void startWorker(const QStringList &record, bool checkLink);
    void closeWindow();
    void fetchThumbnail(const QStringList &record, bool current);
    // The end of a saved download: its entry, the window closed, the message.
    void complete(const QStringList &record, const QString &thumbnail, bool current, bool tell);
    // Takes fetch out of pictures_ and returns its record (empty when it was not there).
    QStringList takePicture(ThumbnailFetch *fetch);

    QPointer<TdldForm> window_;
    Hooks hooks_;
    std::shared_ptr<std::atomic<bool>> cancelRequested_ = std::make_shared<std::atomic<bool>>(false);
    QList<TMyThread *> workers_;
    TMyThread *current_ = nullptr;
    bool checking_ = false;  // the current worker's answer has not passed the check yet
    std::function<void(const QString &)> refused_;
    // Every saved download whose picture's fetch has not ended, with its record.
    struct PendingPicture {
        ThumbnailFetch *fetch;
        QStringList record;
    };
    QList<PendingPicture> pictures_;
    ThumbnailFetch *thumbnail_ = nullptr; // the current download's, until it ends or is cancelled
    int stallTimeoutMs_ = 60000;
    int linkCheckTimeoutMs_ = 30000;
    int thumbnailDeadlineMs_ = 15000;
    qint64 thumbnailMaxBytes_ = 4 * 1024 * 1024;
};
