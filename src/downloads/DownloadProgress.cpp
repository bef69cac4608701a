#include "downloads/DownloadProgress.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

// Whole numbers as the display writes them: halves rounded away from zero.
qint64 roundedWhole(double value)
{
    return static_cast<qint64>(std::llround(value));
}

DownloadProgress::Clock steadyClock()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return [] { return started.elapsed(); };
}

} // namespace

DownloadProgress::DownloadProgress(Clock clock)
    : clock_(clock ? std::move(clock) : steadyClock())
{
    startMs_ = clock_();
}

void DownloadProgress::WorkBegin(qint64 expectedBytes)
{
    expected_ = expectedBytes;
    startMs_ = clock_();
}

DownloadProgress::Display DownloadProgress::Work(qint64 bytesSoFar) const
{
    // Whole seconds only: the first second counts as none, so no speed shows yet.
    const qint64 elapsedSeconds = qMax<qint64>(0, (clock_() - startMs_) / 1000);
    const double speed = elapsedSeconds > 0 ? double(bytesSoFar) / 1024.0 / double(elapsedSeconds) : 0.0;
    // Capped far above anything real so that a lying server cannot overflow the rounding.
    const double percent = expected_ > 0 ? qMin(double(bytesSoFar) / double(expected_) * 100.0, 1e12) : 0.0;

    Display display;
    display.wholePercent = roundedWhole(percent);
    display.text = QStringLiteral("%1 KB/s %2 %").arg(roundedWhole(speed)).arg(display.wholePercent);
    // A server that sends more than it announced must not push the bar out of its frame.
    display.barWidth = int(std::clamp<qint64>(display.wholePercent * BarWidth / 100, 0, BarWidth));
    return display;
}

void DownloadProgress::WorkEnd()
{
    expected_ = 0;
}

double DownloadProgress::Fraction(qint64 bytesSoFar) const
{
    if (expected_ <= 0)
        return -1.0;
    return qBound(0.0, double(bytesSoFar) / double(expected_), 1.0);
}
