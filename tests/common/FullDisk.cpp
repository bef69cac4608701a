/*
 * Test helpers that make writes fail for lack of room. On Unix, FileSizeLimit lowers the current
 * file-size limit for its lifetime and ignores SIGXFSZ, so an oversized write returns an error
 * instead of ending the process; the destructor restores both the limit and the handler. On Linux,
 * SmallTmpfs mounts a tmpfs of the given size on a fresh temporary folder inside a private mount
 * namespace; when a step fails, reason_ says why and active_ stays false. fill() then writes into
 * that mount until it is full.
 */
#include "common/FullDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

#ifdef Q_OS_UNIX
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    // Only the soft limit changes; active_ is true only if setrlimit accepted it, but the
    // destructor restores the saved limits either way.
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}
#endif

SmallTmpfs::SmallTmpfs(int kilobytes)
{
#ifdef Q_OS_LINUX
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/vistrella-tmpfs-XXXXXX";
    QByteArray name = folder;
    if (!mkdtemp(name.data())) {
        reason_ = QStringLiteral("no folder: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    path_ = QFile::decodeName(name);
    // Only this thread sees the mount: a namespace of its own, with no propagation back.
    if (unshare(CLONE_NEWNS) != 0
        || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason_ = QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // For example, 64 kilobytes gives "size=64k,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (mount("tmpfs", name.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        reason_ = QStringLiteral("mounting refused: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    active_ = true;
#else
    Q_UNUSED(kilobytes);
    reason_ = QStringLiteral("tmpfs needs Linux");
#endif
}

SmallTmpfs::~SmallTmpfs()
{
#ifdef Q_OS_LINUX
    // A detached unmount goes through even while files are still open; the folder is removed
    // afterwards whether or not the mount succeeded.
    if (active_)
        umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    if (!path_.isEmpty())
        QDir().rmdir(path_);
#endif
}

bool SmallTmpfs::fill()
{
#ifdef Q_OS_UNIX
    if (!active_)
        return false;
    const QByteArray filler = QFile::encodeName(path_ + QStringLiteral("/filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'f');
    bool full = false;
    // Writes at most 2^20 blocks of 512 bytes; only ENOSPC counts as full, so other write errors
    // keep the loop going.
    for (int i = 0; i < 1 << 20 && !full; ++i) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0)
            full = errno == ENOSPC;
    }
    // Then byte by byte, so not even a small file fits any more.
    for (int i = 0; i < 1 << 16 && full; ++i) {
        if (::write(fd, "f", 1) < 0)
            break;
    }
    ::close(fd);
    // True only when the mount reported it was out of space.
    return full;
#else
    return false;
#endif
}
