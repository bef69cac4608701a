// What the transport keeps for the user: Play after a stop starts the last item again
// from its start, on the engine and in the player scene, and the volume outlives a
// restart of the program.
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>

#include "ChromeTestSupport.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/MediaRouter.h"
#include "playback/ProgressiveStream.h"
#include "playback/SkinImage.h"
#include "settings/SettingsFile.h"

using namespace chrome;

namespace {

// 320x240, 10 s, flv1 and mp3: what the player scene plays.
QString Flv()
{
    return TestMedia::Make(
        QStringLiteral("play-again.flv"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=320x240:rate=25:duration=10"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100:duration=10"),
         QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-q:v"), QStringLiteral("6"),
         QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k")});
}

bool showsPlaySymbol(const TSkinImage *button, const TSkinImage *holder)
{
    return button->pixmap().toImage() == holder->pixmap().toImage();
}

// The player scene's place in its video, in seconds (-1 without a scene).
double scenePosition(TMainForm *w)
{
    QObject *stage = w->flvplayer->scene();
    return stage ? stage->property("position").toDouble() : -1;
}

QString sceneStatus(TMainForm *w)
{
    QObject *stage = w->flvplayer->scene();
    return stage ? stage->property("playStatus").toString() : QString();
}

// The volume the player scene's sound has, 0 to 1 (-1 without one).
double sceneVolume(TMainForm *w)
{
    QObject *stage = w->flvplayer->scene();
    QObject *player = stage ? stage->findChild<QObject *>(QStringLiteral("mediaPlayer")) : nullptr;
    QObject *audio = player ? player->property("audioOutput").value<QObject *>() : nullptr;
    return audio ? audio->property("volume").toDouble() : -1;
}

QString settingsFile(const QTemporaryDir &folder)
{
    return folder.path() + QStringLiteral("/vistrella.ini");
}

// A press of the slider, let go at height y, as the user sets the volume.
void releaseVolumeKnobAt(TMainForm *w, int y)
{
    clickButton(w->volumebutton);
    QTest::mousePress(w->volumescroll, Qt::LeftButton, {}, QPoint(4, 20));
    QTest::mouseRelease(w->volumescroll, Qt::LeftButton, {}, QPoint(4, y));
}

} // namespace

class PlayAgainTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterPlayerSceneTypes();
        TestMedia::LongVideoTwoAudio();
        Flv();
    }

    // --- Play after Stop

    void playAfterStopStartsTheLastItemAgain_data()
    {
        QTest::addColumn<bool>("engine");
        QTest::addColumn<QString>("press");
        for (const char *press : {"play button", "Ctrl+P", "Play menu item"}) {
            QTest::newRow((QByteArray("engine, ") + press).constData()) << true << press;
            QTest::newRow((QByteArray("player scene, ") + press).constData()) << false << press;
        }
    }

    void playAfterStopStartsTheLastItemAgain()
    {
        QFETCH(bool, engine);
        QFETCH(QString, press);
        ProgramFixture program;
        TMainForm *w = program.main();
        Core *core = program.core();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE_WITH_TIMEOUT(w->Player->ReadyState(), 4, kLong);

        // Chosen in the menu, played for a while, stopped.
        const QString item = engine ? TestMedia::LongVideoTwoAudio() : Flv();
        w->PlayerFSCommand(QStringLiteral("playItem"), item);
        constexpr double playedFor = 4;
        if (engine) {
            QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
            QTRY_VERIFY_WITH_TIMEOUT(core->secondsPosition >= playedFor, kLong);
        } else {
            QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("flv"));
            QTRY_VERIFY_WITH_TIMEOUT(scenePosition(w) >= playedFor, kLong);
        }
        const qint64 firstRun = core->enginePid();
        clickButton(w->stopbutton);
        QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
        QVERIFY(w->Player->isVisible());
        QVERIFY(w->flvplayer->isHidden());
        QVERIFY(showsPlaySymbol(w->playbutton, w->playholder));

        // The menu has the keyboard after a stop; Ctrl+P works wherever it is.
        if (press == QLatin1String("play button"))
            clickButton(w->playbutton);
        else if (press == QLatin1String("Ctrl+P"))
            QTest::keyClick(w->Player, Qt::Key_P, Qt::ControlModifier);
        else
            w->Play1->trigger();

        if (engine) {
            QTRY_VERIFY_WITH_TIMEOUT(core->EngineRunning() && core->enginePid() != firstRun, kLong);
            QVERIFY2(core->lastArguments.join(QLatin1Char(' ')).contains(QFileInfo(item).fileName()),
                     qPrintable(core->lastArguments.join(QLatin1Char(' '))));
            QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
            // From its start: the new run's first places come before where the last one
            // was stopped.
            QTRY_VERIFY_WITH_TIMEOUT(core->secondsPosition >= 0, kLong);
            QVERIFY2(core->secondsPosition < playedFor, qPrintable(QString::number(core->secondsPosition)));
            QVERIFY(w->Player->isHidden());
        } else {
            QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("flv"));
            QVERIFY(w->flvplayer->isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(sceneStatus(w), QStringLiteral("playing"), kLong);
            QVERIFY2(scenePosition(w) < playedFor, qPrintable(QString::number(scenePosition(w))));
            // It really plays on.
            QTRY_VERIFY_WITH_TIMEOUT(scenePosition(w) > 1.0, kLong);
            QVERIFY(!core->EngineRunning());
        }
        QVERIFY(showsPlaySymbol(w->playbutton, w->pauseholder));

        // Now something plays, so Play is pause once more.
        w->Play1->trigger();
        if (engine)
            QCOMPARE(core->engineState, esPaused);
        else
            QVERIFY(w->transportControl().flashPaused());
        w->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
    }

    // The engine ended the item by itself (or could not play it): Play starts it again too.
    void playAfterTheItemEndedStartsItAgain()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        Core *core = program.core();
        w->PlayerFSCommand(QStringLiteral("playItem"), TestMedia::ShortVideo());
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esStopped, kLong);
        QCOMPARE(MediaKindText(w->mediaKind()), QStringLiteral("stop"));
        const int started = core->commandsSent;
        w->Button1Click();
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
        QVERIFY(core->commandsSent > started);
        QVERIFY(core->lastArguments.join(QLatin1Char(' ')).contains(QStringLiteral("short video.avi")));
        w->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
    }

    // Nothing was played yet, or something plays: Play never starts an item by itself.
    void playStartsNothingElse()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        Core *core = program.core();
        w->Button1Click();
        QVERIFY(!core->EngineRunning());
        QCOMPARE(MediaKindText(w->mediaKind()), MediaKindText(MediaKind::None));
        QVERIFY(w->flvplayer->isHidden());

        // While the engine opens the item, Play leaves that run alone.
        w->PlayerFSCommand(QStringLiteral("playItem"), TestMedia::LongVideoTwoAudio());
        const qint64 run = core->enginePid();
        QVERIFY(run > 0);
        QCOMPARE(core->engineState, esOpening);
        w->Button1Click();
        QCOMPARE(core->enginePid(), run);
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
        QCOMPARE(core->enginePid(), run);
        w->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
    }

    // --- the volume across a restart

    void volumeIsKeptAcrossARestart_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("level");
        QTest::newRow("middle") << 25 << 40;
        QTest::newRow("just below the top") << 1 << 88;
        QTest::newRow("muted") << 45 << 0;
    }

    void volumeIsKeptAcrossARestart()
    {
        QFETCH(int, y);
        QFETCH(int, level);
        QTemporaryDir folder;
        QImage knob;
        {
            ProgramFixture program(StartOptions{true, folder.path(), QString()});
            TMainForm *w = program.main();
            QCOMPARE(w->volumeControl().level(), 100);
            releaseVolumeKnobAt(w, y);
            QCOMPARE(w->volumeControl().level(), level);
            knob = w->volumescroll->pixmap().toImage();
            program.Close();
        }
        QCOMPARE(TIniFile(settingsFile(folder)).ReadInteger(QStringLiteral("main"), QStringLiteral("volume"), -1),
                 level);

        ProgramFixture program(StartOptions{true, folder.path(), QString()});
        TMainForm *w = program.main();
        QCOMPARE(w->volumeControl().level(), level);
        // Both sliders show the knob where the user left it.
        QCOMPARE(w->volumescroll->pixmap().toImage(), knob);
        QCOMPARE(w->Image7->pixmap().toImage(), knob);

        // The engine plays at that level...
        CommandLog commands(program.core());
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        const QString volume = QStringLiteral("volume %1 1").arg(level);
        QTRY_VERIFY_WITH_TIMEOUT(commands.contains(volume), kLong);
        QVERIFY2(!commands.contains(QStringLiteral("volume 100 1")), qPrintable(commands.all().join(QLatin1Char('|'))));
        w->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);

        // ...and so does the player scene.
        w->playFlv(Flv());
        QTRY_COMPARE_WITH_TIMEOUT(sceneStatus(w), QStringLiteral("playing"), kLong);
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(sceneVolume(w) - level / 100.0) < 0.001,
                                  qPrintable(QString::number(sceneVolume(w))), kLong);
        w->Button2Click();
    }

    // A value edited by hand is limited to the slider's range; one that is no number, or
    // none, is full volume.
    void storedVolumeIsLimited_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("level");
        QTest::newRow("above the range") << QByteArray("volume=250") << 100;
        QTest::newRow("below the range") << QByteArray("volume=-7") << 0;
        QTest::newRow("not a number") << QByteArray("volume=loud") << 100;
        QTest::newRow("no key") << QByteArray() << 100;
        QTest::newRow("an odd level") << QByteArray("volume=55") << 55;
    }

    void storedVolumeIsLimited()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, level);
        QTemporaryDir folder;
        QVERIFY(WriteFile(settingsFile(folder), "[main]\n" + line + "\n"));
        ProgramFixture program(StartOptions{false, folder.path(), QString()});
        TMainForm *w = program.main();
        QCOMPARE(w->volumeControl().level(), level);
        QCOMPARE(w->Image7->pixmap().toImage(), w->volumescroll->pixmap().toImage());
        // The level is written back at the end as the program used it.
        program.Close();
        QCOMPARE(TIniFile(settingsFile(folder)).ReadInteger(QStringLiteral("main"), QStringLiteral("volume"), -1),
                 level);
    }
};

QTEST_MAIN(PlayAgainTest)
#include "tst_playagain.moc"
