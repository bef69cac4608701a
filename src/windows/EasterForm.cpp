/*
 * Builds the frameless easter-egg window: a boxed frame over the whole window, a read-only text
 * and three buttons that each close it. The frame's mouse events are caught by this window's event
 * filter and fed to a WindowDrag, so pressing and moving on the frame moves the window. ShowFrom
 * picks the modality from the opening window before showing. hideEvent ends any drag under way and
 * turns the window back to non-modal.
 */
#include "windows/EasterForm.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kText = QStringLiteral(
    "Well done, you found the egg!\n"
    "\n"
    "It took our developers three weeks, two broken mice and a "
    "whole pot of cold coffee to hide it behind eleven blanks.\n"
    "\n"
    "Nothing happens here. Nothing ever happens here.\n"
    "But now you know, and knowing is half the fun.");

QPushButton *answer(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

} // namespace

Teaster::Teaster(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , drag_(this)
{
    setObjectName(QStringLiteral("easter"));
    setWindowTitle(QStringLiteral("Easter Egg"));
    setFixedSize(369, 265);
    move(547, 267);   // its own place, not centred

    // A plain rectangle over the whole window, the handle that moves it.
    auto *shape = new QFrame(this);
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setAutoFillBackground(true);
    Shape1 = shape;
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The frame is created before the text and the buttons, so those siblings lie above it and get
    // their own clicks; only the margins around them reach the filter. rect() already has the
    // fixed 369 by 265 size set above.
    Shape1->setGeometry(rect());
    Shape1->installEventFilter(this);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 353, 169);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(kText);

    Button1 = answer(this, "Button1", QStringLiteral("I don laik eh"), QRect(8, 184, 353, 25));
    Button2 = answer(this, "Button2", QStringLiteral("Yeah i know..."), QRect(7, 208, 354, 25));
    Button3 = answer(this, "Button3", QStringLiteral("Eh eh eeeehh..."), QRect(7, 232, 354, 25));
    // close() hides this top-level window, so every answer also passes through hideEvent.
    for (QPushButton *button : {Button1, Button2, Button3})
        connect(button, &QPushButton::clicked, this, &QWidget::close);
}

void Teaster::ShowFrom(const QWidget *opener)
{
    // A null opener, or one that is not modal, gives an ordinary window.
    const Qt::WindowModality wanted =
        opener && opener->windowModality() != Qt::NonModal ? Qt::ApplicationModal : Qt::NonModal;
    // A new modality only takes effect when the window is shown again, so a window that is already
    // shown is hidden first; when the modality already matches, show() just brings it forward.
    if (windowModality() != wanted) {
        hide();
        setWindowModality(wanted);
    }
    show();
    raise();
    activateWindow();
}

void Teaster::hideEvent(QHideEvent *event)
{
    drag_.Release();
    if (windowModality() != Qt::NonModal)
        setWindowModality(Qt::NonModal);
    QWidget::hideEvent(event);
}

bool Teaster::eventFilter(QObject *watched, QEvent *event)
{
    // Press, move and release on the frame are consumed here and never reach the frame itself. A
    // press with any button other than the left one is swallowed too, without starting a drag. All
    // other events, and events for other objects, go on to QWidget's filter.
    if (watched == Shape1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() == Qt::LeftButton)
                drag_.Press(press->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            drag_.Move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            drag_.Release();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
