#pragma once
#include "playback/PlayerSceneLink.h"
#include "playback/SeekBars.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TSkinImage;

// The two seek bars: the windowed one in the control bar and the fullscreen one in the
// floating bar.
struct SeekBarWidgets {
    QWidget *Panel3 = nullptr;    // holds the windowed bar; its width is the loaded part's scale
    TSkinImage *pbar = nullptr;
    QWidget *pospan = nullptr;    // holds the fullscreen bar
    TSkinImage *pbarfs = nullptr;
};

// What the seek bars need from the rest of the window.
struct SeekBarHooks {
    std::function<bool()> flashVideoPlays;               // the player scene has the video
    std::function<void(const QString &)> sendToEngine;
    std::function<void()> refreshEnginePosition;
    std::function<void()> resumeIfPaused;
};

// Dragging and releasing on the seek bars, and what they show: the knob at the position
// and, for the player scene, the part of the video loaded so far. A drag only moves the
// knobs; the release seeks.
class SeekBarControl
{
public:
    SeekBarControl(const SeekBarWidgets &widgets, PlayerSceneLink scene, SeekBarHooks hooks);

    SeekScale WindowedSeekScale() const;
    SeekScale FullscreenSeekScale() const;
    // The player scene's loaded part in percent; 0 while it is not a whole number.
    int LoadedPercent() const;

    void pbarMouseDown();
    void pbarMouseMove(int x);
    void pbarMouseUp(int x);
    void pbarfsMouseMove(int x);
    void pbarfsMouseUp(int x);
    void DragSeekKnob(int percent);

    // The player scene's progress as its fields give it: the loaded part (none: the
    // windowed bar keeps the loaded part it showed, the fullscreen bar shows none) and
    // the position (none: the knob at the start).
    void ShowSceneProgress(std::optional<int> loadedPercent, std::optional<int> positionPercent);
    // The engine's position: both knobs at the percentage, no loaded part.
    void ShowEngineKnobs(int percent);
    // The windowed bar without knob or loaded part, as after a stop.
    void ClearWindowedBar();
    // A new start of the window: no drag under way.
    void Reset() { dragging_ = false; }

    bool dragging() const { return dragging_; }
    // The windowed bar's loaded part, in pixels of its panel.
    int loadedWidth() const { return loadedWidth_; }
    const SeekBarPictures &windowedPictures() const { return windowed_; }
    const SeekBarPictures &fullscreenPictures() const { return fullscreen_; }

private:
    void seekEngine(int percent);

    SeekBarWidgets w_;
    PlayerSceneLink scene_;
    SeekBarHooks hooks_;
    SeekBarPictures windowed_;
    SeekBarPictures fullscreen_;
    bool dragging_ = false;
    int loadedWidth_ = 0;
};
