/*
 * Turns uploaded bytes into text, dropping a leading UTF-8 BOM. Valid UTF-8 is decoded whole;
 * otherwise each line is decoded on its own, as UTF-8 when it is valid and as Windows-1252 when it
 * is not.
 */
#include "UploadText.h"

#include <QStringDecoder>

namespace UploadText {

namespace {

// Windows-1252 at 0x80 to 0x9F; the other bytes are Latin-1.
constexpr char16_t kHighRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = utf8.decode(bytes);
    // hasError() is set by any invalid sequence, so a single bad byte rejects the whole view.
    return !utf8.hasError();
}

void appendWindows1252(QByteArrayView bytes, QString &out)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x80 gives U+20AC from the table, while 0xE9 gives U+00E9 directly.
        out += (byte >= 0x80 && byte <= 0x9F) ? QChar(kHighRange[byte - 0x80]) : QChar(byte);
    }
}

} // namespace

QString decode(const QByteArray &bytes)
{
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    QString text;
    if (decodeUtf8(rest, text))
        return text;

    text.clear();
    text.reserve(rest.size());
    while (!rest.isEmpty()) {
        const qsizetype newline = rest.indexOf('\n');
        // A line keeps its '\n', and the last line is taken whole even without one. A '\n' byte
        // never occurs inside a UTF-8 multi-byte sequence, so splitting there cannot break valid
        // characters.
        const QByteArrayView line = newline < 0 ? rest : rest.first(newline + 1);
        rest = rest.sliced(line.size());
        QString decoded;
        if (decodeUtf8(line, decoded))
            text += decoded;
        else
            appendWindows1252(line, text);
    }
    return text;
}

} // namespace UploadText
