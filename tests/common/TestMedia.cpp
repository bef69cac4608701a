/*
 * Builds media files for the tests by running the ffmpeg program with lavfi test-pattern and
 * sine-tone inputs, and keeps each result in a media folder under the build directory so that
 * later runs reuse it. Each named maker passes its input and codec arguments to Make. Make skips
 * ffmpeg whenever a non-empty file of that name already exists; otherwise it writes to a partial-
 * name and renames the result into place. FolderWithOneMedia builds on ShortVideo, so asking for
 * the folder may create the short video first.
 */
#include "common/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <stdexcept>

namespace TestMedia {
namespace {

// Calls mkpath on every call, which does nothing when the folder exists, so callers need no setup
// step before asking for a path.
QString folder()
{
    const QString path = QStringLiteral(VISTRELLA_TEST_BUILD_DIR) + QStringLiteral("/media");
    QDir().mkpath(path);
    return path;
}

// Input arguments for a 320x240 moving test picture at 25 frames per second that lasts the given
// number of seconds; each such call adds one more ffmpeg input.
QStringList testPattern(int seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds)};
}

QStringList tone(int frequency, int seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds)};
}

} // namespace

// A file that exists but is empty counts as missing and is made again; a non-empty file is
// returned as it is, whatever arguments made it.
QString Make(const QString &name, const QStringList &ffmpegArguments)
{
    const QString target = folder() + QLatin1Char('/') + name;
    if (QFileInfo(target).size() > 0)
        return target;
    // Written under another name first, so an interrupted run leaves nothing half made.
    const QString partial = folder() + QStringLiteral("/partial-") + name;
    QProcess ffmpeg;
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    args += ffmpegArguments;
    args += partial;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Throws when ffmpeg has not ended after two minutes or exits non-zero, and puts ffmpeg's
    // error output in the message.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        throw std::runtime_error(("ffmpeg failed for " + name + ": " + ffmpeg.readAllStandardError())
                                     .toStdString());
    // The old target is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(target);
    QFile::rename(partial, target);
    return target;
}

QString ShortVideo()
{
    return Make(QStringLiteral("short video.avi"),
                testPattern(3) + tone(440, 3)
                    + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                  QStringLiteral("mp2")});
}

QString LongVideoTwoAudio()
{
    // Inputs are numbered in the order they are added: 0 is the picture, 1 the 440 Hz tone and 2
    // the 880 Hz tone; the maps keep the video and both tones as two separate audio streams.
    return Make(QStringLiteral("long-two-audio.avi"),
                testPattern(30) + tone(440, 30) + tone(880, 30)
                    + QStringList{QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                                  QStringLiteral("1:a"), QStringLiteral("-map"), QStringLiteral("2:a"),
                                  QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                  QStringLiteral("mp2")});
}

QString SoundOnly()
{
    return Make(QStringLiteral("sound-only.mp2"), tone(440, 3) + QStringList{QStringLiteral("-c:a"), QStringLiteral("mp2")});
}

QString FolderWithOneMedia()
{
    const QString path = folder() + QStringLiteral("/one-media");
    QDir().mkpath(path);
    const QString media = path + QStringLiteral("/clip.avi");
    // The clip is copied only when it is absent, while the two text files are rewritten on every
    // call.
    if (!QFileInfo::exists(media))
        QFile::copy(ShortVideo(), media);
    for (const char *name : {"readme.txt", "notes.txt"}) {
        QFile f(path + QLatin1Char('/') + QLatin1String(name));
        if (f.open(QIODevice::WriteOnly))
            f.write("not media\n");
    }
    return path;
}

} // namespace TestMedia
