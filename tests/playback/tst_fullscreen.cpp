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
#include <QQuickItem>
#include <QSettings>
#include <QCursor>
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
const char *kDisplayMarker = "VISTRELLA_TWO_MONITORS";

// 640x360 (16:9), 60 s, h264 and aac in Matroska.
QString MkvVideo()
{
    return TestMedia::Make(QStringLiteral("scene-16x9-60s.mkv"),
                           {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=640x360:rate=25:duration=60"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=60"),
                            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                            QStringLiteral("-c:a"), QStringLiteral("aac")});
}

// 60 s of sound, MP3.
QString Mp3Sound()
{
    return TestMedia::Make(QStringLiteral("scene-sound-60s.mp3"),
                           {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=60"),
                            QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
}

void chooseDisplay(int entry)
{
    Forms().OptionsFrm->displays->setCurrentIndex(entry);
}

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

class FullscreenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterPlayerSceneTypes();
        TestMedia::LongVideoTwoAudio();
        MkvVideo();
        Mp3Sound();
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::screens().at(1)->geometry(), QRect(1280, 0, 1024, 768));
    }

    void primaryMonitorInAndOut()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        chooseDisplay(0);
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->LayoutVideo();
        const QRect window = w->geometry();
        const QRect panel = w->videopanel->geometry();

        QTest::mouseDClick(w->engineSurface, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(w->fullscreenControl().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(0, 0, 1280, 800), kLong);
        QCOMPARE(w->fullscreen1->text(), QStringLiteral("Close Fullscreen"));
        // 320 x 240 on 1280 x 800: height-bound, centred.
        QCOMPARE(w->videopanel->geometry(), QRect(107, 0, 1066, 800));
        QCOMPARE(w->Shape1->geometry(), QRect(0, 0, 1280, 800));
        QVERIFY(w->fullscreenpan->isVisible());
        QCOMPARE(w->videopanel->cursor().shape(), Qt::BlankCursor);
        QVERIFY(w->mousetimer->isActive());
        QVERIFY(w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(displayLines(program.logText()), QStringList());
        QVERIFY(program.logText().contains(QStringLiteral("videopanel width: 1066")));
        QVERIFY(program.logText().contains(QStringLiteral("video aspect: 1")));
        // While fullscreen the layout leaves everything as it is.
        w->LayoutVideo();
        QCOMPARE(w->videopanel->geometry(), QRect(107, 0, 1066, 800));

        // The bar's own picture over the video: its dark fill inside the frame.
        QTRY_VERIFY2_WITH_TIMEOUT(near(screenPicture(w->fullscreenpan).pixel(175, 56), qRgb(0x0e, 0x13, 0x1d), 20),
                                  qPrintable(QColor(screenPicture(w->fullscreenpan).pixel(175, 56)).name()), kLong);
        saveScreenshot(screenPicture(w), QStringLiteral("fullscreen.png"));

        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->fullscreenControl().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        QCOMPARE(w->videopanel->geometry(), panel);
        QCOMPARE(w->fullscreen1->text(), QStringLiteral("Go Fullscreen"));
        QVERIFY(w->fullscreenpan->isHidden());
        QCOMPARE(w->videopanel->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!w->mousetimer->isActive());
        QVERIFY(!w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        w->Button2Click();
    }

    void chosenMonitor_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QStringList>("lines");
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
        if (entry >= displays->count())
            displays->addItem(QStringLiteral("Monitor 3"));
        chooseDisplay(entry);
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->LayoutVideo();
        const QRect window = w->geometry();
        const QRect panel = w->videopanel->geometry();
        w->fullscreen1Click();
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), bounds, kLong);
        QCOMPARE(displayLines(program.logText()), lines);
        w->SwitchFullscreen1->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        QCOMPARE(w->videopanel->geometry(), panel);
        w->Button2Click();
    }

    void barAndPointerRestAfterTheFourthTick()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->SetFullscreen(true);
        // The ticks are counted here, one by one: the timer never comes round by itself.
        w->mousetimer->setInterval(24 * 3600 * 1000);
        QTest::mouseMove(w->engineSurface, QPoint(40, 40));
        QTRY_VERIFY_WITH_TIMEOUT(w->fullscreenpan->isVisible(), kLong);
        QCOMPARE(w->videopanel->cursor().shape(), Qt::ArrowCursor);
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
        // Bar and pointer hidden, the timer rests until the pointer moves.
        QVERIFY(!w->mousetimer->isActive());
        // A report without movement is no activity.
        w->VideoMouseMove(w->fullscreenControl().lastPointer());
        QVERIFY(w->fullscreenpan->isHidden());
        QTest::mouseMove(w->engineSurface, QPoint(60, 45));
        QTRY_VERIFY_WITH_TIMEOUT(w->fullscreenpan->isVisible(), kLong);
        QVERIFY(w->mousetimer->isActive());
        QCOMPARE(w->videopanel->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(w->fullscreenControl().idleTicks(), 0);
        // Moving over the bar keeps it up.
        w->mousetimerTimer();
        w->mousetimerTimer();
        w->mousetimerTimer();
        QTest::mouseMove(w->Image4, QPoint(300, 50));
        QTRY_COMPARE_WITH_TIMEOUT(w->fullscreenControl().idleTicks(), 0, kLong);
        w->mousetimerTimer();
        QVERIFY(w->fullscreenpan->isVisible());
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
        QTest::mousePress(w->Image4, Qt::LeftButton, {}, QPoint(100, 30));
        QVERIFY(w->fullscreenControl().barDragging());
        // The strip has moved with the bar: the grabbed point is still under the pointer.
        QTest::mouseMove(w->Image4, QPoint(130, 10));
        QCOMPARE(w->fullscreenpan->pos(), start + QPoint(30, -20));
        QTest::mouseRelease(w->Image4, Qt::LeftButton, {}, QPoint(100, 30));
        QVERIFY(!w->fullscreenControl().barDragging());
        // A move without the button (the window system reports it) leaves the bar where it is.
        w->fullscreenControl().setIdleTicks(5);
        QTest::mouseMove(w->Image4, QPoint(290, 52));
        QTRY_COMPARE_WITH_TIMEOUT(w->fullscreenControl().idleTicks(), 0, kLong);
        QCOMPARE(w->fullscreenpan->pos(), start + QPoint(30, -20));
        w->SetFullscreen(false);
        w->Button2Click();
    }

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
        QVERIFY(w->fullscreenControl().isOn());
        QVERIFY(w->flvplayer->isVisible());
        QCOMPARE(w->flvplayer->geometry(), QRect(0, 0, 1280, 800));
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(0, 0, 1280, 800), kLong);
        // The whole scene on show, from the monitor's top-left corner: not moved down
        // with the panel's windowed place, nor cut at its windowed height.
        QCOMPARE(w->videopanel->geometry(), QRect(0, 0, 1280, 800));
        QCOMPARE(w->flvplayer->mapTo(w, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(w->flvplayer->visibleRegion().boundingRect(), QRect(0, 0, 1280, 800));
        QCOMPARE(w->flvplayer->scene()->size(), QSizeF(1280, 800));
        w->PlayerFSCommand(QStringLiteral("closefs"), QString());
        QVERIFY(!w->fullscreenControl().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        QCOMPARE(w->flvplayer->geometry(), QRect(QPoint(0, 0), panel));
        QVERIFY(w->flvplayer->isVisible());
        w->Button2Click();
        QVERIFY(w->flvplayer->isHidden());
    }

    // Closing the program in fullscreen saves the normal window's place and size.
    void closingInFullscreenSavesTheNormalWindow_data()
    {
        QTest::addColumn<bool>("flashVideo");
        QTest::newRow("flash video") << true;
        QTest::newRow("engine") << false;
    }

    void closingInFullscreenSavesTheNormalWindow()
    {
        QFETCH(bool, flashVideo);
        ProgramFixture program;
        TMainForm *w = program.main();
        chooseDisplay(0);
        w->setGeometry(60, 70, 600, 420);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(60, 70, 600, 420), kLong);
        if (flashVideo) {
            w->playFlv(TestMedia::LongVideoTwoAudio());
            QTRY_COMPARE_WITH_TIMEOUT(w->flvplayer->ReadyState(), 4, kLong);
            w->PlayerFSCommand(QStringLiteral("openfs"), QStringLiteral("true"));
        } else {
            startPlaying(program, TestMedia::LongVideoTwoAudio());
            w->fullscreen1Click();
        }
        QVERIFY(w->fullscreenControl().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(0, 0, 1280, 800), kLong);
        const QString ini = program.programFolder() + QStringLiteral("vistrella.ini");
        program.Close();
        QSettings saved(ini, QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("main/left")).toInt(), 60);
        QCOMPARE(saved.value(QStringLiteral("main/top")).toInt(), 70);
        QCOMPARE(saved.value(QStringLiteral("main/width")).toInt(), 600);
        QCOMPARE(saved.value(QStringLiteral("main/height")).toInt(), 420);
    }

    // The pointer resting on the floating bar keeps it up; once it leaves, the fourth
    // idle tick hides the bar again.
    void barStaysWhileThePointerRestsOnIt()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        chooseDisplay(0);
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->SetFullscreen(true);
        w->mousetimer->setInterval(24 * 3600 * 1000);   // the ticks are counted here
        QTRY_VERIFY_WITH_TIMEOUT(w->fullscreenpan->isVisible(), kLong);
        const QPoint onBar = w->fullscreenpan->geometry().center();
        QCursor::setPos(onBar);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), onBar, kLong);
        for (int tick = 1; tick <= 8; ++tick) {
            w->mousetimerTimer();
            QVERIFY2(w->fullscreenpan->isVisible(), qPrintable(QString::number(tick)));
        }
        // On the bar's volume pop-up too.
        w->Image5Click();
        QVERIFY(w->volume2->isVisible());
        const QPoint onPopUp = w->volume2->geometry().center();
        QCursor::setPos(onPopUp);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), onPopUp, kLong);
        for (int tick = 1; tick <= 5; ++tick)
            w->mousetimerTimer();
        QVERIFY(w->fullscreenpan->isVisible());
        QVERIFY(w->volume2->isVisible());
        // Away from both, over the picture and still.
        const QPoint away(200, 200);
        QCursor::setPos(away);
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), away, kLong);
        QCoreApplication::processEvents();
        w->fullscreenControl().setIdleTicks(0);
        for (int tick = 1; tick <= 3; ++tick)
            w->mousetimerTimer();
        QVERIFY(w->fullscreenpan->isVisible());
        w->mousetimerTimer();
        QVERIFY(w->fullscreenpan->isHidden());
        QVERIFY(w->volume2->isHidden());
        w->SetFullscreen(false);
        w->Button2Click();
    }

    // Media that the routing hands to the player scene behaves as on the engine: the
    // pause symbol while it plays, a double click in and out of fullscreen, the picture
    // filling the video area, and in fullscreen nothing of the normal window left on show.
    void sceneMediaBehavesAsOnTheEngine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("picture");
        QTest::newRow("MKV") << MkvVideo() << true;
        QTest::newRow("MP3") << Mp3Sound() << false;
    }

    void sceneMediaBehavesAsOnTheEngine()
    {
        QFETCH(QString, file);
        QFETCH(bool, picture);
        ProgramFixture program;
        TMainForm *w = program.main();
        chooseDisplay(0);
        w->PlayMedia(file);
        QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("flv"));
        QVERIFY(w->playbutton->pixmap().toImage() == w->pauseholder->pixmap().toImage());
        QVERIFY(w->fsplay->pixmap().toImage() == w->pauseholder->pixmap().toImage());
        QQuickItem *stage = w->flvplayer->scene();
        QVERIFY(stage);
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("playStatus").toString(), QStringLiteral("playing"), kLong);
        auto *video = stage->findChild<QQuickItem *>(QStringLiteral("videoArea"));
        QVERIFY(video);
        const QSize area = w->videopanel->size();
        if (picture) {
            // 16:9 in the windowed area: as wide as the area, centred down.
            const int h = area.width() * 9 / 16;
            QTRY_VERIFY2_WITH_TIMEOUT(qAbs(video->width() - area.width()) < 1 && qAbs(video->height() - h) < 1,
                                      qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(video->width())
                                                     .arg(video->height()).arg(area.width()).arg(area.height())),
                                      kLong);
        }
        const QRect window = w->geometry();

        QTest::mouseDClick(w->flvplayer, Qt::LeftButton, {}, w->flvplayer->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(w->fullscreenControl().isOn(), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), QRect(0, 0, 1280, 800), kLong);
        if (picture)
            QTRY_VERIFY_WITH_TIMEOUT(qAbs(video->width() - 1280) < 1 && qAbs(video->height() - 720) < 1, kLong);
        // The skin's chrome is hidden under the scene, so its last pixels cannot show through.
        const QList<QWidget *> chrome{w->Panel4, w->topbar, w->bottombar, w->controls, w->sizer};
        for (const QWidget *part : chrome)
            QVERIFY2(part->isHidden(), qPrintable(part->objectName()));
        // What the monitor shows: the scene's black stage where the normal window's top
        // bar and controls were (the picture is centred down, the bands are black).
        const QList<QPoint> bands{QPoint(w->width() / 2, 10), QPoint(20, 30), QPoint(300, 10),
                                  QPoint(window.width() / 2, window.height() - 30)};
        const auto notBlack = [&](const QImage &shot) {
            QString found;
            for (const QPoint at : bands)
                if (!(picture && at.y() >= 40) && !near(shot.pixel(at), qRgb(0, 0, 0), 16))
                    found += QStringLiteral("%1,%2: %3 ").arg(at.x()).arg(at.y()).arg(QColor(shot.pixel(at)).name());
            return found;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(notBlack(screenPicture(w)).isEmpty(), qPrintable(notBlack(screenPicture(w))), kLong);
        saveScreenshot(screenPicture(w),
                       QStringLiteral("scene-fullscreen-%1.png").arg(QLatin1String(QTest::currentDataTag())));
        QTest::mouseDClick(w->flvplayer, Qt::LeftButton, {}, w->flvplayer->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!w->fullscreenControl().isOn(), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        for (const QWidget *part : chrome)
            QVERIFY2(part->isVisible(), qPrintable(part->objectName()));
        // Switched by the host (the F key) and then by a double click: out again.
        QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("flv"));
        w->FormKeyDown(Qt::Key_F);
        QVERIFY(w->fullscreenControl().isOn());
        QTest::mouseDClick(w->flvplayer, Qt::LeftButton, {}, w->flvplayer->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!w->fullscreenControl().isOn(), kLong);
        w->Button2Click();
    }

    void engineEndInFullscreenLeavesIt()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        const QRect window = w->geometry();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->SetFullscreen(true);
        w->PlaybackEnded();
        QVERIFY(!w->fullscreenControl().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), window, kLong);
        w->Button2Click();
    }
};

