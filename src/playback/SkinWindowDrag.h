#pragma once
#include <QObject>
#include <QPoint>

class QWidget;
class TSkinImage;

// Moves a borderless window by one of its skin pictures, as a caption bar would: a press
// on the picture hands the move to the window system; where the system cannot move the
// window, the window follows the pointer until the button is released.
class TSkinWindowDrag : public QObject
{
    Q_OBJECT
public:
    // Lives as long as the handle does.
    TSkinWindowDrag(QWidget *window, TSkinImage *handle);

    bool following() const { return following_; }

private:
    void start(QPoint globalAt);
    void follow(QPoint globalAt);

    QWidget *window_;
    TSkinImage *handle_;
    bool following_ = false;
    QPoint offset_;
};
