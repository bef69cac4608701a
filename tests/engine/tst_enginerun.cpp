// The engine controller with the real engine in the real main window.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/EngineDisplay.h"
#include "playback/PlaybackNotice.h"
#include "playback/SkinImage.h"
#include "shell/MainForm.h"
#include "windows/LogForm.h"

#include <QWindow>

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

// Every command the engine was sent while the spy lived.
QStringList sentCommands(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toString());
    return out;
}

// Waits until the engine reports a position at or past the percentage.
bool reachesPercent(ProgramFixture &program, int percent)
{
    return QTest::qWaitFor(
        [&] {
            program.main()->RefreshEnginePosition();
            return program.core()->percentPosition >= percent;
        },
        kLong);
}

// Asks the engine for a property and waits for its answer line in the log.
bool engineAnswers(ProgramFixture &program, const QString &property, const QString &answer)
{
    program.core()->SendEngineCommand(QStringLiteral("get_property ") + property);
    return QTest::qWaitFor([&] { return program.logText().contains(answer); }, kLong);
}
// Puts a shell script in the engine's place for the rest of the fixture's life.
bool useStandIn(ProgramFixture &program, const QByteArray &script)
{
    const QString path = program.programFolder() + QStringLiteral("data/mplayer");
    QFile::remove(path);
    if (!WriteFile(path, "#!/bin/sh\n" + script))
        return false;
    return QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::ExeOwner);
}

