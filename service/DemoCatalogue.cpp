/*
 * Makes the demo media and records the demo catalogue. Each clip and its thumbnail, then each
 * logo, is made with ffmpeg only if its file is missing, written under a temporary name and
 * renamed into place. Then, inside an exclusive database transaction, a database that already has
 * categories only gets its website listings brought up to date. An empty one gets three top
 * categories, two sub-categories, six items and the listings, all committed together or rolled
 * back.
 */
#include "DemoCatalogue.h"

#include "CatalogueStore.h"
#include "DemoListings.h"
#include "ServiceDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace {

// One demo clip: a generated picture and a sine tone, encoded into the named container.
struct Clip
{
    const char *name;      // file name without extension
    const char *title;
    const char *source;    // the lavfi picture source
    int frequency;         // of the tone
    const char *container; // flv, avi or mp4
};

// Three seconds each at 160x120: small enough to make in a moment.
const Clip kClips[] = {
    {"testcard", "Test Card", "testsrc=size=160x120:rate=15", 440, "flv"},
    {"mandelbrot", "Mandelbrot Zoom", "mandelbrot=size=160x120:rate=15", 523, "mp4"},
    {"life", "Game of Life", "life=size=160x120:rate=15:mold=10:ratio=0.2", 330, "avi"},
    {"cellauto", "Cellular Automaton", "cellauto=size=160x120:rate=15:rule=110", 392, "flv"},
    {"colourbars", "Colour Bars", "smptebars=size=160x120:rate=15", 660, "avi"},
    {"spectrum", "Test Pattern Two", "testsrc2=size=160x120:rate=15", 587, "mp4"},
};
// Also the duration recorded for each item and passed to the listings.
constexpr int kClipSeconds = 3;

// Anything but flv or avi gets the H.264 and AAC arguments meant for mp4; +faststart puts the
// index at the front of the file.
QStringList codecArguments(const QString &container)
{
    if (container == QLatin1String("flv"))
        return {"-c:v", "flv", "-q:v", "6", "-c:a", "libmp3lame", "-ar", "22050", "-b:a", "48k"};
    if (container == QLatin1String("avi"))
        return {"-c:v", "mpeg4", "-q:v", "6", "-c:a", "libmp3lame", "-ar", "22050", "-b:a", "48k"};
    return {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "48k",
            "-movflags", "+faststart"};
}

bool runFfmpeg(const QString &ffmpeg, const QStringList &arguments, QString *error)
{
    QProcess p;
    // Merged channels let the error message below carry what ffmpeg printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    // Thirty seconds to start and two minutes to finish. A run past either limit, a crash or a
    // non-zero exit counts as a failure.
    if (!p.waitForStarted(30000)) {
        *error = QStringLiteral("cannot run %1: %2").arg(ffmpeg, p.errorString());
        return false;
    }
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2").arg(ffmpeg, QString::fromLocal8Bit(p.readAll()).trimmed());
        // Kills a run that timed out and waits for it, so no process is left behind.
        p.kill();
        p.waitForFinished();
        return false;
    }
    return true;
}

// Each file is written under a name of this process's own and put in place when whole, so
// that instances sharing the data folder never serve or read a half-written one. A file
// already there (made at an earlier start) is kept.
bool makeFile(const QString &ffmpeg, const QString &target, const std::function<QStringList(const QString &)> &arguments,
              QString *error)
{
    // Only existence is checked: a file of any content at the target is kept.
    if (QFileInfo::exists(target))
        return true;
    const QFileInfo info(target);
    // The temporary file sits in the same folder, so the rename stays on one file system; for
    // testcard.flv in process 1234 it is .part-1234-testcard.flv.
    const QString partial = info.dir().filePath(
        QStringLiteral(".part-%1-%2").arg(QCoreApplication::applicationPid()).arg(info.fileName()));
    // arguments is given the temporary name, so each caller adds it as ffmpeg's output.
    if (!runFfmpeg(ffmpeg, arguments(partial), error)) {
        QFile::remove(partial);
        return false;
    }
    // Unlike QFile::rename, this replaces a file another instance put there meanwhile.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("cannot put %1 in place").arg(target);
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool makeClip(const QString &ffmpeg, const QDir &media, const Clip &clip, QString *error)
{
    // For testcard and flv this is testcard.flv in the media folder.
    const QString file = media.filePath(QStringLiteral("%1.%2").arg(clip.name, clip.container));
    const bool made = makeFile(ffmpeg, file, [&](const QString &out) {
        QStringList args = {"-f", "lavfi", "-i", QString::fromLatin1(clip.source),
                            "-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=22050").arg(clip.frequency),
                            "-t", QString::number(kClipSeconds), "-shortest"};
        args += codecArguments(QString::fromLatin1(clip.container));
        return args << out;
    }, error);
    // The thumbnail is made only once the clip exists, from its frame at one second, scaled to 61
    // by 45.
    return made && makeFile(ffmpeg, media.filePath(QStringLiteral("%1.jpg").arg(clip.name)), [&](const QString &out) {
        return QStringList{"-ss", "1", "-i", file, "-frames:v", "1", "-vf", "scale=61:45", out};
    }, error);
}

// A logo is a small still of a test picture; only its presence matters to the menu.
bool makeLogo(const QString &ffmpeg, const QDir &logos, const QString &fileName, const QString &source,
              QString *error)
{
    return makeFile(ffmpeg, logos.filePath(fileName), [&](const QString &out) {
        return QStringList{"-f", "lavfi", "-i", source, "-frames:v", "1", out};
    }, error);
}

