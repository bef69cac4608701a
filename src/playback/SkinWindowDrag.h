#pragma once
#include "platform/WindowDrag.h"

#include <QObject>

class QWidget;
class TSkinImage;

// Moves a borderless window by one of its skin pictures, as a caption bar would (the
// pointer work is WindowDrag's).
class TSkinWindowDrag : public QObject
{
public:
    // Lives as long as the handle does.
    TSkinWindowDrag(QWidget *window, TSkinImage *handle);

private:
    WindowDrag drag_;
};
