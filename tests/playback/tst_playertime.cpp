// What the window shows of the player scene's position field.
#include <QTest>

#include "playback/PlayerTime.h"

class TestPlayerTime : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a position field as the scene writes it with what ShownPlayerTime should
    // return: an unknown length drops the " / length" part, an unknown position blanks the whole
    // field, and a field without a slash passes unchanged.
    void shownTime_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both known") << "0:01:05 / 1:20:00" << "0:01:05 / 1:20:00";
        QTest::newRow("length unknown") << "0:00:12 / NaN:NaN:NaN" << "0:00:12";
        QTest::newRow("nothing known") << "NaN:NaN:NaN / NaN:NaN:NaN" << "";
        QTest::newRow("position unknown") << "NaN:NaN:NaN / 0:03:00" << "";
        QTest::newRow("idle field") << "00:00:00" << "00:00:00";
        QTest::newRow("empty") << "" << "";
    }
    void shownTime()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QCOMPARE(ShownPlayerTime(field), shown);
    }
};

// A QCoreApplication is enough here, since the test only compares strings.
QTEST_GUILESS_MAIN(TestPlayerTime)
#include "tst_playertime.moc"