// The logos of the website list (".jpg") and of the sites the items name (".png"); those
// already there are kept.
bool makeMissingLogos(const QString &ffmpeg, const QDir &logos, QString *error)
{
    // Pairs of file name and lavfi source; some sources serve for both a .jpg and a .png logo.
    const std::pair<const char *, const char *> logoFiles[] = {
        {"vistrella.png", "testsrc=size=64x32"},  {"demo.png", "smptebars=size=64x32"},
        {"joox.jpg", "testsrc2=size=64x32"},      {"podnix.jpg", "rgbtestsrc=size=64x32"},
        {"dailymotion.jpg", "smptehdbars=size=64x32"}, {"youtube.jpg", "color=c=red:size=64x32"},
        {"joox.png", "testsrc2=size=64x32"},      {"podnix.png", "rgbtestsrc=size=64x32"},
    };
    for (const auto &[file, source] : logoFiles) {
        const QString name = QString::fromLatin1(file);
        // The first logo that cannot be made stops the loop, with its reason left in error.
        if (!logos.exists(name) && !makeLogo(ffmpeg, logos, name, QString::fromLatin1(source), error))
            return false;
    }
    return true;
}

} // namespace

bool DemoCatalogue::ensure(ServiceDatabase &database, CatalogueStore &store, const QString &dataFolder,
                           const QString &ffmpeg, const QMap<QString, QString> &listingAddresses, QString *error)
{
    const QDir data(dataFolder);
    // Both folders are created under the data folder if absent; mkpath also succeeds when they
    // already exist.
    if (!data.mkpath(mediaFolder()) || !data.mkpath(logoFolder())) {
        *error = QStringLiteral("cannot create the media folders in %1").arg(dataFolder);
        return false;
    }
    const QDir media(data.filePath(mediaFolder()));
    const QDir logos(data.filePath(logoFolder()));
    for (const Clip &clip : kClips) {
        if (!makeClip(ffmpeg, media, clip, error))
            return false;
    }
    if (!makeMissingLogos(ffmpeg, logos, error))
        return false;

    // Instances sharing the database may start together: the check and the rows are one
    // exclusive transaction, so the catalogue is recorded once.
    DemoListings listings(database, store);
    QString why;
    if (!database.beginExclusive(ServiceDatabase::Lock::DemoCatalogue, &why)) {
        *error = QStringLiteral("cannot record the demo catalogue in the database: %1").arg(why);
        return false;
    }
    // Any category present means the demo catalogue was recorded before. From here on every path
    // ends in a commit or a rollback.
    if (store.hasCategories()) {
        // A catalogue the demo made before gets the listings added since, at their addresses.
        if (listings.ensure(listingAddresses, false, kClipSeconds, &why) && store.commit())
            return true;
        store.rollback();
        *error = QStringLiteral("cannot bring the demo listings up to date: ") + why;
        return false;
    }
    // stored turns false at the first failed insert, and the && chain then skips every later
    // addItem and the listings.
    bool stored = true;
    const auto add = [&](qint64 category, const Clip &clip, int rating, const QString &site) {
        const QString file = QStringLiteral("%1.%2").arg(clip.name, clip.container);
        // The code treats an id above zero as a stored row, so an item under a category that
        // failed to insert is not attempted.
        stored = stored && category > 0;
        stored = stored && store.addItem(category, file, QStringLiteral("%1.jpg").arg(clip.name), QString::fromLatin1(clip.title),
                      kClipSeconds, rating, site) > 0;
    };
    const QString site = QStringLiteral("vistrella");
    // parentId 0 puts Test Patterns, Fractals and Automata at the top; Classic Cards and One
    // Dimension sit under them.
    const qint64 patterns = store.addCategory(0, QStringLiteral("Test Patterns"), QStringLiteral("testcard.jpg"));
    const qint64 classic = store.addCategory(patterns, QStringLiteral("Classic Cards"), QStringLiteral("colourbars.jpg"));
    const qint64 fractals = store.addCategory(0, QStringLiteral("Fractals"), QStringLiteral("mandelbrot.jpg"));
    const qint64 automata = store.addCategory(0, QStringLiteral("Automata"), QStringLiteral("life.jpg"));
    const qint64 oneDim = store.addCategory(automata, QStringLiteral("One Dimension"), QStringLiteral("cellauto.jpg"));
    // Clips are picked by position in kClips: 0 is the test card, 5 the second test pattern, 4 the
    // colour bars, 1 Mandelbrot, 2 Life and 3 the cellular automaton.
    add(patterns, kClips[0], 4, site);
    add(patterns, kClips[5], 3, site);
    add(classic, kClips[4], 5, site);
    add(fractals, kClips[1], 5, site);
    add(automata, kClips[2], 4, site);
    add(oneDim, kClips[3], 3, site);

    // The listings are added in the same transaction, after the items.
    stored = stored && listings.ensure(listingAddresses, true, kClipSeconds, &why);
    if (!stored || classic <= 0 || oneDim <= 0 || !store.commit()) {
        store.rollback();
        *error = QStringLiteral("cannot record the demo catalogue in the database");
        // why carries the reason from the listings, when they gave one.
        if (!why.isEmpty())
            *error += QStringLiteral(": ") + why;
        return false;
    }
    return true;
}
