#include "platform/DialogOwner.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace Dialogs {
namespace {

QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Raises its dialog each time the dialog is shown: a window of the program that stays on
// top may have been raised after the dialog was made.
class RaiseOnShow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Once more when the window system has the dialog on the screen.
            QPointer<QWidget> dialog = static_cast<QWidget *>(watched);
            dialog->raise();
            QMetaObject::invokeMethod(
                dialog, [dialog] {
                    if (dialog && dialog->isVisible())
                        dialog->raise();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

bool staysOnTop(const QWidget *window)
{
    // The main window's "Always On Top" is set on its native window alone, so the native
    // window's flags are the ones to read.
    if (const QWindow *handle = window->windowHandle())
        return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

void SetMainWindow(QWidget *window)
{
    mainWindow() = window;
}

QWidget *MainWindow()
{
    return mainWindow();
}

QWidget *OwnerFor(QWidget *parent)
{
    if (parent)
        return parent->window();
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (QWidget *main = mainWindow(); main && main->isVisible())
        return main;
    return nullptr;
}

bool ProgramWindowOnTop(const QWidget *except)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window == except || !window->isVisible() || window->isMinimized())
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup)
            continue;
        if (staysOnTop(window))
            return true;
    }
    return false;
}

void KeepAboveProgramWindows(QWidget *dialog)
{
    if (!dialog)
        return;
    if (ProgramWindowOnTop(dialog) && !dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!dialog->findChild<RaiseOnShow *>(QString(), Qt::FindDirectChildrenOnly))
        dialog->installEventFilter(new RaiseOnShow(dialog));
}

} // namespace Dialogs
