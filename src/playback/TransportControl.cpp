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

bool TransportControl::playerIdle() const
{
    if (!hooks_.nothingLoaded || !hooks_.nothingLoaded())
        return false;
    // An engine run that is not on its way out still holds its item.
    const Core *c = Core::instance();
    return !(c && c->EngineRunning() && c->engineState != esClosing);
}

void TransportControl::ItemStarting(std::function<void()> playAgain)
{
    playAgain_ = std::move(playAgain);
    // The new item's player fills the box; nothing of the last item (its "Error!" and
    // the pointer and tip that go with it) or of a download stays meanwhile.
    downloadStatus_.clear();
    w_.time->clear();
    w_.time2->clear();
    w_.time->setToolTip(QString());
    w_.time->setCursor(Qt::ArrowCursor);
}

void TransportControl::ShowStatus(const QString &text)
{
    // The fullscreen bar's box always says what the control bar's says.
    w_.time->setText(text);
    w_.time2->setText(text);
}

bool TransportControl::showsDownloadStatus() const
{
    return !downloadStatus_.isEmpty() && w_.time->text() == downloadStatus_;
}

void TransportControl::ShowDownloadStatus(const QString &text)
{
    // While a player holds an item the box is its own: its state, its position.
    if (!playerIdle())
        return;
    if (!showsDownloadStatus()) {
        coveredText_ = w_.time->text();
        coveredToolTip_ = w_.time->toolTip();
        coveredCursor_ = w_.time->cursor().shape();
    }
    downloadStatus_ = text;
    w_.time->setText(text);
    w_.time->setToolTip(QString());
    w_.time->setCursor(Qt::ArrowCursor);
}

void TransportControl::TakeBackDownloadStatus()
{
    if (showsDownloadStatus()) {
        w_.time->setText(coveredText_);
        w_.time->setToolTip(coveredToolTip_);
        w_.time->setCursor(coveredCursor_);
    }
    downloadStatus_.clear();
}

void TransportControl::Button1Click()
{
    // After a stop, or once an item has ended, Play starts the last item again from its
    // start, by the road it came (engine or player scene, its address resolved anew).
    if (playerIdle()) {
        // A copy: starting the item hands ItemStarting a new one while this one runs.
        if (const std::function<void()> again = playAgain_)
            again();
        return;
    }
    // The player scene, while it has a video: there is nothing to pause otherwise, and a
    // toggle then would start the next video the wrong way round.
    if (hooks_.flashVideoPlays()) {
        flashPaused_ = !flashPaused_;
        ShowPlaySymbol(!flashPaused_);
        scene_.setVariable(QStringLiteral("cmdPause"), kOne);
        ShowStatus(flashPaused_ ? QStringLiteral("Paused...") : QStringLiteral("Playing..."));
    }
    Core *c = Core::instance();
    if (!c)
        return;
    if (c->engineState == esPaused) {
        hooks_.sendToEngine(QStringLiteral("pause"));
        hooks_.resumeIfPaused();
        ShowPlaySymbol(true);
        c->engineState = esPlaying;
        ShowStatus(QStringLiteral("Playing"));
    } else if (c->engineState == esPlaying) {
        hooks_.sendToEngine(QStringLiteral("pause"));
        c->engineState = esPaused;
        ShowStatus(QStringLiteral("Paused"));
        ShowPlaySymbol(false);
    }
}

void TransportControl::Button2Click()
{
    TakeBackDownloadStatus();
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
        ShowStatus(QStringLiteral("Stopped"));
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
    ShowStatus(EngineStateText(esError));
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
