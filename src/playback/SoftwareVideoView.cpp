#include "playback/SoftwareVideoView.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>

namespace {

// BT.601 video range to RGB in 16.16 fixed point.
inline QRgb yuvToRgb(int y, int u, int v)
{
    const int c = (y - 16) * 76309;
    const int d = u - 128;
    const int e = v - 128;
    const int r = (c + 104597 * e + 32768) >> 16;
    const int g = (c - 25675 * d - 53279 * e + 32768) >> 16;
    const int b = (c + 132201 * d + 32768) >> 16;
    return qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

// Chroma planes: uPlane/vPlane with their row length and the step between samples
// (1 for planar, 2 for interleaved), subsampled 2x2.
QImage convert420(int width, int height, const uchar *yPlane, int yStride, const uchar *uPlane,
                  const uchar *vPlane, int cStride, int cStep)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int row = 0; row < height; ++row) {
        const uchar *ys = yPlane + row * yStride;
        const uchar *us = uPlane + (row / 2) * cStride;
        const uchar *vs = vPlane + (row / 2) * cStride;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < width; ++col) {
            const int c = (col / 2) * cStep;
            out[col] = yuvToRgb(ys[col], us[c], vs[c]);
        }
    }
    return image;
}

} // namespace

TSoftwareVideoView::TSoftwareVideoView(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void TSoftwareVideoView::setOutput(QObject *output)
{
    if (output_ == output)
        return;
    if (sink_)
        disconnect(sink_, nullptr, this, nullptr);
    output_ = output;
    sink_ = output ? qobject_cast<QVideoSink *>(output->property("videoSink").value<QObject *>()) : nullptr;
    if (sink_)
        connect(sink_, &QVideoSink::videoFrameChanged, this, &TSoftwareVideoView::takeFrame);
    emit outputChanged();
}

void TSoftwareVideoView::takeFrame(const QVideoFrame &frame)
{
    // Only remembered here (a shared reference); converted when the scene is drawn.
    pending_ = frame;
    fresh_ = true;
    if (isVisible())
        update();
}

QImage TSoftwareVideoView::FrameImage(const QVideoFrame &source)
{
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const int w = frame.width();
    const int h = frame.height();
    QImage image;
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        image = convert420(w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(1), frame.bits(2),
                           frame.bytesPerLine(1), 1);
        break;
    case QVideoFrameFormat::Format_YV12:
        image = convert420(w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(2), frame.bits(1),
                           frame.bytesPerLine(1), 1);
        break;
    case QVideoFrameFormat::Format_NV12:
        image = convert420(w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(1), frame.bits(1) + 1,
                           frame.bytesPerLine(1), 2);
        break;
    case QVideoFrameFormat::Format_NV21:
        image = convert420(w, h, frame.bits(0), frame.bytesPerLine(0), frame.bits(1) + 1, frame.bits(1),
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
        const QImage image = FrameImage(pending_);
        pending_ = QVideoFrame();
        if (!image.isNull()) {
            if (!node) {
                node = window()->createImageNode();
                node->setOwnsTexture(true);
                node->setFiltering(QSGTexture::Linear);
            }
            node->setTexture(window()->createTextureFromImage(image));
            ++framesDrawn_;
            QMetaObject::invokeMethod(this, &TSoftwareVideoView::framesDrawnChanged, Qt::QueuedConnection);
        }
    }
    if (node)
        node->setRect(boundingRect());
    return node;
}
