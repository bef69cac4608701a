// The main window's side of the engine: its state, position and progress displays and
// the values the engine's command line reads.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "engine/EngineCommandLine.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/PlaybackNotice.h"
#include "playback/SkinImage.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>

void TMainForm::ShowEngineState()
{
    Core *c = core();
    if (!c)
        return;
    const TEngineState state = c->engineState;
    time->setText(EngineStateText(state));
    if (state == esPlaying) {
        layoutPending = true;
        c->ChangeOsdLevel(0);
        SetVolume(volumeControl().level());
        ShowPlaySymbol(true);
        if (TOptionsFrm *options = Forms().OptionsFrm) {
            const auto send = [this](const char *name, const QSlider *slider) {
                SendToEngine(QLatin1String(name) + QLatin1Char(' ') + QString::number(slider->value())
                             + QStringLiteral(" 1"));
            };
            send("saturation", options->saturation);
            send("contrast", options->contrast);
            send("brightness", options->brightness);
        }
        // A restarted run goes back to where the old one was, once it plays.
        if (resumePercent > 0) {
            SendToEngine(QStringLiteral("seek ") + QString::number(resumePercent) + QStringLiteral(" 1"));
            resumePercent = 0;
        }
    }
    if (state == esError || state == esStopped) {
        // A resume never outlives its run.
        resumePercent = 0;
        Button2Click();
    }
    time2->setText(time->text());
    time->setCursor(state == esError ? Qt::PointingHandCursor : Qt::ArrowCursor);
    LayoutVideo();
}

void TMainForm::ShowEnginePosition()
{
    Core *c = core();
    if (c && (c->engineState == esPlaying || c->engineState == esPaused))
        time->setText(FormatSeconds(c->secondsPosition) + QStringLiteral(" / ") + c->durationText);
    else
        time->clear();
    time2->setText(time->text());
}

void TMainForm::ShowEngineProgress()
{
    Core *c = core();
    if (seekBarControl().dragging() || !c)
        return;
    const int x1 = WindowedSeekScale().knobLeftFor(c->percentPosition);
    const int x2 = FullscreenSeekScale().knobLeftFor(c->percentPosition);
    pbar->setPixmap(ComposeSeekBar(seekBarControl().windowedPictures(), 0, 0, x1));
    pbarfs->setPixmap(ComposeSeekBar(seekBarControl().fullscreenPictures(), 0, 0, x2));
}

void TMainForm::RefreshEnginePosition()
{
    SendToEngine(QStringLiteral("get_percent_pos"));
    ResumeIfPaused();
    ShowEngineProgress();
}

void TMainForm::ResumeIfPaused()
{
    Core *c = core();
    if (c && c->engineState == esPaused) {
        c->engineState = esPlaying;
        ShowEngineState();
    }
}

void TMainForm::SendToEngine(const QString &text)
{
    if (Core *c = core())
        c->SendEngineCommand(text);
}

EngineOptions TMainForm::ReadEngineOptions()
{
    EngineOptions o;
    TOptionsFrm *options = Forms().OptionsFrm;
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

void TMainForm::SetStatusText(const QString &text)
{
    time->setText(text);
}

void TMainForm::ShowTrackItem(bool audio, int k)
{
    if (audio && k == 0) {
        AudioTrack01->setVisible(true);
        return;
    }
    if (k < 1 || k > 5)
        return;
    if (audio) {
        AudioTrack[k - 1]->setVisible(true);
    } else {
        SubtitleTrack[k - 1]->setVisible(true);
        Subtitles->menuAction()->setVisible(true);
    }
}

void TMainForm::HideMenuPlayer()
{
    if (Player)
        Player->hide();
    // The keys belong to the window while the engine's picture shows.
    setFocus();
}

void TMainForm::SetResumePercent(int percent)
{
    resumePercent = percent;
}

void TMainForm::ShowCurrentAudioTrack(int id)
{
    AudioTrack01->setChecked(id == 0);
    for (int k = 1; k <= 5; ++k)
        AudioTrack[k - 1]->setChecked(k == id);
}

void TMainForm::ShowPlaybackFailure(EngineFailure why)
{
    // The state text stays ("Error!"); the notice says why, over the menu.
    playbackNotice->ShowNotice(PlaybackFailureText(why));
}
