#pragma once

class QApplication;

// Dresses every window of the program in the skin's dark colours (the Fusion style with
// the skin's palette): dialogs, the log window, popup menus and message boxes look like
// the main window.
void ApplySkinLook(QApplication &app);
