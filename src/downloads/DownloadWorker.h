#pragma once
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class QFile;
class QObject;

// What one download needs to know, fixed before the worker starts.
struct DownloadJob {
    QString address;        // the (rewritten) download address
    QString title;          // the download title, as the user sees it
    QString pictureAddress; // the video's picture, for the thumbnail
    QString folder;         // the download folder, ending in a separator
    QString programFolder;  // ending in a separator: data/downloads is made below it
    int stallTimeoutMs = 60000; // a transfer that makes no progress this long fails
    // The link check of the "download" command, made by the transfer's own request so
    // that the file is fetched once: the answer must be 200 or 302 (once redirects are
    // followed) within checkTimeoutMs, else nothing is kept and the outcome is Refused.
    bool checkLink = false;
    int checkTimeoutMs = 30000;
    // Set by the owner when the user cancels; read here before the transfer starts.
    std::shared_ptr<std::atomic<bool>> cancelRequested;
};

// The download worker: names the file, transfers the address into it with a download
// client of its own (created and used on this thread only) and ends. The body goes to
// the file as it arrives. Everything it reports reaches the owner's thread as queued
// signals, in the order they fired; the worker never waits for them.
class TMyThread : public QThread
{
    Q_OBJECT
public:
    // Refused: the address failed the link check (checkLink); nothing was kept.
    enum class Outcome { Running, Succeeded, Failed, CancelledBeforeTransfer, Refused };

    explicit TMyThread(DownloadJob job, QObject *parent = nullptr);
    ~TMyThread() override;

    // Set by the owner's CancelDownload; tells the completion step to discard the file.
    std::atomic<bool> Cancelled{false};

    // The file being written: a name of the download's own beside the name it wants
    // (DownloadPlacement), open after a successful transfer until the completion step
    // keeps or discards it. Only touch it once the thread has finished.
    QFile *TargetStream() const { return targetStream_.get(); }
    // Where the download's file is now: its own name while it is written, the name it
    // was saved under once KeepFile has moved it.
    QString TargetPath() const { return targetPath_; }
    // The name the download would like to have: the download folder, the safe title and
    // the extension of the address.
    QString WantedPath() const { return wantedPath_; }
    const DownloadJob &job() const { return job_; }
    Outcome outcome() const { return outcome_; }
    // Why the download failed, for the user; empty on success and on a cancel.
    QString failureReason() const { return failureReason_; }
    // A refused link: the HTTP status of the answer (0 when none came) and its reason
    // phrase.
    int refusedStatus() const { return refusedStatus_; }
    QString refusedReason() const { return refusedReason_; }

    // True while the download client has a request under way.
    bool Connected() const;
    // Closes the client's connection from any thread; the transfer then fails at once.
    void Disconnect();

    // Closes TargetStream and deletes its file, the download's own and no other; false
    // when the file stays on disk. Either way TargetStream is gone afterwards.
    bool DiscardFile();
    // After a successful transfer: closes TargetStream and moves its file to the wanted
    // name, or to "title (2).extension" and so on when that is taken; TargetPath is then
    // the saved file. False, with failureReason set, when it could not be moved; the
    // file then stays the download's own for DiscardFile.
    bool KeepFile();

signals:
    // The answer passed the link check (checkLink only); the transfer goes on.
    void linkAccepted();
    void workBegin(qint64 expectedBytes);   // 0 when the server announces no size
    void work(qint64 bytesSoFar);
    void workEnd();
    void status(const QString &text);
    // The transfer failed or was cancelled: the window is to close.
    void transferFailed();
    // The partial file could not be deleted.
    void deleteFailed();

protected:
    void run() override;

private:
    void Execute();
    bool Transfer();
    void Fail(const QString &reason);

    DownloadJob job_;
    std::unique_ptr<QFile> targetStream_;
    QString targetPath_;
    QString wantedPath_;
    Outcome outcome_ = Outcome::Running;
    QString failureReason_;
    int refusedStatus_ = 0;
    QString refusedReason_;
    bool refused_ = false;

    mutable QMutex clientLock_;
    QObject *client_ = nullptr;  // lives on this thread while a transfer runs
    bool disconnectAsked_ = false;
};
