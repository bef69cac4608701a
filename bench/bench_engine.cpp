// Engine controller benchmarks (run on a display, e.g. under xvfb-run):
//  1. launch overhead: StartEngine to Playing, against a bare engine launch of the same
//     command line to its first picture line (goal: under 10 % more);
//  2. output interpretation: HandleEngineLine on the recorded output of a real run
//     (goal: over a million lines a second on one core);
//  3. an engine line without an end, fed in the reader's 1 KiB chunks (goal: linear, the
//     time per MiB stays flat from 1 to 8 MiB), and a flood of distinct lines (goal: the
//     log stays within its limits).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "engine/Core.h"
#include "engine/EngineHost.h"
#include "platform/ProcessSpawn.h"
#include "shell/MainForm.h"
#include "platform/LogMemo.h"

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from spawning the argument vector to the engine's first picture line.
double bareLaunch(const QStringList &arguments, QByteArray *recorded = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    SpawnedProcess p = SpawnWithPipes(arguments, QString());
    if (!p.ok)
        return -1;
    QByteArray output;
    double picture = -1;
    char buffer[1024];
    while (clock.elapsed() < 20000) {
        pollfd fd{p.outputRead, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(p.outputRead, buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, n);
        if (picture < 0 && output.contains("VO: [")) {
            picture = clock.nsecsElapsed() / 1e6;
            if (!recorded)
                break;
        }
        if (recorded && clock.elapsed() > 5000)
            break;
    }
    if (recorded)
        *recorded = output;
    KillChild(p.pid);
    WaitForChildExit(p.pid);
    ReapChild(p.pid);
    CloseDescriptor(p.inputWrite);
    CloseDescriptor(p.outputRead);
    return picture;
}

class NullHost : public EngineHost
{
public:
    EngineOptions ReadEngineOptions() override { return {}; }
    quint64 PrepareVideoSurface() override { return 0; }
    void ShowEngineState() override {}
    void ShowEnginePosition() override {}
    void ShowEngineProgress() override {}
    void RefreshEnginePosition() override {}
    void LayoutVideo() override {}
    void PlaybackEnded() override {}
    void SetStatusText(const QString &) override {}
    void ShowTrackItem(bool, int) override {}
    void HideMenuPlayer() override {}
    void SetResumePercent(int) override {}
    void ShowCurrentAudioTrack(int) override {}
    void ShowPlaybackFailure(EngineFailure) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString media = TestMedia::LongVideoTwoAudio();
    const int rounds = 9;

    std::vector<double> controller;
    std::vector<double> bare;
    QStringList arguments;
    QByteArray recorded;
    {
        ProgramFixture program;
        Core *core = program.core();
        for (int i = 0; i < rounds; ++i) {
            core->mediaArgument = media;
            core->resetTrackIds = true;
            // Waited for in a plain event loop, as the program runs: a polling wait
            // would delay every hand-over of output to the main thread.
            QEventLoop loop;
            QObject::connect(core, &Core::stateChanged, &loop, [&](TEngineState state) {
                if (state == esPlaying || state == esError || state == esStopped)
                    loop.quit();
            });
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            QElapsedTimer clock;
            clock.start();
            core->StartEngine();
            loop.exec();
            if (core->engineState != esPlaying) {
                std::fprintf(stderr, "the engine did not reach Playing\n");
                return 1;
            }
            controller.push_back(clock.nsecsElapsed() / 1e6);
            arguments = core->lastArguments;
            core->StopEngineAndWait();
            core->SettleAfterStop();
            if (!QTest::qWaitFor([&] { return !core->hasLingeringThreads(); }, 5000))
                std::fprintf(stderr, "threads of a run did not end\n");

            // The bare engine draws into the same, shown surface.
            program.main()->PrepareVideoSurface();
            bare.push_back(bareLaunch(arguments));
            program.main()->PlaybackEnded();
        }
        program.main()->PrepareVideoSurface();
        bareLaunch(arguments, &recorded);
    }
    const double c = median(controller);
    const double b = median(bare);
    std::printf("launch to picture, median of %d: controller %.1f ms, bare engine %.1f ms, ratio %.3f "
                "(goal: under 1.10)\n",
                rounds, c, b, c / b);

    // The recorded output of the real run, cut into lines as the reader would.
    QList<QByteArray> lines;
    {
        const QByteArray &pending = recorded;
        qsizetype start = 0;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (pending[i] == '\r' || pending[i] == '\n') {
                lines.append(pending.mid(start, i - start));
                if (pending[i] == '\r' && i + 1 < pending.size() && pending[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
    }
    NullHost host;
    LogMemo log;
    Core core;
    core.SetHost(&host);
    core.SetLog(&log);
    qint64 handled = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        core.lastLogLine.clear();
        core.repeatCount = 0;
        core.secondsPosition = -1;
        log.Clear();
        for (const QByteArray &line : lines)
            core.HandleEngineLine(line);
        handled += lines.size();
    }
    const double perSecond = handled / (clock.nsecsElapsed() / 1e9);
    std::printf("HandleEngineLine: %lld lines of a recorded run (%lld distinct), %.2f million lines/s "
                "(goal: over 1.00)\n",
                static_cast<long long>(handled), static_cast<long long>(lines.size()), perSecond / 1e6);

    // One line without an end, chunk by chunk as the reader hands it over.
    for (int mebibytes : {1, 2, 4, 8}) {
        log.Clear();
        const qsizetype total = qsizetype(mebibytes) * 1024 * 1024;
        const QByteArray chunk(1024, 'x');
        QByteArray pending;
        QElapsedTimer lineClock;
        lineClock.start();
        qsizetype mostPending = 0;
        for (qsizetype at = 0; at < total; at += chunk.size()) {
            pending.append(chunk);
            core.SplitOutputLines(pending, chunk.size());
            mostPending = std::max(mostPending, pending.size());
        }
        pending.append('\n');
        core.SplitOutputLines(pending, 1);
        const double ms = lineClock.nsecsElapsed() / 1e6;
        std::printf("line without an end, %d MiB: %.1f ms, %.2f ms per MiB, %lld bytes pending at most\n",
                    mebibytes, ms, ms / mebibytes, static_cast<long long>(mostPending));
    }

    // Two million distinct lines.
    {
        log.Clear();
        QElapsedTimer floodClock;
        floodClock.start();
        QByteArray pending;
        for (int i = 0; i < 2000000; ++i) {
            const QByteArray line = "distinct line " + QByteArray::number(i) + '\n';
            pending.append(line);
            core.SplitOutputLines(pending, line.size());
        }
        qsizetype characters = 0;
        for (const QString &line : log.Lines())
            characters += line.size();
        std::printf("2000000 distinct lines: %.0f ms; the log holds %d lines, %lld characters "
                    "(limits %d, %lld)\n",
                    floodClock.nsecsElapsed() / 1e6, log.LineCount(), static_cast<long long>(characters),
                    LogMemo::kMostLines, static_cast<long long>(LogMemo::kMostCharacters));
    }
    return 0;
}
