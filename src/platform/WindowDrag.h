#pragma once
#include <QPoint>

class QWidget;

// Moves a borderless window by a press on one of its parts, as if its caption bar had been
// pressed. The move begins once the pointer has travelled the platform's drag distance with
// the button held, so a press let go on the spot stays a click. It is the window system's
// own move where it offers one, else the window follows the pointer until the button is let
// go (a bare X server has no window manager to ask).
class WindowDrag
{
public:
    explicit WindowDrag(QWidget *window);

    // The pointer in global coordinates.
    void Press(QPoint globalAt);
    void Move(QPoint globalAt);
    void Release();

    // Whether the last press moved the window, so its release is no click.
    bool Dragged() const { return dragged_; }

private:
    QWidget *window_;
    bool pressed_ = false;
    bool dragged_ = false;
    bool following_ = false;
    QPoint pressedAt_;
    QPoint offset_;
};
