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
    // No player holds an item: none was chosen yet, or the last one was stopped or ended
    // (the engine may still be closing).
    std::function<bool()> nothingLoaded;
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

    // An item starts to play, by whatever road: Play starts it again after a stop, and the
    // status box belongs to it from now on (what it showed of the last item goes).
    void ItemStarting(std::function<void()> playAgain);
    // A status text of the download client. The status box shows the player's own state:
    // the text shows there only while no player holds an item, and the player's text comes
    // back as soon as the player moves on.
    void ShowDownloadStatus(const QString &text);

    // The state text in both status boxes.
    void ShowStatus(const QString &text);

    // Whether the player scene's video is paused by the user.
    bool flashPaused() const { return flashPaused_; }
    // A new video plays, or the window starts: nothing is paused.
    void Reset() { flashPaused_ = false; }

private:
    // Neither player holds an item, so Play has nothing to pause or resume.
    bool playerIdle() const;
    bool showsDownloadStatus() const;
    // The status box goes back to what the player showed before a download's text.
    void TakeBackDownloadStatus();

    TransportWidgets w_;
    PlayerSceneLink scene_;
    VideoMenuControl &videoMenu_;
    SeekBarControl &seekBars_;
    TransportHooks hooks_;
    QPixmap playStrip_;
    QPixmap pauseStrip_;
    bool flashPaused_ = false;
    std::function<void()> playAgain_;   // the item that started last
    // A download's text in the status box, and the player's text it covers.
    QString downloadStatus_;
    QString coveredText_;
    QString coveredToolTip_;
    Qt::CursorShape coveredCursor_ = Qt::ArrowCursor;
};
