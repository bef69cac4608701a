#include "playback/SoftwareVideoView.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>

namespace {

// BT.601 video range to RGB in 16.16 fixed point, by tables: each frame runs this for every
// pixel, so a pixel costs a few table reads and adds, two pixels sharing their chroma terms.
struct YuvTables
{
    int luma[256];
    int redV[256];
    int greenU[256];
    int greenV[256];
    int blueU[256];
    // The clamp to 0..255 of a result from -kClampLow to 511 + kClampLow.
    static constexpr int kClampLow = 320;
    uchar clamp[256 + 2 * kClampLow + 256];

    YuvTables()
    {
        for (int i = 0; i < 256; ++i) {
            luma[i] = (i - 16) * 76309 + 32768;
            redV[i] = 104597 * (i - 128);
            greenU[i] = -25675 * (i - 128);
            greenV[i] = -53279 * (i - 128);
            blueU[i] = 132201 * (i - 128);
        }
        for (int i = 0; i < int(sizeof clamp); ++i)
            clamp[i] = uchar(std::clamp(i - kClampLow, 0, 255));
    }

    inline QRgb pixel(int y, int r, int g, int b) const
    {
        const int l = luma[y];
        const uchar *c = clamp + kClampLow;
        return 0xff000000u | (uint(c[(l + r) >> 16]) << 16) | (uint(c[(l + g) >> 16]) << 8) | uint(c[(l + b) >> 16]);
    }
};

const YuvTables &yuvTables()
{
    static const YuvTables tables;
    return tables;
}

// Chroma planes: uPlane/vPlane with their row length and the step between samples
// (1 for planar, 2 for interleaved), subsampled 2x2. Two rows go together, so each chroma
// pair is looked up once for its four pixels. The picture goes into image when that is an
// unshared RGB32 image of the frame's size (the last frame's, once drawn), else a new one.
QImage convert420(QImage image, int width, int height, const uchar *yPlane, int yStride, const uchar *uPlane,
                  const uchar *vPlane, int cStride, int cStep)
{
    if (image.size() != QSize(width, height) || image.format() != QImage::Format_RGB32 || !image.isDetached())
        image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const YuvTables &t = yuvTables();
    for (int row = 0; row < height; row += 2) {
        const bool pair = row + 1 < height;
        const uchar *y0 = yPlane + row * yStride;
        const uchar *y1 = pair ? y0 + yStride : y0;
        const uchar *us = uPlane + (row / 2) * cStride;
        const uchar *vs = vPlane + (row / 2) * cStride;
        auto *out0 = reinterpret_cast<QRgb *>(image.scanLine(row));
        auto *out1 = pair ? reinterpret_cast<QRgb *>(image.scanLine(row + 1)) : nullptr;
        int col = 0;
        for (; col + 1 < width; col += 2, us += cStep, vs += cStep) {
            const int r = t.redV[*vs];
            const int g = t.greenU[*us] + t.greenV[*vs];
            const int b = t.blueU[*us];
            out0[col] = t.pixel(y0[col], r, g, b);
            out0[col + 1] = t.pixel(y0[col + 1], r, g, b);
            if (out1) {
                out1[col] = t.pixel(y1[col], r, g, b);
                out1[col + 1] = t.pixel(y1[col + 1], r, g, b);
            }
        }
        if (col < width) {
            const int r = t.redV[*vs];
            const int g = t.greenU[*us] + t.greenV[*vs];
            const int b = t.blueU[*us];
            out0[col] = t.pixel(y0[col], r, g, b);
            if (out1)
                out1[col] = t.pixel(y1[col], r, g, b);
        }
    }
    return image;
}

} // namespace

TSoftwareVideoView::TSoftwareVideoView(QQuickItem *parent)
    : QQuickItem(parent)
    , sink_(new QVideoSink(this))
{
    setFlag(ItemHasContents, true);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &TSoftwareVideoView::takeFrame);
}

void TSoftwareVideoView::setPreserveAspect(bool on)
{
    if (preserveAspect_ == on)
        return;
    preserveAspect_ = on;
    emit preserveAspectChanged();
    update();
}

void TSoftwareVideoView::takeFrame(const QVideoFrame &frame)
{
    // Only remembered here (a shared reference); converted when the scene is drawn.
    pending_ = frame;
    fresh_ = true;
    const QSize size = frame.isValid() ? frame.size() : QSize();
    if (size != frameSize_ && !size.isEmpty()) {
        frameSize_ = size;
        emit sourceRectChanged();
    }
    if (isVisible())
        update();
}

QImage TSoftwareVideoView::FrameImage(const QVideoFrame &source, QImage reuse)
{
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const int w = frame.width();
    const int h = frame.height();
    QImage image;
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        image = convert420(std::move(reuse), w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(1), frame.bits(2),
                           frame.bytesPerLine(1), 1);
        break;
    case QVideoFrameFormat::Format_YV12:
        image = convert420(std::move(reuse), w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(2), frame.bits(1),
                           frame.bytesPerLine(1), 1);
        break;
    case QVideoFrameFormat::Format_NV12:
        image = convert420(std::move(reuse), w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(1), frame.bits(1) + 1,
                           frame.bytesPerLine(1), 2);
        break;
    case QVideoFrameFormat::Format_NV21:
        image = convert420(std::move(reuse), w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(1) + 1, frame.bits(1),
                           frame.bytesPerLine(1), 2);
        break;
    default: {
        const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
        if (format != QImage::Format_Invalid)
            image = QImage(frame.bits(0), w, h, frame.bytesPerLine(0), format).copy();
        break;
    }
    }
    frame.unmap();
    return image;
}

QSGNode *TSoftwareVideoView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (fresh_) {
        fresh_ = false;
        QImage image = FrameImage(pending_, std::move(lastImage_));
        pending_ = QVideoFrame();
        if (!image.isNull()) {
            if (!node) {
                node = window()->createImageNode();
                node->setOwnsTexture(true);
                node->setFiltering(QSGTexture::Linear);
            }
            node->setTexture(window()->createTextureFromImage(image));
            // Kept for the next frame: written into again unless the texture still shares it.
            lastImage_ = std::move(image);
            ++framesDrawn_;
            QMetaObject::invokeMethod(this, &TSoftwareVideoView::framesDrawnChanged, Qt::QueuedConnection);
        }
    }
    if (node) {
        QRectF area = boundingRect();
        if (preserveAspect_ && !frameSize_.isEmpty()) {
            const QSizeF fitted = QSizeF(frameSize_).scaled(area.size(), Qt::KeepAspectRatio);
            area = QRectF(area.x() + (area.width() - fitted.width()) / 2,
                          area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        }
        node->setRect(area);
    }
    return node;
}
