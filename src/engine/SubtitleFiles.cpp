#include "engine/SubtitleFiles.h"

#include "engine/EngineCommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <langinfo.h>

namespace {

// Subtitle files are small; a longer file is judged by its start.
constexpr qint64 kLongestLook = 4 * 1024 * 1024;

const char *const kSubtitleExtensions[] = {"srt", "sub", "ssa", "ass", "smi", "mpsub", "txt"};

bool isUtf8(QByteArrayView text, bool cutShort)
{
    if (cutShort) {
        // A character the cut split in two is no sign of another character set.
        qsizetype end = text.size();
        for (qsizetype back = 1; back <= 3 && back <= end; ++back) {
            const auto byte = static_cast<unsigned char>(text.at(end - back));
            if ((byte & 0xC0) == 0xC0) {
                text = text.first(end - back);
                break;
            }
            if ((byte & 0x80) == 0)
                break;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result is taken.
    const QString decoded = utf8.decode(text);
    Q_UNUSED(decoded);
    return !utf8.hasError();
}

} // namespace

QString SubtitleCodepageOf(const QByteArray &text, const QByteArray &localeCodeset)
{
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF"))
        return QStringLiteral("utf-16");
    if (isUtf8(text, text.size() >= kLongestLook))
        return QStringLiteral("utf-8");
    const QByteArray codeset = localeCodeset.toUpper();
    // A UTF-8 locale says nothing about a file that is not UTF-8, and the C locale's
    // ASCII holds none of the bytes that are there.
    const bool says = !codeset.isEmpty() && codeset != "UTF-8" && codeset != "UTF8"
                   && codeset != "ANSI_X3.4-1968" && codeset != "ASCII" && codeset != "US-ASCII";
    return says ? QString::fromLatin1(localeCodeset) : QStringLiteral("cp1252");
}

QString SubtitleCodepage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("utf-8");
    return SubtitleCodepageOf(file.read(kLongestLook), QByteArray(nl_langinfo(CODESET)));
}

QString SideSubtitleFile(const QString &mediaPath)
{
    const QFileInfo media(mediaPath);
    if (mediaPath.isEmpty() || !media.isFile())
        return QString();
    const QString base = media.completeBaseName();
    const QFileInfoList entries = media.dir().entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const char *extension : kSubtitleExtensions) {
        for (const QFileInfo &entry : entries) {
            if (entry.completeBaseName() == base
                && entry.suffix().compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
                return entry.absoluteFilePath();
        }
    }
    return QString();
}

QString MediaFileOf(const QString &mediaArgument, const QString &folder)
{
    if (IsDeviceMediaArgument(mediaArgument))
        return QString();
    const QStringList parts = SplitCommandLine(mediaArgument);
    if (parts.size() != 1 || parts.first().contains(QLatin1String("://")))
        return QString();
    const QFileInfo file(QDir(folder), parts.first());
    return file.isFile() ? file.absoluteFilePath() : QString();
}
