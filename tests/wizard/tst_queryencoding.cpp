// The form encoding of the service's query values and the messages for its upload answers.
#include <QTest>

#include "wizard/QueryEncoding.h"

// Each slot ending in _data fills a table, and QtTest feeds its rows one at a time to the slot of
// the same name without the suffix; the other three slots run once.
class QueryEncodingTest : public QObject
{
    Q_OBJECT
private slots:
    void encodesValues_data();
    void encodesValues();
    void everyByteRoundTrips();
    void encodesFileBytesAsTheyAre();
    void hexDigits();
    void answerMessages_data();
    void answerMessages();
};

// Only ASCII letters, digits and _*-. pass unchanged, and a blank becomes a plus. Every other byte
// of the UTF-8 form becomes % and two capital hex digits, so é, which is the bytes C3 A9, gives
// %C3%A9.
void QueryEncodingTest::encodesValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("blank and ampersand") << QStringLiteral("a b&c") << QStringLiteral("a+b%26c");
    QTest::newRow("less-than") << QStringLiteral("<") << QStringLiteral("%3C");
    QTest::newRow("CR LF") << QStringLiteral("\r\n") << QStringLiteral("%0D%0A");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("unchanged set")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_*-.")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_*-.");
    QTest::newRow("query delimiters") << QStringLiteral("?=&+#%") << QStringLiteral("%3F%3D%26%2B%23%25");
    QTest::newRow("path characters") << QStringLiteral("C:\\lists/my list.vsl")
                                     << QStringLiteral("C%3A%5Clists%2Fmy+list.vsl");
    QTest::newRow("other punctuation") << QStringLiteral("~!'()\"") << QStringLiteral("%7E%21%27%28%29%22");
    // Each blank gives its own plus; runs of blanks are neither collapsed nor trimmed.
    QTest::newRow("several blanks") << QStringLiteral("  x ") << QStringLiteral("++x+");
    QTest::newRow("two-byte UTF-8") << QStringLiteral("é") << QStringLiteral("%C3%A9");
    QTest::newRow("three-byte UTF-8") << QStringLiteral("€") << QStringLiteral("%E2%82%AC");
    QTest::newRow("four-byte UTF-8") << QString::fromUtf8("\xf0\x9f\x8e\xac") << QStringLiteral("%F0%9F%8E%AC");
    QTest::newRow("control and DEL") << QString::fromLatin1("\x01\x1f\x7f") << QStringLiteral("%01%1F%7F");
    // A NUL inside the text is encoded like any other byte and does not end the value.
    QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("%00");
}

void QueryEncodingTest::encodesValues()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    // The text form and the byte form must agree on every row, so the text is encoded by way of
    // its UTF-8 bytes.
    QCOMPARE(encodeQueryValue(text), encoded);
    QCOMPARE(encodeQueryBytes(text.toUtf8()), encoded);
}

// Every byte value decodes back to itself with a form decoder, and only the unchanged set
// and the blank come out as one character.
void QueryEncodingTest::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString encoded = encodeQueryBytes(all);

    // The output is pure ASCII, so the Latin-1 conversion loses nothing. Pluses must go back to
    // blanks before percent decoding, since fromPercentEncoding leaves + as it is.
    QByteArray decoded = encoded.toLatin1();
    decoded.replace('+', ' ');
    QCOMPARE(QByteArray::fromPercentEncoding(decoded), all);

    int single = 0;
    for (int b = 0; b < 256; ++b) {
        const QString one = encodeQueryBytes(QByteArray(1, char(b)));
        // A byte that is not kept must come out as exactly three characters. Byte 10, for example,
        // gives %0A: the arg pads to two hex digits and toUpper makes them capitals.
        if (one.size() == 1)
            ++single;
        else
            QCOMPARE(one, QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
    }
    // 26 capitals, 26 small letters, 10 digits, the four signs _*-. and the blank make 67 bytes.
    QCOMPARE(single, 26 + 26 + 10 + 4 + 1);
    // Kept bytes take one character each and the other 189 take three each, so the whole encoding
    // is 67 + 567 = 634 characters long.
    QCOMPARE(encoded.size(), single + 3 * (256 - single));
}

// A file in another encoding goes as its bytes, not re-encoded.
void QueryEncodingTest::encodesFileBytesAsTheyAre()
{
    // E9 and FF are not UTF-8 here, yet each goes out as its own escape, with the blank between
    // them as a plus.
    QCOMPARE(encodeQueryBytes(QByteArray("caf\xe9 \xff")), QStringLiteral("caf%E9+%FF"));
    QCOMPARE(encodeQueryBytes(QByteArray()), QString());
}

void QueryEncodingTest::hexDigits()
{
    const QString expected = QStringLiteral("0123456789ABCDEF");
    // Values 10 to 15 must come out as capital A to F.
    for (int value = 0; value < 16; ++value)
        QCOMPARE(hexDigit(value), expected.at(value));
}

void QueryEncodingTest::answerMessages_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("Ok") << QStringLiteral("Ok")
                        << QStringLiteral("Upload Complete! The file is now available on our website!");
    QTest::newRow("Error") << QStringLiteral("Error") << QStringLiteral("Upload Failed! An Error Occured!");
    QTest::newRow("Empty") << QStringLiteral("Empty") << QStringLiteral("Upload Failed! The playlist is empty!");
    QTest::newRow("Exists") << QStringLiteral("Exists")
                            << QStringLiteral("Upload Failed! This filename already exists!");
    // Compared whole and case-sensitively: near misses are shown as they came.
    QTest::newRow("lower case") << QStringLiteral("ok") << QStringLiteral("ok");
    QTest::newRow("line break after") << QStringLiteral("Ok\n") << QStringLiteral("Ok\n");
    QTest::newRow("blank before") << QStringLiteral(" Exists") << QStringLiteral(" Exists");
    QTest::newRow("server text") << QStringLiteral("The file is too large (at most 256 KB).")
                                 << QStringLiteral("The file is too large (at most 256 KB).");
    QTest::newRow("server error page") << QStringLiteral("<html><body>Internal error</body></html>")
                                       << QStringLiteral("<html><body>Internal error</body></html>");
}

void QueryEncodingTest::answerMessages()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    // Only the exact answers Ok, Error, Empty and Exists are turned into messages; any other
    // answer is returned unchanged as the message.
    QCOMPARE(uploadAnswerMessage(answer), message);
}

// QTEST_APPLESS_MAIN runs the tests without any application object, and the moc include supplies
// the Q_OBJECT code for the class.
QTEST_APPLESS_MAIN(QueryEncodingTest)
#include "tst_queryencoding.moc"
