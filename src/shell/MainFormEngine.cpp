// The window's side of the engine, handed on to the engine display.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "playback/EngineDisplay.h"
#include "playback/EngineSurface.h"
#include "playback/SkinImage.h"
#include "platform/Dialogs.h"
#include "shell/AppForms.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {
// Tells the engine when the surface it draws into has settled at a new size. Resizing
// with the grip gives many sizes in a row: only the last one counts. The engine learns of
// the size from the window system on its own time, so it is told once more a little later.
class SurfaceSizeWatch : public QObject
{
public:
    explicit SurfaceSizeWatch(QWidget *surface)
        : QObject(surface)
    {
        settled_.setSingleShot(true);
        settled_.setInterval(250);
        again_.setSingleShot(true);
        again_.setInterval(1000);
        connect(&settled_, &QTimer::timeout, this, [this] {
            tell();
            again_.start();
        });
        connect(&again_, &QTimer::timeout, this, [this] { tell(); });
        surface->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            settled_.start();
        return QObject::eventFilter(watched, event);
    }

private:
    static void tell()
    {
        if (Core *core = Core::instance())
            core->VideoAreaResized();
    }
    QTimer settled_;
    QTimer again_;
};
} // namespace

void TMainForm::BuildEngineSurface()
{
    // The native window itself is made by the first run (EngineSurface::Prepare): a window
    // that never plays through the engine never carries it.
    EngineSurface::Hooks hooks;
    hooks.eventFilter = this;
    hooks.contextMenu = [this](QPoint globalAt) { PopupMenu1->popup(globalAt); };
    hooks.rebuilt = [this](QWidget *surface) {
        engineSurface = surface;
        new SurfaceSizeWatch(surface);
    };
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

    // A picture that cannot be shown is said, not left as a dark area with a running
    // clock. The box waits until the engine's lines at hand have been read.
    if (Core *core = Core::instance()) {
        connect(core, &Core::pictureCannotBeShown, this, [this] {
            QTimer::singleShot(0, this, [this] {
                Dialogs::Ask(this, {QStringLiteral("The picture of this video cannot be shown: MPlayer could not "
                                                   "open a video output for it (Show Log Window has its own "
                                                   "words). The sound plays on."),
                                    QStringLiteral("Vistrella"), Dialogs::Buttons::Ok, Dialogs::Icon::Warning});
            });
        });
    }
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
