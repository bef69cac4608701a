// The window's side of the transport: it hands the controls to their controllers, wires
// what they need from the rest of the window, and keeps the handlers' names as forwarders.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/MediaRouter.h"
#include "playback/SkinImage.h"
#include "shell/AppForms.h"
#include "windows/LogForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

// Builds the transport's controllers in dependency order. The seek bars and the video menu come
// first, because the transport control takes references to both and the player scene bridge takes
// the seek bars. All of them share one PlayerSceneLink to flvplayer.
void TMainForm::BuildTransport()
{
    const PlayerSceneLink scene = PlayerSceneLink::Of(flvplayer);
    // Flash video counts as playing when the router's media kind is Flv. The seek bars, video
    // menu, transport and scene bridge all ask this.
    const auto flashVideoPlays = [this] { return mediaKind() == MediaKind::Flv; };
    const auto sendToEngine = [this](const QString &text) { SendToEngine(text); };

    seekBars_ = std::make_unique<SeekBarControl>(
        SeekBarWidgets{Panel3, pbar, pospan, pbarfs}, scene,
        SeekBarHooks{flashVideoPlays, sendToEngine, [this] { RefreshEnginePosition(); },
                     [this] { ResumeIfPaused(); }});

    volume_ = std::make_unique<VolumeControl>(
        VolumeWidgets{volume, volumescroll, volume2, Image7, fullscreenpan}, scene,
        VolumeHooks{[this] { PlaceVolumeAndClose(); },
                    [this](const QWidget *overlay) { return PlaceOf(overlay); },
                    [this](QWidget *overlay, QPoint at) { PlaceAt(overlay, at); }});

    videoMenu_ = std::make_unique<VideoMenuControl>(
        VideoMenuWidgets{fullscreen1, AudioChannels, AudioTrack01, std::to_array(AudioTrack), Subtitles,
                         std::to_array(SubtitleTrack), Automatic1, Force1691, Force431},
        scene,
        VideoMenuHooks{[this] { return fullscreenControl().isOn(); }, flashVideoPlays, sendToEngine,
                       [this](int id) { ShowCurrentAudioTrack(id); }});

    TransportHooks transportHooks;
    transportHooks.flashVideoPlays = flashVideoPlays;
    // Stop, which markStopped below sets, counts as nothing loaded just as None does.
    transportHooks.nothingLoaded = [this] {
        const MediaKind kind = mediaKind();
        return kind == MediaKind::None || kind == MediaKind::Stop;
    };
    transportHooks.markStopped = [this] { router().SetMediaKind(MediaKind::Stop); };
    transportHooks.fullscreen = [this] { return fullscreenControl().isOn(); };
    transportHooks.setFullscreen = [this](bool on) { SetFullscreen(on); };
    transportHooks.toggleFullscreen = [this] { fullscreen1Click(); };
    transportHooks.arrangeSkin = [this] { ArrangeSkin(); };
    transportHooks.placeVolumeAndClose = [this] { PlaceVolumeAndClose(); };
    transportHooks.requestLayout = [this] { SetLayoutPending(true); };
    // The video area leaves 3 pixels on each side and starts 20 pixels down. With the window 640
    // wide it is QRect(3, 20, 634, videoAreaHeight()).
    transportHooks.videoArea = [this] { return QRect(3, 20, width() - 6, videoAreaHeight()); };
    transportHooks.loadMenu = [this] { LoadMenu(); };
    transportHooks.sendToEngine = sendToEngine;
    transportHooks.resumeIfPaused = [this] { ResumeIfPaused(); };
    transportHooks.log = [](const QString &line) {
        if (TLogForm *log = Forms().LogForm)
            log->AppendLogLine(line);
    };
    // transport_ keeps references to *videoMenu_ and *seekBars_, so they must outlive it.
    transport_ = std::make_unique<TransportControl>(
        TransportWidgets{playbutton, fsplay, playholder, pauseholder, time, time2, swfNotice, playbackNotice,
                         videopanel, Player, flvplayer, volume},
        scene, *videoMenu_, *seekBars_, std::move(transportHooks));

    playerScene_ = std::make_unique<PlayerSceneBridge>(
        PlayerSceneWidgets{time, time2}, scene, *seekBars_,
        PlayerSceneHooks{flashVideoPlays, [this] { RefreshEnginePosition(); }, [this] { setFocus(); },
                         [this] {
                             // A pending layout is cleared before LayoutVideo runs, so each
                             // request is laid out once.
                             if (skinLayout().isPending()) {
                                 skinLayout().setPending(false);
                                 LayoutVideo();
                             }
                         }});
}

// A media Stop key first gives up a pending choice. It then goes through FormKeyDown like any
// other key, and after that to QWidget.
void TMainForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_MediaStop)
        router_->CancelChoice();
    FormKeyDown(event->key());
    QWidget::keyPressEvent(event);
}

