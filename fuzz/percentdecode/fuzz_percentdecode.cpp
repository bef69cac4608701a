// The percent escapes of outside text and of the program's own addresses:
// - the site link decoder replaces exactly its table's escapes, row by row in the table's
//   order (checked against a plain reading of that rule), so every other "%" (lower-case
//   hex, an escape outside the table, a cut one) stays as text, and a text without "%"
//   whose table characters are escaped decodes back to itself;
// - the player scene's variables (FlashVars) give back the address the router puts there,
//   and any text splits into named pairs;
// - the wizard's query values hold only the form encoding's characters and decode back to
//   the value's bytes.
#include "FuzzCheck.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/SiteLinks.h"
#include "wizard/QueryEncoding.h"

#include <QUrl>

#include <cstdint>

namespace {

// The site link decoder's table, in its order.
const char *const kTable[][2] = {
    {"%20", " "}, {"%23", "#"}, {"%24", "$"}, {"%25", "%"}, {"%26", "&"}, {"%2B", "+"},
    {"%2C", ","}, {"%2D", "-"}, {"%2E", "."}, {"%2F", "/"}, {"%3A", ":"}, {"%3B", ";"},
    {"%3C", "<"}, {"%3D", "="}, {"%3E", ">"}, {"%3F", "?"}, {"%40", "@"}, {"%5B", "["},
    {"%5C", "\\"}, {"%5D", "]"}, {"%5E", "^"}, {"%5F", "_"}, {"%60", "`"}, {"%7B", "{"},
    {"%7C", "|"}, {"%7D", "}"}, {"%7E", "~"},
};

// One row: every occurrence from the left, none overlapping, nothing made by a
// replacement looked at again. Counts the replacements.
std::u16string replaceRow(const std::u16string &text, const std::u16string &escape, char16_t character,
                          qsizetype &count)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, escape.size(), escape) == 0) {
            out += character;
            i += escape.size();
            ++count;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void checkSiteLinkDecoding(const QString &text)
{
    std::u16string expected = text.toStdU16String();
    qsizetype replaced = 0;
    for (const auto &row : kTable)
        expected = replaceRow(expected, QString::fromLatin1(row[0]).toStdU16String(), char16_t(row[1][0]), replaced);
    const QString decoded = DecodePercentEscapes(text);
    FUZZ_CHECK(decoded == QString::fromStdU16String(expected));
    FUZZ_CHECK(decoded.size() == text.size() - 2 * replaced);
    if (!text.contains(QLatin1Char('%')))
        FUZZ_CHECK(decoded == text);

    // Without "%" in the text, escaping the table's characters is undone exactly.
    QString plain = text;
    plain.remove(QLatin1Char('%'));
    QString escaped;
    for (const QChar c : plain) {
        const char *escape = nullptr;
        for (const auto &row : kTable)
            if (c == QLatin1Char(row[1][0]))
                escape = row[0];
        escaped += escape ? QString::fromLatin1(escape) : QString(c);
    }
    FUZZ_CHECK(DecodePercentEscapes(escaped) == plain);
}

// Every "%" starts an escape of two hexadecimal digits.
bool wellFormedEscapes(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        if (i + 2 >= text.size() || !isxdigit(text.at(i + 1).unicode()) || !isxdigit(text.at(i + 2).unicode())
            || text.at(i + 1).unicode() > 0x7F || text.at(i + 2).unicode() > 0x7F)
            return false;
        i += 2;
    }
    return true;
}

// Decoding of text whose every "%" starts an escape (wellFormedEscapes).
QString plainPercentDecoded(const QString &text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) == '%') {
            bytes += QByteArray::fromHex(utf8.mid(i + 1, 2));
            i += 2;
        } else {
            bytes += utf8.at(i);
        }
    }
    return QString::fromUtf8(bytes);
}

void checkFlashVars(const QString &text)
{
    // The router's form: one variable holding the whole address.
    const QString vars = QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(text));
    const auto pairs = TShockwaveFlashEx::ParseFlashVars(vars);
    FUZZ_CHECK(pairs.size() == 1);
    FUZZ_CHECK(pairs.first().first == QStringLiteral("url"));
    FUZZ_CHECK(pairs.first().second == text);

    // Any text: named pairs, no more than it has parts, decoded as escapes say where
    // every "%" starts one.
    const auto parsed = TShockwaveFlashEx::ParseFlashVars(text);
    FUZZ_CHECK(parsed.size() <= text.split(QLatin1Char('&'), Qt::SkipEmptyParts).size());
    for (const auto &[name, value] : parsed)
        FUZZ_CHECK(!name.isEmpty());
    if (wellFormedEscapes(text)) {
        QList<QPair<QString, QString>> expected;
        for (const QString &part : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = part.indexOf(QLatin1Char('='));
            const QString name = plainPercentDecoded(equals < 0 ? part : part.left(equals));
            if (!name.isEmpty())
                expected.append({name, equals < 0 ? QString() : plainPercentDecoded(part.mid(equals + 1))});
        }
        FUZZ_CHECK(parsed == expected);
    }
}

bool formCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '*'
        || u == '-' || u == '.';
}

void checkQueryEncoding(const QByteArray &bytes)
{
    const QString encoded = encodeQueryBytes(bytes);
    QByteArray decoded;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded.at(i);
        if (c == QLatin1Char('+')) {
            decoded += ' ';
        } else if (c == QLatin1Char('%')) {
            FUZZ_CHECK(i + 2 < encoded.size());
            const QString hex = encoded.mid(i + 1, 2);
            FUZZ_CHECK(hex == hex.toUpper());
            bool ok = false;
            const int byte = hex.toInt(&ok, 16);
            FUZZ_CHECK(ok && hex.size() == 2);
            // Only what may not stand as it is gets escaped.
            FUZZ_CHECK(byte != ' ' && !formCharacter(QChar(byte)));
            decoded += char(byte);
            i += 2;
        } else {
            FUZZ_CHECK(formCharacter(c));
            decoded += char(c.unicode());
        }
    }
    FUZZ_CHECK(decoded == bytes);
    const QString text = QString::fromUtf8(bytes);
    FUZZ_CHECK(encodeQueryValue(text) == encodeQueryBytes(text.toUtf8()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    checkSiteLinkDecoding(text);
    checkFlashVars(text);
    checkQueryEncoding(bytes);
    return 0;
}
