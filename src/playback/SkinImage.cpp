/*
 * Turns mouse events on a skin picture into signals, and builds three-frame buttons whose visible
 * frame is chosen by sliding the strip inside a panel one frame wide. A press sets pressed_, and a
 * release emits mouseUp, then clicked only if that press was seen and the pointer is still over
 * the visible part. Create wires the frame changes to the button's own signals.
 */
#include "playback/SkinImage.h"

#include <QMouseEvent>

TSkinImage::TSkinImage(QWidget *parent)
    : QLabel(parent)
{
    // Without tracking, mouseMove would only arrive while a button is held, and hover would never
    // show.
    setMouseTracking(true);
}

void TSkinImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        emit mouseDown(event->position().toPoint());
    }
    event->accept();
}

void TSkinImage::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMove(event->position().toPoint());
    event->accept();
}

void TSkinImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint at = event->position().toPoint();
    // Cleared before the signals, so a release whose press this image did not see never emits
    // clicked.
    const bool wasPressed = pressed_;
    pressed_ = false;
    // A button's strip is wider than its panel: the click counts where the panel shows.
    const QWidget *visibleArea = parentWidget() ? parentWidget() : this;
    const bool inside = visibleArea->rect().contains(mapTo(visibleArea, at)) && rect().contains(at);
    emit mouseUp(at);
    if (wasPressed && inside)
        emit clicked();
    event->accept();
}

void TSkinImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is also a press.
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        emit mouseDown(event->position().toPoint());
        emit doubleClicked();
    }
    event->accept();
}

TSkinImage *TSkinButton::Create(QWidget *parent, const QString &name, const QPixmap &strip, QPoint at)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name + QStringLiteral("Panel"));
    // The panel clips the strip to one frame: a 87-pixel strip gives a 29-pixel panel.
    panel->setGeometry(at.x(), at.y(), strip.width() / 3, strip.height());
    auto *button = new TSkinImage(panel);
    button->setObjectName(name);
    button->setPixmap(strip);
    button->setGeometry(0, 0, strip.width(), strip.height());
    QObject::connect(button, &TSkinImage::mouseDown, button, [button] { ShowPressed(button); });
    QObject::connect(button, &TSkinImage::mouseMove, button, [button] { ShowHover(button); });
    QObject::connect(button, &TSkinImage::mouseUp, button, [button] { ShowHover(button); });
    return button;
}

void TSkinButton::ShowNormal(TSkinImage *button)
{
    button->move(0, 0);
}

void TSkinButton::ShowHover(TSkinImage *button)
{
    // For an 87-pixel strip the strip moves to x = -29, which puts the second frame in the panel.
    button->move(-(button->width() / 3), 0);
}

void TSkinButton::ShowPressed(TSkinImage *button)
{
    // For an 87-pixel strip: -(2 * 87) / 3 = -58, which shows the third frame.
    button->move((-2 * button->width()) / 3, 0);
}

int TSkinButton::Frame(const TSkinImage *button)
{
    const int frameWidth = button->width() / 3;
    // Reverses the shift: x = -58 with 29-pixel frames gives 2; a zero-width strip reports frame
    // 0.
    return frameWidth > 0 ? -button->x() / frameWidth : 0;
}
