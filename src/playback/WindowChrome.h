#pragma once
#include <QList>
#include <QPoint>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TSkinImage;

// The window's chrome that is no part of the arrangement: its buttons' frames, the
// menu button, the bars that move the window, the pop-ups closed by a click on the video.
struct WindowChromeWidgets {
    QWidget *window = nullptr;
    QWidget *topbar = nullptr;
    TSkinImage *Image3 = nullptr;         // the menu button, on its panel in the top bar
    QMenu *PopupMenu2 = nullptr;          // the window menu
    QAction *AlwayOnTop1 = nullptr;
    QWidget *volume = nullptr;            // the volume pop-ups
    QWidget *volume2 = nullptr;
    // The buttons whose frames follow the mouse and go back to normal off them.
    QList<TSkinImage *> buttons;
};

struct WindowChromeHooks {
    std::function<bool()> fullscreen;
    std::function<void(bool)> setTopmost;
};

class TWindowChrome
{
public:
    TWindowChrome(const WindowChromeWidgets &widgets, WindowChromeHooks hooks);

    void ResetButtonFrames();
    // A click on the video closes the volume pop-ups.
    void VideoClick();
    // The top and bottom bars move the window, as a caption would.
    void BarMouseDown(QPoint globalAt);
    void BarMouseMove(QPoint globalAt);
    void BarMouseUp();
    void Image3Click();
    void AlwayOnTop1Click();

private:
    WindowChromeWidgets w_;
    WindowChromeHooks hooks_;
    QPoint moveOffset_;          // moving the window by a bar, where no system move exists
    bool moving_ = false;
};
