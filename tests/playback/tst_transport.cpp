// The transport controls on the real window with the real engine and the player scene:
// state texts, play/pause, stop from every source, the seek bars, the volume sliders,
// the keys, and the aspect and track menus.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSlider>

#include "ChromeTestSupport.h"
#include "common/TestMedia.h"
#include "flash/ShockwaveFlashEx.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "playback/MediaRouter.h"
#include "playback/ProgressiveStream.h"
#include "playback/SeekBars.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"

using namespace chrome;

namespace {
// Reads a variable of the player scene by name; the tests use it to see which command variable
// (cmdPause, cmdSeek, cmdSetVol and others) the window last set, where commands without an
// argument read "1".
QString var(TMainForm *w, const char *name)
{
    return w->flvplayer->GetVariable(QString::fromLatin1(name));
}

// The player scene loaded with a video, as a Flash video plays.
void startFlashVideo(TMainForm *w)
{
    w->playFlv(TestMedia::ShortVideo());
    // Ready state 4 is waited for before anything else, and the media kind must then read "flv",
    // the kind the tests take as the Flash video being the current item.
    QTRY_COMPARE_WITH_TIMEOUT(w->flvplayer->ReadyState(), 4, kLong);
    QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("flv"));
}

// Compares the button's picture with a holder's picture: equal to pauseholder means the button
// shows the pause symbol, equal to playholder the play symbol, so the same helper tests for
// either.
bool showsPlaySymbol(const TSkinImage *button, const TSkinImage *holder)
{
    return button->pixmap().toImage() == holder->pixmap().toImage();
}
} // namespace

class TransportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The player scene's own types, as the program makes them known.
        RegisterPlayerSceneTypes();
        TestMedia::LongVideoTwoAudio();
        TestMedia::ShortVideo();
    }

    // Each row gives an engine state, the text both status labels must show for it, and whether
    // the media kind must then read "stop"; only the stopped and error states return to the menu,
    // and esNone shows an empty text.
    void stateTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("backToMenu");
        QTest::newRow("none") << int(esNone) << "" << false;
        QTest::newRow("opening") << int(esOpening) << "Opening..." << false;
        QTest::newRow("closing") << int(esClosing) << "Closing..." << false;
        QTest::newRow("paused") << int(esPaused) << "Paused" << false;
        QTest::newRow("stopped") << int(esStopped) << "Stopped" << true;
        QTest::newRow("error") << int(esError) << "Error!" << true;
    }

    void stateTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, backToMenu);
        ProgramFixture program;
        TMainForm *w = program.main();
        // The kind is set to Divx first, so a "stop" kind seen afterwards can only come from
        // ShowEngineState.
        w->router().SetMediaKind(MediaKind::Divx);
        // The state is written straight into the core and ShowEngineState is called by hand, with
        // no engine running, so only the mapping from state to display is tested.
        program.core()->engineState = TEngineState(state);
        w->ShowEngineState();
        QCOMPARE(w->time->text(), text);
        QCOMPARE(w->time2->text(), text);
        // Only the error state gets the pointing hand cursor on the label; every other row expects
        // the arrow.
        QCOMPARE(w->time->cursor().shape(), state == esError ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QCOMPARE(MediaKindText(w->mediaKind()) == QLatin1String("stop"), backToMenu);
    }

    void playingSendsOsdVolumeAndPictureSettings()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        TOptionsFrm *options = Forms().OptionsFrm;
        // The picture settings and the volume are set before playing, so the commands sent when
        // the engine starts can be checked against these values.
        options->saturation->setValue(20);
        options->contrast->setValue(-10);
        options->brightness->setValue(5);
        w->SetVolume(60);
        // The log is created after the settings are changed, so only commands sent from the start
        // of playing onward are recorded.
        CommandLog commands(program.core());
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        const QStringList expected{QStringLiteral("osd 0"), QStringLiteral("volume 60 1"),
                                   QStringLiteral("saturation 20 1"), QStringLiteral("contrast -10 1"),
                                   QStringLiteral("brightness 5 1")};
        // At least five commands must arrive; others may come before them, so the check finds the
        // first "osd 0" and compares the five commands from there in order: osd, then volume,
        // saturation, contrast and brightness, each with its value and a trailing 1.
        QTRY_VERIFY_WITH_TIMEOUT(commands.all().size() >= 5, kLong);
        const QStringList sent = commands.all();
        const int first = sent.indexOf(expected.first());
        QVERIFY2(first >= 0, qPrintable(sent.join(QLatin1Char('|'))));
        QCOMPARE(sent.mid(first, 5), expected);
        // While the engine plays, both the windowed and the fullscreen play buttons show the pause
        // symbol.
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));
        QVERIFY(showsPlaySymbol(w->fsplay, w->pauseholder));
        w->Button2Click();
    }

    void spacePausesAndResumesTheEngine()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        // The log starts after the engine is playing, so only the commands of the key presses are
        // seen.
        CommandLog commands(program.core());
        QTest::keyClick(w, Qt::Key_Space);
        // The first Space sends exactly one command, pause, and the state, label and button change
        // at once, without waiting for the engine.
        QCOMPARE(commands.all(), QStringList{QStringLiteral("pause")});
        QCOMPARE(program.core()->engineState, esPaused);
        QCOMPARE(w->time->text(), QStringLiteral("Paused"));
        QVERIFY(showsPlaySymbol(w->playbutton, w->playholder));
        // Cleared so that the commands of the resume are checked on their own.
        commands.clear();
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(program.core()->engineState, esPlaying);
        QCOMPARE(w->time->text(), QStringLiteral("Playing"));
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));
        // The pause itself, then the full display of a playing engine.
        const QStringList sent = commands.all();
        QCOMPARE(sent.value(0), QStringLiteral("pause"));
        QCOMPARE(sent.value(1), QStringLiteral("osd 0"));
        QCOMPARE(sent.value(2), QStringLiteral("volume 100 1"));
        QVERIFY(sent.value(3).startsWith(QStringLiteral("saturation ")));
        w->Button2Click();
    }

    void spaceTogglesTheFlashVideo()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startFlashVideo(w);
        // Playing: both buttons show the pause symbol.
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));
        QVERIFY(showsPlaySymbol(w->fsplay, w->pauseholder));
        QTest::keyClick(w, Qt::Key_Space);
        // For the Flash video, Space sets the scene's cmdPause to "1" and the label reads
        // "Paused..." with three dots, unlike the engine's "Paused".
        QCOMPARE(var(w, "cmdPause"), QStringLiteral("1"));
        QCOMPARE(w->time->text(), QStringLiteral("Paused..."));
        QVERIFY(w->transportControl().flashPaused());
        QVERIFY(showsPlaySymbol(w->playbutton, w->playholder));
        QVERIFY(showsPlaySymbol(w->fsplay, w->playholder));
        // Stopped while paused and started again: the new video plays, and the next press
        // pauses it.
        w->Button2Click();
        QCOMPARE(var(w, "cmdStop"), QStringLiteral("1"));
        QCOMPARE(w->time->text(), QStringLiteral("Stopped"));
        QCOMPARE(w->time2->text(), QStringLiteral("Stopped"));
        // A new video started after a stop made while paused must not keep the paused flag, so the
        // next Space pauses it instead of resuming it.
        startFlashVideo(w);
        QVERIFY(!w->transportControl().flashPaused());
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));
        QVERIFY(showsPlaySymbol(w->fsplay, w->pauseholder));
        QObject *stage = w->flvplayer->scene();
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("playStatus").toString(), QStringLiteral("playing"), kLong);
        QVERIFY(!stage->property("paused").toBool());
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(w->time->text(), QStringLiteral("Paused..."));
        QVERIFY(w->transportControl().flashPaused());
        // The scene's own paused property follows the command with a delay, so it is waited for
        // rather than compared at once.
        QTRY_VERIFY_WITH_TIMEOUT(stage->property("paused").toBool(), kLong);
        w->Button2Click();
    }

    // The menu has the keyboard: the keys it does not use go nowhere, so Space pauses
    // nothing and the next video still starts playing.
    void keysTheMenuDoesNotUseReachNoTransport()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        // The menu movie must be fully loaded before it is given the keyboard.
        QTRY_COMPARE_WITH_TIMEOUT(w->Player->ReadyState(), 4, kLong);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->Player->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w->Player->hasFocus(), kLong);
        // The label is taken before the keys, so any change they cause shows as a difference.
        const QString before = w->time->text();
        // Space, the arrows and Escape go to the menu player, not to the window; none of them may
        // pause, change the label, turn fullscreen on or set cmdSkip5fw.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Left, Qt::Key_Escape})
            QTest::keyClick(w->Player, key);
        QVERIFY(!w->transportControl().flashPaused());
        QCOMPARE(w->time->text(), before);
        QVERIFY(!w->fullscreenControl().isOn());
        QVERIFY(w->flvplayer->GetVariable(QStringLiteral("cmdSkip5fw")).isEmpty());
        // The menu's own keys still work there: Down moves its highlight.
        QObject *menu = w->Player->scene();
        const int highlight = menu->property("highlight").toInt();
        QTest::keyClick(w->Player, Qt::Key_Down);
        // A highlight one further down shows the key did reach the menu scene.
        QTRY_COMPARE_WITH_TIMEOUT(menu->property("highlight").toInt(), highlight + 1, kLong);

        // The Flash video started afterwards must play unpaused, so the ignored Space left no
        // pause behind.
        startFlashVideo(w);
        QObject *stage = w->flvplayer->scene();
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("playStatus").toString(), QStringLiteral("playing"), kLong);
        QVERIFY(!stage->property("paused").toBool());
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));
        w->Button2Click();
    }

    // "Play" (Ctrl+P) works wherever the keyboard is in the window, not only with the
    // window menu open; with nothing loaded it does nothing.
    void playShortcutWorks()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        QCOMPARE(w->Play1->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE_WITH_TIMEOUT(w->Player->ReadyState(), 4, kLong);
        const QString idle = w->time->text();
        // With only the menu loaded, Ctrl+P sent to the menu player must change neither the pause
        // flag nor the label.
        QTest::keyClick(w->Player, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(!w->transportControl().flashPaused());
        QCOMPARE(w->time->text(), idle);

        startPlaying(program, TestMedia::LongVideoTwoAudio());
        CommandLog commands(program.core());
        // Sent to the window while the engine plays, Ctrl+P toggles like Space: the first press
        // pauses with a "pause" command, the second resumes.
        QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(program.core()->engineState, esPaused);
        QCOMPARE(commands.all().value(0), QStringLiteral("pause"));
        QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(program.core()->engineState, esPlaying);
        w->Button2Click();
        // The engine must be gone before the Flash video starts, so the last step involves only
        // the player scene.
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);

        // With the player scene's control holding the keyboard.
        startFlashVideo(w);
        w->flvplayer->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w->flvplayer->hasFocus(), kLong);
        // With the scene's control focused, Ctrl+P still reaches the window's Play action and sets
        // cmdPause.
        QTest::keyClick(w->flvplayer, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(var(w, "cmdPause"), QStringLiteral("1"));
        QVERIFY(w->transportControl().flashPaused());
        w->Button2Click();
    }

    void stopReturnsToTheMenu_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("engineRuns");
        // Six stop sources, each in two rows, one with the engine playing and one with nothing
        // loaded, named for example "fsstop idle".
        for (const char *source : {"stopbutton", "fsstop", "Stop1", "menu stop", "menu end", "media key"}) {
            QTest::newRow((QByteArray(source) + " while playing").constData()) << source << true;
            QTest::newRow((QByteArray(source) + " idle").constData()) << source << false;
        }
    }

    void stopReturnsToTheMenu()
    {
        QFETCH(QString, source);
        QFETCH(bool, engineRuns);
        ProgramFixture program;
        TMainForm *w = program.main();
        if (engineRuns)
            startPlaying(program, TestMedia::LongVideoTwoAudio());
        CommandLog commands(program.core());
        if (source == QLatin1String("stopbutton"))
            clickButton(w->stopbutton);
        else if (source == QLatin1String("fsstop"))
            clickButton(w->fsstop);
        else if (source == QLatin1String("Stop1"))
            w->Stop1->trigger();
        else if (source == QLatin1String("menu stop"))
            w->PlayerFSCommand(QStringLiteral("stop"), QString());
        else if (source == QLatin1String("menu end"))
            w->PlayerFSCommand(QStringLiteral("end"), QString());
        else
            QTest::keyClick(w, Qt::Key_MediaStop);
        // Every source ends in the same state: kind "stop", the menu player visible with the menu
        // movie, the player scene hidden, automatic aspect checked and the play symbol shown.
        QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("stop"));
        QVERIFY(w->Player->isVisible());
        QCOMPARE(w->Player->Movie(), w->MenuMovieFile);
        QVERIFY(w->flvplayer->isHidden());
        QVERIFY(w->Automatic1->isChecked());
        QVERIFY(showsPlaySymbol(w->playbutton, w->playholder));
        // The video panel returns to its windowed place: 3 pixels in from each side, 20 from the
        // top, and 35 + 16 + 16 + 8 = 75 pixels taken off the window's height.
        QCOMPARE(w->videopanel->geometry(),
                 QRect(3, 20, w->width() - 6, w->height() - 35 - 16 - 16 - 8));
        // "quit" is sent only when an engine ran; with nothing playing no command at all may be
        // sent.
        QCOMPARE(commands.contains(QStringLiteral("quit")), engineRuns);
        if (!engineRuns)
            QCOMPARE(commands.count(), 0);
        // The engine must have ended before the fixture goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
    }

    void engineEndingByItselfReturnsToTheMenu()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        CommandLog commands(program.core());
        startPlaying(program, TestMedia::ShortVideo());
        // The short video ends by itself, so the state reaches esStopped without any stop from the
        // window.
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esStopped, kLong);
        QCOMPARE(w->time->text(), QStringLiteral("Stopped"));
        QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("stop"));
        QVERIFY(w->Player->isVisible());
        // No "quit" was sent, so the return to the menu comes from the engine's own end.
        QVERIFY(!commands.contains(QStringLiteral("quit")));
    }

    void seekBarRelease_data()
    {
        QTest::addColumn<bool>("fullscreenBar");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("command");
        // Each bar's whole width, 254 and 149 pixels, maps to 0 to 100 %: the knob's
        // centre runs from 4 to 249 (windowed) and from 4 to 144 (fullscreen).
        QTest::newRow("windowed middle") << false << 128 << "seek 50 1";
        QTest::newRow("windowed left end") << false << 0 << "seek 0 1";
        // Presses between the bar's left end and the knob's centre at 4 give 0, and those between
        // 249 and the right end give 100, so the bar's ends still reach 0 and 100 %; for example
        // 128 gives (128 - 4) * 100 / 245 = 50.6, sent as 50.
        QTest::newRow("windowed knob at the left end") << false << 4 << "seek 0 1";
        QTest::newRow("windowed 249") << false << 249 << "seek 100 1";
        QTest::newRow("windowed right end") << false << 253 << "seek 100 1";
        // x 254 is the first column outside the 254-pixel bar and -5 lies left of it: a release
        // there sends nothing, not even a seek clamped to an end.
        QTest::newRow("windowed past the end") << false << 254 << "";
        QTest::newRow("windowed before the start") << false << -5 << "";
        // On the 149-pixel bar the centre runs over 140 pixels, so 74 gives (74 - 4) * 100 / 140 =
        // 50.
        QTest::newRow("fullscreen bar middle") << true << 74 << "seek 50 1";
        QTest::newRow("fullscreen bar 144") << true << 144 << "seek 100 1";
        QTest::newRow("fullscreen bar right end") << true << 148 << "seek 100 1";
        QTest::newRow("fullscreen bar left end") << true << 0 << "seek 0 1";
        QTest::newRow("fullscreen bar past the end") << true << 149 << "";
    }

    void seekBarRelease()
    {
        QFETCH(bool, fullscreenBar);
        QFETCH(int, x);
        QFETCH(QString, command);
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        TSkinImage *bar = fullscreenBar ? w->pbarfs : w->pbar;
        CommandLog commands(program.core());
        // The press is bounded to x 1..140, inside both bars, so every row starts a drag, even the
        // rows that then move and release outside.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(qBound(1, x, 140), 5));
        QVERIFY(w->seekBarControl().dragging());
        QTest::mouseMove(bar, QPoint(x, 5));
        // Nothing is sent while dragging.
        QCOMPARE(commands.count(), 0);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, 5));
        QVERIFY(!w->seekBarControl().dragging());
        const QStringList sent = commands.all();
        if (command.isEmpty()) {
            QCOMPARE(sent, QStringList());
        } else {
            QCOMPARE(sent.value(0), command);
            // After the seek the window asks the engine for its place with get_percent_pos, as the
            // second command.
            QCOMPARE(sent.value(1), QStringLiteral("get_percent_pos"));
            // The real engine went there.
            if (command == QLatin1String("seek 50 1"))
                QTRY_VERIFY_WITH_TIMEOUT(program.core()->percentPosition >= 45, kLong);
        }
        w->Button2Click();
    }

    void seekBarReleaseOnFlashVideo()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        w->playFlv(TestMedia::LongVideoTwoAudio());
        QObject *stage = w->flvplayer->scene();
        QVERIFY(stage);
        const auto position = [stage] { return stage->property("position").toDouble(); };
        // The video must be playing past 0.5 before the first seek, so each later position shows
        // where a seek went.
        QTRY_VERIFY_WITH_TIMEOUT(position() > 0.5, kLong);
        QTest::mousePress(w->pbar, Qt::LeftButton, {}, QPoint(128, 5));
        QTest::mouseRelease(w->pbar, Qt::LeftButton, {}, QPoint(128, 5));
        // The Flash video gets the percentage through cmdSeek: x 128 on the windowed bar gives
        // "50", the same value the engine would get.
        QCOMPARE(var(w, "cmdSeek"), QStringLiteral("50"));
        QTRY_VERIFY2_WITH_TIMEOUT(position() > 13.5, qPrintable(QString::number(position())), kLong);
        // On the fullscreen bar x 109 gives (109 - 4) * 100 / 140 = 75, and the scene's position
        // must then pass 21.5.
        QTest::mousePress(w->pbarfs, Qt::LeftButton, {}, QPoint(109, 5));
        QTest::mouseRelease(w->pbarfs, Qt::LeftButton, {}, QPoint(109, 5));
        QCOMPARE(var(w, "cmdSeek"), QStringLiteral("75"));
        QTRY_VERIFY2_WITH_TIMEOUT(position() > 21.5, qPrintable(QString::number(position())), kLong);
        // The left end takes the video back to its start.
        QTest::mousePress(w->pbar, Qt::LeftButton, {}, QPoint(0, 5));
        QTest::mouseRelease(w->pbar, Qt::LeftButton, {}, QPoint(0, 5));
        QCOMPARE(var(w, "cmdSeek"), QStringLiteral("0"));
        QTRY_VERIFY2_WITH_TIMEOUT(position() < 2.0, qPrintable(QString::number(position())), kLong);
        w->Button2Click();
    }

    // The knob is drawn where a release sends the player: at 100 % it sits at the bar's
    // right end, whole.
    void knobShowsThePositionOnTheWholeBar_data()
    {
        // The knob is 9 pixels wide, so its left edge runs from 0 to 245 on the windowed bar and 0
        // to 140 on the fullscreen one; the expected lefts are percent times that span over 100,
        // rounded up: 33 % gives 80.85 and 46.2, so 81 and 47, which makes a release at left + 4
        // read back exactly 33.
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("windowedLeft");
        QTest::addColumn<int>("fullscreenLeft");
        QTest::newRow("start") << 0 << 0 << 0;
        QTest::newRow("half") << 50 << 123 << 70;
        QTest::newRow("a third") << 33 << 81 << 47;
        QTest::newRow("end") << 100 << 245 << 140;
    }

    void knobShowsThePositionOnTheWholeBar()
    {
        QFETCH(int, percent);
        QFETCH(int, windowedLeft);
        QFETCH(int, fullscreenLeft);
        QCOMPARE(SeekScale(254, 9).knobLeftFor(percent), windowedLeft);
        QCOMPARE(SeekScale(149, 9).knobLeftFor(percent), fullscreenLeft);
        // And the release under the knob's centre gives the same percentage back.
        QCOMPARE(SeekScale(254, 9).percentAt(windowedLeft + 4), percent);
        QCOMPARE(SeekScale(149, 9).percentAt(fullscreenLeft + 4), percent);

        ProgramFixture program(false);
        TMainForm *w = program.main();
        // The position is written into the core and ShowEngineProgress called by hand, so only the
        // drawing is tested.
        program.core()->percentPosition = percent;
        w->ShowEngineProgress();
        // Finds the first and last columns in which any pixel differs from the empty bar; both
        // stay -1 when the two pictures are the same.
        const auto knobColumns = [](const QImage &bar, const QImage &empty) {
            int first = -1;
            int last = -1;
            for (int x = 0; x < bar.width(); ++x) {
                for (int y = 0; y < bar.height(); ++y) {
                    if (bar.pixel(x, y) != empty.pixel(x, y)) {
                        if (first < 0)
                            first = x;
                        last = x;
                        break;
                    }
                }
            }
            return QPair<int, int>(first, last);
        };
        // The empty bar is drawn at the windowed bar's size, 254 by 10, so the two pictures can be
        // compared pixel by pixel.
        const QImage emptyBar = SkinPicture(QStringLiteral("seek-empty.svg"), QSize(254, 10)).toImage();
        const auto drawn = knobColumns(w->pbar->pixmap().toImage(), emptyBar);
        // Only the windowed bar is checked: something must be drawn (last column 0 or more), and
        // all of it within the 9 columns starting at the expected left.
        QVERIFY2(drawn.first >= windowedLeft && drawn.second < windowedLeft + 9 && drawn.second >= 0,
                 qPrintable(QStringLiteral("%1..%2").arg(drawn.first).arg(drawn.second)));
    }

    void volumeRule_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("level");
        // The level falls from 100 at the top to 0 at y 45; heights above the top give 100 and
        // heights below the bottom give 0.
        QTest::newRow("top") << 0 << 100;
        QTest::newRow("one below the top") << 1 << 88;
        QTest::newRow("middle") << 25 << 40;
        QTest::newRow("44") << 44 << 2;
        QTest::newRow("bottom") << 45 << 0;
        QTest::newRow("below the slider") << 80 << 0;
        QTest::newRow("above the slider") << -20 << 100;
    }

    void volumeRule()
    {
        QFETCH(int, y);
        QFETCH(int, level);
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        startFlashVideo(w);   // both players get the level
        clickButton(w->volumebutton);
        QVERIFY(w->volume->isVisible());
        CommandLog commands(program.core());
        // The press at y 20 starts the drag; the release at the row's height sets the level.
        QTest::mousePress(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 20));
        QVERIFY(w->volumeControl().dragging());
        QTest::mouseRelease(w->volumescroll, Qt::LeftButton, {}, QPoint(4, y));
        QVERIFY(!w->volumeControl().dragging());
        // The one level goes to the control, to the scene as cmdSetVol and to the engine as its
        // first command "volume N 1".
        QCOMPARE(w->volumeControl().level(), level);
        QCOMPARE(var(w, "cmdSetVol"), QString::number(level));
        QCOMPARE(commands.all().value(0), QStringLiteral("volume %1 1").arg(level));
        // Both sliders show the knob in the same place.
        QCOMPARE(w->volumescroll->pixmap().toImage(), w->Image7->pixmap().toImage());
        w->Button2Click();
    }

    void volumeZeroMutesTheFlashVideo()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startFlashVideo(w);
        // The scene's media player is found by object name and its audio output read, so the
        // volume actually applied can be checked.
        QObject *audio = w->flvplayer->scene()->findChild<QObject *>(QStringLiteral("mediaPlayer"))
                             ->property("audioOutput").value<QObject *>();
        QVERIFY(audio);
        clickButton(w->volumebutton);
        QTest::mousePress(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 20));
        // A release at y 49, below the slider's bottom, gives level 0, and the scene's output
        // volume must reach 0.0.
        QTest::mouseRelease(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 49));
        QCOMPARE(w->volumeControl().level(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(audio->property("volume").toDouble(), 0.0, kLong);
        // The next video starts at the level the sliders show.
        w->Button2Click();
        startFlashVideo(w);
        audio = w->flvplayer->scene()->findChild<QObject *>(QStringLiteral("mediaPlayer"))
                    ->property("audioOutput").value<QObject *>();
        // The new scene's cmdSetVol reads empty, and its output still starts at 0.0, taken from
        // the level the sliders show.
        QTRY_COMPARE_WITH_TIMEOUT(var(w, "cmdSetVol"), QString(), kLong);
        QCOMPARE(audio->property("volume").toDouble(), 0.0);
        w->Button2Click();
    }

    void volumeDragOutsideTheSliderChangesNothing()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        // A move while the button is down changes the level: from the press at 20, a move to y 10
        // gives 70.
        QTest::mousePress(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 20));
        QTest::mouseMove(w->volumescroll, QPoint(4, 10));
        QCOMPARE(w->volumeControl().level(), 70);
        const QImage knobAt10 = w->volumescroll->pixmap().toImage();
        // Moves to y 3, 47, -30 and 200 must all leave the level at 70 and the knob drawn as at y
        // 10, although in volumeRule a release below the slider sets 0.
        for (int y : {3, 47, -30, 200})
            QTest::mouseMove(w->volumescroll, QPoint(4, y));
        QCOMPARE(w->volumeControl().level(), 70);
        QCOMPARE(w->volumescroll->pixmap().toImage(), knobAt10);
        // Without the button down nothing moves.
        QTest::mouseRelease(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 10));
        QTest::mouseMove(w->volumescroll, QPoint(4, 30));
        QCOMPARE(w->volumeControl().level(), 70);
    }

    void volumePopUpsOpenAndClose()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        clickButton(w->volumebutton);
        QVERIFY(w->volume->isVisible());
        // A click on the control bar away from the pop-up closes it, and a second click on the
        // volume button closes it as well.
        QTest::mouseClick(w->controlsimg, Qt::LeftButton, {}, QPoint(300, 30));
        QVERIFY(w->volume->isHidden());
        clickButton(w->volumebutton);
        clickButton(w->volumebutton);
        QVERIFY(w->volume->isHidden());
        // The fullscreen bar's pop-up sits right above that bar.
        w->PlaceAt(w->fullscreenpan, QPoint(200, 300));
        w->fullscreenpan->show();
        QTest::mouseClick(w->Image5, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(w->volume2->isVisible());
        QCOMPARE(w->PlaceOf(w->volume2), QPoint(200 + 323, 300 - 55));
        // A click on Image4 closes the fullscreen pop-up.
        QTest::mouseClick(w->Image4, Qt::LeftButton, {}, QPoint(200, 50));
        QVERIFY(w->volume2->isHidden());
        // With both pop-ups open, one VideoClick must close both.
        QTest::mouseClick(w->Image5, Qt::LeftButton, {}, QPoint(5, 5));
        clickButton(w->volumebutton);
        w->VideoClick();
        QVERIFY(w->volume->isHidden());
        QVERIFY(w->volume2->isHidden());
    }

    void arrowKeysSkip()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        startFlashVideo(w);
        CommandLog commands(program.core());
        // With both players loaded, one arrow key reaches both: the scene gets cmdSkip5fw or
        // cmdSkip5bw, the engine "seek +10" or "seek -10", and nothing else is sent.
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(var(w, "cmdSkip5fw"), QStringLiteral("1"));
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(var(w, "cmdSkip5bw"), QStringLiteral("1"));
        QCOMPARE(commands.all(), (QStringList{QStringLiteral("seek +10"), QStringLiteral("seek -10")}));
        w->Button2Click();
    }

    void aspectMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("mode");
        // Each row gives the action's object name, the scene variable it sets and the engine's
        // aspect mode: 2 for 16:9, 1 for 4:3 and 0 for automatic.
        QTest::newRow("16:9") << "Force1691" << "cmdsn" << 2;
        QTest::newRow("4:3") << "Force431" << "cmdft" << 1;
        QTest::newRow("automatic") << "Automatic1" << "cmdauto" << 0;
    }

    void aspectMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, variable);
        QFETCH(int, mode);
        ProgramFixture program;
        TMainForm *w = program.main();
        auto *action = w->findChild<QAction *>(item);
        QVERIFY(action);
        QCOMPARE(action->text(), item == QLatin1String("Force1691") ? QStringLiteral("Force 16:9 Ratio")
                                 : item == QLatin1String("Force431") ? QStringLiteral("Force 4:3 Ratio")
                                                                     : QStringLiteral("Automatic Aspect"));
        // Only the player scene plays: its variable, and the engine's mode stays.
        startFlashVideo(w);
        // 7 is a mode no row uses, so an unchanged 7 shows the scene's path left the engine's mode
        // alone.
        program.core()->aspectMode = 7;
        action->trigger();
        QCOMPARE(var(w, variable.toLatin1().constData()), QStringLiteral("1"));
        QCOMPARE(program.core()->aspectMode, 7);
        QVERIFY(action->isChecked());
        w->Button2Click();
        // Stopping puts the check back on Automatic1, whichever aspect was chosen.
        QVERIFY(w->Automatic1->isChecked());

        // The engine plays: it restarts with the mode, at the same place.
        program.core()->aspectMode = 0;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        const qint64 before = program.core()->enginePid();
        action->trigger();
        QCOMPARE(program.core()->aspectMode, mode);
        // A new process id shows the engine was restarted; its arguments then carry "-aspect" with
        // 16:9 or 4:3, and no "-aspect" at all for automatic.
        QVERIFY(program.core()->enginePid() != before);
        const QString ratio = mode == 2 ? QStringLiteral("16:9") : QStringLiteral("4:3");
        const int at = program.core()->lastArguments.indexOf(QStringLiteral("-aspect"));
        if (mode == 0)
            QCOMPARE(at, -1);
        else
            QCOMPARE(program.core()->lastArguments.value(at + 1), ratio);
        QVERIFY(action->isChecked());
        w->Button2Click();
    }

    void trackMenus()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        // The items appear once the engine reports the file's tracks; for this file index 1 is
        // "Audio Track 2", one above its index.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[1]->isVisible(), kLong);
        QCOMPARE(w->AudioTrack[1]->text(), QStringLiteral("Audio Track 2"));
        QCOMPARE(w->AudioChannels->title(), QStringLiteral("Audio Tracks"));
        QCOMPARE(w->Next1->text(), QStringLiteral("Next"));
        // The tracks of this file count from 1: no item for 0.
        QVERIFY(!w->AudioTrack01->isVisible());
        // The track the engine chose is the checked one.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[0]->isChecked(), kLong);
        QVERIFY(!w->AudioTrack[1]->isChecked());

        const qint64 first = program.core()->enginePid();
        // Choosing the other track sets audioTrackId 2 and restarts the engine, shown by the new
        // process id.
        w->AudioTrack[1]->trigger();
        QCOMPARE(program.core()->audioTrackId, 2);
        const qint64 second = program.core()->enginePid();
        QVERIFY(second != first);
        QVERIFY(w->AudioTrack[1]->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // The selected track again: no restart, still marked.
        w->AudioTrack[1]->trigger();
        QCOMPARE(program.core()->enginePid(), second);
        QVERIFY(w->AudioTrack[1]->isChecked());
        QVERIFY(!w->AudioTrack[0]->isChecked());

        // "Next" lets the engine go on to its next track, which it reports; the mark follows.
        CommandLog commands(program.core());
        w->Next1->trigger();
        // "Next" sends only switch_audio: the engine keeps running with the same process id, and
        // the check moves once the engine reports track 1.
        QCOMPARE(commands.all(), QStringList{QStringLiteral("switch_audio")});
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[0]->isChecked(), kLong);
        QVERIFY(!w->AudioTrack[1]->isChecked());
        QCOMPARE(program.core()->currentAudioTrack, 1);
        QCOMPARE(program.core()->audioTrackId, 1);
        QCOMPARE(program.core()->enginePid(), second);

        // A subtitle track of the media is selected with the engine's own command.
        commands.clear();
        // SubtitleTrack[2] is track 3 and is chosen with "sub_demux 3" while the same engine runs.
        w->SubtitleTrack[2]->trigger();
        QCOMPARE(program.core()->subtitleTrackId, 3);
        QCOMPARE(w->SubtitleTrack[2]->text(), QStringLiteral("Subtitle Track 3"));
        QVERIFY(w->SubtitleTrack[2]->isChecked());
        QCOMPARE(commands.all(), QStringList{QStringLiteral("sub_demux 3")});
        QCOMPARE(program.core()->enginePid(), second);
        w->Button2Click();
    }

    // Files whose tracks count from 0 offer that first track too, so it can be chosen back.
    void firstTrackOfAFileCountingFromZero()
    {
        // The file has a 30-second test picture and two sine tones of 440 and 880 Hz from lavfi
        // sources, mapped as one video and two audio streams.
        const QString media = TestMedia::Make(
            QStringLiteral("two-audio.mkv"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=size=320x240:rate=25:duration=30"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=30"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=880:duration=30"),
             QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
             QStringLiteral("-map"), QStringLiteral("2:a"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
             QStringLiteral("-c:a"), QStringLiteral("mp2")});
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, media);
        // For this file AudioTrack01, "Audio Track 0", is shown beside AudioTrack[0], and
        // AudioTrack[1] stays hidden, so the two tracks use those two items.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack01->isVisible(), kLong);
        QCOMPARE(w->AudioTrack01->text(), QStringLiteral("Audio Track 0"));
        QVERIFY(w->AudioTrack[0]->isVisible());
        QVERIFY(!w->AudioTrack[1]->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack01->isChecked(), kLong);

        w->AudioTrack[0]->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // Choosing AudioTrack[0] restarts the engine with "-aid 1", read from the argument after
        // "-aid".
        QCOMPARE(program.core()->lastArguments.value(program.core()->lastArguments.indexOf(QStringLiteral("-aid")) + 1),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->currentAudioTrack, 1, kLong);
        QVERIFY(w->AudioTrack[0]->isChecked());
        QVERIFY(!w->AudioTrack01->isChecked());

        // ...and back to the first.
        w->AudioTrack01->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // Choosing AudioTrack01 again restarts the engine with "-aid 0", and the check moves back
        // to it once the engine reports track 0.
        QCOMPARE(program.core()->lastArguments.value(program.core()->lastArguments.indexOf(QStringLiteral("-aid")) + 1),
                 QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->currentAudioTrack, 0, kLong);
        QVERIFY(w->AudioTrack01->isChecked());
        QVERIFY(!w->AudioTrack[0]->isChecked());
        w->Button2Click();
    }

    // The video's menu offers only what applies to what plays.
    void videoMenuOffersWhatApplies()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        const auto openMenu = [w] {
            // The menu is opened at a point inside the video panel and waited for, so the
            // visibility of its items can be read.
            w->PopupMenu1->popup(w->videopanel->mapToGlobal(QPoint(20, 20)));
            QTRY_VERIFY(w->PopupMenu1->isVisible());
        };
        const auto closeMenu = [w] { w->PopupMenu1->hide(); };

        // Nothing plays.
        openMenu();
        // With nothing playing, fullscreen and the track and subtitle menus are hidden and the
        // aspect disabled, while Options is still offered.
        QVERIFY(!w->fullscreen1->isVisible());
        QVERIFY(!w->AudioChannels->menuAction()->isVisible());
        QVERIFY(!w->Subtitles->menuAction()->isVisible());
        QVERIFY(!w->Automatic1->isEnabled());
        QVERIFY(w->Options2->isVisible());
        closeMenu();

        // A video with two tracks plays: all of it, with the playing track checked.
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[0]->isChecked(), kLong);
        openMenu();
        QVERIFY(w->fullscreen1->isVisible());
        QVERIFY(w->AudioChannels->menuAction()->isVisible());
        QVERIFY(w->Automatic1->isEnabled());
        QVERIFY(w->Force1691->isEnabled());
        closeMenu();

        // It ended: the tracks of the last video are not offered, nor fullscreen.
        w->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        openMenu();
        // After the engine ended, fullscreen and the tracks of the last video are hidden again.
        QVERIFY(!w->fullscreen1->isVisible());
        QVERIFY(!w->AudioChannels->menuAction()->isVisible());
        closeMenu();

        // A Flash video: fullscreen and the aspect, no engine tracks.
        startFlashVideo(w);
        openMenu();
        // For the Flash video, fullscreen and the aspect are offered, but not the engine's audio
        // tracks.
        QVERIFY(w->fullscreen1->isVisible());
        QVERIFY(!w->AudioChannels->menuAction()->isVisible());
        QVERIFY(w->Force431->isEnabled());
        closeMenu();
        w->Button2Click();
    }
};

QTEST_MAIN(TransportTest)
#include "tst_transport.moc"
