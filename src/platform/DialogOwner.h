#pragma once

class QWidget;

// Where the program's dialogs (message boxes, file and folder choices) belong. A dialog
// opened without a window of its own belongs to the window the user works in, else to the
// main window; it is transient for that window, so the window system keeps it above it.
// Windows of the program that stay on top (the main window with "Always On Top", the
// download window, the new-version notice) would still cover a dialog of the normal band:
// while one of them is on the screen, the dialog stays on top too and is raised when it
// shows, so its buttons are never hidden.
namespace Dialogs {

// The program's main window, registered once when it is built; nullptr forgets it.
void SetMainWindow(QWidget *window);
QWidget *MainWindow();

// The window a dialog asked for with `parent` belongs to: parent's window when one is
// given; otherwise the program's active window, else the main window when it is on the
// screen; nullptr when there is none of them.
QWidget *OwnerFor(QWidget *parent);

// Whether a window of the program other than `except` is on the screen and stays on top.
bool ProgramWindowOnTop(const QWidget *except);

// Gives a dialog that is about to be shown the stays-on-top hint when another window of
// the program stays on top, and has it raised above them whenever it is shown.
void KeepAboveProgramWindows(QWidget *dialog);

} // namespace Dialogs
