// Transport controls that act on both players: play/pause, stop, volume, keys, the
// aspect and track menus.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/MediaRouter.h"
#include "playback/PlaybackNotice.h"
#include "playback/SkinImage.h"
#include "shell/AppForms.h"
#include "windows/LogForm.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>

namespace {
const QString kOne = QStringLiteral("1");
}

void TMainForm::ShowPlaySymbol(bool pauseSymbol)
{
    // The strips of the hidden holders: the pause symbol or the play symbol.
    const QPixmap &strip = pauseSymbol ? pauseStrip_ : playStrip_;
    playbutton->setPixmap(strip);
    fsplay->setPixmap(strip);
}

void TMainForm::Button1Click()
{
    // The player scene, while it has a video: there is nothing to pause otherwise, and a
    // toggle then would start the next video the wrong way round.
    if (mediaKind() == MediaKind::Flv) {
        flashPaused = !flashPaused;
        ShowPlaySymbol(!flashPaused);
        flvplayer->SetVariable(QStringLiteral("cmdPause"), kOne);
        time->setText(flashPaused ? QStringLiteral("Paused...") : QStringLiteral("Playing..."));
    }
    Core *c = core();
    if (!c)
        return;
    if (c->engineState == esPaused) {
        SendToEngine(QStringLiteral("pause"));
        ResumeIfPaused();
        ShowPlaySymbol(true);
        c->engineState = esPlaying;
        time->setText(QStringLiteral("Playing"));
    } else if (c->engineState == esPlaying) {
        SendToEngine(QStringLiteral("pause"));
        c->engineState = esPaused;
        time->setText(QStringLiteral("Paused"));
        ShowPlaySymbol(false);
    }
}

void TMainForm::Button2Click()
{
    swfNotice->hide();
    time->setToolTip(QString());
    Player->show();
    flvplayer->hide();
    ResetAspect();
    if (fullscreenControl().isOn())
        SetFullscreen(false);
    if (mediaKind() == MediaKind::Flv) {
        volume->hide();
        ArrangeSkin();
        flvplayer->setGeometry(0, 0, videopanel->width(), videopanel->height());
        flvplayer->hide();
        flvplayer->SetVariable(QStringLiteral("cmdStop"), kOne);
        PlaceVolumeAndClose();
        time->setText(QStringLiteral("Stopped"));
        time2->setText(QStringLiteral("Stopped"));
        skinLayout().setPending(true);
    }
    router().SetMediaKind(MediaKind::Stop);
    pbar->setPixmap(windowedBar_.empty);
    if (Core *c = core(); c && c->EngineRunning())
        c->RequestStop();
    ShowPlaySymbol(false);
    LoadMenu();
    videopanel->setGeometry(3, 20, width() - 6, videoAreaHeight());
    videopanel->show();
    Player->setGeometry(0, 0, width() - 6, videoAreaHeight());
    Player->setFocus();
    skinLayout().setPending(true);
}

void TMainForm::FlashVideoFailed(const QString &reason)
{
    // A late report of a video that was stopped already changes nothing.
    if (mediaKind() != MediaKind::Flv)
        return;
    if (TLogForm *log = Forms().LogForm)
        log->AppendLogLine(QStringLiteral("The video could not be played: ") + reason);
    // Back to the menu, as after an engine error, and the failure stays in the status.
    Button2Click();
    const QString text = EngineStateText(esError);
    time->setText(text);
    time2->setText(text);
    time->setToolTip(reason);
    // The same notice as for an item the engine could not play.
    playbackNotice->ShowNotice(QStringLiteral("The video could not be played: %1.").arg(reason));
}

void TMainForm::SetVolume(int level)
{
    volumeLevel = level;
    flvplayer->SetVariable(QStringLiteral("cmdSetVol"), QString::number(level));
    if (Core *c = core())
        c->SetEngineVolume(level);
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event->key());
    QWidget::keyPressEvent(event);
}

void TMainForm::FormKeyDown(int key)
{
    // Each key on its own, in this order.
    if (key == Qt::Key_MediaStop)
        Button2Click();
    if (key == Qt::Key_Escape)
        fullscreen1Click();
    if (key == Qt::Key_F)
        fullscreen1Click();
    if (key == Qt::Key_Space)
        Button1Click();
    if (key == Qt::Key_Right) {
        SendToEngine(QStringLiteral("seek +10"));
        flvplayer->SetVariable(QStringLiteral("cmdSkip5fw"), kOne);
    }
    if (key == Qt::Key_Left) {
        SendToEngine(QStringLiteral("seek -10"));
        flvplayer->SetVariable(QStringLiteral("cmdSkip5bw"), kOne);
    }
}

void TMainForm::AspectClick(QAction *item)
{
    const QString variable = item == Force1691 ? QStringLiteral("cmdsn")
                           : item == Force431  ? QStringLiteral("cmdft")
                                               : QStringLiteral("cmdauto");
    flvplayer->SetVariable(variable, kOne);
    Core *c = core();
    if (c && c->EngineRunning()) {
        c->aspectMode = item == Force1691 ? 2 : item == Force431 ? 1 : 0;
        c->RestartEngine();
    }
    item->setChecked(true);
}

void TMainForm::ResetAspect()
{
    // The mark and the engine's option go back together, so the next run gets what the
    // menu shows.
    Automatic1->setChecked(true);
    if (Core *c = core())
        c->aspectMode = 0;
}

void TMainForm::AudioTrackClick(int n)
{
    Core *c = core();
    if (!c || n < 0 || n > 5)
        return;
    // The track the engine plays already (chosen, or its own choice it reported).
    const int playing = c->audioTrackId >= 0 ? c->audioTrackId : c->currentAudioTrack;
    if (playing == n) {
        // The click toggled the mark off; the selection is unchanged.
        ShowCurrentAudioTrack(n);
        return;
    }
    c->audioTrackId = n;
    c->RestartEngine();
    ShowCurrentAudioTrack(n);
}

void TMainForm::SubtitleTrackClick(int n)
{
    if (n < 1 || n > 5)
        return;
    if (Core *c = core())
        c->subtitleTrackId = n;
    // The engine shows that subtitle at once; a restart keeps it.
    SendToEngine(QStringLiteral("sub_select ") + QString::number(n));
    for (int k = 1; k <= 5; ++k)
        SubtitleTrack[k - 1]->setChecked(k == n);
}

void TMainForm::Next1Click()
{
    // The engine goes on to its next audio track and reports which one it plays.
    SendToEngine(QStringLiteral("switch_audio"));
}
