/*
 * Turns a media name the user gives into the media argument for the engine's command line.
 * ResolveMediaArgument takes the name through fixed steps in order. An IFO file becomes its
 * folder. A file, or a name that is no folder, passes on quoted. A folder that holds exactly one
 * media file becomes that file. A folder with a VIDEO_TS subfolder becomes a dvd-device argument.
 * A VCD or SVCD folder is searched in its MPEGAV or MPEG2 subfolder. The extension table decides
 * what counts as a media file, both for MediaExtensionIndex and for FindSingleMediaFile.
 */
#include "engine/MediaPaths.h"

#include "engine/EngineCommandLine.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// MediaExtensionIndex returns an entry's position here plus one, so inserting or reordering
// entries changes those numbers; the 33 entries give indices 1 to 33.
const char *const kMediaExtensions[] = {
    "avi", "mpg",  "vob", "dat", "bin", "mpe", "pva", "mov", "qt",  "mpeg", "divx",
    "ogg", "ogm",  "mkv", "wmv", "asf", "mpv", "m1v", "m2v", "dv",  "m4v",  "264",
    "wav", "mp1",  "mp2", "mp3", "mpa", "wma", "ac3", "m4a", "26l", "jsv",  "flv",
};

QChar separator()
{
    return QLatin1Char('/');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QString withSeparator(const QString &folder)
{
    // Either kind of slash counts as a trailing separator, so "C:\\" is kept as it is while "C:"
    // becomes "C:/".
    return (!folder.isEmpty() && isSeparator(folder.back())) ? folder : folder + separator();
}

// The folder's subfolder of that name, compared without regard to case as the file
// systems of DVDs and VCDs do; empty when there is none.
QString subfolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return withSeparator(folder) + entry;
    }
    return QString();
}

} // namespace

QStringList MediaExtensions()
{
    QStringList extensions;
    for (const char *entry : kMediaExtensions)
        extensions << QString::fromLatin1(entry);
    return extensions;
}

int MediaExtensionIndex(const QString &fileName)
{
    // For example, "clips/Movie.MKV" gives the name "Movie.MKV" and the extension "mkv", which is
    // the 14th entry, so the result is 14.
    const QString name = fileName.mid(fileName.lastIndexOf(separator()) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    // The extension is lower-cased and cut to 7 characters before the comparison; no table entry
    // is longer than 4, so a longer extension never matches.
    const QString extension = name.mid(dot + 1).toLower().left(7);
    int index = 1;
    for (const char *entry : kMediaExtensions) {
        if (extension == QLatin1String(entry))
            return index;
        ++index;
    }
    return 0;
}

QString FindSingleMediaFile(const QString &folder)
{
    const QString base = withSeparator(folder);
    QString candidate;
    QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (MediaExtensionIndex(name) == 0)
            continue;
        // A second media file makes the folder ambiguous, so the search stops at once with an
        // empty result, whatever order the files come in.
        if (!candidate.isEmpty())
            return QString();
        candidate = base + name;
    }
    return candidate;
}

QString ResolveMediaArgument(const QString &name)
{
    // The quoted original name is the fallback for every step that finds nothing better, even
    // after current has been changed below.
    const QString argument = QuoteArgument(name);
    QString current = name;

    // 1. An IFO file stands for the DVD folder that holds it.
    if (QFileInfo(current).suffix().toUpper() == QLatin1String("IFO"))
        current = QFileInfo(current).absolutePath();

    // 2.
    if (QFileInfo(current).isFile())
        return argument;

    // 3. A trailing separator goes, but a drive stays its root folder.
    while (current.size() > 1 && isSeparator(current.back()))
        current.chop(1);
    // After chopping, "D:\\" is left as "D:", and that becomes "D:/" so that it names the drive's
    // root.
    if (current.size() == 2 && current.at(1) == QLatin1Char(':'))
        current += separator();

    // 4. Addresses and names that do not exist pass on unchanged.
    if (!QFileInfo(current).isDir())
        return argument;

    // 5.
    const QString single = FindSingleMediaFile(current);
    // This step comes before the DVD check, so a folder with a single media file in it is played
    // as that file.
    if (!single.isEmpty())
        return QuoteArgument(single);

    // 6.
    if (QFileInfo(current).fileName().toUpper() == QLatin1String("VIDEO_TS"))
        current = QFileInfo(current).absolutePath();

    // 7. DVD structure.
    if (!subfolder(current, QStringLiteral("VIDEO_TS")).isEmpty())
        return QStringLiteral("-dvd-device ") + QuoteArgument(current) + QStringLiteral(" dvd://");

    // 8. VCD and SVCD structures.
    const QString mpegav = subfolder(current, QStringLiteral("MPEGAV"));
    // MPEGAV is looked for first and MPEG2 inside the result, so "/mnt/vcd" with an MPEGAV
    // subfolder is searched as "/mnt/vcd/MPEGAV".
    if (!mpegav.isEmpty())
        current = mpegav;
    const QString mpeg2 = subfolder(current, QStringLiteral("MPEG2"));
    if (!mpeg2.isEmpty())
        current = mpeg2;

    // 9.
    const QString track = FindSingleMediaFile(current);
    // When there is no single track, the original name passes on unchanged.
    return track.isEmpty() ? argument : QuoteArgument(track);
}
