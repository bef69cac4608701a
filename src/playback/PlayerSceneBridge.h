#pragma once
#include "playback/PlayerSceneLink.h"

#include <functional>

class QLabel;
class SeekBarControl;

// The status texts the player scene's time field goes to.
struct PlayerSceneWidgets {
    QLabel *time = nullptr;    // the control bar's
    QLabel *time2 = nullptr;   // the fullscreen bar's
};

// What the window's one-second tick needs from the rest of the window.
struct PlayerSceneHooks {
    std::function<bool()> flashVideoPlays;          // the player scene has the video
    std::function<void()> refreshEnginePosition;
    std::function<void()> takeKeyboard;             // the window takes the keys back
    std::function<void()> layoutIfPending;          // a layout asked for meanwhile is made
};

// The window's one-second tick (Timer2): it follows the engine's position, or reads the
// fields the player scene shows (its time, the part loaded and the position) onto the
// status texts and the seek bars.
class PlayerSceneBridge
{
public:
    PlayerSceneBridge(const PlayerSceneWidgets &widgets, PlayerSceneLink scene, SeekBarControl &seekBars,
                      PlayerSceneHooks hooks);

    void Timer2Timer();
    void ReadPlayerFields();

private:
    PlayerSceneWidgets w_;
    PlayerSceneLink scene_;
    SeekBarControl &seekBars_;
    PlayerSceneHooks hooks_;
};
