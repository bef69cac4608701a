#include "playback/SkinWindowDrag.h"

#include "playback/SkinImage.h"

#include <QWidget>
#include <QWindow>

TSkinWindowDrag::TSkinWindowDrag(QWidget *window, TSkinImage *handle)
    : QObject(handle)
    , window_(window)
    , handle_(handle)
{
    connect(handle, &TSkinImage::mouseDown, this, [this](QPoint at) { start(handle_->mapToGlobal(at)); });
    connect(handle, &TSkinImage::mouseMove, this, [this](QPoint at) { follow(handle_->mapToGlobal(at)); });
    connect(handle, &TSkinImage::mouseUp, this, [this] { following_ = false; });
}

void TSkinWindowDrag::start(QPoint globalAt)
{
    QWindow *window = window_->windowHandle();
    if (window && window->startSystemMove())
        return;
    following_ = true;
    offset_ = globalAt - window_->pos();
}

void TSkinWindowDrag::follow(QPoint globalAt)
{
    if (following_)
        window_->move(globalAt - offset_);
}
