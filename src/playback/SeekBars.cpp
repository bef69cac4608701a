/*
 * Composes seek-bar pictures and maps pixel positions on a bar to percentages and back.
 */
#include "playback/SeekBars.h"

#include <QPainter>
#include <QtGlobal>

QPixmap ComposeSeekBar(const SeekBarPictures &pictures, int loadedWidth, int loadedHeight, int knobX)
{
    QPixmap bar = pictures.empty;
    QPainter painter(&bar);
    if (loadedWidth > 0 && loadedHeight > 0) {
        const QRect loaded(0, 0, loadedWidth, loadedHeight);
        painter.drawPixmap(loaded, pictures.filled, loaded);
    }
    if (knobX >= 0)
        painter.drawPixmap(knobX, 0, pictures.knob);
    return bar;
}

bool ReadPercentField(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

// run_ is at least 1, so percentAt never divides by zero when the bar is no wider than its knob.
SeekScale::SeekScale(int barWidth, int knobWidth)
    : barWidth_(barWidth)
    , knobWidth_(knobWidth)
    , run_(qMax(1, barWidth - knobWidth))
{
}

bool SeekScale::contains(int x) const
{
    return x >= 0 && x < barWidth_;
}

int SeekScale::percentAt(int x) const
{
    // Bar 200 and knob 20 give run_ 180, and x 70 gives 60 × 100 / 180 = 33. knobLeftFor(33) then
    // rounds 59.4 up to 60, which puts the centre back at 70.
    return qBound(0, (x - knobWidth_ / 2) * 100 / run_, 100);
}

int SeekScale::knobLeftFor(int percent) const
{
    // Rounded up, so a release at the knob's centre gives the same position back.
    return (qBound(0, percent, 100) * run_ + 99) / 100;
}

int SeekScale::knobLeftAt(int x) const
{
    return qBound(0, x - knobWidth_ / 2, run_);
}
