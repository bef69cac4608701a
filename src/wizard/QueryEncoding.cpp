/*
 * Form-encodes bytes for the service's query strings, sizing the result before filling it, and
 * maps the service's upload answers to messages.
 */
#include "wizard/QueryEncoding.h"

namespace {

bool staysAsItIs(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
           || byte == '_' || byte == '*' || byte == '-' || byte == '.';
}

} // namespace

QChar hexDigit(int value)
{
    Q_ASSERT(value >= 0 && value <= 15);
    // The mask keeps the index inside the sixteen digits even when the assert is compiled out.
    return QLatin1Char("0123456789ABCDEF"[value & 0xF]);
}

QString encodeQueryBytes(const QByteArray &bytes)
{
    // One character per byte that stays or is a blank, three for every other; the result
    // is sized first and filled in one pass, as a playlist can make it long.
    qsizetype length = 0;
    for (const char c : bytes) {
        // The cast keeps bytes above 127 non-negative for the tests and shifts below. For example,
        // "a b/" counts 1+1+1+3 = 6 characters and becomes "a+b%2F".
        const auto byte = static_cast<unsigned char>(c);
        length += (staysAsItIs(byte) || byte == ' ') ? 1 : 3;
    }
    QString out(length, Qt::Uninitialized);
    QChar *to = out.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (staysAsItIs(byte)) {
            *to++ = QLatin1Char(char(byte));
        } else if (byte == ' ') {
            *to++ = QLatin1Char('+');
        } else {
            *to++ = QLatin1Char('%');
            *to++ = hexDigit(byte >> 4);
            *to++ = hexDigit(byte & 0xF);
        }
    }
    return out;
}

QString encodeQueryValue(const QString &text)
{
    // For example, "é" is the UTF-8 bytes C3 A9, which give "%C3%A9".
    return encodeQueryBytes(text.toUtf8());
}

QString uploadAnswerMessage(const QString &answer)
{
    if (answer == QLatin1String("Ok"))
        return QStringLiteral("Upload Complete! The file is now available on our website!");
    if (answer == QLatin1String("Error"))
        return QStringLiteral("Upload Failed! An Error Occured!");
    if (answer == QLatin1String("Empty"))
        return QStringLiteral("Upload Failed! The playlist is empty!");
    if (answer == QLatin1String("Exists"))
        return QStringLiteral("Upload Failed! This filename already exists!");
    // An unknown answer is returned unchanged, including an empty one.
    return answer;
}