// Ends the processes whose ids the stand-in engines wrote into a file, at the end of a
// test whether it passed or not.
struct StrayProcesses {
    QString file;
    ~StrayProcesses()
    {
        for (const QByteArray &pid : ReadFile(file).split('\n')) {
            if (pid.trimmed().toInt() > 0)
                ::kill(static_cast<pid_t>(pid.trimmed().toInt()), SIGKILL);
        }
    }
    QList<int> alive() const
    {
        QList<int> out;
        for (const QByteArray &pid : ReadFile(file).split('\n')) {
            const int id = pid.trimmed().toInt();
            if (id > 0 && ::kill(static_cast<pid_t>(id), 0) == 0)
                out.append(id);
        }
        return out;
    }
};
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
        program.main()->SetVolume(40);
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
        QCOMPARE(MediaKindText(program.main()->mediaKind()), QStringLiteral("stop"));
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
        QCOMPARE(main->engineDisplay().resumePercent(), before);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QList<QVariant> &args : commands) {
                    if (args.at(0).toString() == QStringLiteral("seek %1 1").arg(before))
                        return true;
                }
                return false;
            }(),
            kLong);
        QCOMPARE(main->engineDisplay().resumePercent(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                main->RefreshEnginePosition();
                return program.core()->percentPosition >= before;
            }(),
            kLong);
    }

    // The window the engine draws into is the one on screen, also when the window was
    // made anew because its flags changed before it showed (a topmost window saved at the
    // end of the last run) or while it was hidden.
    void engineGetsALiveWindow_data()
    {
        QTest::addColumn<bool>("savedTopmost");
        QTest::newRow("topmost saved") << true;
        QTest::newRow("flags changed while hidden") << false;
    }
    void engineGetsALiveWindow()
    {
        QFETCH(bool, savedTopmost);
        QTemporaryDir folder;
        if (savedTopmost)
            QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"), "[main]\naot=1\n"));
        ProgramFixture program({true, folder.path(), QString()});
        TMainForm *main = program.main();
        if (!savedTopmost) {
            main->hide();
            main->AlwayOnTop1->setChecked(true);
            main->SetTopmost(true);
            main->show();
            QVERIFY(QTest::qWaitForWindowExposed(main, kLong));
        }
        QVERIFY(main->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        for (int run = 0; run < 2; ++run) {
            startPlaying(program, TestMedia::LongVideoTwoAudio());
            const QStringList args = program.core()->lastArguments;
            const QString wid = args.value(args.indexOf(QStringLiteral("-wid")) + 1);
            QCOMPARE(wid, QString::number(main->engineSurface->winId()));
            // The engine draws: it is still playing a moment later, and the window system
            // reported nothing wrong with its window.
            QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 2, kLong);
            QCOMPARE(program.core()->engineState, esPlaying);
            if (run == 0) {
                // The topmost setting switched off and on again while the engine draws.
                main->AlwayOnTop1->trigger();
                main->AlwayOnTop1->trigger();
                QVERIFY(main->AlwayOnTop1->isChecked());
                const int at = program.core()->secondsPosition;
                QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= at + 2, kLong);
                QCOMPARE(program.core()->engineState, esPlaying);
            }
            QVERIFY(!program.logText().contains(QStringLiteral("BadWindow")));
            QVERIFY(!program.logText().contains(QStringLiteral("signal")));
            main->Button2Click();
            QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
            QCOMPARE(program.core()->engineState, esStopped);
        }
    }

    // A name that begins with a minus sign is a file to play, not an engine option.
    void optionLikeNameIsPlayed()
    {
        ProgramFixture program;
        const QString name = QStringLiteral("-vo null.avi");
        QVERIFY(QFile::copy(TestMedia::ShortVideo(), program.programFolder() + name));
        // The engine runs in the program folder, where the relative name points.
        program.main()->PlayOnEngine(name);
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        const QStringList args = program.core()->lastArguments;
        QCOMPARE(args.mid(args.size() - 2), (QStringList{QStringLiteral("--"), name}));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esStopped, kLong);
    }

    // A run ends with its engine: what a process the engine left behind writes later is
    // no output of the run, and the window stays stopped.
    void outputAfterTheEndMovesNothing()
    {
        ProgramFixture program;
        TMainForm *main = program.main();
        // The real engine, whose output is written by a helper only after it has exited.
        const QString held = program.programFolder() + QStringLiteral("held-output.txt");
        QVERIFY(useStandIn(program, QStringLiteral("%1 \"$@\" > '%2' 2>&1\ncode=$?\n"
                                                   "( sleep 1; cat '%2' ) &\nexit $code\n")
                                        .arg(InstalledEngine(), held)
                                        .toUtf8()));

        QSignalSpy spy(program.core(), &Core::stateChanged);
        main->PlayOnEngine(TestMedia::LongVideoTwoAudio());
        QVERIFY(program.core()->EngineRunning());
        // The engine has opened its video (unseen by the program so far): stop it.
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(held).contains("VO: ["), kLong);
        main->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esStopped);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->hasLingeringThreads(), kLong);
        QCOMPARE(states(spy), (QList<TEngineState>{esOpening, esClosing, esStopped}));
        QCOMPARE(program.core()->engineState, esStopped);
        QCOMPARE(main->time->text(), QStringLiteral("Stopped"));
        QCOMPARE(main->playbutton->pixmap().toImage(), main->playholder->pixmap().toImage());
        QCOMPARE(program.core()->videoWidth, 0);
        QVERIFY(main->playbackNotice->isHidden());
    }

    // An engine that starts a helper which inherits its output: the run still ends with
    // the engine, leaving no thread or descriptor behind, and closing the program ends
    // the run in its one bounded wait.
    void helperHoldingThePipeLeavesNothing()
    {
        ProgramFixture program;
        StrayProcesses helpers{program.programFolder() + QStringLiteral("helpers.txt")};
        QVERIFY(useStandIn(program, QStringLiteral("sleep 600 &\n"
                                                   "echo $! >> '%1'\n"
                                                   "echo 'Video: no video'\n"
                                                   "echo 'Starting playback...'\n"
                                                   "while read command; do\n"
                                                   "  [ \"$command\" = quit ] && exit 0\n"
                                                   "done\n")
                                        .arg(helpers.file)
                                        .toUtf8()));
        const auto playAndStop = [&] {
            program.main()->PlayOnEngine(QStringLiteral("anything.avi"));
            QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
            program.main()->Button2Click();
            QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
            QCOMPARE(program.core()->engineState, esStopped);
            QTRY_VERIFY_WITH_TIMEOUT(!program.core()->hasLingeringThreads(), kLong);
        };
        // One run first, so everything the program creates once already exists.
        playAndStop();
        if (QTest::currentTestFailed())
            return;
        const int fds = countEntries(QStringLiteral("/proc/self/fd"));
        const int threads = countEntries(QStringLiteral("/proc/self/task"));
        for (int i = 0; i < 3 && !QTest::currentTestFailed(); ++i)
            playAndStop();
        if (QTest::currentTestFailed())
            return;
        // (A finished thread leaves the system's list a moment after it said so.)
        QTRY_COMPARE_WITH_TIMEOUT(countEntries(QStringLiteral("/proc/self/task")), threads, kLong);
        QCOMPARE(countEntries(QStringLiteral("/proc/self/fd")), fds);
        // Each helper is still there, holding its run's pipe open.
        QCOMPARE(helpers.alive().size(), 4);

        // Closing while a run plays: "quit", the engine's end, and nothing left after.
        program.main()->PlayOnEngine(QStringLiteral("anything.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        program.main()->FormDestroy();
        QVERIFY(!program.core()->EngineRunning());
        QVERIFY(!program.core()->hasLingeringThreads());
        QCOMPARE(helpers.alive().size(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(countEntries(QStringLiteral("/proc/self/task")), threads, kLong);
    }

    // One Stop ends an engine that ignores "quit": it is killed after the wait for its
    // end, and the window shows it stopped.
    void engineIgnoringQuitStopsAfterOneStop()
    {
        ProgramFixture program;
        QVERIFY(useStandIn(program, "echo 'Video: no video'\necho 'Starting playback...'\nexec sleep 600\n"));
        QSignalSpy spy(program.core(), &Core::stateChanged);
        QSignalSpy commands(program.core(), &Core::commandSent);
        program.main()->PlayOnEngine(QStringLiteral("anything.avi"));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        const qint64 pid = program.core()->enginePid();
        program.main()->Button2Click();
        QCOMPARE(program.core()->engineState, esClosing);
        QCOMPARE(program.main()->time->text(), QStringLiteral("Closing..."));
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esStopped);
        QCOMPARE(program.main()->time->text(), QStringLiteral("Stopped"));
        QCOMPARE(states(spy), (QList<TEngineState>{esOpening, esPlaying, esClosing, esStopped}));
        QCOMPARE(sentCommands(commands).count(QStringLiteral("quit")), 1);
        QVERIFY(program.main()->playbackNotice->isHidden());
        // The process is gone, not only forgotten.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(pid), 0) != 0, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->hasLingeringThreads(), kLong);
    }

    // An engine that quits in time ends as it likes, and the wait for the stopped run
    // never reaches the run that follows it.
    void stoppedRunsWaitSparesTheNextRun()
    {
        ProgramFixture program;
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        program.main()->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esStopped);
        program.main()->PlayOnEngine(TestMedia::LongVideoTwoAudio());
        const qint64 next = program.core()->enginePid();
        QVERIFY(next > 0);
        // Two seconds into the new run, well past the stopped run's wait.
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 2, kLong);
        QCOMPARE(program.core()->enginePid(), next);
        QCOMPARE(program.core()->engineState, esPlaying);
    }

    // An item that cannot be played keeps "Error!" and says why, in a notice that goes
    // away by itself.
    void unplayableItemSaysWhy_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("failure");
        QTest::newRow("missing file") << QStringLiteral("gone.avi") << int(EngineFailure::FileNotFound);
        QTest::newRow("text named .avi") << QStringLiteral("notes.avi") << int(EngineFailure::NotPlayable);
        QTest::newRow("unreachable address")
            << QStringLiteral("http://127.0.0.1:%1/film.avi").arg(ClosedPort()) << int(EngineFailure::NetworkError);
    }
    void unplayableItemSaysWhy()
    {
        QFETCH(QString, item);
        QFETCH(int, failure);
        ProgramFixture program;
        TMainForm *main = program.main();
        QVERIFY(WriteFile(program.programFolder() + QStringLiteral("notes.avi"), "Shopping list\\nmilk\\n"));
        const QString address = item.contains(QStringLiteral("://")) ? item : program.programFolder() + item;
        main->PlayOnEngine(address);
        QTRY_VERIFY_WITH_TIMEOUT(runEnded(program.core()), kLong);
        QCOMPARE(program.core()->engineState, esError);
        QTRY_VERIFY_WITH_TIMEOUT(main->playbackNotice->isVisible(), kLong);
        QCOMPARE(main->playbackNotice->text(), PlaybackFailureText(EngineFailure(failure)));
        QCOMPARE(main->time->text(), QStringLiteral("Error!"));
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("stop"));
        // Over the menu, and gone after a while.
        QVERIFY(main->Player->isVisible());
        QVERIFY(main->playbackNotice->geometry().intersects(main->Player->geometry()));
        QTRY_VERIFY_WITH_TIMEOUT(main->playbackNotice->isHidden(), kLong);
    }

    // A run the user stops, or one that plays to its end, tells nothing.
    void noNoticeForARunThatPlayedOrWasStopped()
    {
        ProgramFixture program;
        TMainForm *main = program.main();
        program.main()->PlayOnEngine(TestMedia::ShortVideo());
        QTRY_VERIFY_WITH_TIMEOUT(runEnded(program.core()), kLong);
        QCOMPARE(program.core()->engineState, esStopped);
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        // Held still, the engine cannot act on "quit" before the second stop kills it.
        ::kill(static_cast<pid_t>(program.core()->enginePid()), SIGSTOP);
        main->Button2Click();
        main->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QCOMPARE(program.core()->engineState, esError);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->hasLingeringThreads(), kLong);
        QCoreApplication::processEvents();
        QVERIFY(main->playbackNotice->isHidden());
    }

    // A forced aspect belongs to its item: the next item starts with the automatic aspect
    // in the menu and on the engine's command line.
    void forcedAspectEndsWithItsItem_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("next item") << false;
        QTest::newRow("stop, then next item") << true;
    }
    void forcedAspectEndsWithItsItem()
    {
        QFETCH(bool, stopFirst);
        ProgramFixture program;
        TMainForm *main = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        main->Force1691->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QVERIFY(main->Force1691->isChecked());
        QVERIFY(program.core()->lastArguments.contains(QStringLiteral("16:9")));
        if (stopFirst) {
            main->Button2Click();
            QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
            QVERIFY(main->Automatic1->isChecked());
            QCOMPARE(program.core()->aspectMode, 0);
        }
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        QVERIFY(main->Automatic1->isChecked());
        QCOMPARE(program.core()->aspectMode, 0);
        QVERIFY(!program.core()->lastArguments.contains(QStringLiteral("-aspect")));
        main->Button2Click();
    }

    // A restart made in fullscreen stays there and goes back to where it was; so does a
    // restart after a trip through fullscreen.
    void restartResumesInTheModeItWasIn_data()
    {
        QTest::addColumn<bool>("inFullscreen");
        QTest::newRow("in fullscreen") << true;
        QTest::newRow("after a trip through fullscreen") << false;
    }
    void restartResumesInTheModeItWasIn()
    {
        QFETCH(bool, inFullscreen);
        ProgramFixture program;
        TMainForm *main = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        main->fullscreen1Click();
        QVERIFY(main->fullscreenControl().isOn());
        if (!inFullscreen) {
            main->fullscreen1Click();
            QVERIFY(!main->fullscreenControl().isOn());
        }
        program.core()->SendEngineCommand(QStringLiteral("seek 50 1"));
        QVERIFY(reachesPercent(program, 50));
        const int before = program.core()->percentPosition;
        const qint64 oldPid = program.core()->enginePid();

        QSignalSpy commands(program.core(), &Core::commandSent);
        main->Force431->trigger();
        QVERIFY(program.core()->enginePid() != oldPid);
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(sentCommands(commands).contains(QStringLiteral("seek %1 1").arg(before)), kLong);
        QCOMPARE(main->engineDisplay().resumePercent(), 0);
        QVERIFY(reachesPercent(program, before));
        QCOMPARE(main->fullscreenControl().isOn(), inFullscreen);
        QCOMPARE(MediaKindText(main->mediaKind()) != QLatin1String("stop"), true);
        QVERIFY(main->Player->isHidden());
        QVERIFY(main->Force431->isChecked());
        QCOMPARE(main->isFullScreen(), inFullscreen);
        main->Button2Click();
    }

    // A resume that its run did not reach is dropped with that run: the next item starts
    // from its beginning.
    void pendingResumeDiesWithItsRun()
    {
        ProgramFixture program;
        TMainForm *main = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        program.core()->SendEngineCommand(QStringLiteral("seek 60 1"));
        QVERIFY(reachesPercent(program, 60));
        QSignalSpy commands(program.core(), &Core::commandSent);
        main->Force1691->trigger();
        QVERIFY(main->engineDisplay().resumePercent() >= 60);
        // A new item before the restarted run plays.
        main->PlayOnEngine(TestMedia::LongVideoTwoAudio());
        QCOMPARE(main->engineDisplay().resumePercent(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= 2, kLong);
        for (const QString &command : sentCommands(commands))
            QVERIFY2(!command.startsWith(QStringLiteral("seek ")), qPrintable(command));
        QVERIFY(program.core()->secondsPosition < 15);
        main->Button2Click();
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
