#pragma once
#include <QLabel>
#include <QPoint>

// A picture of the skin that reports what the mouse does over it, in its own
// coordinates: presses, moves (also without a button held), releases, clicks and
// double clicks. Buttons, bars, the grip and the sliders of the window are all made of it.
class TSkinImage : public QLabel
{
    Q_OBJECT
public:
    explicit TSkinImage(QWidget *parent = nullptr);

signals:
    void mouseDown(QPoint at);
    void mouseMove(QPoint at);
    void mouseUp(QPoint at);
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
};

// A button picture: a strip of three frames (normal, hover, pressed) side by side in a
// panel one frame wide; the frame on show is chosen by the strip's left position.
class TSkinButton
{
public:
    static TSkinImage *Create(QWidget *parent, const QString &name, const QPixmap &strip, QPoint at);
    // The strip's left for each frame.
    static void ShowNormal(TSkinImage *button);
    static void ShowHover(TSkinImage *button);
    static void ShowPressed(TSkinImage *button);
    // The frame on show: 0 normal, 1 hover, 2 pressed.
    static int Frame(const TSkinImage *button);
};
