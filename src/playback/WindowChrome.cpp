#include "playback/WindowChrome.h"

#include "playback/SkinImage.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <QWindow>

TWindowChrome::TWindowChrome(const WindowChromeWidgets &widgets, WindowChromeHooks hooks)
    : w_(widgets)
    , hooks_(std::move(hooks))
{
}

void TWindowChrome::ResetButtonFrames()
{
    for (TSkinImage *button : w_.buttons)
        TSkinButton::ShowNormal(button);
}

void TWindowChrome::VideoClick()
{
    w_.volume->hide();
    w_.volume2->hide();
}

void TWindowChrome::BarMouseDown(QPoint globalAt)
{
    // The window system moves the window as by a caption; where it cannot, the window
    // follows the pointer itself.
    // The pop-up would stay behind.
    w_.volume->hide();
    QWindow *window = w_.window->windowHandle();
    if (window && window->startSystemMove())
        return;
    moving_ = true;
    moveOffset_ = globalAt - w_.window->pos();
}

void TWindowChrome::BarMouseMove(QPoint globalAt)
{
    if (moving_ && !hooks_.fullscreen())
        w_.window->move(globalAt - moveOffset_);
}

void TWindowChrome::BarMouseUp()
{
    moving_ = false;
}

void TWindowChrome::Image3Click()
{
    const QWidget *panel = w_.Image3->parentWidget();
    const QWidget *window = w_.window;
    w_.PopupMenu2->popup(QPoint(window->x() + w_.topbar->x() + panel->x(),
                                window->y() + w_.topbar->y() + panel->y() + 20));
}

void TWindowChrome::AlwayOnTop1Click()
{
    // The click has already toggled the check mark: the window follows it.
    hooks_.setTopmost(w_.AlwayOnTop1->isChecked());
}
