#include "playback/SeekBars.h"

#include <QPainter>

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
