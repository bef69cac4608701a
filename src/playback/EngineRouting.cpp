// Handing an item to the engine.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "engine/MediaPaths.h"

#include <QAction>

void TMainForm::PlayOnEngine(const QString &address)
{
    for (QAction *item : AudioTrack)
        item->setVisible(false);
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
