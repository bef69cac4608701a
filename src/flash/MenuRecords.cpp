/*
 * Turns the menu's XML texts into MenuRecord lists and formats single values for showing.
 * preparedXml first drops what comes before the first tag and escapes stray ampersands.
 * MenuXmlReader then reads that text with prefixed names kept as written and unknown entities kept
 * as text. readRecords walks the service answers and list files by depth (root, record, field),
 * while ReadFeed tracks the open item elements on its own. The remaining functions are independent
 * helpers for durations, ratings, request bodies and addresses.
 */
#include "flash/MenuRecords.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// ---------------------------------------------------------------- lenient XML

// Entities XML does not declare ("&nbsp;") stay in the text as written.
class KeepUnknownEntities : public QXmlStreamEntityResolver
{
public:
    // For "&nbsp;" the reader gets "&amp;nbsp;" back, which it then reads as the plain text
    // "&nbsp;".
    QString resolveUndeclaredEntity(const QString &name) override
    {
        // The replacement is read as markup again, hence the escaped ampersand.
        return QStringLiteral("&amp;") + name + QLatin1Char(';');
    }
};

// These are the characters allowed after the first one of a reference name; letters and digits of
// any script count, not only ASCII.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
           || c == QLatin1Char(':');
}

bool isAsciiDigit(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    // Only ASCII digits count, so every digit referenceLength accepts is one toLongLong can parse
    // in base 10 or 16.
    return (u >= '0' && u <= '9') || (hex && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')));
}

bool isXmlChar(qint64 code)
{
    // These are the code points XML accepts as a character: NUL, the surrogates 0xD800 to 0xDFFF,
    // 0xFFFE and 0xFFFF all fail.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The length of a reference that starts at text[at] ("&amp;", "&#233;", "&#xE9;"), or 0
// when what follows the ampersand is not one XML can take.
qsizetype referenceLength(const QString &text, qsizetype at)
{
    const qsizetype n = text.size();
    qsizetype j = at + 1;
    if (j < n && text.at(j) == QLatin1Char('#')) {
        ++j;
        const bool hex = j < n && (text.at(j) == QLatin1Char('x') || text.at(j) == QLatin1Char('X'));
        if (hex)
            ++j;
        const qsizetype digitsFrom = j;
        // The scan stops after at most eight digits, one more than either limit, so an overlong
        // run is caught and rejected below without reading on.
        while (j < n && j - digitsFrom <= 7 && isAsciiDigit(text.at(j), hex))
            ++j;
        const qsizetype digits = j - digitsFrom;
        // Tracing "&#xE9;" from 0: '#' at 1, 'x' at 2, digits "E9" at 3 and 4, ';' at 5, so digits
        // is 2 and the check passes.
        if (digits == 0 || digits > (hex ? 6 : 7) || j >= n || text.at(j) != QLatin1Char(';'))
            return 0;
        bool ok = false;
        const qint64 code = QStringView(text).mid(digitsFrom, digits).toLongLong(&ok, hex ? 16 : 10);
        // For "&#xE9;" the code is 0xE9, a valid character, and the length is 5 + 1 - 0 = 6;
        // "&#0;" parses but gives 0.
        return ok && isXmlChar(code) ? j + 1 - at : 0;
    }
    const qsizetype nameFrom = j;
    // A named reference must start with a letter or underscore, so "& b", "&1;" and a trailing "&"
    // all give 0.
    if (j >= n || !(text.at(j).isLetter() || text.at(j) == QLatin1Char('_')))
        return 0;
    while (j < n && isNameChar(text.at(j)))
        ++j;
    // "&amp;" gives 5; "&amp" without a semicolon, or "&x y;", gives 0.
    return j < n && text.at(j) == QLatin1Char(';') && j > nameFrom ? j + 1 - at : 0;
}

// The text from its first tag on, with every ampersand that starts no usable reference
// (a bare "&", "&#0;", "&#xD800;") escaped, so it stays in the text as it was written.
// Comments, CDATA sections and processing instructions are left alone.
QString preparedXml(const QString &text)
{
    // With no tag at all the result is empty, and the readers below then end without a closed
    // root, so the text counts as unreadable.
    const qsizetype first = text.indexOf(QLatin1Char('<'));
    if (first < 0)
        return QString();
    QString out;
    // copiedTo is the start of the part of text not yet appended to out; out is only filled once
    // an ampersand needs escaping.
    qsizetype copiedTo = first;
    qsizetype i = first;
    const qsizetype n = text.size();
    // skipTo returns the index just past the end marker, or n when the marker never comes, so an
    // unclosed comment or CDATA section runs untouched to the end.
    const auto skipTo = [&](qsizetype from, QLatin1StringView end) {
        const qsizetype found = text.indexOf(end, from);
        return found < 0 ? n : found + end.size();
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<')) {
            if (QStringView(text).mid(i, 9) == QLatin1StringView("<![CDATA["))
                i = skipTo(i + 9, QLatin1StringView("]]>"));
            else if (QStringView(text).mid(i, 4) == QLatin1StringView("<!--"))
                i = skipTo(i + 4, QLatin1StringView("-->"));
            else if (QStringView(text).mid(i, 2) == QLatin1StringView("<?"))
                i = skipTo(i + 2, QLatin1StringView("?>"));
            else
                ++i;
        } else if (c == QLatin1Char('&')) {
            const qsizetype length = referenceLength(text, i);
            if (length == 0) {
                // For "a & b" this appends "a " and "&amp;" and then continues after the
                // ampersand, giving "a &amp; b" in the end.
                out += QStringView(text).mid(copiedTo, i - copiedTo);
                out += QLatin1StringView("&amp;");
                copiedTo = i + 1;
                ++i;
            } else {
                // A usable reference is stepped over whole, so its own characters are not looked
                // at again.
                i += length;
            }
        } else {
            ++i;
        }
    }
    // When nothing was escaped, the tail from the first tag is returned as it is, without building
    // out.
    if (copiedTo == first)
        return text.mid(first);
    out += QStringView(text).mid(copiedTo);
    return out;
}

class MenuXmlReader
{
public:
    explicit MenuXmlReader(const QString &text)
        : prepared_(preparedXml(text))
        , xml_(prepared_)
    {
        // qualifiedName is then the name exactly as written, which is what fieldOf and ReadFeed
        // compare against.
        xml_.setNamespaceProcessing(false);
        xml_.setEntityResolver(&entities_);
    }
    QXmlStreamReader &xml() { return xml_; }

private:
    // The members are declared in this order so that prepared_ exists before xml_ is built from
    // it, and xml_ is destroyed before the resolver and the text it uses.
    QString prepared_;
    KeepUnknownEntities entities_;
    QXmlStreamReader xml_;
};

// ---------------------------------------------------------------- records

constexpr int kFieldCount = 9;

// Finds the member of record for a field element's name and stores its position, 0 to 8, in index;
// any other name gives nullptr and leaves index as it was.
QString *fieldOf(MenuRecord &record, QStringView name, int *index)
{
    QString *const fields[kFieldCount] = {&record.filename, &record.picture, &record.title,
                                          &record.duration, &record.rating,  &record.id,
                                          &record.site,     &record.cat,     &record.subcat};
    static const QLatin1StringView names[kFieldCount] = {
        QLatin1StringView("filename"), QLatin1StringView("picture"), QLatin1StringView("title"),
        QLatin1StringView("duration"), QLatin1StringView("rating"),  QLatin1StringView("id"),
        QLatin1StringView("site"),     QLatin1StringView("cat"),     QLatin1StringView("subcat")};
    for (int k = 0; k < kFieldCount; ++k) {
        if (name == names[k]) {
            *index = k;
            return fields[k];
        }
    }
    return nullptr;
}

// Holds what readRecords collects: the root's name, the root's own text (the reason of an "error"
// answer) and one record per child of the root.
struct RecordsDocument
{
    QString rootName;
    QString rootText;
    QList<MenuRecord> records;
};

// Every child of the root a record, each field the text of the record's first child of
// that name (its own text, not that of elements inside it). False when the text is not
// well-formed up to the end of its root.
bool readRecords(const QString &text, RecordsDocument &document)
{
    MenuXmlReader reader(text);
    QXmlStreamReader &xml = reader.xml();
    int depth = 0;
    // Bit k is set once field k's first element in the current record has opened; nine fields fit
    // in the bits of an unsigned.
    unsigned seenFields = 0;
    QString *field = nullptr;
    QString fieldText;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // Depth 1 is the root, 2 a record and 3 a field; deeper elements are read past but add
            // nothing.
            if (depth == 1) {
                document.rootName = xml.qualifiedName().toString();
            } else if (depth == 2) {
                document.records.append(MenuRecord());
                seenFields = 0;
            } else if (depth == 3) {
                int index = -1;
                QString *target = fieldOf(document.records.last(), xml.qualifiedName(), &index);
                // A second "title" in the same record is skipped. A blank first one still sets the
                // bit, so that field stays empty.
                if (target && !(seenFields & (1u << index))) {
                    seenFields |= 1u << index;
                    field = target;
                    fieldText.clear();
                }
            }
            break;
        case QXmlStreamReader::Characters:
            // Only text directly inside the root or an open field counts; text of elements nested
            // in a field arrives at depth 4 and is dropped.
            if (depth == 1)
                document.rootText += xml.text();
            else if (depth == 3 && field)
                fieldText += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 1)
                return true;  // what follows the root is not read
            if (depth == 3 && field) {
                // Blank text leaves the field at its empty default; any other text is stored
                // untrimmed.
                if (!fieldText.trimmed().isEmpty())
                    *field = fieldText;
                field = nullptr;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    // This is reached when the reader stops, on an error or at the end of the text, before the
    // root has closed.
    return false;
}

} // namespace

