#pragma once
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Two ways for a test to make writes fail the way a full disk does.

#ifdef Q_OS_UNIX
// Writes beyond `bytes` fail with EFBIG while this lives (for every file this process
// writes); unlike permission bits this also stops root, and it needs no privilege.
// SIGXFSZ is ignored so the failing write returns instead of killing the test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return active_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};
#endif

// A small tmpfs mounted on a fresh folder, seen only by the calling thread (it gets a
// mount namespace of its own, so nothing shows outside the test and nothing is left
// mounted if the test dies). Needs root; where mounting is refused (no privilege, a
// container that forbids it) it is not active and reason() says why.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(int kilobytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool active() const { return active_; }
    QString reason() const { return reason_; }
    QString path() const { return path_; } // the mounted folder, without trailing '/'

    // Writes filler bytes into a file there until the file system is full. False when
    // it never filled up.
    bool fill();

private:
    QString path_;
    QString reason_;
    bool active_ = false;
};
