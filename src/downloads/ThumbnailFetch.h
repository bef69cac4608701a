#pragma once
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

class QObject;

// What the picture of a finished download is fetched from and kept as.
struct ThumbnailJob {
    QString address;  // the video's picture
    QString folder;   // the thumbnails folder, ending in a separator
    QString baseName; // the saved file's name without its extension
    int deadlineMs = 15000;                 // the whole fetch, redirects included
    qint64 maxBytes = 4 * 1024 * 1024;      // a thumbnail is a small picture
};

// Fetches a download's picture on a thread of its own, so the windows go on taking input
// however slowly the picture comes. The body goes to a file of the fetch's own as it
// arrives and is given up at the deadline or as soon as it grows past the size limit; it
// is kept, under "base.jpg" or the first free "base (n).jpg", only when it decodes as a
// picture. Nothing of the user's is ever replaced, and a fetch that fails or is stopped
// leaves nothing behind.
class ThumbnailFetch : public QThread
{
    Q_OBJECT
public:
    explicit ThumbnailFetch(ThumbnailJob job, QObject *parent = nullptr);
    ~ThumbnailFetch() override;

    // Ends the fetch soon, from any thread; it then keeps nothing.
    void Stop();

    // Once the thread has finished: the kept picture, empty when there is none.
    QString savedPath() const { return savedPath_; }
    // Why there is no picture, for the log; empty when there is one.
    QString failureReason() const { return failureReason_; }

protected:
    void run() override;

private:
    // Fetches into the open file at path; true when the whole body arrived in time.
    bool Transfer(class QFile &file);

    ThumbnailJob job_;
    QString savedPath_;
    QString failureReason_;
    std::atomic<bool> stopped_{false};
    QMutex replyLock_;
    QObject *reply_ = nullptr; // lives on this thread while the transfer runs
};
