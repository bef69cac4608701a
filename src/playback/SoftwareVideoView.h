#pragma once
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVideoFrame>

#include <QVideoSink>

// Shows video where the scene graph draws in software. A VideoOutput only draws through a
// graphics API: with the software scene graph it stays empty (and some media corrupt the
// heap in it). This item is a video output of its own for a MediaPlayer: it has its own
// sink, turns each frame into an RGB image once and draws it in its area, keeping the
// picture's shape or stretched to the area.
//
// A frame is converted only when it is drawn, straight to the size it is shown at (so the
// scene graph copies the picture instead of scaling it): frames that arrive between two
// drawings are skipped, and nothing is converted while the item is hidden.
class TSoftwareVideoView : public QQuickItem
{
    Q_OBJECT
    // The sink a MediaPlayer hands its frames to (its videoOutput may be this item).
    Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)
    // The frame's own area (0, 0, width, height), empty before the first frame.
    Q_PROPERTY(QRectF sourceRect READ sourceRect NOTIFY sourceRectChanged)
    // Whether the picture keeps its shape inside the area (else it is stretched to it).
    Q_PROPERTY(bool preserveAspect READ preserveAspect WRITE setPreserveAspect NOTIFY preserveAspectChanged)
    // Frames drawn so far (for the scene's own checks and the tests).
    Q_PROPERTY(int framesDrawn READ framesDrawn NOTIFY framesDrawnChanged)
public:
    explicit TSoftwareVideoView(QQuickItem *parent = nullptr);

    // Invokable too: a MediaPlayer finds the sink of its videoOutput by calling it.
    Q_INVOKABLE QVideoSink *videoSink() const { return sink_; }
    QRectF sourceRect() const { return QRectF(QPointF(0, 0), QSizeF(frameSize_)); }
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on);
    int framesDrawn() const { return framesDrawn_; }

    // An RGB image of a mapped-or-not frame: planar and semi-planar YUV converted here
    // (BT.601, video range), RGB formats taken as they are; a null image when the frame
    // cannot be read. A converted picture goes into reuse when that is an unshared image of
    // the right size and format (saving an allocation a frame).
    static QImage FrameImage(const QVideoFrame &frame, QImage reuse = {});
    // The same at another size (resampled while converted); an invalid target means the
    // frame's own size.
    static QImage FrameImage(const QVideoFrame &frame, QSize target, QImage reuse = {});

signals:
    void sourceRectChanged();
    void preserveAspectChanged();
    void framesDrawnChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void takeFrame(const QVideoFrame &frame);
    // Where the picture goes in this item: the fitted or stretched area, on whole pixels.
    QRectF pictureArea(qreal devicePixelRatio) const;

    QVideoSink *sink_;
    QSize frameSize_;
    bool preserveAspect_ = true;
    QVideoFrame pending_;
    QImage lastImage_;   // the last frame's picture, reused for the next one when free
    QSize shownSize_;    // the size, in device pixels, the picture on show was made at
    bool fresh_ = false;
    int framesDrawn_ = 0;
};