MenuAnswer ReadServiceAnswer(const QString &text)
{
    MenuAnswer answer;
    RecordsDocument document;
    // Text that is not well-formed keeps MenuAnswer's default outcome, Unreadable.
    if (!readRecords(text, document))
        return answer;
    if (document.rootName == QLatin1String("error")) {
        answer.outcome = MenuAnswer::Outcome::Nothing;
        // The root's text is trimmed, then OneLine turns its breaks and tabs into blanks and cuts
        // it to 300 characters.
        answer.reason = OneLine(document.rootText.trimmed());
        return answer;
    }
    if (document.rootName != QLatin1String("projects")) {
        answer.outcome = MenuAnswer::Outcome::Foreign;
        return answer;
    }
    answer.records = std::move(document.records);
    answer.outcome = answer.records.isEmpty() ? MenuAnswer::Outcome::Nothing : MenuAnswer::Outcome::Records;
    return answer;
}

MenuAnswer ReadListFile(const QString &text, const QString &rootName)
{
    MenuAnswer answer;
    RecordsDocument document;
    if (!readRecords(text, document))
        return answer;
    // Unlike ReadServiceAnswer, a wrong root here gives Nothing, not Foreign.
    if (document.rootName != rootName || document.records.isEmpty()) {
        answer.outcome = MenuAnswer::Outcome::Nothing;
        return answer;
    }
    answer.records = std::move(document.records);
    answer.outcome = MenuAnswer::Outcome::Records;
    return answer;
}

