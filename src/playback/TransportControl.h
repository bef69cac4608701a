#pragma once
#include "playback/PlayerSceneLink.h"

#include <QPixmap>
#include <QRect>
#include <QString>
#include <functional>

class QLabel;
class QWidget;
class SeekBarControl;
class TPlaybackNotice;
class TShockwaveFlashEx;
class TSkinImage;
class VideoMenuControl;
class VolumeControl;

// The widgets play, pause and stop change.
struct TransportWidgets {
    TSkinImage *playbutton = nullptr;
    TSkinImage *fsplay = nullptr;
    TSkinImage *playholder = nullptr;    // hidden: the play symbol's strip
    TSkinImage *pauseholder = nullptr;   // hidden: the pause symbol's strip
    QLabel *time = nullptr;              // status text of the control bar
    QLabel *time2 = nullptr;             // status text of the fullscreen bar
    QLabel *swfNotice = nullptr;
    TPlaybackNotice *playbackNotice = nullptr;
    QWidget *videopanel = nullptr;
    TShockwaveFlashEx *Player = nullptr;     // the menu scene
    TShockwaveFlashEx *flvplayer = nullptr;  // the video player scene
    QWidget *volume = nullptr;               // the control bar's volume pop-up
};

// What play, pause and stop need from the rest of the window.
struct TransportHooks {
    std::function<bool()> flashVideoPlays;          // the player scene has the video
    std::function<void()> markStopped;              // nothing plays any more
    std::function<bool()> fullscreen;
    std::function<void(bool)> setFullscreen;
    std::function<void()> toggleFullscreen;         // the fullscreen switch of the menus
    std::function<void()> arrangeSkin;
    std::function<void()> placeVolumeAndClose;
    std::function<void()> requestLayout;            // lay the window out at the next tick
    std::function<QRect()> videoArea;               // the video area of the normal window
    std::function<void()> loadMenu;
    std::function<void(const QString &)> sendToEngine;
    std::function<void()> resumeIfPaused;
    std::function<void(const QString &)> log;       // a line for the log window
};

// Play/pause, stop and the keys, for whichever player has the item: the engine or the
// player scene. Owns the player scene's pause state and the play button's two symbols.
class TransportControl
{
public:
    TransportControl(const TransportWidgets &widgets, PlayerSceneLink scene, VideoMenuControl &videoMenu,
                     SeekBarControl &seekBars, TransportHooks hooks);

    void Button1Click();
    void Button2Click();
    void FormKeyDown(int key);
    // Both play buttons: the pause symbol or the play symbol.
    void ShowPlaySymbol(bool pauseSymbol);
    // The player scene could not load or play its video: back to the menu, with the error.
    void FlashVideoFailed(const QString &reason);

    // Whether the player scene's video is paused by the user.
    bool flashPaused() const { return flashPaused_; }
    // A new video plays, or the window starts: nothing is paused.
    void Reset() { flashPaused_ = false; }

private:
    TransportWidgets w_;
    PlayerSceneLink scene_;
    VideoMenuControl &videoMenu_;
    SeekBarControl &seekBars_;
    TransportHooks hooks_;
    QPixmap playStrip_;
    QPixmap pauseStrip_;
    bool flashPaused_ = false;
};
