// Video player scene benchmark (run on a display, e.g. under xvfb-run): the CPU time this
// process spends while the scene plays a 640 x 360 FLV for 30 s, against the CPU time of
// the engine (MPlayer, -vo x11 -ao null, on the same display) playing the same file for
// 30 s. Goal: the scene needs at most 1.5 times the engine's CPU time.
//
// The scene graph backend is chosen as the program chooses it ("auto"), or named as the
// first argument: bench_player software | opengl | auto.
#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/TestMedia.h"
#include "flash/MovieFiles.h"
#include "flash/SceneBackend.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/ProgressiveStream.h"

namespace {

constexpr int kPlaySeconds = 30;

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuSeconds(const rusage &usage)
{
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString benchFlv()
{
    return TestMedia::Make(
        QStringLiteral("bench-player-640x360.flv"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=640x360:rate=25:duration=%1").arg(kPlaySeconds + 5),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(kPlaySeconds + 5),
         QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-q:v"), QStringLiteral("5"),
         QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("96k")});
}

// CPU seconds of the scene playing file for kPlaySeconds, and how far it got.
double sceneCpu(const QString &file, double *reached)
{
    QTemporaryDir folder;
    const QString scene = WriteMovie(QStringLiteral(":/movies/player.qml"), folder.path() + QLatin1Char('/'),
                                     QStringLiteral("player.qml"));
    TShockwaveFlashEx control;
    control.resize(640, 480); // the automatic 4:3 area at 640 x 480 shows the picture at 640 x 360
    control.show();
    if (!QTest::qWaitForWindowExposed(&control))
        return -1;

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    control.setFlashVars(QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(file)));
    control.setMovie(scene);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kPlaySeconds * 1000)
        QTest::qWait(100);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    *reached = control.scene() ? control.scene()->property("position").toDouble() : -1;
    control.SetVariable(QStringLiteral("cmdStop"), QStringLiteral("1"));
    QTest::qWait(300);
    return cpuSeconds(after) - cpuSeconds(before);
}

// CPU seconds of MPlayer playing file for kPlaySeconds (from the child's own usage).
double engineCpu(const QString &file)
{
    const QByteArray path = file.toLocal8Bit();
    const QByteArray end = QByteArray::number(kPlaySeconds);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execl("/usr/bin/mplayer", "mplayer", "-vo", "x11", "-ao", "null", "-really-quiet", "-nolirc",
              "-endpos", end.constData(), path.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(usage);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    RegisterPlayerSceneTypes();
    const QString setting = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("auto");
    const SceneBackend backend = ChooseSceneBackend(setting, ProbeGraphics());
    SetSceneBackend(backend);

    const QString file = benchFlv();
    std::printf("Playing %s (640 x 360 FLV) for %d s each, scenes drawn with %s\n", qPrintable(file), kPlaySeconds,
                backend == SceneBackend::Software ? "the software scene graph" : "OpenGL");

    double reached = -1;
    const double scene = sceneCpu(file, &reached);
    std::printf("scene:  %.2f s CPU (reached %.1f s of the media)\n", scene, reached);
    const double engine = engineCpu(file);
    std::printf("engine: %.2f s CPU\n", engine);
    if (scene < 0 || engine <= 0 || reached < kPlaySeconds - 3) {
        std::printf("FAILED: a player did not play the file through\n");
        return 1;
    }
    const double ratio = scene / engine;
    std::printf("ratio scene / engine: %.2f (goal: at most 1.50) %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    return 0;
}
