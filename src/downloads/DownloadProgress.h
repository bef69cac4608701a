#pragma once
#include <QString>
#include <QtGlobal>

#include <functional>

// What the download window shows of a running transfer: the speed and percentage line and
// the width of the filled bar, worked out from the download client's events. The clock is
// given so that the arithmetic can be checked without waiting.
class DownloadProgress
{
public:
    // Milliseconds on a steady clock; only differences are used.
    using Clock = std::function<qint64()>;

    static constexpr int BarWidth = 228;

    struct Display {
        QString text;          // "256 KB/s 25 %"
        qint64 wholePercent = 0;
        int barWidth = 0;      // pixels of the filled bar, at most BarWidth
    };

    // Without a clock the process's steady clock is used.
    explicit DownloadProgress(Clock clock = {});

    // A transfer starts: its announced size (0 or less when none is announced).
    void WorkBegin(qint64 expectedBytes);
    // The transfer has received this many bytes so far.
    Display Work(qint64 bytesSoFar) const;
    // The transfer has ended; a later progress event counts as one without a size.
    void WorkEnd();

    qint64 expectedBytes() const { return expected_; }
    // The share done (0..1) of a transfer with an announced size, else a negative value.
    double Fraction(qint64 bytesSoFar) const;

private:
    Clock clock_;
    qint64 expected_ = 0;
    qint64 startMs_ = 0;
};