MenuAnswer ReadFeed(const QString &text)
{
    MenuAnswer answer;
    MenuXmlReader reader(text);
    QXmlStreamReader &xml = reader.xml();

    // Describes one item element that is still open: the index of its record in records, the depth
    // it opened at, and which of its values have already been taken.
    struct OpenItem {
        qsizetype record;
        int depth;
        bool titleSeen = false;
        bool playerSeen = false;
        bool thumbnailSeen = false;
        bool durationSeen = false;
    };
    QList<MenuRecord> records;
    QList<OpenItem> open;
    int depth = 0;
    // The item element whose text is being read (its title, or its length in an
    // "itunes:duration"), and where that text goes.
    qsizetype textOf = -1;
    // Only text at exactly this depth is collected, so the text of elements inside the title is
    // left out.
    int textDepth = 0;
    // Points to the MenuRecord member the collected text goes into, either title or duration.
    QString MenuRecord::*textField = nullptr;
    QString itemText;
    bool closed = false;
    // The length from an attribute: the first one an item gives is kept.
    const auto takeDuration = [&](const QString &value) {
        // Only the innermost open item takes the length. A blank value neither counts nor blocks a
        // later one.
        if (open.isEmpty() || open.last().durationSeen || value.trimmed().isEmpty())
            return;
        open.last().durationSeen = true;
        records[open.last().record].duration = value.trimmed();
    };
    while (!closed && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.qualifiedName();
            // This is true only for a direct child of the innermost open item, so a channel title
            // outside any item, or a title nested deeper inside one, is ignored.
            const bool childOfItem = !open.isEmpty() && open.last().depth == depth - 1;
            if (name == QLatin1StringView("title")) {
                if (childOfItem && !open.last().titleSeen) {
                    open.last().titleSeen = true;
                    textOf = open.last().record;
                    textDepth = depth;
                    textField = &MenuRecord::title;
                    itemText.clear();
                }
            } else if (name == QLatin1StringView("itunes:duration")) {
                if (childOfItem && !open.last().durationSeen) {
                    // The duration is marked as taken when the element opens, so even a blank
                    // "itunes:duration" text wins over any later length.
                    open.last().durationSeen = true;
                    textOf = open.last().record;
                    textDepth = depth;
                    textField = &MenuRecord::duration;
                    itemText.clear();
                }
            } else if (name == QLatin1StringView("media:content")) {
                // Unlike title, these elements count anywhere inside the innermost item, not only
                // as its direct children.
                takeDuration(xml.attributes().value(QLatin1StringView("duration")).toString());
            } else if (name == QLatin1StringView("yt:duration")) {
                takeDuration(xml.attributes().value(QLatin1StringView("seconds")).toString());
            } else if (name == QLatin1StringView("media:player") || name == QLatin1StringView("media:thumbnail")) {
                const bool player = name == QLatin1StringView("media:player");
                const QString url = xml.attributes().value(QLatin1StringView("url")).toString().trimmed();
                // When items are nested in items, each open item that has no address or picture
                // yet takes this one.
                for (OpenItem &item : open) {
                    bool &seen = player ? item.playerSeen : item.thumbnailSeen;
                    if (seen)
                        continue;
                    seen = true;
                    (player ? records[item.record].filename : records[item.record].picture) = url;
                }
            } else if (name == QLatin1StringView("item") && depth > 1) {
                MenuRecord record;
                record.fromFeed = true;
                records.append(record);
                open.append({records.size() - 1, depth});
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (textOf >= 0 && depth == textDepth)
                itemText += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (textOf >= 0 && depth == textDepth) {
                // The trimmed text, possibly empty, goes into the field chosen when the element
                // opened.
                records[textOf].*textField = itemText.trimmed();
                textOf = -1;
                textField = nullptr;
            }
            // The innermost open item closes here, so later elements no longer count for it.
            if (!open.isEmpty() && open.last().depth == depth)
                open.removeLast();
            // The root has closed, so nothing after it is read.
            if (depth == 1)
                closed = true;
            --depth;
            break;
        default:
            break;
        }
    }
    // A feed whose root never closed, because of an error or a cut-off text, stays Unreadable.
    if (!closed)
        return answer;

    QList<MenuRecord> titled;
    for (MenuRecord &record : records) {
        if (!record.title.isEmpty())
            titled.append(std::move(record));
    }
    // The first and the last record are not listed.
    if (titled.size() > 2)
        answer.records = titled.mid(1, titled.size() - 2);
    // With five titled records the middle three are listed; with two or fewer none are, and the
    // outcome is Nothing.
    answer.outcome = answer.records.isEmpty() ? MenuAnswer::Outcome::Nothing : MenuAnswer::Outcome::Records;
    return answer;
}

