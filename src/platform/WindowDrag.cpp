/*
 * Press records the press point and the pointer's offset from the window's corner. Move waits for
 * the drag distance, then starts the system move or, when that is refused, keeps the window at
 * pointer minus offset until Release.
 */
#include "platform/WindowDrag.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

WindowDrag::WindowDrag(QWidget *window)
    : window_(window)
{
}

void WindowDrag::Press(QPoint globalAt)
{
    pressed_ = true;
    dragged_ = false;
    following_ = false;
    pressedAt_ = globalAt;
    offset_ = globalAt - window_->pos();
}

void WindowDrag::Move(QPoint globalAt)
{
    if (following_) {
        window_->move(globalAt - offset_);
        return;
    }
    if (!pressed_ || dragged_ || (globalAt - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragged_ = true;
    // The window system takes the pointer from here and the release goes to it.
    QWindow *handle = window_->windowHandle();
    if (handle && handle->startSystemMove()) {
        // The release goes to the window system, so the press ends here.
        pressed_ = false;
        return;
    }
    following_ = true;
    window_->move(globalAt - offset_);
}

void WindowDrag::Release()
{
    pressed_ = false;
    following_ = false;
}
