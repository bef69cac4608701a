// The window's arrangement, fitting the engine's picture, and the two one-second timers.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/DisplayAwake.h"
#include "playback/PlayerTime.h"
#include "playback/SkinImage.h"
#include "playback/VideoFit.h"
#include "shell/AppForms.h"
#include "windows/NewVersionForm.h"

#include <QCursor>
#include <QLabel>
#include <QResizeEvent>

int TMainForm::videoAreaHeight() const
{
    return height() - controls->height() - bottombar->height() - topbar->height() - 8;
}

void TMainForm::ArrangeSkin()
{
    const int W = width();
    const int H = height();
    Panel4->setGeometry(0, 0, W, H);
    Image8->setGeometry(0, 0, W, H);
    sizer->move(W - sizer->width(), H - sizer->height());
    topbar->setGeometry(3, 4, W - 6, topbar->height());
    bottombar->setGeometry(3, H - bottombar->height() - 4, W - 6, bottombar->height());
    controls->setGeometry(3, bottombar->y() - controls->height(), W - 6, controls->height());
    controlspan->move(controls->width() / 2 - controlspan->width() / 2, 0);
    Image11->setGeometry(0, 0, W - 6, topbar->height());
    Image10->setGeometry(0, 0, W - 6, bottombar->height());
    Image12->setGeometry(0, 0, W - 6, controls->height());
}

void TMainForm::LayoutVideo()
{
    if (fullscreen)
        return;
    if (sizing) {
        const QPoint pointer = QCursor::pos();
        // Never smaller than the window's minimum, which keeps the controls usable.
        const int w = qMax(pointer.x() - x() + 7, minimumWidth());
        const int h = qMax(pointer.y() - y() + 7, minimumHeight());
        resize(w, h);
    }
    ArrangeSkin();
    const int W = width();
    const int VH = videoAreaHeight();
    Core *c = core();
    // A sound-only run has no picture size: it keeps the unfitted panel.
    if (c && c->engineState == esPlaying && c->videoWidth > 0 && c->videoHeight > 0) {
        const QRect fit = FitVideoInArea(W - 6, VH, c->videoWidth, c->videoHeight);
        videopanel->setGeometry(fit.translated(3, 20));
        Shape1->setGeometry(3, 20, W - 6, VH);
    } else {
        videopanel->setGeometry(3, 20, W - 6, VH);
        Shape1->setGeometry(videopanel->geometry());
    }
    engineSurface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    for (TShockwaveFlashEx *scene : {flvplayer, Player})
        scene->setGeometry(0, 0, W - 6, VH);
    PlaceVolumeAndClose();
    layoutPending = false;
    Shape1->raise();
    videopanel->raise();
    for (QWidget *popup : {fullscreenpan, volume, volume2})
        popup->raise();
    // The grip stays reachable above the backdrop.
    sizer->raise();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!fullscreen)
        LayoutVideo();
}

void TMainForm::PlaybackEnded()
{
    // The engine has gone: its surface is no longer needed.
    engineSurface->hide();
    if (fullscreen)
        SetFullscreen(false);
    layoutPending = true;
}

void TMainForm::mousetimerTimer()
{
    if (UpdateAvailable) {
        if (QWidget *notice = Forms().newversion) {
            notice->show();
            notice->activateWindow();
        }
        UpdateAvailable = false;
    }
    // The resume of a restarted run is made when that run reports playback.
    if (fullscreen) {
        // The bar stays while the pointer rests on it or on its volume pop-up.
        const QPoint pointer = QCursor::pos();
        const bool onBar = (fullscreenpan->isVisible() && fullscreenpan->geometry().contains(pointer))
                        || (volume2->isVisible() && volume2->geometry().contains(pointer));
        idleTicks = onBar ? 0 : idleTicks + 1;
        if (idleTicks > 3) {
            fullscreenpan->hide();
            volume2->hide();
            idleTicks = 0;
            SetVideoCursor(false);
        }
    }
}
