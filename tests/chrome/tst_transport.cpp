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
#include "playback/ProgressiveStream.h"
#include "playback/SkinImage.h"

using namespace chrome;

namespace {
// Reads a scene variable by name, so a test can check which command flag a control set.
QString var(TMainForm *w, const char *name)
{
    return w->flvplayer->GetVariable(QString::fromLatin1(name));
}

// The player scene loaded with a video, as a Flash video plays.
void startFlashVideo(TMainForm *w)
{
    w->playFlv(TestMedia::ShortVideo());
    // Waits up to kLong for the scene's ready state to reach 4 before the media kind is checked.
    QTRY_COMPARE_WITH_TIMEOUT(w->flvplayer->ReadyState(), 4, kLong);
    QCOMPARE(w->mediaKind, QStringLiteral("flv"));
}

// Compares pixels, not pixmap identity. Tests pass playholder or pauseholder as the holder, so
// true means the button shows that holder's picture, whichever symbol it is.
bool showsPlaySymbol(const TSkinImage *button, const TSkinImage *holder)
{
    return button->pixmap().toImage() == holder->pixmap().toImage();
}
} // namespace

class TransportTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any test function, so the registration and both media calls happen ahead
    // of every test.
    void initTestCase()
    {
        // The player scene's own types, as the program makes them known.
        RegisterPlayerSceneTypes();
        TestMedia::LongVideoTwoAudio();
        TestMedia::ShortVideo();
    }

    // Each row gives an engine state, the text both time labels must show, and whether the form
    // must go back to the menu. Only the stopped and error rows expect that return, and the none
    // row expects an empty text.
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
        // A media kind other than "stop" is set first, so the final check can tell whether
        // ShowEngineState switched it.
        w->mediaKind = QStringLiteral("divx");
        // The state is written straight into the core; no media is started in this test.
        program.core()->engineState = TEngineState(state);
        w->ShowEngineState();
        QCOMPARE(w->time->text(), text);
        QCOMPARE(w->time2->text(), text);
        // Only the error row expects the pointing-hand cursor; every other state keeps the arrow.
        QCOMPARE(w->time->cursor().shape(), state == esError ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QCOMPARE(w->mediaKind == QLatin1String("stop"), backToMenu);
    }

    void playingSendsOsdVolumeAndPictureSettings()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        TOptionsFrm *options = Forms().OptionsFrm;
        // These picture values must come back in the commands sent when playback starts, e.g.
        // contrast -10 as "contrast -10 1".
        options->saturation->setValue(20);
        options->contrast->setValue(-10);
        options->brightness->setValue(5);
        w->volumeLevel = 60;
        CommandLog commands(program.core());
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        const QStringList expected{QStringLiteral("osd 0"), QStringLiteral("volume 60 1"),
                                   QStringLiteral("saturation 20 1"), QStringLiteral("contrast -10 1"),
                                   QStringLiteral("brightness 5 1")};
        // Waits until at least the five expected commands could have been logged.
        QTRY_VERIFY_WITH_TIMEOUT(commands.all().size() >= 5, kLong);
        const QStringList sent = commands.all();
        // The block is found by its first command, since other commands may precede it in the log.
        const int first = sent.indexOf(expected.first());
        QVERIFY2(first >= 0, qPrintable(sent.join(QLatin1Char('|'))));
        // The five commands must follow one another in exactly this order.
        QCOMPARE(sent.mid(first, 5), expected);
        // While the engine plays, both the windowed and the fullscreen play buttons show the pause
        // holder's picture.
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));
        QVERIFY(showsPlaySymbol(w->fsplay, w->pauseholder));
        // Ends playback before the fixture goes away; in spaceTogglesTheFlashVideo the same call
        // sets cmdStop and shows Stopped.
        w->Button2Click();
    }

    void spacePausesAndResumesTheEngine()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        // The log starts after playback has begun, so it holds only what the key presses send.
        CommandLog commands(program.core());
        QTest::keyClick(w, Qt::Key_Space);
        // The first press must send "pause" and nothing else.
        QCOMPARE(commands.all(), QStringList{QStringLiteral("pause")});
        QCOMPARE(program.core()->engineState, esPaused);
        QCOMPARE(w->time->text(), QStringLiteral("Paused"));
        QVERIFY(showsPlaySymbol(w->playbutton, w->playholder));
        // Cleared so the commands of the second press start at index 0.
        commands.clear();
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(program.core()->engineState, esPlaying);
        QCOMPARE(w->time->text(), QStringLiteral("Playing"));
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));
        // The pause itself, then the full display of a playing engine.
        const QStringList sent = commands.all();
        QCOMPARE(sent.value(0), QStringLiteral("pause"));
        QCOMPARE(sent.value(1), QStringLiteral("osd 0"));
        // No volume level is set in this test; it expects 100. Only the prefix of the saturation
        // command is checked, not its value.
        QCOMPARE(sent.value(2), QStringLiteral("volume 100 1"));
        QVERIFY(sent.value(3).startsWith(QStringLiteral("saturation ")));
        w->Button2Click();
    }

    void spaceTogglesTheFlashVideo()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startFlashVideo(w);
        QTest::keyClick(w, Qt::Key_Space);
        // The scene gets the same cmdPause value of 1 for pausing and for resuming, so only the
        // text and flashPaused show which way it went.
        QCOMPARE(var(w, "cmdPause"), QStringLiteral("1"));
        // The scene's texts end in three dots, unlike the engine's "Paused".
        QCOMPARE(w->time->text(), QStringLiteral("Paused..."));
        QVERIFY(w->flashPaused);
        QVERIFY(showsPlaySymbol(w->playbutton, w->playholder));
        // Stopped and started again: the next press still counts as a resume.
        w->Button2Click();
        QCOMPARE(var(w, "cmdStop"), QStringLiteral("1"));
        QCOMPARE(w->time->text(), QStringLiteral("Stopped"));
        QCOMPARE(w->time2->text(), QStringLiteral("Stopped"));
        // flashPaused is not reset by the stop, so this press resumes: "Playing..." and
        // flashPaused false.
        startFlashVideo(w);
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(var(w, "cmdPause"), QStringLiteral("1"));
        QCOMPARE(w->time->text(), QStringLiteral("Playing..."));
        QVERIFY(!w->flashPaused);
        w->Button2Click();
    }

    void stopReturnsToTheMenu_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("engineRuns");
        // Six sources, each run once while playing and once idle, for twelve rows.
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
        // Started after any playback began, so only the commands caused by the stop are counted.
        CommandLog commands(program.core());
        // Any source not named in these branches falls through to the media stop key.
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
        // Every source must lead to the same menu state: media kind "stop", the menu movie loaded
        // in Player, the scene hidden, the aspect back on Automatic1, and the play symbol on the
        // button.
        QCOMPARE(w->mediaKind, QStringLiteral("stop"));
        QVERIFY(w->Player->isVisible());
        QCOMPARE(w->Player->Movie(), w->MenuMovieFile);
        QVERIFY(w->flvplayer->isHidden());
        QVERIFY(w->Automatic1->isChecked());
        QVERIFY(showsPlaySymbol(w->playbutton, w->playholder));
        // The panel keeps a 3-pixel margin at each side and loses 75 pixels of height; a 640x480
        // window gives QRect(3, 20, 634, 405).
        QCOMPARE(w->videopanel->geometry(),
                 QRect(3, 20, w->width() - 6, w->height() - 35 - 16 - 16 - 8));
        // "quit" goes out only when an engine was running; when idle, nothing at all may be sent.
        QCOMPARE(commands.contains(QStringLiteral("quit")), engineRuns);
        if (!engineRuns)
            QCOMPARE(commands.count(), 0);
        // In both cases the engine process must be gone within kLong.
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
    }

    void engineEndingByItselfReturnsToTheMenu()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        CommandLog commands(program.core());
        // The short video runs out on its own, with no control used.
        startPlaying(program, TestMedia::ShortVideo());
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esStopped, kLong);
        QCOMPARE(w->time->text(), QStringLiteral("Stopped"));
        QCOMPARE(w->mediaKind, QStringLiteral("stop"));
        QVERIFY(w->Player->isVisible());
        // No "quit" was sent, yet the form still returned to the menu as after a user stop.
        QVERIFY(!commands.contains(QStringLiteral("quit")));
    }

    // Rows give the bar, the x of the release and the single command expected. On the windowed bar
    // 128 gives 50%, 1 gives 0% and 245 gives 96%, while 0, 246 and -5 expect nothing; on the
    // fullscreen bar 74 gives 49% and 148 gives 99%, while 0 expects nothing.
    void seekBarRelease_data()
    {
        QTest::addColumn<bool>("fullscreenBar");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("command");
        QTest::newRow("windowed 128") << false << 128 << "seek 50 1";
        QTest::newRow("windowed 1") << false << 1 << "seek 0 1";
        QTest::newRow("windowed 245") << false << 245 << "seek 96 1";
        QTest::newRow("windowed 0") << false << 0 << "";
        QTest::newRow("windowed 246") << false << 246 << "";
        QTest::newRow("windowed -5") << false << -5 << "";
        QTest::newRow("fullscreen bar 74") << true << 74 << "seek 49 1";
        QTest::newRow("fullscreen bar 148") << true << 148 << "seek 99 1";
        QTest::newRow("fullscreen bar 0") << true << 0 << "";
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
        // The press x is held to 1..140 so the drag always starts at a point within that range,
        // e.g. x -5 presses at 1 and x 246 at 140. The move and the release then go to the row's
        // own x.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(qBound(1, x, 140), 5));
        QVERIFY(w->seekDragging);
        QTest::mouseMove(bar, QPoint(x, 5));
        // Nothing is sent while dragging.
        QCOMPARE(commands.count(), 0);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, 5));
        QVERIFY(!w->seekDragging);
        const QStringList sent = commands.all();
        // An empty command means the release must send nothing at all.
        if (command.isEmpty()) {
            QCOMPARE(sent, QStringList());
        } else {
            QCOMPARE(sent.value(0), command);
            // Each seek is followed by a request for the new position.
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
        startFlashVideo(w);
        QTest::mousePress(w->pbar, Qt::LeftButton, {}, QPoint(128, 5));
        QTest::mouseRelease(w->pbar, Qt::LeftButton, {}, QPoint(128, 5));
        // The scene gets the bare percentage as text, the same numbers the engine rows expect for
        // these points.
        QCOMPARE(var(w, "cmdSeek"), QStringLiteral("50"));
        QTest::mousePress(w->pbarfs, Qt::LeftButton, {}, QPoint(74, 5));
        QTest::mouseRelease(w->pbarfs, Qt::LeftButton, {}, QPoint(74, 5));
        QCOMPARE(var(w, "cmdSeek"), QStringLiteral("49"));
        w->Button2Click();
    }

    // Rows give the release y on the slider and the level expected. The ends map to 100 and 0,
    // e.g. y 1 gives 88 and y 25 gives 40, and releases above or below the slider give 100 or 0.
    void volumeRule_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("level");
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
        // The slider is only used after its pop-up has been opened by the volume button.
        clickButton(w->volumebutton);
        QVERIFY(w->volume->isVisible());
        CommandLog commands(program.core());
        // The press at y 20 only starts the drag; the level comes from where the button is
        // released.
        QTest::mousePress(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 20));
        QVERIFY(w->volumeDragging);
        QTest::mouseRelease(w->volumescroll, Qt::LeftButton, {}, QPoint(4, y));
        QVERIFY(!w->volumeDragging);
        QCOMPARE(w->volumeLevel, level);
        // The scene receives the level as a plain number, and the engine's first command carries
        // the same level.
        QCOMPARE(var(w, "cmdSetVol"), QString::number(level));
        QCOMPARE(commands.all().value(0), QStringLiteral("volume %1 1").arg(level));
        // Both sliders show the knob in the same place.
        QCOMPARE(w->volumescroll->pixmap().toImage(), w->Image7->pixmap().toImage());
        w->Button2Click();
    }

    void volumeDragOutsideTheSliderChangesNothing()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        QTest::mousePress(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 20));
        QTest::mouseMove(w->volumescroll, QPoint(4, 10));
        // A move to y 10 with the button down sets the level to 70.
        QCOMPARE(w->volumeLevel, 70);
        const QImage knobAt10 = w->volumescroll->pixmap().toImage();
        // None of these moves changes the level or the knob picture.
        for (int y : {3, 47, -30, 200})
            QTest::mouseMove(w->volumescroll, QPoint(4, y));
        QCOMPARE(w->volumeLevel, 70);
        QCOMPARE(w->volumescroll->pixmap().toImage(), knobAt10);
        // Without the button down nothing moves.
        QTest::mouseRelease(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 10));
        // After the release, moving the mouse changes nothing.
        QTest::mouseMove(w->volumescroll, QPoint(4, 30));
        QCOMPARE(w->volumeLevel, 70);
    }

    void volumePopUpsOpenAndClose()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        clickButton(w->volumebutton);
        QVERIFY(w->volume->isVisible());
        // A click elsewhere on the control image closes the open pop-up.
        QTest::mouseClick(w->controlsimg, Qt::LeftButton, {}, QPoint(300, 30));
        QVERIFY(w->volume->isHidden());
        clickButton(w->volumebutton);
        // A second click on the volume button closes the pop-up it opened.
        clickButton(w->volumebutton);
        QVERIFY(w->volume->isHidden());
        // The fullscreen bar's pop-up sits right above that bar.
        w->PlaceAt(w->fullscreenpan, QPoint(200, 300));
        w->fullscreenpan->show();
        QTest::mouseClick(w->Image5, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(w->volume2->isVisible());
        // The second pop-up is placed relative to the fullscreen bar; with the bar at (200, 300)
        // it sits at (523, 245).
        QCOMPARE(w->PlaceOf(w->volume2), QPoint(200 + 323, 300 - 55));
        QTest::mouseClick(w->Image4, Qt::LeftButton, {}, QPoint(200, 50));
        QVERIFY(w->volume2->isHidden());
        QTest::mouseClick(w->Image5, Qt::LeftButton, {}, QPoint(5, 5));
        clickButton(w->volumebutton);
        // A click on the video closes both pop-ups, each of which was opened just before.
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
        // Each arrow key reaches both players: the scene gets a skip flag and the engine a
        // relative seek of 10.
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(var(w, "cmdSkip5fw"), QStringLiteral("1"));
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(var(w, "cmdSkip5bw"), QStringLiteral("1"));
        // Exactly two commands, in key order.
        QCOMPARE(commands.all(), (QStringList{QStringLiteral("seek +10"), QStringLiteral("seek -10")}));
        w->Button2Click();
    }

    void aspectMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("mode");
        // Each row gives the menu item's object name, the scene variable it sets and the engine's
        // aspect mode number.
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
        // The action is looked up by its object name.
        auto *action = w->findChild<QAction *>(item);
        QVERIFY(action);
        QCOMPARE(action->text(), item == QLatin1String("Force1691") ? QStringLiteral("Force 16:9 Ratio")
                                 : item == QLatin1String("Force431") ? QStringLiteral("Force 4:3 Ratio")
                                                                     : QStringLiteral("Automatic Aspect"));
        // Only the player scene plays: its variable, and the engine's mode stays.
        startFlashVideo(w);
        // A value no item uses; it must survive the scene-only trigger, showing the engine's mode
        // was not touched.
        program.core()->aspectMode = 7;
        action->trigger();
        QCOMPARE(var(w, variable.toLatin1().constData()), QStringLiteral("1"));
        QCOMPARE(program.core()->aspectMode, 7);
        QVERIFY(action->isChecked());
        w->Button2Click();
        // Stopping puts the check mark back on the automatic aspect.
        QVERIFY(w->Automatic1->isChecked());

        // The engine plays: it restarts with the mode, at the same place.
        program.core()->aspectMode = 0;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        // The engine's process id before the trigger; a different id afterwards shows the engine
        // was restarted.
        const qint64 before = program.core()->enginePid();
        action->trigger();
        QCOMPARE(program.core()->aspectMode, mode);
        QVERIFY(program.core()->enginePid() != before);
        const QString ratio = mode == 2 ? QStringLiteral("16:9") : QStringLiteral("4:3");
        // The automatic mode passes no "-aspect" argument; the forced modes pass it followed by
        // "16:9" or "4:3".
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
        // Menu index 1 is labelled track 2, since the tracks of this file count from 1.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[1]->isVisible(), kLong);
        QCOMPARE(w->AudioTrack[1]->text(), QStringLiteral("Audio Track 2"));
        QCOMPARE(w->AudioChannels->title(), QStringLiteral("Audio Tracks"));
        QCOMPARE(w->Next1->text(), QStringLiteral("Next"));
        // The tracks of this file count from 1: no item for 0.
        QVERIFY(!w->AudioTrack01->isVisible());
        // The track the engine chose is the checked one.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[0]->isChecked(), kLong);
        QVERIFY(!w->AudioTrack[1]->isChecked());

        // Choosing another audio track restarts the engine with track id 2.
        const qint64 first = program.core()->enginePid();
        w->AudioTrack[1]->trigger();
        QCOMPARE(program.core()->audioTrackId, 2);
        const qint64 second = program.core()->enginePid();
        QVERIFY(second != first);
        QVERIFY(w->AudioTrack[1]->isChecked());
        // Waits for the restarted engine to play again before the next step.
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // The selected track again: no restart, still marked.
        w->AudioTrack[1]->trigger();
        QCOMPARE(program.core()->enginePid(), second);
        QVERIFY(w->AudioTrack[1]->isChecked());
        QVERIFY(!w->AudioTrack[0]->isChecked());

        // "Next" lets the engine go on to its next track, which it reports; the mark follows.
        CommandLog commands(program.core());
        w->Next1->trigger();
        // "Next" sends only this command and does not restart the engine, as the unchanged process
        // id shows.
        QCOMPARE(commands.all(), QStringList{QStringLiteral("switch_audio")});
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[0]->isChecked(), kLong);
        QVERIFY(!w->AudioTrack[1]->isChecked());
        // With two tracks, the engine goes on from track 2 back to track 1, and the mark moves
        // back to index 0.
        QCOMPARE(program.core()->currentAudioTrack, 1);
        QCOMPARE(program.core()->audioTrackId, 1);
        QCOMPARE(program.core()->enginePid(), second);

        // A subtitle is selected with the engine's own command.
        commands.clear();
        w->SubtitleTrack[2]->trigger();
        // Menu index 2 is subtitle track 3, selected without a restart and with no other command.
        QCOMPARE(program.core()->subtitleTrackId, 3);
        QCOMPARE(w->SubtitleTrack[2]->text(), QStringLiteral("Subtitle Track 3"));
        QVERIFY(w->SubtitleTrack[2]->isChecked());
        QCOMPARE(commands.all(), QStringList{QStringLiteral("sub_select 3")});
        QCOMPARE(program.core()->enginePid(), second);
        w->Button2Click();
    }

    // Files whose tracks count from 0 offer that first track too, so it can be chosen back.
    void firstTrackOfAFileCountingFromZero()
    {
        // The arguments use ffmpeg's syntax: a 30-second 320x240 test pattern, two sine tones at
        // 440 and 880 Hz mapped as two audio streams, MPEG-4 video and MP2 audio.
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
        // Here the tracks count from 0: the extra item shows "Audio Track 0", index 0 stands for
        // track 1, and index 1 stays hidden.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack01->isVisible(), kLong);
        QCOMPARE(w->AudioTrack01->text(), QStringLiteral("Audio Track 0"));
        QVERIFY(w->AudioTrack[0]->isVisible());
        QVERIFY(!w->AudioTrack[1]->isVisible());
        // The engine's first track is the one marked at start.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack01->isChecked(), kLong);

        w->AudioTrack[0]->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // The restart passes "-aid 1" for the item at index 0.
        QCOMPARE(program.core()->lastArguments.value(program.core()->lastArguments.indexOf(QStringLiteral("-aid")) + 1),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->currentAudioTrack, 1, kLong);
        QVERIFY(w->AudioTrack[0]->isChecked());
        QVERIFY(!w->AudioTrack01->isChecked());

        // ...and back to the first.
        w->AudioTrack01->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // Choosing the extra item restarts the engine with "-aid 0".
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
        // Opens the menu at a point of the video panel in screen coordinates and retries until it
        // is shown.
        const auto openMenu = [w] {
            w->PopupMenu1->popup(w->videopanel->mapToGlobal(QPoint(20, 20)));
            QTRY_VERIFY(w->PopupMenu1->isVisible());
        };
        const auto closeMenu = [w] { w->PopupMenu1->hide(); };

        // Nothing plays.
        openMenu();
        // With nothing playing, fullscreen and the track menus are hidden and the aspect items
        // disabled, while the options item stays.
        QVERIFY(!w->fullscreen1->isVisible());
        QVERIFY(!w->AudioChannels->menuAction()->isVisible());
        QVERIFY(!w->Subtitles->menuAction()->isVisible());
        QVERIFY(!w->Automatic1->isEnabled());
        QVERIFY(w->Options2->isVisible());
        closeMenu();

        // A video with two tracks plays: all of it, with the playing track checked.
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        // Waits until the engine's track is marked before the menu is checked.
        QTRY_VERIFY_WITH_TIMEOUT(w->AudioTrack[0]->isChecked(), kLong);
        openMenu();
        QVERIFY(w->fullscreen1->isVisible());
        QVERIFY(w->AudioChannels->menuAction()->isVisible());
        QVERIFY(w->Automatic1->isEnabled());
        QVERIFY(w->Force1691->isEnabled());
        closeMenu();

        // It ended: the tracks of the last video are not offered, nor fullscreen.
        w->Button2Click();
        // The engine must be gone before the menu is checked again.
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        openMenu();
        QVERIFY(!w->fullscreen1->isVisible());
        QVERIFY(!w->AudioChannels->menuAction()->isVisible());
        closeMenu();

        // A Flash video: fullscreen and the aspect, no engine tracks.
        startFlashVideo(w);
        openMenu();
        QVERIFY(w->fullscreen1->isVisible());
        // The scene has no engine tracks, so the audio menu stays hidden while the aspect items
        // are enabled.
        QVERIFY(!w->AudioChannels->menuAction()->isVisible());
        QVERIFY(w->Force431->isEnabled());
        closeMenu();
        w->Button2Click();
    }
};

// Creates the application object and runs every private slot above as a test; the moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TransportTest)
#include "tst_transport.moc"
