#pragma once

class QWidget;

// The windows the main window opens (log, options, wizard, about) belong to it: the
// window manager learns whom each belongs to, and while the owner is kept on top the
// window is too, so none of them opens hidden behind the main window.
void KeepAboveOwner(QWidget *window, const QWidget *owner);

// KeepAboveOwner, then show the window in front and give it the focus.
void ShowOwnedWindow(QWidget *window, const QWidget *owner);
