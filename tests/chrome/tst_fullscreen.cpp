// Fullscreen on two monitors side by side: in and out with the exact bounds back, the
// log lines of a chosen monitor, a monitor that has gone, the floating bar and the
// pointer at rest, dragging the bar, always-on-top.
//
// The suite runs itself on a display of its own with two monitors (a virtual X server
// whose screen is split into two monitor records) and ends that server whatever happens.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QApplication>
#include <QWindow>

#include "ChromeTestSupport.h"
#include "TwoMonitorDisplay.h"
#include "common/TestMedia.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/ProgressiveStream.h"
#include "playback/SkinImage.h"

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

using namespace chrome;

namespace {
// Environment variable telling a run that it is already on the two-monitor display; main sets it
// for the child suite and, away from Linux, for itself.
const char *kDisplayMarker = "VISTRELLA_TWO_MONITORS";

// Selects a display-list entry by position: the tests use 0 and 1 for the primary monitor, 2 for
// the second, and an added entry 3 for a monitor that is gone.
void chooseDisplay(int entry)
{
    Forms().OptionsFrm->displays->setCurrentIndex(entry);
}

// Keeps only the log lines that start with "Selected Display" or "Display ", in log order, so a
// test can compare them as one list.
QStringList displayLines(const QString &log)
{
    QStringList out;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Selected Display")) || line.startsWith(QStringLiteral("Display ")))
            out.append(line);
    }
    return out;
}
} // namespace

