/*
 * Builds a link whose two functions forward writes and reads of variables to the given scene
 * control.
 */
#include "playback/PlayerSceneLink.h"

#include "flash/ShockwaveFlashEx.h"

PlayerSceneLink PlayerSceneLink::Of(TShockwaveFlashEx *scene)
{
    return {
        [scene](const QString &name, const QString &value) { scene->SetVariable(name, value); },
        [scene](const QString &name) { return scene->GetVariable(name); },
    };
}
