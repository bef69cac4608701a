/*
 * Finds the program folder: the executable's folder, or a test override kept in a function-local
 * static, always ending in '/'. DataFolder is built on top of it.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

QString ProgramFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return withSlash(QDir(QCoreApplication::applicationDirPath()).absolutePath());
}

QString DataFolder()
{
    return ProgramFolder() + QStringLiteral("data/");
}

void SetProgramFolderForTesting(const QString &folder)
{
    // An empty folder clears the override, so ProgramFolder falls back to the executable's folder.
    overrideFolder() = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}
