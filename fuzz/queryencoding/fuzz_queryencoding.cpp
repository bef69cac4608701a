// The wizard's query encoding and its reading of the service's upload answers: any bytes
// encode to the form alphabet only, decode back to themselves, and encode byte by byte
// (so any split of the input encodes to the same text); a text encodes as its UTF-8 bytes.
#include "FuzzCheck.h"
#include "wizard/QueryEncoding.h"

#include <QUrl>

#include <cstdint>

namespace {

bool staysAsItIs(char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
         || c == '*' || c == '-' || c == '.';
}

bool isUpperHex(QChar c)
{
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

int hexValue(QChar c)
{
  return c <= u'9' ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
}

// The slow, obvious reading of a form-encoded value: "+" is a blank, "%XY" the byte XY,
// anything else the character itself. Fails on a "%" without two upper-case digits.
bool decodeForm(const QString &encoded, QByteArray *bytes)
{
  bytes->clear();
  for (qsizetype i = 0; i < encoded.size(); ++i) {
    const QChar c = encoded.at(i);
    if (c == u'+') {
      bytes->append(' ');
    } else if (c == u'%') {
      if (i + 2 >= encoded.size() || !isUpperHex(encoded.at(i + 1)) || !isUpperHex(encoded.at(i + 2)))
        return false;
      bytes->append(char(hexValue(encoded.at(i + 1)) * 16 + hexValue(encoded.at(i + 2))));
      i += 2;
    } else {
      if (c.unicode() > 0x7f)
        return false;
      bytes->append(char(c.unicode()));
    }
  }
  return true;
}

void checkEncoding(const QByteArray &bytes)
{
  const QString encoded = encodeQueryBytes(bytes);

  // Only the form alphabet; each byte is one character or three.
  qsizetype expectedLength = 0;
  for (const char c : bytes)
    expectedLength += (staysAsItIs(c) || c == ' ') ? 1 : 3;
  FUZZ_CHECK(encoded.size() == expectedLength);
  for (const QChar c : encoded)
    FUZZ_CHECK(c.unicode() < 0x80 && (staysAsItIs(char(c.unicode())) || c == u'+' || c == u'%'));

  // Back again, by the slow decoder and by Qt's.
  QByteArray decoded;
  FUZZ_CHECK(decodeForm(encoded, &decoded));
  FUZZ_CHECK(decoded == bytes);
  QString plusAsEscape = encoded;
  plusAsEscape.replace(u'+', QStringLiteral("%20"));
  FUZZ_CHECK(QByteArray::fromPercentEncoding(plusAsEscape.toLatin1()) == bytes);
  FUZZ_CHECK(QUrl::fromPercentEncoding(plusAsEscape.toLatin1()) == QString::fromUtf8(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  checkEncoding(bytes);

  // Byte by byte: the encoding of a split input is the two encodings side by side.
  const qsizetype cut = size ? qsizetype(data[0] % (size + 1)) : 0;
  FUZZ_CHECK(encodeQueryBytes(bytes.left(cut)) + encodeQueryBytes(bytes.mid(cut)) == encodeQueryBytes(bytes));

  // A text goes as its UTF-8 bytes (invalid input became replacement characters).
  const QString text = QString::fromUtf8(bytes);
  FUZZ_CHECK(encodeQueryValue(text) == encodeQueryBytes(text.toUtf8()));
  checkEncoding(text.toUtf8());

  // The sixteen digits.
  for (int value = 0; value < 16; ++value)
    FUZZ_CHECK(hexDigit(value) == QLatin1Char("0123456789ABCDEF"[value]));

  // The service's four words become sentences; every other answer is shown as it came.
  const QString answer = QString::fromUtf8(bytes);
  const QString message = uploadAnswerMessage(answer);
  const bool known = answer == QLatin1String("Ok") || answer == QLatin1String("Error")
                     || answer == QLatin1String("Empty") || answer == QLatin1String("Exists");
  FUZZ_CHECK(known ? message.startsWith(QLatin1String("Upload ")) && message != answer : message == answer);
  return 0;
}
