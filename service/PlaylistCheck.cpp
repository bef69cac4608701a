#include "PlaylistCheck.h"

#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace PlaylistCheck {

Verdict check(const QByteArray &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text);
    if (utf8.hasError())
        return Verdict::NotPlaylist;

    static const QSet<QString> fields = {QStringLiteral("title"), QStringLiteral("filename"),
                                         QStringLiteral("picture")};
    QXmlStreamReader xml(decoded);
    int depth = 0;
    int items = 0;
    QSet<QString> seen;  // the fields of the current item
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return Verdict::NotPlaylist;
        case QXmlStreamReader::StartElement: {
            const QString name = xml.name().toString();
            ++depth;
            if ((depth == 1 && name != QLatin1String("playlist")) || (depth == 2 && name != QLatin1String("item"))
                || (depth == 3 && (!fields.contains(name) || seen.contains(name))) || depth > 3)
                return Verdict::NotPlaylist;
            if (depth == 2) {
                seen.clear();
                ++items;
            }
            if (depth == 3)
                seen.insert(name);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 2 && !seen.contains(QStringLiteral("filename")))
                return Verdict::NotPlaylist;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Text belongs in the fields only.
            if (depth < 3 && !xml.isWhitespace())
                return Verdict::NotPlaylist;
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return Verdict::NotPlaylist;
    return items == 0 ? Verdict::NoItems : Verdict::Playlist;
}

QString safeFileName(const QString &given)
{
    QString name = given;
    const qsizetype cut = qMax(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))),
                               name.lastIndexOf(QLatin1Char(':')));
    name = name.mid(cut + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".vsl"), Qt::CaseInsensitive))
        name.chop(4);
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                          || u == '_' || u == '-';
        if (!safe)
            c = QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name.truncate(kMaxFileStemLength);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        return {};
    return name + QStringLiteral(".xml");
}

} // namespace PlaylistCheck
