#include "platform/WholeFileWrite.h"

#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

bool fail(QSaveFile &file, QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    if (file.isOpen())
        file.cancelWriting();
    return false;
}

#ifdef Q_OS_UNIX
// Waits until the bytes are on the disk; the error number when the disk refuses them
// (some file systems report a full disk only here), else 0.
int syncToDisk(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        // A file that cannot be synced at all has nothing to wait for.
        return (errno == EINVAL || errno == EROFS) ? 0 : errno;
    }
    return 0;
}
#endif

} // namespace

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file, error, file.errorString());
    // A short write is followed by another for the rest, which then fails with the reason.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0 || file.error() != QFileDevice::NoError)
            return fail(file, error, file.errorString());
        written += n;
    }
#ifdef Q_OS_UNIX
    if (const int refused = syncToDisk(file.handle()))
        return fail(file, error, QString::fromLocal8Bit(std::strerror(refused)));
#endif
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
