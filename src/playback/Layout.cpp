// The window's arrangement, fitting the engine's picture, and the two one-second timers
// as far as the engine needs them.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/VideoFit.h"
#include "shell/AppForms.h"
#include "windows/NewVersionForm.h"

#include <QResizeEvent>

void TMainForm::ArrangeSkin()
{
    const int W = width();
    const int H = height();
    topbar->setGeometry(3, 4, W - 6, topbar->height());
    bottombar->setGeometry(3, H - bottombar->height() - 4, W - 6, bottombar->height());
    controls->setGeometry(3, bottombar->y() - controls->height(), W - 6, controls->height());
    controlspan->move(controls->width() / 2 - controlspan->width() / 2, 0);
}

void TMainForm::LayoutVideo()
{
    if (fullscreen)
        return;
    ArrangeSkin();
    const int W = width();
    const int H = height();
    const int VH = H - controls->height() - bottombar->height() - topbar->height() - 8;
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
    for (TShockwaveFlashEx *scene : {flvplayer, Player}) {
        if (scene)
            scene->setGeometry(0, 0, W - 6, VH);
    }
    layoutPending = false;
    Shape1->raise();
    videopanel->raise();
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
    layoutPending = true;
}

void TMainForm::Timer2Timer()
{
    Core *c = core();
    if (c && c->EngineRunning() && c->engineState == esPlaying)
        RefreshEnginePosition();
    if (layoutPending) {
        layoutPending = false;
        LayoutVideo();
    }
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
    Core *c = core();
    if (resumePercent > 0 && c && c->engineState == esPlaying) {
        SendToEngine(QStringLiteral("seek ") + QString::number(resumePercent) + QStringLiteral(" 1"));
        resumePercent = 0;
    }
}