// Each test builds its own ProgramFixture and ends by calling the main form's Button2Click.
class FullscreenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterPlayerSceneTypes();
        TestMedia::LongVideoTwoAudio();
        // The display must already be split as main arranges it: two screens, with the second at x
        // 1280 and 1024 x 768.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::screens().at(1)->geometry(), QRect(1280, 0, 1024, 768));
    }

    void primaryMonitorInAndOut()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        // Entry 0 makes fullscreen use the primary monitor's 1280 x 800.
        chooseDisplay(0);
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->LayoutVideo();
        const QRect window = w->geometry();
        const QRect panel = w->videopanel->geometry();

        // A double click on the video surface enters fullscreen, and the window then grows to the
        // monitor's bounds, which can take a while.
        QTest::mouseDClick(w->engineSurface, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(w->fullscreen);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(0, 0, 1280, 800), kLong);
        QCOMPARE(w->fullscreen1->text(), QStringLiteral("Close Fullscreen"));
        // 320 x 240 on 1280 x 800: height-bound, centred.
        QCOMPARE(w->videopanel->geometry(), QRect(107, 0, 1066, 800));
        QCOMPARE(w->Shape1->geometry(), QRect(0, 0, 1280, 800));
        QVERIFY(w->fullscreenpan->isVisible());
        // The pointer is hidden over the video, the rest timer runs and the window stays on top
        // while fullscreen lasts.
        QCOMPARE(w->videopanel->cursor().shape(), Qt::BlankCursor);
        QVERIFY(w->mousetimer->isActive());
        QVERIFY(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        // Entry 0 logs no display lines at all, unlike the entries checked in chosenMonitor.
        QCOMPARE(displayLines(program.logText()), QStringList());
        QVERIFY(program.logText().contains(QStringLiteral("videopanel width: 1066")));
        QVERIFY(program.logText().contains(QStringLiteral("video aspect: 1")));
        // While fullscreen the layout leaves everything as it is.
        w->LayoutVideo();
        QCOMPARE(w->videopanel->geometry(), QRect(107, 0, 1066, 800));

        // Waits 800 ms before grabbing the screen, so the saved picture and the bar's pixel come
        // from the fullscreen layout.
        QTest::qWait(800);
        saveScreenshot(screenPicture(w), QStringLiteral("fullscreen.png"));
        const QImage bar = screenPicture(w->fullscreenpan);
        // The bar's own picture over the video: its dark fill inside the frame.
        QVERIFY2(near(bar.pixel(175, 56), qRgb(0x0e, 0x13, 0x1d), 20), qPrintable(QColor(bar.pixel(175, 56)).name()));

        // Escape leaves fullscreen. The window and the panel must come back to the exact bounds
        // saved before entering, and the caption, pointer, timer and on-top flag to their windowed
        // state.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->fullscreen);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        QCOMPARE(w->videopanel->geometry(), panel);
        QCOMPARE(w->fullscreen1->text(), QStringLiteral("Go Fullscreen"));
        QVERIFY(w->fullscreenpan->isHidden());
        QCOMPARE(w->videopanel->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!w->mousetimer->isActive());
        QVERIFY(!w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        // Every test ends this way; in the Flash test this call also hides the player.
        w->Button2Click();
    }

    // Entry 2 is the second monitor. Entries 1 and 3 both end on the primary one, and entry 3 is
    // added by the test because the list holds only three entries.
    void chosenMonitor_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QStringList>("lines");
        // The log counts monitors from zero, so entry 2 logs "Selected Display: 1" with the second
        // monitor's bounds.
        QTest::newRow("monitor 2") << 2 << QRect(1280, 0, 1024, 768)
                                   << QStringList{"Selected Display: 1", "Display Left: 1280", "Display Top: 0",
                                                  "Display Width: 1024", "Display Height: 768"};
        QTest::newRow("monitor 1") << 1 << QRect(0, 0, 1280, 800)
                                   << QStringList{"Selected Display: 0", "Display Left: 0", "Display Top: 0",
                                                  "Display Width: 1280", "Display Height: 800"};
        // An entry whose monitor has gone since the list was made: the primary one.
        QTest::newRow("monitor gone") << 3 << QRect(0, 0, 1280, 800)
                                      << QStringList{"Selected Display: 0", "Display Left: 0", "Display Top: 0",
                                                     "Display Width: 1280", "Display Height: 800"};
    }

    void chosenMonitor()
    {
        QFETCH(int, entry);
        QFETCH(QRect, bounds);
        QFETCH(QStringList, lines);
        ProgramFixture program;
        TMainForm *w = program.main();
        QComboBox *displays = Forms().OptionsFrm->displays;
        QCOMPARE(displays->count(), 3);
        // Only the "monitor gone" row adds a fourth entry, which names no existing monitor, so
        // fullscreen falls back to the primary one.
        if (entry >= displays->count())
            displays->addItem(QStringLiteral("Monitor 3"));
        chooseDisplay(entry);
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->LayoutVideo();
        const QRect window = w->geometry();
        const QRect panel = w->videopanel->geometry();
        // Enters through fullscreen1Click and leaves by triggering SwitchFullscreen1, so that both
        // ways are exercised.
        w->fullscreen1Click();
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), bounds, kLong);
        QCOMPARE(displayLines(program.logText()), lines);
        w->SwitchFullscreen1->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        QCOMPARE(w->videopanel->geometry(), panel);
        w->Button2Click();
    }

    // Runs mousetimerTimer by hand with the timer stopped. Three ticks after activity keep the bar
    // up, and the fourth hides the bar, the volume popup and the pointer.
    void barAndPointerRestAfterTheFourthTick()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->SetFullscreen(true);
        // The ticks are counted here, one by one.
        w->mousetimer->stop();
        // Moving the pointer counts as activity: it brings back the bar and the arrow pointer.
        QTest::mouseMove(w->engineSurface, QPoint(40, 40));
        QTRY_VERIFY_WITH_TIMEOUT(w->fullscreenpan->isVisible(), kLong);
        QCOMPARE(w->videopanel->cursor().shape(), Qt::ArrowCursor);
        // Image5Click shows volume2, which the fourth tick must hide together with the bar.
        w->Image5Click();
        QVERIFY(w->volume2->isVisible());
        for (int tick = 1; tick <= 3; ++tick) {
            w->mousetimerTimer();
            QVERIFY2(w->fullscreenpan->isVisible(), qPrintable(QString::number(tick)));
        }
        w->mousetimerTimer();
        QVERIFY(w->fullscreenpan->isHidden());
        QVERIFY(w->volume2->isHidden());
        QCOMPARE(w->videopanel->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(w->engineSurface->cursor().shape(), Qt::BlankCursor);
        // A report without movement is no activity.
        w->VideoMouseMove(w->lastPointer);
        QVERIFY(w->fullscreenpan->isHidden());
        QTest::mouseMove(w->engineSurface, QPoint(60, 45));
        QTRY_VERIFY_WITH_TIMEOUT(w->fullscreenpan->isVisible(), kLong);
        QCOMPARE(w->videopanel->cursor().shape(), Qt::ArrowCursor);
        // Real movement resets the idle count to zero.
        QCOMPARE(w->idleTicks, 0);
        // Moving over the bar keeps it up.
        w->mousetimerTimer();
        w->mousetimerTimer();
        w->mousetimerTimer();
        // Three ticks have passed at this point. Movement over Image4 resets the count, so the
        // next tick is only the first one and the bar stays.
        QTest::mouseMove(w->Image4, QPoint(300, 50));
        QTRY_COMPARE_WITH_TIMEOUT(w->idleTicks, 0, kLong);
        w->mousetimerTimer();
        QVERIFY(w->fullscreenpan->isVisible());
        // Leaving fullscreen stops the rest timer.
        w->SetFullscreen(false);
        QVERIFY(!w->mousetimer->isActive());
        w->Button2Click();
    }

    void barDrags()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->SetFullscreen(true);
        const QPoint start = w->fullscreenpan->pos();
        // Pressing Image4 at (100, 30) and then moving to (130, 10) must shift the bar by the
        // difference, (30, −20).
        QTest::mousePress(w->Image4, Qt::LeftButton, {}, QPoint(100, 30));
        QVERIFY(w->barDragging);
        // The strip has moved with the bar: the grabbed point is still under the pointer.
        QTest::mouseMove(w->Image4, QPoint(130, 10));
        QCOMPARE(w->fullscreenpan->pos(), start + QPoint(30, -20));
        QTest::mouseRelease(w->Image4, Qt::LeftButton, {}, QPoint(100, 30));
        QVERIFY(!w->barDragging);
        // A move without the button (the window system reports it) leaves the bar where it is.
        w->idleTicks = 5;
        QTest::mouseMove(w->Image4, QPoint(290, 52));
        QTRY_COMPARE_WITH_TIMEOUT(w->idleTicks, 0, kLong);
        QCOMPARE(w->fullscreenpan->pos(), start + QPoint(30, -20));
        w->SetFullscreen(false);
        w->Button2Click();
    }

    // Leaving fullscreen must keep the on-top flag the user chose; only triggering AlwayOnTop1
    // again clears it.
    void alwaysOnTopSurvivesLeavingFullscreen()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        w->AlwayOnTop1->trigger();
        QVERIFY(w->AlwayOnTop1->isChecked());
        QVERIFY(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->SetFullscreen(true);
        w->SetFullscreen(false);
        QVERIFY(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        w->AlwayOnTop1->trigger();
        QVERIFY(!w->AlwayOnTop1->isChecked());
        QVERIFY(!w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        w->Button2Click();
    }

    // Flash playback: the player scene's "openfs" and "closefs" commands enter and leave
    // fullscreen.
    void flashVideoFillsTheMonitor()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        chooseDisplay(0);
        w->playFlv(TestMedia::LongVideoTwoAudio());
        QTRY_COMPARE_WITH_TIMEOUT(w->flvplayer->ReadyState(), 4, kLong);
        const QRect window = w->geometry();
        const QSize panel = w->videopanel->size();
        // The player scene asks for fullscreen itself.
        w->PlayerFSCommand(QStringLiteral("openfs"), QString());
        QVERIFY(w->fullscreen);
        QVERIFY(w->flvplayer->isVisible());
        // While fullscreen, the Flash player fills the whole primary monitor. Afterwards it
        // returns to the panel's size at the panel's top-left corner.
        QCOMPARE(w->flvplayer->geometry(), QRect(0, 0, 1280, 800));
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(0, 0, 1280, 800), kLong);
        w->PlayerFSCommand(QStringLiteral("closefs"), QString());
        QVERIFY(!w->fullscreen);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        QCOMPARE(w->flvplayer->geometry(), QRect(QPoint(0, 0), panel));
        QVERIFY(w->flvplayer->isVisible());
        w->Button2Click();
        // Button2Click hides the Flash player.
        QVERIFY(w->flvplayer->isHidden());
    }

    // The end of playback during fullscreen leaves fullscreen and restores the window bounds taken
    // before playback started.
    void engineEndInFullscreenLeavesIt()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        const QRect window = w->geometry();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->SetFullscreen(true);
        w->PlaybackEnded();
        QVERIFY(!w->fullscreen);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        w->Button2Click();
    }
};

