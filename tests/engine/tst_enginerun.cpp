// The engine controller with the real engine in the real main window.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "engine/Core.h"
#include "shell/MainForm.h"
#include "windows/LogForm.h"

#include <csignal>
#include <unistd.h>

namespace {
constexpr int kLong = 30000;   // generous: the machine is shared

QList<TEngineState> states(const QSignalSpy &spy)
{
    QList<TEngineState> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).value<TEngineState>());
    return out;
}

bool runEnded(const Core *core)
{
    return !core->EngineRunning() && core->engineState != esOpening;
}

int countEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

// Children of this process that still exist (running or not yet collected).
int countChildren()
{
    int children = 0;
    const QString me = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...: the name may hold blanks, so read after the last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == me.toLatin1())
            ++children;
    }
    return children;
}

// Plays `file` and waits until the engine reports playback and has played a second, so
// its start-up lines (the video size line comes more than once) are behind it.
void startPlaying(ProgramFixture &program, const QString &file)
{
    program.main()->PlayOnEngine(file);
    QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 1, kLong);
}

// Asks the engine for a property and waits for its answer line in the log.
bool engineAnswers(ProgramFixture &program, const QString &property, const QString &answer)
{
    program.core()->SendEngineCommand(QStringLiteral("get_property ") + property);
    return QTest::qWaitFor([&] { return program.logText().contains(answer); }, kLong);
}
} // namespace

class EngineRunTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<TEngineState>("TEngineState");
        // Made once up front, so no test waits for ffmpeg.
        TestMedia::ShortVideo();
        TestMedia::SoundOnly();
        TestMedia::LongVideoTwoAudio();
    }

    void videoPlaysToItsEnd()
    {
        ProgramFixture program;
        QSignalSpy spy(program.core(), &Core::stateChanged);
        program.main()->PlayOnEngine(TestMedia::ShortVideo());
        QTRY_VERIFY_WITH_TIMEOUT(runEnded(program.core()), kLong);
        const QList<TEngineState> seen = states(spy);
        QCOMPARE(seen.first(), esOpening);
        QVERIFY(seen.contains(esPlaying));
        QCOMPARE(seen.last(), esStopped);
        QCOMPARE(program.core()->videoWidth, 320);
        QCOMPARE(program.core()->videoHeight, 240);
        QCOMPARE(program.core()->durationText, QStringLiteral("0:00:03"));
        QCOMPARE(program.main()->time->text(), QStringLiteral("Stopped"));
        const QString log = program.logText();
        QVERIFY(log.startsWith(QStringLiteral("command line:\n")));
        // The quoted path came through as one argument.
        QVERIFY(log.contains(QStringLiteral("\"") + TestMedia::ShortVideo() + QStringLiteral("\"")));
        QVERIFY(program.core()->lastArguments.contains(TestMedia::ShortVideo()));
        QVERIFY(log.contains(QStringLiteral("Starting playback...")));
        // The status lines and the size line's repeat are not logged as text.
        QVERIFY(!log.contains(QStringLiteral("A:")));
        // Stopped by itself: the engine gets no "quit", nothing runs any more.
        QVERIFY(!program.core()->EngineRunning());
        QVERIFY(program.main()->engineSurface->isHidden());
    }

    void soundOnlyPlaysThroughStartingPlayback()
    {
        ProgramFixture program;
        program.main()->PlayOnEngine(TestMedia::SoundOnly());
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QVERIFY(!program.core()->hasVideo);
        QCOMPARE(program.core()->videoWidth, 0);
        const QString log = program.logText();
        QVERIFY(log.contains(QStringLiteral("Video: no video")));
        QVERIFY(log.contains(QStringLiteral("Starting playback...")));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esStopped, kLong);
    }

    void missingFileEndsInError()
    {
        ProgramFixture program;
        QSignalSpy spy(program.core(), &Core::stateChanged);
        program.main()->PlayOnEngine(program.programFolder() + QStringLiteral("no such film.avi"));
        QTRY_VERIFY_WITH_TIMEOUT(runEnded(program.core()), kLong);
        QCOMPARE(states(spy), (QList<TEngineState>{esOpening, esError}));
        QCOMPARE(program.main()->time->text(), QStringLiteral("Error!"));
        QCOMPARE(program.main()->time->cursor().shape(), Qt::PointingHandCursor);
        const QString log = program.logText();
        QVERIFY(log.startsWith(QStringLiteral("command line:\n")));
        QVERIFY(!log.contains(QStringLiteral("Starting playback...")));
        // The reader may still be handing over the engine's last words after the end.
        QTRY_VERIFY_WITH_TIMEOUT(program.logText().contains(QStringLiteral("ID_EXIT")), kLong);
    }

    void missingEngineEndsInError()
    {
        ProgramFixture program(false);
        QSignalSpy spy(program.core(), &Core::stateChanged);
        program.main()->PlayOnEngine(TestMedia::ShortVideo());
        QCOMPARE(states(spy), (QList<TEngineState>{esOpening, esError}));
        QVERIFY(!program.core()->EngineRunning());
        QStringList lines = program.log()->TheLog.Lines();
        QCOMPARE(lines.first(), QStringLiteral("command line:"));
        QCOMPARE(lines.takeLast(),
                 QStringLiteral("Please check if MPlayer.exe is installed in the same directory as Zeph."));
        QCOMPARE(lines.takeLast(), QString::fromLocal8Bit(strerror(2)));
        QCOMPARE(lines.takeLast(), QStringLiteral("Error 2 while starting MPlayer:"));
        QCOMPARE(program.main()->time->text(), QStringLiteral("Error!"));
        // The window still works: a second try fails the same way.
        program.main()->PlayOnEngine(TestMedia::ShortVideo());
        QCOMPARE(program.core()->engineState, esError);
    }

    void playingSendsOsdVolumeAndPicture()
    {
        ProgramFixture program;
        QSignalSpy commands(program.core(), &Core::commandSent);
        program.main()->volumeLevel = 40;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        QStringList sent;
        for (const QList<QVariant> &args : commands)
            sent.append(args.at(0).toString());
        const QStringList expected{QStringLiteral("osd 0"), QStringLiteral("volume 40 1"),
                                   QStringLiteral("saturation 0 1"), QStringLiteral("contrast 0 1"),
                                   QStringLiteral("brightness -85 1")};
        QCOMPARE(sent.mid(0, 5), expected);
        // ...and the engine took them.
        QVERIFY(engineAnswers(program, QStringLiteral("volume"), QStringLiteral("ANS_volume=40")));
        QVERIFY(engineAnswers(program, QStringLiteral("osdlevel"), QStringLiteral("ANS_osdlevel=0")));
        QVERIFY(program.logText().contains(QStringLiteral("set video colors brightness=-85")));
    }

    void pauseSeekAndVolumeReachTheEngine()
    {
        ProgramFixture program;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        TMainForm *main = program.main();

        main->Button1Click();
        QCOMPARE(program.core()->engineState, esPaused);
        QCOMPARE(main->time->text(), QStringLiteral("Paused"));
        QTRY_VERIFY_WITH_TIMEOUT(program.logText().contains(QStringLiteral("ID_PAUSED")), kLong);

        main->Button1Click();
        QCOMPARE(program.core()->engineState, esPlaying);
        QCOMPARE(main->time->text(), QStringLiteral("Playing"));

        program.core()->SendEngineCommand(QStringLiteral("seek 50 1"));
        main->RefreshEnginePosition();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                main->RefreshEnginePosition();
                return program.core()->percentPosition >= 50;
            }(),
            kLong);
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 14, kLong);
        QVERIFY(main->time->text().endsWith(QStringLiteral(" / 0:00:30")));

        main->SetVolume(25);
        QVERIFY(engineAnswers(program, QStringLiteral("volume"), QStringLiteral("ANS_volume=25")));
        // The engine acknowledges a picture command in its log whether or not the video
        // output here can apply it (a virtual display has no hardware equalizer).
        main->SendToEngine(QStringLiteral("brightness 20 1"));
        QTRY_VERIFY_WITH_TIMEOUT(program.logText().contains(QStringLiteral("set video colors brightness=20")), kLong);
    }

    void stopTwiceKills()
    {
        ProgramFixture program;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        QStringList quits;
        connect(program.core(), &Core::commandSent, program.core(), [&](const QString &command) {
            if (command == QStringLiteral("quit"))
                quits.append(command);
        });
        // Held still, the engine cannot act on "quit" before the second stop.
        ::kill(static_cast<pid_t>(program.core()->enginePid()), SIGSTOP);
        program.main()->Button2Click();
        QCOMPARE(program.core()->engineState, esClosing);
        QCOMPARE(program.main()->time->text(), QStringLiteral("Closing..."));
        QCOMPARE(quits.size(), 1);
        program.core()->RequestStop();
        QCOMPARE(quits.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esError);
        QCOMPARE(program.core()->exitCode, 0xFFFFFFFFu);
        // No engine: a stop sends nothing.
        const int sent = program.core()->commandsSent;
        program.main()->Button2Click();
        QCOMPARE(program.core()->commandsSent, sent);
    }

    void engineThatIgnoresQuitIsKilledAfterASecond()
    {
        ProgramFixture program;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        ::kill(static_cast<pid_t>(program.core()->enginePid()), SIGSTOP);
        program.core()->StopEngineAndWait();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esError);
    }

    void engineThatDiesReturnsTheWindow()
    {
        ProgramFixture program;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        ::kill(static_cast<pid_t>(program.core()->enginePid()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esError);
        QCOMPARE(program.main()->mediaKind, QStringLiteral("stop"));
        // The next item plays as usual.
        startPlaying(program, TestMedia::ShortVideo());
    }

    void newItemStopsTheOldOneAndResetsTracks()
    {
        ProgramFixture program;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        program.main()->AudioTrackClick(2);
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QCOMPARE(program.core()->audioTrackId, 2);
        const qint64 first = program.core()->enginePid();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        QVERIFY(program.core()->enginePid() != first);
        QCOMPARE(program.core()->audioTrackId, -1);
        QVERIFY(!program.core()->lastArguments.contains(QStringLiteral("-aid")));
    }

    void restartKeepsTheAudioTrackAndSeeksBack()
    {
        ProgramFixture program;
        TMainForm *main = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        QTRY_VERIFY_WITH_TIMEOUT(main->AudioTrack[1]->isVisible(), kLong);
        QVERIFY(main->AudioTrack[0]->isVisible());
        QVERIFY(!main->AudioTrack[2]->isVisible());

        main->AudioTrackClick(2);
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QVERIFY(program.core()->lastArguments.join(QLatin1Char(' ')).contains(QStringLiteral("-aid 2")));
        QVERIFY(main->AudioTrack[1]->isChecked());

        program.core()->SendEngineCommand(QStringLiteral("seek 40 1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                main->RefreshEnginePosition();
                return program.core()->percentPosition >= 40;
            }(),
            kLong);
        const int before = program.core()->percentPosition;

        QSignalSpy commands(program.core(), &Core::commandSent);
        main->AspectClick(main->Force1691);
        QCOMPARE(program.core()->aspectMode, 2);
        QVERIFY(main->Force1691->isChecked());
        const QString arguments = program.core()->lastArguments.join(QLatin1Char(' '));
        QVERIFY(arguments.contains(QStringLiteral("-aspect 16:9")));
        QVERIFY(arguments.contains(QStringLiteral("-aid 2")));
        QCOMPARE(main->resumePercent, before);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QList<QVariant> &args : commands) {
                    if (args.at(0).toString() == QStringLiteral("seek %1 1").arg(before))
                        return true;
                }
                return false;
            }(),
            kLong);
        QCOMPARE(main->resumePercent, 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                main->RefreshEnginePosition();
                return program.core()->percentPosition >= before;
            }(),
            kLong);
    }

    void floodingEngineLeavesTheWindowWorking()
    {
        ProgramFixture program;
        // A stand-in engine that floods its output with one repeated line, then waits.
        const QString script = program.programFolder() + QStringLiteral("data/mplayer");
        QFile::remove(script);
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nyes 'flood line' | head -n 300000\nexec sleep 60\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

        program.main()->PlayOnEngine(QStringLiteral("anything.avi"));
        QVERIFY(program.core()->EngineRunning());
        // The event loop keeps running while the output streams in.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, kLong);
        // It ignores "quit": the second stop ends it.
        program.main()->Button2Click();
        program.main()->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esError);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->hasLingeringThreads(), kLong);
        const QStringList lines = program.log()->TheLog.Lines();
        QVERIFY(lines.contains(QStringLiteral("flood line")));
        // 300000 lines came out, a handful went into the log.
        QVERIFY(lines.size() < 40);
    }

    void nothingOutlivesItsRun()
    {
        ProgramFixture program;
        const auto settle = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
            QTRY_VERIFY_WITH_TIMEOUT(!program.core()->hasLingeringThreads(), kLong);
        };
        // One run first, so everything the program creates once already exists.
        startPlaying(program, TestMedia::ShortVideo());
        program.main()->Button2Click();
        settle();
        const int fds = countEntries(QStringLiteral("/proc/self/fd"));
        const int threads = countEntries(QStringLiteral("/proc/self/task"));
        QCOMPARE(countChildren(), 0);

        for (int i = 0; i < 50; ++i) {
            program.main()->PlayOnEngine(TestMedia::ShortVideo());
            QVERIFY(program.core()->EngineRunning());
            if (i % 2 == 0)
                QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
            program.main()->Button2Click();
            settle();
        }
        QCOMPARE(countChildren(), 0);
        QCOMPARE(countEntries(QStringLiteral("/proc/self/fd")), fds);
        QCOMPARE(countEntries(QStringLiteral("/proc/self/task")), threads);
    }
};

QTEST_MAIN(EngineRunTest)
#include "tst_enginerun.moc"
