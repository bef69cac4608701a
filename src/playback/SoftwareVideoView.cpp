/*
 * Keeps the latest frame from its own sink and converts it to an RGB image only when the scene
 * graph updates, at the exact device-pixel size of the item's area, then shows it as a texture.
 * takeFrame only stores the frame and requests an update. updatePaintNode converts through
 * FrameImage, which uses planesOf for 4:2:0 YUV and Qt's image formats for the rest. The last
 * image is handed back as reuse, so an unshared buffer can be written again.
 */
#include "playback/SoftwareVideoView.h"

#include "playback/YuvPicture.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QVideoFrameFormat>
#include <QVideoSink>


namespace {

// The planes of a mapped 4:2:0 frame, or none (an empty size) for another format.
YuvPlanes planesOf(const QVideoFrame &frame)
{
    YuvPlanes p;
    const auto planar = [&](int uPlane, int vPlane) {
        p.size = frame.size();
        p.y = frame.bits(0);
        p.yStride = frame.bytesPerLine(0);
        p.u = frame.bits(uPlane);
        p.v = frame.bits(vPlane);
        // Both chroma planes of these formats share one stride, so plane 1's is used for either.
        p.cStride = frame.bytesPerLine(1);
    };
    const auto interleaved = [&](int uOffset, int vOffset) {
        planar(1, 1);
        p.u += uOffset;
        p.v += vOffset;
        // U and V alternate in one plane: NV12 stores U0 V0 U1 V1, so u starts at +0, v at +1, and
        // each advances 2 bytes.
        p.cStep = 2;
    };
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        planar(1, 2);
        break;
    case QVideoFrameFormat::Format_YV12:
        planar(2, 1);
        break;
    case QVideoFrameFormat::Format_NV12:
        interleaved(0, 1);
        break;
    case QVideoFrameFormat::Format_NV21:
        interleaved(1, 0);
        break;
    // The size stays empty, which FrameImage reads as "not 4:2:0 YUV".
    default:
        break;
    }
    return p;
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
    // Avoids a signal and a redraw when nothing changes.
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
    // An invalid frame gives an empty size, which keeps the last known sourceRect.
    if (size != frameSize_ && !size.isEmpty()) {
        frameSize_ = size;
        emit sourceRectChanged();
    }
    // While hidden, the frame only stays pending; it is converted at the next draw.
    if (isVisible())
        update();
}

QImage TSoftwareVideoView::FrameImage(const QVideoFrame &frame, QImage reuse)
{
    return FrameImage(frame, QSize(), std::move(reuse));
}

QImage TSoftwareVideoView::FrameImage(const QVideoFrame &source, QSize target, QImage reuse)
{
    // map() is not const, so a local handle to the same frame is mapped.
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    if (!target.isValid())
        target = frame.size();
    QImage image;
    const YuvPlanes planes = planesOf(frame);
    if (!planes.size.isEmpty()) {
        image = YuvToRgbScaled(planes, target, std::move(reuse));
    } else {
        const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
        if (format != QImage::Format_Invalid) {
            // This image points into the mapped frame's memory, so it is copied or scaled before
            // unmap.
            const QImage inFrame(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), format);
            image = target == frame.size() ? inFrame.copy()
                                            : inFrame.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    frame.unmap();
    return image;
}

QRectF TSoftwareVideoView::pictureArea(qreal devicePixelRatio) const
{
    QRectF area = boundingRect();
    if (preserveAspect_ && !frameSize_.isEmpty()) {
        const QSizeF fitted = QSizeF(frameSize_).scaled(area.size(), Qt::KeepAspectRatio);
        // Centres the fitted size: a 1920x1080 frame in a 400x300 area gives 400x225 at y offset
        // 37.5.
        area = QRectF(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2,
                      fitted.width(), fitted.height());
    }
    // On whole device pixels, so that the picture made at this size is copied, not scaled.
    const QRectF onScene = mapRectToScene(area);
    // At ratio 1.5, x = 10.3 becomes 15.45 device pixels, rounds to 15, and maps back to 10.0.
    const QPointF corner(qRound(onScene.x() * devicePixelRatio) / devicePixelRatio,
                         qRound(onScene.y() * devicePixelRatio) / devicePixelRatio);
    const QSizeF size(qRound(onScene.width() * devicePixelRatio) / devicePixelRatio,
                      qRound(onScene.height() * devicePixelRatio) / devicePixelRatio);
    return mapRectFromScene(QRectF(corner, size));
}

QSGNode *TSoftwareVideoView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QRectF area = pictureArea(ratio);
    // Target in device pixels, the same size the picture is made at, so the texture needs no
    // scaling.
    const QSize target = (area.size() * ratio).toSize();
    if (target.isEmpty()) {
        // No area yet (or none any more): a new frame waits for one, uncounted.
        if (node)
            node->setRect(area);
        return node;
    }
    // A new frame, or the frame on show again at a new size (resized while paused).
    const bool fresh = fresh_;
    // Without a new frame, an existing picture is redone only when its device size has changed;
    // the sink's current frame is used then.
    if (fresh || (node && target != shownSize_)) {
        fresh_ = false;
        const QVideoFrame frame = fresh ? pending_ : sink_->videoFrame();
        // Drops the pending reference, so the sink's buffer is not held until the next frame.
        pending_ = QVideoFrame();
        QImage image = FrameImage(frame, target, std::move(lastImage_));
        if (!image.isNull()) {
            if (!node) {
                node = window()->createImageNode();
                // The node deletes the texture it owns when a new one replaces it.
                node->setOwnsTexture(true);
                node->setFiltering(QSGTexture::Linear);
            }
            node->setTexture(window()->createTextureFromImage(image));
            shownSize_ = target;
            // Kept for the next frame: written into again unless the texture still shares it.
            lastImage_ = std::move(image);
            if (fresh) {
                ++framesDrawn_;
                // Queued, so the signal is emitted from the event loop rather than during the
                // scene graph's sync.
                QMetaObject::invokeMethod(this, &TSoftwareVideoView::framesDrawnChanged, Qt::QueuedConnection);
            }
        }
    }
    if (node)
        node->setRect(area);
    return node;
}