// Runs the suite on its own two-monitor display, unless already there (or where no
// virtual X server exists: then on the display at hand).
int main(int argc, char *argv[])
{
#ifndef Q_OS_LINUX
    qputenv(kDisplayMarker, "1");
#endif
    if (qEnvironmentVariableIsSet(kDisplayMarker)) {
        QApplication app(argc, argv);
        FullscreenTest test;
        return QTest::qExec(&test, argc, argv);
    }
#ifdef Q_OS_LINUX
    QCoreApplication app(argc, argv);
    QProcess server;
    // The server goes with this process, even if it is killed.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("2304x800x24")});
    if (!server.waitForStarted(10000)) {
        qCritical("the virtual X server did not start");
        return 1;
    }
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(30000))
        number += server.readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty()) {
        qCritical("the virtual X server named no display");
        server.kill();
        server.waitForFinished();
        return 1;
    }
    if (!twomonitors::SplitIntoTwoMonitors(number.toInt(), 1280, 2304, 800, 768)) {
        qCritical("the virtual X server's screen could not be split into two monitors");
        server.kill();
        server.waitForFinished();
        return 1;
    }
    QProcess suite;
    suite.setProcessChannelMode(QProcess::ForwardedChannels);
    suite.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    env.insert(QString::fromLatin1(kDisplayMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    suite.setProcessEnvironment(env);
    suite.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    suite.waitForFinished(-1);
    const int code = suite.exitStatus() == QProcess::NormalExit ? suite.exitCode() : 1;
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