// ---------------------------------------------------------------- values

QString MenuRequestBody(const MenuRequestFields &fields)
{
    // '&' is replaced first so the ampersands of "&lt;" and "&gt;" are not escaped again; a
    // category of "A&B" becomes "<category>A&amp;B</category>".
    const auto escaped = [](QString value) {
        return value.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    };
    QString body = QStringLiteral("<request>\n");
    // The element order is fixed, whatever order the fields were set in, and an empty field gives
    // no element.
    const std::pair<const char *, const QString *> order[] = {{"dead", &fields.dead},
                                                              {"category", &fields.category},
                                                              {"parent", &fields.parent},
                                                              {"search", &fields.search},
                                                              {"site", &fields.site}};
    for (const auto &[name, value] : order) {
        if (value->isEmpty())
            continue;
        const QString tag = QString::fromLatin1(name);
        body += QStringLiteral("\t<%1>%2</%1>\n").arg(tag, escaped(*value));
    }
    return body + QStringLiteral("</request>");
}

std::optional<qint64> DurationSeconds(const QString &text)
{
    // Accepts up to nine whole digits and an optional fraction, so the value fits a qint64 easily.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]+)?$"));
    // Accepts one to seven digits, then one or two groups of one or two digits; a part is not
    // limited to 59, so "3:99" gives 279.
    static const QRegularExpression clock(QStringLiteral("^[0-9]{1,7}(:[0-9]{1,2}){1,2}$"));
    const QString t = text.trimmed();
    if (plain.match(t).hasMatch())
        return qint64(std::floor(t.toDouble() + 0.5));
    if (clock.match(t).hasMatch()) {
        qint64 seconds = 0;
        for (const QString &part : t.split(QLatin1Char(':')))
            seconds = seconds * 60 + part.toLongLong();
        return seconds;
    }
    return std::nullopt;
}

