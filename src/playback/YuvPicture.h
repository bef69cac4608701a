#pragma once
#include <QImage>
#include <QSize>

// A 4:2:0 picture as a decoder hands it over: a full-size luma plane and two chroma planes
// subsampled 2x2, planar (step 1) or interleaved (step 2, both pointers into one plane).
struct YuvPlanes
{
    QSize size;
    const uchar *y = nullptr;
    int yStride = 0;
    const uchar *u = nullptr;
    const uchar *v = nullptr;
    int cStride = 0;
    int cStep = 1;
};

// The picture in RGB32 (BT.601, video range) at its own size. It goes into reuse when that
// is an unshared RGB32 image of the right size (saving an allocation a frame).
QImage YuvToRgb(const YuvPlanes &planes, QImage reuse = {});

// The picture in RGB32 at another size, resampled while it is converted (luma bilinear,
// chroma from the nearest sample): the one pass a shown frame needs, so nothing has to
// scale it afterwards. The same as YuvToRgb when target is the picture's own size; a null
// image for an empty or absurd target.
QImage YuvToRgbScaled(const YuvPlanes &planes, QSize target, QImage reuse = {});
