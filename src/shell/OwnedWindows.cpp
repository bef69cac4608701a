#include "shell/OwnedWindows.h"

#include <QWidget>
#include <QWindow>

void KeepAboveOwner(QWidget *window, const QWidget *owner)
{
    QWindow *ownerHandle = owner ? owner->windowHandle() : nullptr;
    if (!window || !ownerHandle)
        return;
    window->winId();   // the native window exists from here on
    QWindow *handle = window->windowHandle();
    handle->setTransientParent(ownerHandle);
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
