#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class TdldForm;
class TMyThread;

// The download under way and its flags, owned by the main window: starts the worker,
// cancels it, and when it ends registers the saved file in Local Content and tells the
// user. Runs on the main thread; the worker reaches it through queued signals.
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

    // Shows the window for record (address already rewritten) and starts the worker.
    void Start(const QStringList &record);
    // Asks the running download to stop (the window's strips, the busy question).
    void CancelDownload();
    // The completion step, once per worker after its body has returned.
    void FinishDownload(TMyThread *worker);
    // Registers a saved download in Local Content: record = saved path, picture, title.
    void CreateInfoXml(const QStringList &record);
    // At program end: stops any worker, deletes what it wrote and waits for its thread.
    void Shutdown();

    // True while a worker thread exists (running or waiting for its completion step).
    bool workerAlive() const { return !workers_.isEmpty(); }
    TMyThread *currentWorker() const { return current_; }
    // How long a transfer may make no progress before it fails (60 s by default).
    void setStallTimeoutMs(int ms) { stallTimeoutMs_ = ms; }

signals:
    // The current download's progress, as the window gets it (for other displays of it).
    void workBegin(qint64 expectedBytes);
    void work(qint64 bytesSoFar);
    void workEnd();

private:
    void closeWindow();

    QPointer<TdldForm> window_;
    Hooks hooks_;
    std::shared_ptr<std::atomic<bool>> cancelRequested_ = std::make_shared<std::atomic<bool>>(false);
    QList<TMyThread *> workers_;
    TMyThread *current_ = nullptr;
    int stallTimeoutMs_ = 60000;
};
