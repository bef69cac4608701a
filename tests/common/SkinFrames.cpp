#include "common/SkinFrames.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "playback/Skin.h"
#include "playback/SkinImage.h"

namespace {

// Whether the picture shows the frame of the strip: every opaque pixel of the frame, where
// the strip's panel sits in the window's picture.
bool showsFrame(const QImage &window, QPoint panelAt, const QImage &strip, int frame)
{
    const int frameWidth = strip.width() / 3;
    int compared = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            const QRgb expected = strip.pixel(frame * frameWidth + x, y);
            if (qAlpha(expected) != 255)
                continue;
            ++compared;
            if (window.pixel(panelAt + QPoint(x, y)) != expected)
                return false;
        }
    }
    return compared > 0;
}

} // namespace

int StripFrameOnShow(QWidget &window, const QWidget *panel, const QString &skinFile)
{
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage strip = SkinPicture(skinFile, panel->findChild<TSkinImage *>()->size()).toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    const QPoint panelAt = panel->mapTo(&window, QPoint(0, 0));
    int shown = -1;
    for (int frame = 0; frame < 3; ++frame) {
        if (showsFrame(picture, panelAt, strip, frame)) {
            if (shown != -1)
                return -1;   // frames that cannot be told apart prove nothing
            shown = frame;
        }
    }
    return shown;
}
