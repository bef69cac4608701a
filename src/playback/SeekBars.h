#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

// The seek bars' pictures from the skin: the empty bar, the filled bar whose loaded part
// is copied over it, and the knob.
struct SeekBarPictures {
    QPixmap empty;
    QPixmap filled;
    QPixmap knob;
};

// The bar's picture: the empty bar, the first loadedWidth pixels of the filled bar over
// it (height of the rectangle: loadedHeight), and the knob with its left edge at knobX,
// top 0 (no knob when knobX is negative).
QPixmap ComposeSeekBar(const SeekBarPictures &pictures, int loadedWidth, int loadedHeight, int knobX);

// A whole percentage of the player scene's fields: the number, or false for "NaN" or
// anything that is not a whole number.
bool ReadPercentField(const QString &text, int &value);

// How a seek bar's width maps to positions in percent. The knob's centre runs from half
// a knob in from the bar's left end to half a knob in from its right end: the left end
// is 0 %, the right end 100 %, so the whole bar is usable and the knob shown for a
// position is where a click sends it.
class SeekScale
{
public:
    SeekScale(int barWidth, int knobWidth);

    // Whether x (in the bar's terms) is on the bar; a release elsewhere seeks nowhere.
    bool contains(int x) const;
    // The position under the pointer at x, 0 to 100 (within half a knob of an end: that end).
    int percentAt(int x) const;
    // The knob's left edge for a position (limited to 0 to 100).
    int knobLeftFor(int percent) const;
    // The knob's left edge with its centre under the pointer at x, kept on the bar.
    int knobLeftAt(int x) const;

private:
    int barWidth_;
    int knobWidth_;
    int run_;   // how far the knob's left edge can go
};
