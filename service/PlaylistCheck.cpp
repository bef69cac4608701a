#include "PlaylistCheck.h"

#include "MarkupScan.h"
#include "UploadText.h"

#include <QSet>
#include <QXmlStreamReader>

namespace PlaylistCheck {

namespace {

struct Field
{
    QString name;
    QString text;
};
using Item = QList<Field>;

// A value on its one line, as the player writes values: controls other than tab dropped
// (a line break among them), & < > as entity references.
QString escaped(const QString &value)
{
    QString text = value;
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// The player's playlist layout: CR LF line ends, the first item's start tag indented by
// four blanks and the others' by two, each field on a line of its own.
QByteArray written(const QList<Item> &items)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n");
    bool first = true;
    for (const Item &item : items) {
        out += first ? QStringLiteral("    <item>\r\n") : QStringLiteral("  <item>\r\n");
        first = false;
        for (const Field &field : item)
            out += QStringLiteral("    <") + field.name + QLatin1Char('>') + escaped(field.text) + QStringLiteral("</")
                   + field.name + QStringLiteral(">\r\n");
        out += QStringLiteral("  </item>\r\n");
    }
    out += QStringLiteral("</playlist>\r\n");
    return out.toUtf8();
}

} // namespace

Reading read(const QByteArray &text)
{
    Reading reading;
    // Before any parsing: an attribute has no place here, and thousands of them in one
    // tag would cost the reader seconds.
    if (MarkupScan::hasAttributes(text))
        return reading;
    // Read as the player reads its lists, Windows-1252 lines of its earlier versions
    // among them; what is kept is UTF-8.
    const QString decoded = UploadText::decode(text);

    static const QSet<QString> fields = {QStringLiteral("title"), QStringLiteral("filename"),
                                         QStringLiteral("picture")};
    QXmlStreamReader xml(decoded);
    int depth = 0;
    QList<Item> items;
    QSet<QString> seen;  // the fields of the current item
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return reading;
        case QXmlStreamReader::StartElement: {
            if (!xml.attributes().isEmpty() || !xml.namespaceDeclarations().isEmpty() || !xml.namespaceUri().isEmpty()
                || !xml.prefix().isEmpty())
                return reading;
            const QString name = xml.name().toString();
            ++depth;
            if ((depth == 1 && name != QLatin1String("playlist")) || (depth == 2 && name != QLatin1String("item"))
                || (depth == 3 && (!fields.contains(name) || seen.contains(name))) || depth > 3)
                return reading;
            if (depth == 2) {
                seen.clear();
                items.append(Item());
            }
            if (depth == 3) {
                seen.insert(name);
                items.last().append({name, QString()});
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 2 && !seen.contains(QStringLiteral("filename")))
                return reading;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Text belongs in the fields only.
            if (depth < 3 && !xml.isWhitespace())
                return reading;
            if (depth == 3)
                items.last().last().text += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return reading;
    if (items.isEmpty()) {
        reading.verdict = Verdict::NoItems;
        return reading;
    }
    reading.verdict = Verdict::Playlist;
    reading.text = written(items);
    return reading;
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
