// Handing an item to the engine.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "engine/MediaPaths.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/PlaybackNotice.h"

#include <QAction>
#include <QLabel>

void TMainForm::PlayOnEngine(const QString &address)
{
    // The track items of the last item do not belong to this one.
    for (QAction *item : AudioTrack) {
        item->setVisible(false);
        item->setChecked(false);
    }
    AudioTrack01->setVisible(false);
    AudioTrack01->setChecked(false);
    for (QAction *item : SubtitleTrack) {
        item->setVisible(false);
        item->setChecked(false);
    }
    playbackNotice->hide();
    ResetAspect();
    // The player scene goes quiet and out of the way of the engine's picture; what plays
    // is no Flash video any more.
    flvplayer->Stop();
    flvplayer->hide();
    if (mediaKind == QLatin1String("flv"))
        mediaKind = QStringLiteral("stop");
    time->setToolTip(QString());
    skinLayout().setPending(true);
    StartEngineRun(address);
    Shape1->raise();
    videopanel->raise();
}

void TMainForm::StartEngineRun(const QString &address)
{
    Core *c = core();
    if (!c)
        return;
    c->StopEngineAndWait();
    c->SettleAfterStop();
    c->mediaArgument = ResolveMediaArgument(address);
    c->resetTrackIds = true;
    c->StartEngine();
    HideMenuPlayer();
    skinLayout().setPending(false);
}
