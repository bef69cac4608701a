#include "shell/OwnedWindows.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// When an owned window goes while no window of the program keeps the keyboard, the
// owner takes it back: without a window manager that hands it on, the keys would reach
// no window until the user clicks one.
class KeyboardBackToOwner : public QObject
{
public:
    static constexpr const char *kName = "keyboardBackToOwner";

    KeyboardBackToOwner(QWidget *window, QWindow *owner) : QObject(window), owner_(owner) { setObjectName(kName); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == parent()) {
            // Once the hiding is done and the window system has moved the focus, if at all.
            QTimer::singleShot(0, this, [this] {
                const QWidget *active = QApplication::activeWindow();
                if (owner_ && owner_->isVisible() && (!active || !active->isVisible()))
                    owner_->requestActivate();
            });
        }
        return false;
    }

private:
    QPointer<QWindow> owner_;
};

} // namespace

void KeepAboveOwner(QWidget *window, const QWidget *owner)
{
    QWindow *ownerHandle = owner ? owner->windowHandle() : nullptr;
    if (!window || !ownerHandle)
        return;
    window->winId();   // the native window exists from here on
    QWindow *handle = window->windowHandle();
    handle->setTransientParent(ownerHandle);
    if (!window->findChild<QObject *>(QLatin1String(KeyboardBackToOwner::kName), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new KeyboardBackToOwner(window, ownerHandle));
    // Changed on the native window, so a window on show is neither hidden nor moved.
    handle->setFlag(Qt::WindowStaysOnTopHint, ownerHandle->flags().testFlag(Qt::WindowStaysOnTopHint));
}

void ShowOwnedWindow(QWidget *window, const QWidget *owner)
{
    if (!window)
        return;
    KeepAboveOwner(window, owner);
    window->show();
    window->raise();
    window->activateWindow();
}
