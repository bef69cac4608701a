/*
 * Builds two texts, a shared-mime-info package for the playlist type and a desktop entry that
 * opens the program with one file. It writes them under the user's generic data location, the
 * package first. A file is rewritten only when its bytes differ. Only after a rewrite is the
 * matching database tool started detached, and its result is not waited for. quoteExec prepares
 * the program path for the entry's Exec line.
 */
#include "platform/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

const char kMimeType[] = "application/x-vistrellalist";

// Quoted as desktop entries require, so a folder with blanks or quotes stays one path.
QString quoteExec(const QString &path)
{
    QString out;
    for (QChar c : path) {
        // For example, the path /opt/a"b becomes /opt/a\"b here. The doubling below turns that
        // into /opt/a\\"b, and the result is then wrapped in quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    // In a desktop file the backslashes of the quoting are themselves escaped.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    // A single % would be read as a field code like the %f that DesktopEntry adds after the path,
    // so it is doubled.
    out.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Writes the file when its content differs; true when it was (re)written.
bool writeIfChanged(const QString &path, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QFile existing(path);
    // A file that is missing or unreadable fails to open and is therefore written.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return false;
    existing.close();
    // Creates the packages or applications folder when it is not there yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write returns false, so the database tool is not started for it.
    return file.write(bytes) == bytes.size();
}

} // namespace

QString PlaylistMimePackage()
{
    // The glob ties the .vsl ending to the type named by %1.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Vistrella playlist</comment>\n"
               "    <glob pattern=\"*.vsl\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(kMimeType));
}

QString DesktopEntry(const QString &programFolder)
{
    // programFolder is joined to the file names as it is, so it must end in a separator: "/opt/x/"
    // gives "/opt/x/" followed by the program name.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vistrella\n"
                          "Comment=Video player\n"
                          "Exec=%1 %f\n"
                          "Icon=%2\n"
                          "MimeType=%3;\n"
                          "Categories=AudioVideo;Video;Player;\n"
                          "Terminal=false\n")
        .arg(quoteExec(programFolder + QStringLiteral("vistrella")),
             programFolder + QStringLiteral("data/vistrella.svg"), QLatin1String(kMimeType));
}

void RegisterPlaylistFileType(const QString &programFolder)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no known data location, nothing is registered.
    if (dataHome.isEmpty())
        return;
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString applications = dataHome + QStringLiteral("/applications");
    if (writeIfChanged(mimeFolder + QStringLiteral("/packages/vistrella-playlist.xml"), PlaylistMimePackage()))
        QProcess::startDetached(QStringLiteral("update-mime-database"), {mimeFolder});
    if (writeIfChanged(applications + QStringLiteral("/vistrella.desktop"), DesktopEntry(programFolder)))
        QProcess::startDetached(QStringLiteral("update-desktop-database"), {applications});
}
