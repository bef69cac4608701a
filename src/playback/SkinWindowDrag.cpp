/*
 * Forwards a skin picture's press, move and release to a WindowDrag in screen coordinates;
 * parented to the handle, so it dies with it.
 */
#include "playback/SkinWindowDrag.h"

#include "playback/SkinImage.h"

TSkinWindowDrag::TSkinWindowDrag(QWidget *window, TSkinImage *handle)
    : QObject(handle)
    , drag_(window)
{
    connect(handle, &TSkinImage::mouseDown, this, [this, handle](QPoint at) { drag_.Press(handle->mapToGlobal(at)); });
    connect(handle, &TSkinImage::mouseMove, this, [this, handle](QPoint at) { drag_.Move(handle->mapToGlobal(at)); });
    connect(handle, &TSkinImage::mouseUp, this, [this] { drag_.Release(); });
}
