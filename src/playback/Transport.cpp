// Transport controls that act on the engine: play/pause, stop, volume, the aspect and
// track menus. The player scene's side of each control joins when the scene exists.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"

#include <QAction>
#include <QLabel>
#include <QLabel>

void TMainForm::Button1Click()
{
    Core *c = core();
    // The player scene: toggled every time, whatever plays.
    if (flashPaused) {
        flashPaused = false;
        time->setText(QStringLiteral("Playing..."));
    } else {
        flashPaused = true;
        time->setText(QStringLiteral("Paused..."));
    }
    if (!c)
        return;
    if (c->engineState == esPaused) {
        SendToEngine(QStringLiteral("pause"));
        ResumeIfPaused();
        c->engineState = esPlaying;
        time->setText(QStringLiteral("Playing"));
    } else if (c->engineState == esPlaying) {
        SendToEngine(QStringLiteral("pause"));
        c->engineState = esPaused;
        time->setText(QStringLiteral("Paused"));
    }
}

void TMainForm::Button2Click()
{
    swfNotice->hide();
    if (Player)
        Player->show();
    if (flvplayer)
        flvplayer->hide();
    Automatic1->setChecked(true);
    if (fullscreen)
        SetFullscreen(false);
    if (mediaKind == QLatin1String("flv") && flvplayer) {
        ArrangeSkin();
        flvplayer->setGeometry(0, 0, videopanel->width(), videopanel->height());
        flvplayer->hide();
        flvplayer->SetVariable(QStringLiteral("cmdStop"), QStringLiteral("1"));
        time->setText(QStringLiteral("Stopped"));
        layoutPending = true;
    }
    mediaKind = QStringLiteral("stop");
    if (Core *c = core(); c && c->EngineRunning())
        c->RequestStop();
    LoadMenu();
    const int VH = height() - controls->height() - bottombar->height() - topbar->height() - 8;
    videopanel->setGeometry(3, 20, width() - 6, VH);
    videopanel->show();
    if (Player) {
        Player->setGeometry(0, 0, width() - 6, VH);
        Player->setFocus();
    }
    layoutPending = true;
}

void TMainForm::SetVolume(int level)
{
    volumeLevel = level;
    if (Core *c = core())
        c->SetEngineVolume(level);
}

void TMainForm::AspectClick(QAction *item)
{
    Core *c = core();
    if (c && c->EngineRunning()) {
        c->aspectMode = item == Force1691 ? 2 : item == Force431 ? 1 : 0;
        c->RestartEngine();
    }
    item->setChecked(true);
}

void TMainForm::AudioTrackClick(int n)
{
    Core *c = core();
    if (!c)
        return;
    if (c->audioTrackId == n) {
        AudioTrack[n - 1]->setChecked(true);
        return;
    }
    c->audioTrackId = n;
    c->RestartEngine();
    for (int k = 1; k <= 5; ++k)
        AudioTrack[k - 1]->setChecked(k == n);
}

void TMainForm::SubtitleTrackClick(int n)
{
    if (Core *c = core())
        c->subtitleTrackId = n;
    SendToEngine(QStringLiteral("subselect"));
    for (int k = 1; k <= 5; ++k)
        SubtitleTrack[k - 1]->setChecked(k == n);
}

void TMainForm::Next1Click()
{
    SendToEngine(QStringLiteral("switch_audio 2"));
}
