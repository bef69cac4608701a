// Turning decoded frames into the shown picture, as the player scene drawn in software does
// for every frame: a 640x360 4:2:0 frame converted at its own size, and resampled to the
// sizes it is shown at (the default window's video area, and full screen). Prints the
// median time per frame of each, over --frames frames (default 400).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "playback/SoftwareVideoView.h"

namespace {

QVideoFrame testFrame(QSize size)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_YUV420P));
    frame.map(QVideoFrame::WriteOnly);
    quint32 seed = 7;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? size.height() : (size.height() + 1) / 2;
        for (int i = 0; i < rows * frame.bytesPerLine(plane); ++i)
            frame.bits(plane)[i] = uchar((seed = seed * 1103515245u + 12345u) >> 16);
    }
    frame.unmap();
    return frame;
}

double medianMicroseconds(const QVideoFrame &frame, QSize target, int frames)
{
    std::vector<double> times;
    QImage reuse;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer clock;
        clock.start();
        reuse = TSoftwareVideoView::FrameImage(frame, target, std::move(reuse));
        times.push_back(clock.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int frames = 400;
    const QStringList args = app.arguments();
    if (const int at = args.indexOf(QStringLiteral("--frames")); at >= 0 && at + 1 < args.size())
        frames = std::max(1, args[at + 1].toInt());
    const QSize source(640, 360);
    const QVideoFrame frame = testFrame(source);
    const struct { const char *what; QSize target; } cases[] = {
        {"own size 640x360", source},
        {"window area 533x300", QSize(533, 300)},
        {"full screen 1280x720", QSize(1280, 720)},
    };
    for (const auto &c : cases)
        std::printf("%-24s %8.0f us per frame\n", c.what, medianMicroseconds(frame, c.target, frames));
    return 0;
}