// Runs the suite on its own two-monitor display, unless already there (or where no
// virtual X server exists: then on the display at hand).
int main(int argc, char *argv[])
{
#ifndef Q_OS_LINUX
    // Away from Linux the marker is set here, so the suite runs at once on the display at hand.
    qputenv(kDisplayMarker, "1");
#endif
    if (qEnvironmentVariableIsSet(kDisplayMarker)) {
        QApplication app(argc, argv);
        FullscreenTest test;
        return QTest::qExec(&test, argc, argv);
    }
#ifdef Q_OS_LINUX
    // The parent needs no GUI. It only starts the X server, splits its screen and runs this same
    // program as the child suite.
    QCoreApplication app(argc, argv);
    QProcess server;
    // The server goes with this process, even if it is killed.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -displayfd 1, Xvfb writes its display number to standard output. The 2304 x 800 screen
    // is wide enough for 1280 + 1024 side by side.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("2304x800x24")});
    if (!server.waitForStarted(10000)) {
        qCritical("the virtual X server did not start");
        return 1;
    }
    QByteArray number;
    // Reads standard output until a full line arrives or 30 s pass without output; an empty result
    // means no display was named.
    while (!number.contains('\n') && server.waitForReadyRead(30000))
        number += server.readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty()) {
        qCritical("the virtual X server named no display");
        server.kill();
        server.waitForFinished();
        return 1;
    }
    // The child's initTestCase expects the result: two screens, with the second at x 1280 and 1024
    // x 768.
    if (!twomonitors::SplitIntoTwoMonitors(number.toInt(), 1280, 2304, 800, 768)) {
        qCritical("the virtual X server's screen could not be split into two monitors");
        server.kill();
        server.waitForFinished();
        return 1;
    }
    QProcess suite;
    // The child's output goes straight to this process's console.
    suite.setProcessChannelMode(QProcess::ForwardedChannels);
    suite.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child connects to the new server, finds the marker and runs the tests; xcb makes Qt use
    // the X server.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    env.insert(QString::fromLatin1(kDisplayMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    suite.setProcessEnvironment(env);
    // Runs this same executable again with the same arguments.
    suite.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    suite.waitForFinished(-1);
    // A child that crashed counts as a failure, with exit code 1.
    const int code = suite.exitStatus() == QProcess::NormalExit ? suite.exitCode() : 1;
    // Asks the server to end, and kills it if it is still running after 5 s.
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished();
    }
    return code;
#else
    return 0;
#endif
}

#include "tst_fullscreen.moc"
