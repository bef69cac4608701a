#include "playback/TransportControl.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/PlaybackNotice.h"
#include "playback/SeekBarControl.h"
#include "playback/SkinImage.h"
#include "playback/VideoMenuControl.h"

#include <QLabel>

namespace {
const QString kOne = QStringLiteral("1");
}

TransportControl::TransportControl(const TransportWidgets &widgets, PlayerSceneLink scene,
                                   VideoMenuControl &videoMenu, SeekBarControl &seekBars, TransportHooks hooks)
    : w_(widgets)
    , scene_(std::move(scene))
    , videoMenu_(videoMenu)
    , seekBars_(seekBars)
    , hooks_(std::move(hooks))
    , playStrip_(widgets.playholder->pixmap())
    , pauseStrip_(widgets.pauseholder->pixmap())
{
}

void TransportControl::ShowPlaySymbol(bool pauseSymbol)
{
    // The strips of the hidden holders: the pause symbol or the play symbol.
    const QPixmap &strip = pauseSymbol ? pauseStrip_ : playStrip_;
    w_.playbutton->setPixmap(strip);
    w_.fsplay->setPixmap(strip);
}

void TransportControl::Button1Click()
{
    // The player scene, while it has a video: there is nothing to pause otherwise, and a
    // toggle then would start the next video the wrong way round.
    if (hooks_.flashVideoPlays()) {
        flashPaused_ = !flashPaused_;
        ShowPlaySymbol(!flashPaused_);
        scene_.setVariable(QStringLiteral("cmdPause"), kOne);
        w_.time->setText(flashPaused_ ? QStringLiteral("Paused...") : QStringLiteral("Playing..."));
    }
    Core *c = Core::instance();
    if (!c)
        return;
    if (c->engineState == esPaused) {
        hooks_.sendToEngine(QStringLiteral("pause"));
        hooks_.resumeIfPaused();
        ShowPlaySymbol(true);
        c->engineState = esPlaying;
        w_.time->setText(QStringLiteral("Playing"));
    } else if (c->engineState == esPlaying) {
        hooks_.sendToEngine(QStringLiteral("pause"));
        c->engineState = esPaused;
        w_.time->setText(QStringLiteral("Paused"));
        ShowPlaySymbol(false);
    }
}

void TransportControl::Button2Click()
{
    w_.swfNotice->hide();
    w_.time->setToolTip(QString());
    w_.Player->show();
    w_.flvplayer->hide();
    videoMenu_.ResetAspect();
    if (hooks_.fullscreen())
        hooks_.setFullscreen(false);
    if (hooks_.flashVideoPlays()) {
        w_.volume->hide();
        hooks_.arrangeSkin();
        w_.flvplayer->setGeometry(0, 0, w_.videopanel->width(), w_.videopanel->height());
        w_.flvplayer->hide();
        scene_.setVariable(QStringLiteral("cmdStop"), kOne);
        hooks_.placeVolumeAndClose();
        w_.time->setText(QStringLiteral("Stopped"));
        w_.time2->setText(QStringLiteral("Stopped"));
        hooks_.requestLayout();
    }
    hooks_.markStopped();
    seekBars_.ClearWindowedBar();
    if (Core *c = Core::instance(); c && c->EngineRunning())
        c->RequestStop();
    ShowPlaySymbol(false);
    hooks_.loadMenu();
    const QRect area = hooks_.videoArea();
    w_.videopanel->setGeometry(area);
    w_.videopanel->show();
    w_.Player->setGeometry(QRect(QPoint(0, 0), area.size()));
    w_.Player->setFocus();
    hooks_.requestLayout();
}

void TransportControl::FlashVideoFailed(const QString &reason)
{
    // A late report of a video that was stopped already changes nothing.
    if (!hooks_.flashVideoPlays())
        return;
    hooks_.log(QStringLiteral("The video could not be played: ") + reason);
    // Back to the menu, as after an engine error, and the failure stays in the status.
    Button2Click();
    const QString text = EngineStateText(esError);
    w_.time->setText(text);
    w_.time2->setText(text);
    w_.time->setToolTip(reason);
    // The same notice as for an item the engine could not play.
    w_.playbackNotice->ShowNotice(QStringLiteral("The video could not be played: %1.").arg(reason));
}

void TransportControl::FormKeyDown(int key)
{
    // Each key on its own, in this order.
    if (key == Qt::Key_MediaStop)
        Button2Click();
    if (key == Qt::Key_Escape)
        hooks_.toggleFullscreen();
    if (key == Qt::Key_F)
        hooks_.toggleFullscreen();
    if (key == Qt::Key_Space)
        Button1Click();
    if (key == Qt::Key_Right) {
        hooks_.sendToEngine(QStringLiteral("seek +10"));
        scene_.setVariable(QStringLiteral("cmdSkip5fw"), kOne);
    }
    if (key == Qt::Key_Left) {
        hooks_.sendToEngine(QStringLiteral("seek -10"));
        scene_.setVariable(QStringLiteral("cmdSkip5bw"), kOne);
    }
}