QString DurationText(std::optional<qint64> seconds)
{
    if (!seconds)
        return QString();
    // 3723 gives "62:03": the whole minutes, then the seconds padded to two digits.
    return QStringLiteral("%1:%2").arg(*seconds / 60).arg(*seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DurationValue(std::optional<qint64> seconds)
{
    return seconds ? QString::number(*seconds) : QStringLiteral("NaN");
}

QString RatingStars(const QString &rating)
{
    const QString t = rating.trimmed();
    bool ok = false;
    const double value = t.toDouble(&ok);
    // A text that parses to NaN is turned away here; an infinite value is clamped below instead.
    if (t.isEmpty() || !ok || std::isnan(value))
        return QString();
    // "3.6" rounds to 4, giving four filled stars and one empty one; "7" clamps to 5 and "-2" to
    // 0.
    const int full = int(std::clamp(std::floor(value + 0.5), 0.0, 5.0));
    return QString(full, QChar(0x2605)) + QString(5 - full, QChar(0x2606));
}

QString OneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t]+"));
    QString line = text;
    // A run of breaks and tabs becomes a single blank, so a carriage return followed by a line
    // feed gives one blank.
    line.replace(breaks, QStringLiteral(" "));
    // Longer text keeps its first 300 characters and gets one ellipsis character added.
    return line.size() > 300 ? line.left(300) + QChar(0x2026) : line;
}

QUrl LocalOrWebUrl(const QString &address)
{
    const QString s = address.trimmed();
    if (s.isEmpty() || s == QLatin1String("-"))
        return QUrl();
    // Only http, https and file addresses, in any letter case, are taken as they are; other
    // schemes fall through and, not being paths, give an empty address.
    static const QRegularExpression web(QStringLiteral("^(https?|file)://"), QRegularExpression::CaseInsensitiveOption);
    if (web.match(s).hasMatch())
        return QUrl(s);
    QString path = s;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    if (path.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(path);
    // The leading slash turns "C:\pics\a.png", already made into "C:/pics/a.png", into a local
    // path that fromLocalFile makes a file address.
    if (drive.match(path).hasMatch())
        return QUrl::fromLocalFile(QLatin1Char('/') + path);
    return QUrl();
}

QUrl SiteLogoUrl(const QString &logoFolder, const QString &site)
{
    // The site must be one to 64 of these characters and nothing else; a name with '/' or a blank
    // gives an empty address.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    if (!name.match(site).hasMatch())
        return QUrl();
    return QUrl(logoFolder + site + QStringLiteral(".png"));
}
