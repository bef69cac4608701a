#include "playback/SeekBars.h"

#include <QPainter>

SeekBarPictures DefaultSeekBarPictures(QSize bar, QSize knob)
{
    SeekBarPictures p;
    p.empty = QPixmap(bar);
    p.empty.fill(QColor(0x30, 0x38, 0x47));
    p.filled = QPixmap(bar);
    p.filled.fill(QColor(0x2b, 0x8f, 0xd6));
    p.knob = QPixmap(knob);
    p.knob.fill(Qt::transparent);
    QPainter painter(&p.knob);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xee, 0xf6));
    painter.drawRoundedRect(QRectF(0.5, 0.5, knob.width() - 1, knob.height() - 1), 2, 2);
    return p;
}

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
