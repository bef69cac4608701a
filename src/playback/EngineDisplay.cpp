// The window's side of the engine: its state, position and progress displays and the
// values the engine's command line reads.
#include "playback/EngineDisplay.h"

#include "engine/Core.h"
#include "engine/EngineCommandLine.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/EngineSurface.h"
#include "playback/PlaybackNotice.h"
#include "settings/OptionsForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

EngineDisplay::EngineDisplay(const Widgets &widgets, Callbacks callbacks)
    : w_(widgets)
    , cb_(std::move(callbacks))
{
}

// Null when no core callback was given or it returns none; every caller checks before using it.
Core *EngineDisplay::core() const
{
    return cb_.core ? cb_.core() : nullptr;
}

void EngineDisplay::ShowEngineState()
{
    Core *c = core();
    if (!c)
        return;
    const TEngineState state = c->engineState;
    w_.statusText->setText(EngineStateText(state));
    // On entering play the layout is marked pending, the OSD level set to 0, the volume applied,
    // the pause symbol shown, and each picture slider sent as name, value and 1, e.g. "contrast 20
    // 1".
    if (state == esPlaying) {
        cb_.setLayoutPending(true);
        c->ChangeOsdLevel(0);
        cb_.applyVolume();
        cb_.showPlaySymbol(true);
        if (TOptionsFrm *options = cb_.optionsDialog()) {
            const auto send = [this](const char *name, const QSlider *slider) {
                SendToEngine(QLatin1String(name) + QLatin1Char(' ') + QString::number(slider->value())
                             + QStringLiteral(" 1"));
            };
            send("saturation", options->saturation);
            send("contrast", options->contrast);
            send("brightness", options->brightness);
        }
        // A restarted run goes back to where the old one was, once it plays.
        if (resumePercent_ > 0) {
            // With resumePercent_ at 40 this sends "seek 40 1"; clearing it keeps a later playing
            // report from seeking again.
            SendToEngine(QStringLiteral("seek ") + QString::number(resumePercent_) + QStringLiteral(" 1"));
            resumePercent_ = 0;
        }
    }
    if (state == esError || state == esStopped) {
        // A resume never outlives its run.
        resumePercent_ = 0;
        cb_.stop();
    }
    w_.fullscreenStatusText->setText(w_.statusText->text());
    // The hand cursor appears over the state text only in the error state.
    w_.statusText->setCursor(state == esError ? Qt::PointingHandCursor : Qt::ArrowCursor);
    cb_.layoutVideo();
}

void EngineDisplay::ShowEnginePosition()
{
    Core *c = core();
    // The time shows only while playing or paused, as position / duration; otherwise the label is
    // cleared. Both labels always end up with the same text.
    if (c && (c->engineState == esPlaying || c->engineState == esPaused))
        w_.statusText->setText(FormatSeconds(c->secondsPosition) + QStringLiteral(" / ") + c->durationText);
    else
        w_.statusText->clear();
    w_.fullscreenStatusText->setText(w_.statusText->text());
}

void EngineDisplay::ShowEngineProgress()
{
    Core *c = core();
    // While a seek bar is dragged, progress reports leave the knobs under the pointer.
    if (cb_.seekDragging() || !c)
        return;
    cb_.showSeekKnobs(c->percentPosition);
}

void EngineDisplay::RefreshEnginePosition()
{
    SendToEngine(QStringLiteral("get_percent_pos"));
    ResumeIfPaused();
    ShowEngineProgress();
}

void EngineDisplay::ResumeIfPaused()
{
    Core *c = core();
    // Marks a paused run as playing and reruns ShowEngineState, which repeats its whole playing
    // branch: the picture options are resent and any pending resume seek goes out.
    if (c && c->engineState == esPaused) {
        c->engineState = esPlaying;
        ShowEngineState();
    }
}

void EngineDisplay::SendToEngine(const QString &text)
{
    if (Core *c = core())
        c->SendEngineCommand(text);
}

EngineOptions EngineDisplay::ReadEngineOptions()
{
    EngineOptions o;
    TOptionsFrm *options = cb_.optionsDialog();
    // Without the options dialog the engine gets EngineOptions' defaults.
    if (!options)
        return o;
    o.displayIndex = options->displays->currentIndex();
    o.subtitleEnabled = options->subtitlecb->isChecked();
    o.subtitlePath = options->subtitle->text();
    o.priority = options->priority->value();
    o.cache = options->cache->value();
    o.fill = options->Fill->value();
    o.brightness = options->brightness->value();
    o.contrast = options->contrast->value();
    o.saturation = options->saturation->value();
    return o;
}

quint64 EngineDisplay::PrepareVideoSurface()
{
    const quint64 id = w_.surface->Prepare();
    // The pop-ups are raised after the surface, which Prepare has shown and raised over the panel.
    for (QWidget *popup : w_.popups)
        popup->raise();
    return id;
}

void EngineDisplay::SetStatusText(const QString &text)
{
    w_.statusText->setText(text);
}

void EngineDisplay::ShowTrackItem(bool audio, int k)
{
    // Audio track 0 has its own item; tracks 1 to 5 map to slots 0 to 4 (k = 3 shows
    // audioTracks[2]) and any other k is ignored. A subtitle track also reveals the subtitles
    // menu.
    if (audio && k == 0) {
        w_.audioTrackZero->setVisible(true);
        return;
    }
    if (k < 1 || k > 5)
        return;
    if (audio) {
        w_.audioTracks[k - 1]->setVisible(true);
    } else {
        w_.subtitleTracks[k - 1]->setVisible(true);
        w_.subtitlesMenu->menuAction()->setVisible(true);
    }
}

void EngineDisplay::HideMenuPlayer()
{
    if (w_.menuScene)
        w_.menuScene->hide();
    // The keys belong to the window while the engine's picture shows.
    w_.window->setFocus();
}

void EngineDisplay::ShowCurrentAudioTrack(int id)
{
    // Only the item matching id is checked; an id outside 0..5 leaves all of them unchecked.
    w_.audioTrackZero->setChecked(id == 0);
    for (int k = 1; k <= 5; ++k)
        w_.audioTracks[k - 1]->setChecked(k == id);
}

void EngineDisplay::ShowPlaybackFailure(EngineFailure why)
{
    // The state text stays ("Error!"); the notice says why, over the menu, and names the
    // address when its server answered.
    Core *c = cb_.core ? cb_.core() : nullptr;
    // The address is the first word of the media argument; it is empty without a core.
    const QString address = c ? SplitCommandLine(c->mediaArgument).value(0) : QString();
    w_.playbackNotice->ShowNotice(PlaybackFailureText(why, address));
}

void EngineDisplay::PlaybackEnded()
{
    // The engine has gone: its surface is no longer needed.
    if (QWidget *surface = w_.surface->widget())
        surface->hide();
    // Fullscreen is left once the run is gone, and the layout is marked pending.
    if (cb_.fullscreen())
        cb_.leaveFullscreen();
    cb_.setLayoutPending(true);
}
