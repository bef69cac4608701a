// Handing an item to the engine.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "engine/MediaPaths.h"
#include "flash/ShockwaveFlashEx.h"

#include <QAction>
#include <QLabel>

void TMainForm::PlayOnEngine(const QString &address)
{
    for (QAction *item : AudioTrack)
        item->setVisible(false);
    // The player scene goes quiet and out of the way of the engine's picture; what plays
    // is no Flash video any more.
    flvplayer->Stop();
    flvplayer->hide();
    if (mediaKind == QLatin1String("flv"))
        mediaKind = QStringLiteral("stop");
    time->setToolTip(QString());
    Automatic1->setChecked(true);
    layoutPending = true;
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
    layoutPending = false;
}
