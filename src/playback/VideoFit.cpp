/*
 * Fits a picture into an area with its proportions kept, centring it.
 */
#include "playback/VideoFit.h"

QRect FitVideoInArea(int cw, int ch, int videoWidth, int videoHeight)
{
    if (videoWidth <= 0 || videoHeight <= 0)
        return QRect(0, 0, cw, ch);
    // The picture first takes the full height. For example, 640x480 in a 400x400 area would need a
    // width of 533, which is too wide, so it becomes 400x300 at y 50.
    int w = static_cast<int>(static_cast<qint64>(ch) * videoWidth / videoHeight);
    int h = ch;
    if (cw < w) {
        w = cw;
        h = static_cast<int>(static_cast<qint64>(cw) * videoHeight / videoWidth);
    }
    return QRect((cw - w) / 2, (ch - h) / 2, w, h);
}
