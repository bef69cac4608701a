#pragma once
#include <QString>
#include <functional>

class TShockwaveFlashEx;

// How the window's controllers reach the player scene: they set its command variables
// (cmdPause, cmdSeek, cmdSetVol ...) and read the fields it shows (controls.timelbl.text
// ...). Tests hand in a pair of functions over a plain map.
struct PlayerSceneLink {
    std::function<void(const QString &name, const QString &value)> setVariable;
    std::function<QString(const QString &name)> variable;

    // The link to a scene control, whichever scene it has loaded at the time.
    static PlayerSceneLink Of(TShockwaveFlashEx *scene);
};
