#pragma once
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVideoFrame>

class QVideoSink;

// Shows the frames of a VideoOutput where the scene graph draws in software. The video
// output itself only draws through a graphics API; with the software scene graph it stays
// empty. This item takes the frames from the output's sink, turns each into an RGB image
// once, and draws it over its whole area (the scene places it on the output's picture).
//
// A frame is converted only when it is drawn: frames that arrive between two drawings
// are skipped, and nothing is converted while the item is hidden.
class TSoftwareVideoView : public QQuickItem
{
    Q_OBJECT
    // The VideoOutput whose frames are shown.
    Q_PROPERTY(QObject *output READ output WRITE setOutput NOTIFY outputChanged)
    // Frames drawn so far (for the scene's own checks and the tests).
    Q_PROPERTY(int framesDrawn READ framesDrawn NOTIFY framesDrawnChanged)
public:
    explicit TSoftwareVideoView(QQuickItem *parent = nullptr);

    QObject *output() const { return output_; }
    void setOutput(QObject *output);
    int framesDrawn() const { return framesDrawn_; }

    // An RGB image of a mapped-or-not frame: planar and semi-planar YUV converted here
    // (BT.601, video range), RGB formats taken as they are; a null image when the frame
    // cannot be read.
    static QImage FrameImage(const QVideoFrame &frame);

signals:
    void outputChanged();
    void framesDrawnChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void takeFrame(const QVideoFrame &frame);

    QPointer<QObject> output_;
    QPointer<QVideoSink> sink_;
    QVideoFrame pending_;
    bool fresh_ = false;
    int framesDrawn_ = 0;
};
