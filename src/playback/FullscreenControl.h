#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QAction;
class QTimer;
class QWidget;
class TShockwaveFlashEx;

// The widgets fullscreen changes; all belong to the main window.
struct FullscreenWidgets {
    QWidget *window = nullptr;
    QWidget *videopanel = nullptr;
    QWidget *Shape1 = nullptr;            // black backdrop, the whole monitor in fullscreen
    QWidget *Player = nullptr;            // the menu scene
    TShockwaveFlashEx *flvplayer = nullptr;  // the video player scene
    QWidget *fullscreenpan = nullptr;     // the floating bar (own window)
    QWidget *volume = nullptr;            // the control bar's volume pop-up
    QWidget *volume2 = nullptr;           // the floating bar's volume pop-up
    QTimer *mousetimer = nullptr;         // counts the pointer's rest
    QAction *fullscreen1 = nullptr;       // the video menu's switch, its caption follows
    QAction *AlwayOnTop1 = nullptr;
    // The skin around the video area: background, bars and grip, hidden in fullscreen.
    QList<QWidget *> chrome;
};

// What fullscreen needs to know from elsewhere, and what it asks of it.
struct FullscreenHooks {
    // The engine shows a picture (playing or paused).
    std::function<bool()> engineShows;
    // The engine's picture size while a run exists; an empty size otherwise.
    std::function<QSize()> runningPictureSize;
    // The player scene plays what is on show.
    std::function<bool()> playerScenePlays;
    // The monitor entry chosen in the options: 0 the primary one, n the n-th monitor.
    std::function<int()> chosenDisplayEntry;
    std::function<void(const QString &)> log;
    std::function<void(bool)> setTopmost;
    // The engine's surface on the video panel (made anew now and then).
    std::function<QWidget *()> engineSurface;
    // The normal window's video area height.
    std::function<int()> videoAreaHeight;
    // Puts the window's buttons back to their normal frames.
    std::function<void()> resetButtonFrames;
};

// Fullscreen on the chosen monitor and back to the exact normal window, the floating
// bar that shows while the pointer moves and the pointer hidden while it rests.
class TFullscreenControl
{
public:
    TFullscreenControl(const FullscreenWidgets &widgets, FullscreenHooks hooks);

    bool isOn() const { return on_; }
    // The switch of the menus, keys and double clicks: only while something shows.
    void fullscreen1Click();
    void SetFullscreen(bool on);
    // The monitor fullscreen uses: its position in the system's list and its bounds.
    int FullscreenMonitor(QRect &bounds, bool &chosenIsPrimary) const;
    void SetVideoCursor(bool visible);

    // The pointer moved over the video, in the panel's terms.
    void VideoMouseMove(QPoint at);
    // One tick of the pointer's rest: the fourth away from the bar hides it, and the
    // timer then rests too until the pointer moves.
    void IdleTick();
    // The floating bar's background: dragging moves the bar.
    void Image4MouseDown(QPoint at);
    void Image4MouseMove(QPoint at);
    void Image4MouseUp();

    // The ticks the pointer has rested so far; restarted by any activity.
    int idleTicks() const { return idleTicks_; }
    void setIdleTicks(int ticks) { idleTicks_ = ticks; }
    QPoint lastPointer() const { return lastPointer_; }
    bool barDragging() const { return barDragging_; }

private:
    void EnterFullscreen();
    // In fullscreen, the pointer moved: the timer counts its rest again.
    void WakeRestCount();
    void LeaveFullscreen();

    FullscreenWidgets w_;
    FullscreenHooks hooks_;
    bool on_ = false;
    // The normal window and video panel, restored exactly on the way back.
    struct SavedBounds {
        QRect window;
        QRect panel;
    } savedBounds_;
    int idleTicks_ = 0;
    QPoint lastPointer_;
    bool barDragging_ = false;
    QPoint barDragStart_;
};
