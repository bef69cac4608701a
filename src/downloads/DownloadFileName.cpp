#include "downloads/DownloadFileName.h"

#include <QByteArray>
#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kDefaultName = QStringLiteral("download");
// What a safe title keeps free beyond its extension: ".part" and a number of up to three
// digits while the file is written, or " (n)" when its name is taken.
constexpr int kGrowthBytes = 8;

bool unsafeInName(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7f)
        return true;
    switch (u) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

QString replaceUnsafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += unsafeInName(c) ? QLatin1Char('_') : c;
    // "a..b" is harmless as a name, but a title never names the parent folder, also not
    // after a later join: no two dots stay side by side.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_."));
    return out;
}

bool onlyDotsAndBlanks(const QString &name)
{
    for (const QChar c : name)
        if (c != QLatin1Char('.') && !c.isSpace())
            return false;
    return true;
}

// The longest start of text whose UTF-8 form fits in maxBytes, never splitting a
// surrogate pair.
QString cutToBytes(const QString &text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype step = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int size = int(text.mid(i, step).toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += step;
    }
    return text.left(i);
}

} // namespace

QString DownloadExtension(const QString &address)
{
    const qsizetype n = address.size();
    const QString raw = (n >= 4 && address.at(n - 4) == QLatin1Char('.')) ? address.right(3) : address.right(4);
    QString extension;
    for (const QChar c : raw)
        extension += unsafeInName(c) ? QLatin1Char('_') : c;
    return extension;
}

QString SafeDownloadTitle(const QString &title, const QString &extension, int maxNameBytes)
{
    QString name = replaceUnsafe(title).trimmed();
    if (name.isEmpty() || onlyDotsAndBlanks(name))
        name = kDefaultName;
    // A name that starts with a dot is hidden in the user's file manager: the saved video
    // would seem not to be there.
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    const int extensionBytes = int(qMax<qsizetype>(extension.toUtf8().size(), 3));
    name = cutToBytes(name, qMax(1, maxNameBytes - 1 - extensionBytes - kGrowthBytes));
    if (onlyDotsAndBlanks(name))
        name = kDefaultName;
    return name;
}

int MaxFileNameBytes(const QString &folder)
{
#ifdef Q_OS_UNIX
    const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (max > 0 && max < 4096)
        return int(max);
#else
    Q_UNUSED(folder);
#endif
    return 255;
}

QString DownloadFilePath(const QString &folder, const QString &title, const QString &address)
{
    const QString extension = DownloadExtension(address);
    return folder + SafeDownloadTitle(title, extension, MaxFileNameBytes(folder)) + QLatin1Char('.') + extension;
}

QString NumberedFileName(const QString &base, const QString &extension, int n, int maxNameBytes)
{
    const QString number = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
    const QString tail = number + QLatin1Char('.') + extension;
    const int room = qMax(1, maxNameBytes - int(tail.toUtf8().size()));
    return cutToBytes(base, room) + tail;
}

QString PartialFileName(const QString &name, int n)
{
    return name + QStringLiteral(".part") + (n > 1 ? QString::number(n) : QString());
}
