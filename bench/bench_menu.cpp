// Menu benchmarks (run on a display, e.g. under xvfb-run):
//  1. start to the menu's home screen drawn (reported);
//  2. CPU used by the program while the menu sits idle on its home screen for 30 s
//     (goal: under 1 % of one core).
#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <sys/resource.h>

#include "common/ProgramFixture.h"
#include "flash/ShockwaveFlashEx.h"
#include "shell/MainForm.h"

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
         + usage.ru_stime.tv_usec / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;

    QElapsedTimer clock;
    clock.start();
    ProgramFixture program;
    TShockwaveFlashEx *menu = program.main()->Player;
    // Drawn: the scene runs and its window has shown a frame since.
    bool drawn = false;
    QObject::connect(menu->quickWindow(), &QQuickWindow::afterRendering, [&] {
        if (menu->ReadyState() == 4)
            drawn = true;
    });
    if (!QTest::qWaitFor([&] { return drawn; }, 20000)) {
        std::fprintf(stderr, "the menu was not drawn\n");
        return 1;
    }
    std::printf("start to the menu's home screen drawn: %.1f ms\n", clock.nsecsElapsed() / 1e6);

    QTest::qWait(2000);   // let start-up work settle before measuring the idle menu
    const double before = cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(idleSeconds * 1000);
    const double used = cpuSeconds() - before;
    const double wall = idle.nsecsElapsed() / 1e9;
    std::printf("idle menu for %.0f s: %.3f s of CPU, %.2f %% of one core (goal: under 1 %%)\n", wall, used,
                100.0 * used / wall);
    return 0;
}