// A click on a bare part of the window (the skin's buttons take no focus) gives the
// keyboard to the window itself, and the window system gives it back there when the
// window is activated again. While the menu is on show its keys belong to the menu.
void TMainForm::focusInEvent(QFocusEvent *event)
{
    // The menu scene gets focus only while it shows and the Flash player scene does not. The focus
    // reason is passed through.
    QWidget::focusInEvent(event);
    if (Player->isVisible() && !flvplayer->isVisible())
        Player->setFocus(event->reason());
}

// --- transport
void TMainForm::Button1Click() { transport_->Button1Click(); }
void TMainForm::Button2Click() { transport_->Button2Click(); }
// The stop buttons also give up a pending choice. Button2Click on its own, as the engine display's
// stop callback calls it, does not.
void TMainForm::StopClicked()
{
    router_->CancelChoice();
    Button2Click();
}
void TMainForm::FormKeyDown(int key) { transport_->FormKeyDown(key); }
void TMainForm::ShowPlaySymbol(bool pauseSymbol) { transport_->ShowPlaySymbol(pauseSymbol); }
void TMainForm::FlashVideoFailed(const QString &reason) { transport_->FlashVideoFailed(reason); }

// --- the video menu
void TMainForm::UpdateVideoMenu() { videoMenu_->UpdateVideoMenu(); }
void TMainForm::AspectClick(QAction *item) { videoMenu_->AspectClick(item); }
void TMainForm::ResetAspect() { videoMenu_->ResetAspect(); }
void TMainForm::AudioTrackClick(int n) { videoMenu_->AudioTrackClick(n); }
void TMainForm::SubtitleTrackClick(int n) { videoMenu_->SubtitleTrackClick(n); }
void TMainForm::Next1Click() { videoMenu_->Next1Click(); }

// --- seek bars
void TMainForm::pbarMouseDown() { seekBars_->pbarMouseDown(); }
void TMainForm::pbarMouseMove(int x) { seekBars_->pbarMouseMove(x); }
void TMainForm::pbarMouseUp(int x) { seekBars_->pbarMouseUp(x); }
void TMainForm::pbarfsMouseMove(int x) { seekBars_->pbarfsMouseMove(x); }
void TMainForm::pbarfsMouseUp(int x) { seekBars_->pbarfsMouseUp(x); }
void TMainForm::DragSeekKnob(int percent) { seekBars_->DragSeekKnob(percent); }
SeekScale TMainForm::WindowedSeekScale() const { return seekBars_->WindowedSeekScale(); }
SeekScale TMainForm::FullscreenSeekScale() const { return seekBars_->FullscreenSeekScale(); }
int TMainForm::LoadedPercent() const { return seekBars_->LoadedPercent(); }

// --- volume
void TMainForm::SetVolume(int level) { volume_->SetVolume(level); }
void TMainForm::volumebuttonClick() { volume_->volumebuttonClick(); }
void TMainForm::Image5Click() { volume_->Image5Click(); }
void TMainForm::volumescrollMouseDown() { volume_->volumescrollMouseDown(); }
void TMainForm::volumescrollMouseMove(int y) { volume_->volumescrollMouseMove(y); }
void TMainForm::volumescrollMouseUp(int y) { volume_->volumescrollMouseUp(y); }
void TMainForm::DrawVolumeKnob(int top) { volume_->DrawVolumeKnob(top); }

// --- the player scene's tick
void TMainForm::Timer2Timer()
{
    // The timer stops itself once nothing needs ticks, and WakeStatusTimer starts it again.
    playerScene_->Timer2Timer();
    // Nothing plays and nothing waits: the window rests until the next run or layout.
    if (!StatusTickNeeded())
        Timer2->stop();
}

// A tick is needed while the engine runs, while Flash video plays, or while a layout waits.
// skinLayout_ is checked, so this can be asked even before BuildLayoutControllers.
bool TMainForm::StatusTickNeeded() const
{
    const Core *c = core();
    return (c && c->EngineRunning()) || mediaKind() == MediaKind::Flv || (skinLayout_ && skinLayout_->isPending());
}

// Starts Timer2 only when it is stopped and a tick is needed; restarting an active QTimer would
// push its next timeout back a full interval. A null Timer2 is skipped.
void TMainForm::WakeStatusTimer()
{
    if (Timer2 && !Timer2->isActive() && StatusTickNeeded())
        Timer2->start();
}

// Marks the layout pending and wakes the timer, since a pending layout is one of the reasons for
// ticks to run.
void TMainForm::SetLayoutPending(bool on)
{
    skinLayout().setPending(on);
    WakeStatusTimer();
}
