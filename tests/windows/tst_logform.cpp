// The log window: it collects lines whether shown or not, and shows the newest.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "engine/Core.h"
#include "shell/MainForm.h"
#include "windows/LogForm.h"

// Each private slot runs as its own test case, and each case builds its own log window, so no
// lines carry over between cases.
class LogFormTest : public QObject
{
    Q_OBJECT
private slots:
    void linesAddedWhileHiddenAreShownWithTheLastInView()
    {
        TLogForm log;
        QCOMPARE(log.windowTitle(), QStringLiteral("Log"));
        QCOMPARE(log.size(), QSize(366, 271));
        for (int i = 0; i < 500; ++i)
            log.AppendLogLine(QStringLiteral("line %1").arg(i));
        // The empty line makes the count 501. The view's text then ends in a newline, and the
        // split yields an empty last piece.
        log.AppendLogLine(QString());   // an empty line counts too
        // Nothing shows the window until this point, so all 501 lines were collected while it was
        // hidden.
        QVERIFY(!log.isVisible());

        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        const QStringList shown = log.ViewText().split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), 501);
        QCOMPARE(shown.at(499), QStringLiteral("line 499"));
        QCOMPARE(shown.last(), QString());
        QVERIFY(log.LastLineInView());

        // While shown, new lines arrive in the view and stay in view.
        for (int i = 0; i < 200; ++i)
            log.AppendLogLine(QStringLiteral("more %1").arg(i));
        // QTRY keeps checking while it processes events, so the check passes whether the view
        // updates at once or a little later.
        QTRY_VERIFY(log.ViewText().endsWith(QStringLiteral("more 199")));
        QTRY_VERIFY(log.LastLineInView());
    }

    void closeHidesAndKeepsTheLines()
    {
        TLogForm log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.AppendLogLine(QStringLiteral("kept"));
        // The Close button hides the window, and the lines stay in TheLog, so showing it again
        // restores the same text.
        QTest::mouseClick(log.BClose, Qt::LeftButton);
        QVERIFY(!log.isVisible());
        QCOMPARE(log.TheLog.Lines(), QStringList{QStringLiteral("kept")});
        log.show();
        QTRY_COMPARE(log.ViewText(), QStringLiteral("kept"));
    }

    void replacedAndClearedLinesReachTheView()
    {
        TLogForm log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.AppendLogLine(QStringLiteral("Cache fill:  1.00% (100 bytes)"));
        // The view must show only the replacement text, with no trace of the 1.00% line.
        log.TheLog.ReplaceLastLine(QStringLiteral("Cache fill: 15.12% (2000 bytes)"));
        QTRY_COMPARE(log.ViewText(), QStringLiteral("Cache fill: 15.12% (2000 bytes)"));
        log.TheLog.Clear();
        QTRY_COMPARE(log.ViewText(), QString());
        log.TheLog.SetText(QStringLiteral("not executing MPlayer: invalid Operating System version"));
        QTRY_COMPARE(log.ViewText(), QStringLiteral("not executing MPlayer: invalid Operating System version"));
    }

    void openedDuringPlaybackShowsTheCommandLineAtTheTop()
    {
        TestMedia::ShortVideo();
        ProgramFixture program;
        program.main()->PlayOnEngine(TestMedia::ShortVideo());
        // The engine may take up to 30 seconds to reach the playing state.
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, 30000);
        program.main()->ShowLogWindow1Click();
        TLogForm *log = program.log();
        QVERIFY(QTest::qWaitForWindowExposed(log));
        const QStringList shown = log->ViewText().split(QLatin1Char('\n'));
        QCOMPARE(shown.first(), QStringLiteral("command line:"));
        QVERIFY(shown.at(1).contains(QStringLiteral("data/mplayer -v -slave -identify")));
        QTRY_VERIFY(log->LastLineInView());
        // The test waits until the engine stops running before the fixture is destroyed at the end
        // of this scope.
        program.main()->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), 30000);
    }
};

QTEST_MAIN(LogFormTest)
#include "tst_logform.moc"
