#include "downloads/DownloadPlacement.h"

#include "downloads/DownloadFileName.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// More tries than any folder will ever need; the loops end even if every name is taken.
constexpr int kMaxPartialTries = 100;
constexpr int kMaxNameTries = 9999;

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Renames from to to unless to exists; 0 or the errno of the failure (EEXIST: taken).
int RenameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#ifndef Q_OS_UNIX
    // Elsewhere the system's move refuses a name that exists, which is what is wanted.
    if (QFile::rename(QFile::decodeName(from), QFile::decodeName(to)))
        return 0;
    return QFile::exists(QFile::decodeName(to)) ? EEXIST : EIO;
#else
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    // A file system without the flag: a second link never replaces a name either.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
#endif
}

} // namespace

std::unique_ptr<QFile> CreatePartialFile(const QString &path, QString *error)
{
    for (int n = 1; n <= kMaxPartialTries; ++n) {
        const QString candidate = PartialFileName(path, n);
        // NewOnly creates the file exclusively: never an existing file, nor the target
        // of a link that holds the name.
        auto file = std::make_unique<QFile>(candidate);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        const QFileInfo there(candidate);
        if (there.exists() || there.isSymLink())
            continue;
        if (error)
            *error = file->errorString();
        return nullptr;
    }
    if (error)
        *error = QStringLiteral("every name for it is taken");
    return nullptr;
}

QString MoveToFreeName(const QString &from, const QString &folder, const QString &base, const QString &extension,
                       QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const int maxName = MaxFileNameBytes(folder);
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const QString candidate = folder + NumberedFileName(base, extension, n, maxName);
        const int failure = RenameWithoutReplacing(source, QFile::encodeName(candidate));
        if (failure == 0)
            return candidate;
        if (failure != EEXIST) {
            if (error)
                *error = ErrorText(failure);
            return {};
        }
    }
    if (error)
        *error = QStringLiteral("every name for it is taken");
    return {};
}
