// The main window's side of the engine: its state, position and progress displays and
// the values the engine's command line reads.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "engine/EngineCommandLine.h"
#include "flash/ShockwaveFlashEx.h"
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
        SetVolume(volumeLevel);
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
    }
    if (state == esError || state == esStopped)
        Button2Click();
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
    if (seekDragging || !c)
        return;
    const int x1 = WindowedSeekScale().knobLeftFor(c->percentPosition);
    const int x2 = FullscreenSeekScale().knobLeftFor(c->percentPosition);
    pbar->setPixmap(ComposeSeekBar(windowedBar_, 0, 0, x1));
    pbarfs->setPixmap(ComposeSeekBar(fullscreenBar_, 0, 0, x2));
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

quint64 TMainForm::PrepareVideoSurface()
{
    engineSurface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    engineSurface->show();
    engineSurface->raise();
    // The pop-ups stay above the engine's picture.
    for (QWidget *popup : {fullscreenpan, volume, volume2})
        popup->raise();
    return static_cast<quint64>(engineSurface->winId());
}

void TMainForm::SetStatusText(const QString &text)
{
    time->setText(text);
}

void TMainForm::ShowTrackItem(bool audio, int k)
{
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
