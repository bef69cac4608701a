#pragma once
#include "playback/PlayerSceneLink.h"

#include <QPixmap>
#include <QPoint>
#include <functional>

class QWidget;
class TSkinImage;

// The two volume pop-ups: the control bar's and the fullscreen bar's, each with its slider.
struct VolumeWidgets {
    QWidget *volume = nullptr;          // pop-up of the control bar
    TSkinImage *volumescroll = nullptr; // its slider
    QWidget *volume2 = nullptr;         // pop-up of the fullscreen bar
    TSkinImage *Image7 = nullptr;       // its slider
    QWidget *fullscreenpan = nullptr;   // the fullscreen bar, which the second pop-up sits on
};

// Where the pop-ups go: they are windows of their own, placed in the main window's terms.
struct VolumeHooks {
    std::function<void()> placeVolumeAndClose;
    std::function<QPoint(const QWidget *)> placeOf;
    std::function<void(QWidget *, QPoint)> placeAt;
};

// The volume: its level, which both players get, the two sliders that set it (a knob
// dragged up and down the track) and the pop-ups that hold them.
class VolumeControl
{
public:
    VolumeControl(const VolumeWidgets &widgets, PlayerSceneLink scene, VolumeHooks hooks);

    // The level both players play at, 0 to 100.
    int level() const { return level_; }
    void SetVolume(int level);

    void volumebuttonClick();
    void Image5Click();
    void volumescrollMouseDown();
    void volumescrollMouseMove(int y);
    void volumescrollMouseUp(int y);
    // Both sliders: the empty track with the knob's top at `top`.
    void DrawVolumeKnob(int top);

    // A new start of the window at the level kept from the last run (limited to 0..100),
    // no drag under way; both sliders show it.
    void Reset(int level);
    bool dragging() const { return dragging_; }

    // The volume level of a knob whose centre is at height y on the slider: 100 at the
    // top, falling by 2 per pixel, never below 0.
    static int LevelAt(int y);
    // The knob's top for a level, where releasing the knob sets that level (at the top
    // for full volume, as at start).
    static int KnobTopFor(int level);

private:
    VolumeWidgets w_;
    PlayerSceneLink scene_;
    VolumeHooks hooks_;
    // The hidden pictures of the skin: the slider's empty track and its knob.
    QPixmap volumescroll2;
    QPixmap volumescrub;
    int level_ = 100;
    bool dragging_ = false;
};
