/*
 * Places the skin's widgets for the window's current size and fits the playing picture into the
 * video area. ArrangeSkin sizes the bars and the background from the window. LayoutVideo calls it,
 * then places the video panel, the scenes and the pop-ups. The grip handlers drive LayoutVideo
 * while sizing_ is set. The pop-ups are separate windows, so their places are mapped through
 * global coordinates.
 */
#include "playback/SkinLayout.h"

#include "playback/VideoFit.h"

#include <QCursor>
#include <QRect>
#include <QWidget>

TSkinLayout::TSkinLayout(const SkinLayoutWidgets &widgets, SkinLayoutHooks hooks)
    : w_(widgets)
    , hooks_(std::move(hooks))
{
}

int TSkinLayout::videoAreaHeight() const
{
    // With a 240-pixel window and bars of 16, 35 and 16: 240 - 35 - 16 - 16 - 8 = 165.
    return w_.window->height() - w_.controls->height() - w_.bottombar->height() - w_.topbar->height() - 8;
}

void TSkinLayout::ArrangeSkin()
{
    const int W = w_.window->width();
    const int H = w_.window->height();
    w_.Panel4->setGeometry(0, 0, W, H);
    w_.Image8->setGeometry(0, 0, W, H);
    w_.sizer->move(W - w_.sizer->width(), H - w_.sizer->height());
    // Bars are inset 3 pixels at each side and 4 at top and bottom, hence the width W - 6.
    w_.topbar->setGeometry(3, 4, W - 6, w_.topbar->height());
    w_.bottombar->setGeometry(3, H - w_.bottombar->height() - 4, W - 6, w_.bottombar->height());
    // The control bar sits directly above the bottom bar, so the bottom bar must be placed first.
    w_.controls->setGeometry(3, w_.bottombar->y() - w_.controls->height(), W - 6, w_.controls->height());
    w_.controlspan->move(w_.controls->width() / 2 - w_.controlspan->width() / 2, 0);
    w_.Image11->setGeometry(0, 0, W - 6, w_.topbar->height());
    w_.Image10->setGeometry(0, 0, W - 6, w_.bottombar->height());
    w_.Image12->setGeometry(0, 0, W - 6, w_.controls->height());
}

void TSkinLayout::LayoutVideo()
{
    if (hooks_.fullscreen())
        return;
    QWidget *window = w_.window;
    if (sizing_) {
        const QPoint pointer = QCursor::pos();
        // Never smaller than the window's minimum, which keeps the controls usable.
        const int w = qMax(pointer.x() - window->x() + 7, window->minimumWidth());
        const int h = qMax(pointer.y() - window->y() + 7, window->minimumHeight());
        window->resize(w, h);
    }
    ArrangeSkin();
    const int W = window->width();
    const int VH = videoAreaHeight();
    const QSize picture = hooks_.playingPictureSize();
    // A sound-only run has no picture size: it keeps the unfitted panel.
    if (picture.width() > 0 && picture.height() > 0) {
        // The fitted rectangle is relative to the area, so it is moved to the area's corner (3,
        // 20).
        const QRect fit = FitVideoInArea(W - 6, VH, picture.width(), picture.height());
        w_.videopanel->setGeometry(fit.translated(3, 20));
        // The black backdrop covers the whole area behind a picture that may be narrower or
        // shorter.
        w_.Shape1->setGeometry(3, 20, W - 6, VH);
    } else {
        w_.videopanel->setGeometry(3, 20, W - 6, VH);
        w_.Shape1->setGeometry(w_.videopanel->geometry());
    }
    if (QWidget *surface = hooks_.engineSurface())
        surface->setGeometry(0, 0, w_.videopanel->width(), w_.videopanel->height());
    for (QWidget *scene : {w_.flvplayer, w_.Player})
        scene->setGeometry(0, 0, W - 6, VH);
    PlaceVolumeAndClose();
    // A full layout has just been made, so any requested one is now satisfied.
    pending_ = false;
    // Stacking order: backdrop, then the picture over it, then the pop-ups, with the grip last.
    w_.Shape1->raise();
    w_.videopanel->raise();
    for (QWidget *popup : {w_.fullscreenpan, w_.volume, w_.volume2})
        popup->raise();
    // The grip stays reachable above the backdrop.
    w_.sizer->raise();
}

void TSkinLayout::resized()
{
    if (!hooks_.fullscreen())
        LayoutVideo();
}

QPoint TSkinLayout::PlaceOf(const QWidget *overlay) const
{
    return w_.window->mapFromGlobal(overlay->pos());
}

void TSkinLayout::PlaceAt(QWidget *overlay, QPoint inWindow) const
{
    overlay->move(w_.window->mapToGlobal(inWindow));
}

void TSkinLayout::PlaceVolumeAndClose()
{
    // The volume pop-up sits 446 pixels into the controls group, and its bottom overlaps the
    // control bar's top by one pixel.
    PlaceAt(w_.volume, QPoint(w_.controlspan->mapTo(w_.window, QPoint(446, 0)).x(),
                              w_.controls->y() - w_.volume->height() + 1));
    w_.closepan->move(w_.bottombar->width() - w_.closepan->width() - 4, w_.closepan->y());
}

void TSkinLayout::sizerMouseDown()
{
    sizing_ = true;
}

void TSkinLayout::sizerMouseMove()
{
    w_.window->update();
    // Because sizing_ is set, LayoutVideo first resizes the window to the pointer.
    LayoutVideo();
}

void TSkinLayout::sizerMouseUp()
{
    sizing_ = false;
    // The menu takes the video area's size (the window's own size would reach under
    // the bars and push the menu off centre).
    if (w_.Player) {
        w_.Player->setGeometry(0, 0, w_.window->width() - 6, videoAreaHeight());
        w_.Player->update();
    }
}
