// The window's side of the engine, handed on to the engine display.
#include "shell/MainForm.h"

#include "playback/EngineDisplay.h"
#include "playback/EngineSurface.h"
#include "playback/SkinImage.h"
#include "shell/AppForms.h"

#include <QLabel>
#include <QMenu>

void TMainForm::BuildEngineSurface()
{
    // The native window itself is made by the first run (EngineSurface::Prepare): a window
    // that never plays through the engine never carries it.
    EngineSurface::Hooks hooks;
    hooks.eventFilter = this;
    hooks.contextMenu = [this](QPoint globalAt) { PopupMenu1->popup(globalAt); };
    hooks.rebuilt = [this](QWidget *surface) { engineSurface = surface; };
    surface_ = std::make_unique<EngineSurface>(videopanel, std::move(hooks));
}

void TMainForm::BuildEngineDisplay()
{
    EngineDisplay::Widgets widgets;
    widgets.window = this;
    widgets.statusText = time;
    widgets.fullscreenStatusText = time2;
    widgets.menuScene = Player;
    widgets.playbackNotice = playbackNotice;
    widgets.surface = surface_.get();
    widgets.popups = {fullscreenpan, volume, volume2};
    widgets.audioTrackZero = AudioTrack01;
    std::copy(std::begin(AudioTrack), std::end(AudioTrack), widgets.audioTracks);
    std::copy(std::begin(SubtitleTrack), std::end(SubtitleTrack), widgets.subtitleTracks);
    widgets.subtitlesMenu = Subtitles;

    EngineDisplay::Callbacks callbacks;
    callbacks.core = [this] { return core(); };
    callbacks.optionsDialog = [] { return Forms().OptionsFrm; };
    callbacks.setLayoutPending = [this](bool on) { SetLayoutPending(on); };
    callbacks.layoutVideo = [this] { LayoutVideo(); };
    callbacks.applyVolume = [this] { SetVolume(volumeControl().level()); };
    callbacks.showPlaySymbol = [this](bool pauseSymbol) { ShowPlaySymbol(pauseSymbol); };
    callbacks.stop = [this] { Button2Click(); };
    callbacks.seekDragging = [this] { return seekBarControl().dragging(); };
    callbacks.showSeekKnobs = [this](int percent) { seekBarControl().ShowEngineKnobs(percent); };
    callbacks.fullscreen = [this] { return fullscreenControl().isOn(); };
    callbacks.leaveFullscreen = [this] { SetFullscreen(false); };
    engineDisplay_ = std::make_unique<EngineDisplay>(widgets, std::move(callbacks));
}

void TMainForm::ShowEngineState()
{
    engineDisplay_->ShowEngineState();
    WakeStatusTimer();
}
void TMainForm::ShowEnginePosition() { engineDisplay_->ShowEnginePosition(); }
void TMainForm::ShowEngineProgress() { engineDisplay_->ShowEngineProgress(); }
void TMainForm::RefreshEnginePosition() { engineDisplay_->RefreshEnginePosition(); }
void TMainForm::ResumeIfPaused() { engineDisplay_->ResumeIfPaused(); }
EngineOptions TMainForm::ReadEngineOptions() { return engineDisplay_->ReadEngineOptions(); }
quint64 TMainForm::PrepareVideoSurface() { return engineDisplay_->PrepareVideoSurface(); }
void TMainForm::SetStatusText(const QString &text) { engineDisplay_->SetStatusText(text); }
void TMainForm::ShowTrackItem(bool audio, int k) { engineDisplay_->ShowTrackItem(audio, k); }
void TMainForm::HideMenuPlayer() { engineDisplay_->HideMenuPlayer(); }
void TMainForm::SetResumePercent(int percent) { engineDisplay_->SetResumePercent(percent); }
void TMainForm::ShowCurrentAudioTrack(int id) { engineDisplay_->ShowCurrentAudioTrack(id); }
void TMainForm::ShowPlaybackFailure(EngineFailure why) { engineDisplay_->ShowPlaybackFailure(why); }
void TMainForm::SendToEngine(const QString &text) { engineDisplay_->SendToEngine(text); }
void TMainForm::PlaybackEnded() { engineDisplay_->PlaybackEnded(); }
