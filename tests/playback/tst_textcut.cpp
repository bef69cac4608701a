// The text conventions of page and address cutting: 1-based, case-sensitive, clamped.
#include <QTest>

#include <limits>

#include "playback/TextCut.h"

class TestTextCut : public QObject
{
    Q_OBJECT

private slots:
    void pos_data();
    void pos();
    void copy_data();
    void copy();
    void cutsComposeWithMissingMarkers();
};

// Each row pairs a marker and a text with the 1-based position of the marker's first match, or 0
// when nothing matches; an empty marker gives 0 as well, as does a marker longer than the text, so
// 0 is the only value meaning "not found".
void TestTextCut::pos_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("at the start") << "ab" << "abcab" << qsizetype(1);
    QTest::newRow("first of several") << "ab" << "xxabab" << qsizetype(3);
    QTest::newRow("at the very end") << "yz" << "wxyz" << qsizetype(3);
    QTest::newRow("missing") << "q" << "abc" << qsizetype(0);
    QTest::newRow("other case") << "ABC" << "abc" << qsizetype(0);
    QTest::newRow("longer than the text") << "abcd" << "abc" << qsizetype(0);
    QTest::newRow("the whole text") << "abc" << "abc" << qsizetype(1);
    QTest::newRow("in an empty text") << "a" << "" << qsizetype(0);
    QTest::newRow("empty marker") << "" << "abc" << qsizetype(0);
    QTest::newRow("double quote") << "\"" << "a=\"b\"" << qsizetype(3);
    // fromLatin1 with the explicit length 5 keeps both leading NUL characters in the text, so
    // "&t=" must be found at position 3 and the search may not stop at the first NUL.
    QTest::newRow("after a NUL") << "&t=" << QString::fromLatin1("\0\0&t=", 5) << qsizetype(3);
}

void TestTextCut::pos()
{
    QFETCH(QString, marker);
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    QCOMPARE(Pos(marker, text), expected);
    // Contains takes the text first and the marker second, the reverse of Pos, and must be true
    // for exactly the rows where Pos gives a position above 0.
    QCOMPARE(Contains(text, marker), expected > 0);
}

// The rows trace the clamping: a start below 1 counts as 1 with the count kept, so start -5 with
// count 3 gives "abc"; a count running past the end stops there, so start 4 with count 10 gives
// "def"; a start past the length, or a count of 0 or less, gives an empty text.
void TestTextCut::copy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("from the start") << "abcdef" << qsizetype(1) << qsizetype(3) << "abc";
    QTest::newRow("inside") << "abcdef" << qsizetype(2) << qsizetype(3) << "bcd";
    QTest::newRow("last character") << "abcdef" << qsizetype(6) << qsizetype(1) << "f";
    QTest::newRow("stops at the end") << "abcdef" << qsizetype(4) << qsizetype(10) << "def";
    // The largest qsizetype as the count must still give the whole rest of the text from position
    // 2.
    QTest::newRow("huge count") << "abcdef" << qsizetype(2) << std::numeric_limits<qsizetype>::max() << "bcdef";
    QTest::newRow("start 0 counts as 1") << "abcdef" << qsizetype(0) << qsizetype(2) << "ab";
    QTest::newRow("negative start counts as 1, count kept") << "abcdef" << qsizetype(-5) << qsizetype(3) << "abc";
    QTest::newRow("just beyond the end") << "abcdef" << qsizetype(7) << qsizetype(1) << "";
    QTest::newRow("far beyond the end") << "abcdef" << qsizetype(1000) << qsizetype(5) << "";
    QTest::newRow("count 0") << "abcdef" << qsizetype(2) << qsizetype(0) << "";
    QTest::newRow("negative count") << "abcdef" << qsizetype(2) << qsizetype(-1) << "";
    // The start -3 is raised to 1, but the count -3 stays negative, so the result is empty.
    QTest::newRow("negative start and count") << "abcdef" << qsizetype(-3) << qsizetype(-3) << "";
    QTest::newRow("empty text") << "" << qsizetype(1) << qsizetype(5) << "";
}

void TestTextCut::copy()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, count);
    QFETCH(QString, expected);
    QCOMPARE(Copy(text, start, count), expected);
}

// The pages' cuts add to and subtract from positions without checking them; a missing
// marker (0) must still give a defined text.
void TestTextCut::cutsComposeWithMissingMarkers()
{
    const QString page = QStringLiteral("no markers at all");
    // The page holds no "&video_id=", so p is 0, the value the cuts below add their offsets to.
    const qsizetype p = Pos(QStringLiteral("&video_id="), page);
    QCOMPARE(p, qsizetype(0));
    // 15 characters from position 10, then at most p - 1 = -1 of them: empty.
    QCOMPARE(Copy(Copy(page, p + 10, 15), 1, p - 1), QString());
    // From position 0 + 3 to the end.
    QCOMPARE(Copy(page, p + 3, page.size()), QStringLiteral(" markers at all"));
}

QTEST_APPLESS_MAIN(TestTextCut)
#include "tst_textcut.moc"
