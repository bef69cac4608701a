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
