#include "flash/MovieFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFile::NoError;
}

// Whether the file at path already holds exactly bytes. Leaving such a file alone keeps its
// time stamp, so the scene engine's compiled copy of it stays valid from one start to the
// next (and nothing is written at all).
bool holdsAlready(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.size() != bytes.size() || !file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == bytes;
}

} // namespace

QString PrivateTempFolder()
{
    // QTemporaryDir creates a fresh, randomly named folder that only this user can enter,
    // so nobody else can plant or read a scene there.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vistrella-XXXXXX"));
    return folder->isValid() ? folder->path() + QLatin1Char('/') : QString();
}

QString WriteMovie(const QString &resource, const QString &dataFolder, const QString &fileName)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = source.readAll();

    const QString inData = dataFolder + fileName;
    if (holdsAlready(inData, bytes) || writeWhole(inData, bytes))
        return inData;

    const QString temp = PrivateTempFolder();
    if (temp.isEmpty())
        return QString();
    const QString inTemp = temp + fileName;
    return writeWhole(inTemp, bytes) ? inTemp : QString();
}
