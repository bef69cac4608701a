#pragma once
#include <QString>

class QWidget;

// The frame of a three-frame button strip (normal 0, hover 1, pressed 2) that a window
// shows where the strip's panel sits, told by the pixels of the window's picture against
// the strip drawn from the skin file; -1 when it shows none of them or frames that cannot
// be told apart.
int StripFrameOnShow(QWidget &window, const QWidget *panel, const QString &skinFile);
