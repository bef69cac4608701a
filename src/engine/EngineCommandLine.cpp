#include "engine/EngineCommandLine.h"

namespace {

bool needsQuotes(const QString &text)
{
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('"'))
            return true;
    }
    return false;
}

} // namespace

QString QuoteAlways(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    out += QLatin1Char('"');
    int backslashes = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Backslashes before an embedded quote are doubled, and the quote escaped.
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            out += c;
        } else {
            out += QString(backslashes, QLatin1Char('\\'));
            out += c;
        }
        backslashes = 0;
    }
    // Backslashes before the closing quote are doubled.
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

QString QuoteArgument(const QString &text)
{
    return needsQuotes(text) ? QuoteAlways(text) : text;
}

QStringList SplitCommandLine(const QString &commandLine)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    const int n = commandLine.size();
    for (int i = 0; i < n;) {
        const QChar c = commandLine.at(i);
        if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument) {
                args.append(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('\\')) {
            int count = 0;
            while (i < n && commandLine.at(i) == QLatin1Char('\\')) {
                ++count;
                ++i;
            }
            if (i < n && commandLine.at(i) == QLatin1Char('"')) {
                current += QString(count / 2, QLatin1Char('\\'));
                if (count % 2 == 1) {
                    current += QLatin1Char('"');
                    ++i;
                }
                // An even count leaves the quote to toggle grouping below.
            } else {
                current += QString(count, QLatin1Char('\\'));
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        args.append(current);
    return args;
}

QString WrapLogText(QString &text)
{
    QString piece;
    const int firstBlank = text.indexOf(QLatin1Char(' '));
    if (text.size() < 72 || firstBlank < 0) {
        piece = text;
        text.clear();
        return piece;
    }
    // Positions count from 1: a blank at position 72 or later has index 71 or more.
    int cut = firstBlank;
    if (firstBlank < 71)
        cut = text.lastIndexOf(QLatin1Char(' '), 71);
    piece = text.left(cut);
    text.remove(0, cut + 1);
    return piece;
}

QString FormatSeconds(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool IsDeviceMediaArgument(const QString &argument)
{
    return argument.startsWith(QLatin1String("-dvd-device ")) || argument.startsWith(QLatin1String("dvd://"))
        || argument.startsWith(QLatin1String("vcd://"));
}

QString EngineRelativePath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("data\\mplayer.exe");
#else
    return QStringLiteral("data/mplayer");
#endif
}

QString BuildEngineCommandLine(const EngineLaunchValues &v)
{
    QString line;
    line += QuoteArgument(v.programFolder) + EngineRelativePath();
#ifdef Q_OS_WIN
    line += QStringLiteral(" -v -slave -identify -adapter ") + QString::number(v.displayIndex);
#else
    // Here the engine refuses a negative adapter; no selection means the primary one.
    line += QStringLiteral(" -v -slave -identify -adapter ") + QString::number(qMax(v.displayIndex, 0));
#endif
    line += QStringLiteral(" -wid ") + QString::number(v.windowId);
    line += QStringLiteral(" -colorkey 0x010101");
    // The word "screenshot" once followed -framedrop here; the engine took it for a
    // file to open and ignored every later option for the real media, so it is gone.
    line += QStringLiteral(" -autosync 1 -nokeepaspect -framedrop");
    line += v.fontArgument;
    if (v.subtitle) {
        line += QStringLiteral(" -subfont-text-scale 3 -sub ") + QuoteAlways(v.subtitlePath);
        // Without it the engine reads every byte above 127 as a character it cannot draw.
        if (!v.subtitleCodepage.isEmpty())
            line += QStringLiteral(" -subcp ") + QuoteArgument(v.subtitleCodepage);
    }
    if (v.noSubtitles)
        line += QStringLiteral(" -nosub");
#ifndef Q_OS_WIN
    // The program gives the engine the file beside the media itself, with its character
    // set; loaded by the engine too it would be a second track in the wrong characters.
    line += QStringLiteral(" -noautosub");
#endif
#ifdef Q_OS_WIN
    line += QStringLiteral(" -priority ") + v.priorityName;
    line += QStringLiteral(" -ao dsound:device=0");
#else
    // No -priority here (the engine refuses it); the level is applied to the engine
    // process as a nice value. xv scales in hardware; x11 needs -zoom to scale.
    // Without a sound device the engine plays silently rather than giving up.
    line += QStringLiteral(" -vo xv,x11 -zoom -ao pulse,alsa,null");
#endif
    if (v.audioTrackId >= 0)
        line += QStringLiteral(" -aid ") + QString::number(v.audioTrackId);
    if (v.subtitleTrackId >= 0)
        line += QStringLiteral(" -sid ") + QString::number(v.subtitleTrackId);
    if (v.aspectMode == 1)
        line += QStringLiteral(" -aspect 4:3");
    else if (v.aspectMode == 2)
        line += QStringLiteral(" -aspect 16:9");
    line += QStringLiteral(" -autoq 10 -vf-add pp");
    line += QStringLiteral(" -mc 0 -cache ") + QString::number(v.cache * 1024)
          + QStringLiteral(" -cache-min ") + QString::number(v.fill - 1);
    line += QStringLiteral(" -brightness ") + QString::number(v.brightness)
          + QStringLiteral(" -contrast ") + QString::number(v.contrast)
          + QStringLiteral(" -saturation ") + QString::number(v.saturation);
    // A plain media argument follows an end of the options, so a name that begins with a
    // minus sign is played instead of taken for an option. The device forms carry their
    // own option and stay as they are.
    if (!IsDeviceMediaArgument(v.mediaArgument))
        line += QStringLiteral(" --");
    line += QLatin1Char(' ') + v.mediaArgument;
    return line;
}
