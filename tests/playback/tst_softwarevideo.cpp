// The video frames as the software-drawn player scene shows them: each pixel format the
// media stack hands over turned into the right colours.
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QVideoSink>

#include <algorithm>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include "playback/SoftwareVideoView.h"

Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)

namespace {

struct Yuv
{
    int y, u, v;
};

// A 4 x 2 frame: the left 2 x 2 block in colour a, the right one in colour b.
QVideoFrame yuvFrame(QVideoFrameFormat::PixelFormat format, Yuv a, Yuv b)
{
    QVideoFrame frame(QVideoFrameFormat(QSize(4, 2), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            frame.bits(0)[row * frame.bytesPerLine(0) + col] = uchar(col < 2 ? a.y : b.y);
    const auto chroma = [&](int plane, int offset, int step, bool first) {
        uchar *p = frame.bits(plane);
        p[offset] = uchar(first ? a.u : a.v);
        p[offset + step] = uchar(first ? b.u : b.v);
    };
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        chroma(1, 0, 1, true);
        chroma(2, 0, 1, false);
        break;
    case QVideoFrameFormat::Format_YV12:
        chroma(2, 0, 1, true);
        chroma(1, 0, 1, false);
        break;
    case QVideoFrameFormat::Format_NV12:
        chroma(1, 0, 2, true);
        chroma(1, 1, 2, false);
        break;
    case QVideoFrameFormat::Format_NV21:
        chroma(1, 1, 2, true);
        chroma(1, 0, 2, false);
        break;
    default:
        break;
    }
    frame.unmap();
    return frame;
}

bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) <= 3 && qAbs(qGreen(actual) - qGreen(expected)) <= 3
        && qAbs(qBlue(actual) - qBlue(expected)) <= 3;
}

QByteArray describe(QRgb c)
{
    return QByteArray::number(qRed(c)) + ',' + QByteArray::number(qGreen(c)) + ',' + QByteArray::number(qBlue(c));
}

// A planar 4:2:0 frame of any size filled with a fixed pseudo-random pattern.
QVideoFrame patternFrame(QSize size)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_YUV420P));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    quint32 seed = 12345;
    const auto next = [&seed] { return uchar((seed = seed * 1103515245u + 12345u) >> 16); };
    const QSize chroma((size.width() + 1) / 2, (size.height() + 1) / 2);
    for (int plane = 0; plane < 3; ++plane) {
        const QSize extent = plane == 0 ? size : chroma;
        for (int row = 0; row < extent.height(); ++row)
            for (int col = 0; col < extent.width(); ++col)
                frame.bits(plane)[row * frame.bytesPerLine(plane) + col] = next();
    }
    frame.unmap();
    return frame;
}

// The colour of one pixel by the BT.601 video-range formula, computed plainly.
QRgb referencePixel(QVideoFrame frame, int col, int row)
{
    frame.map(QVideoFrame::ReadOnly);
    const double y = frame.bits(0)[row * frame.bytesPerLine(0) + col];
    const double u = frame.bits(1)[(row / 2) * frame.bytesPerLine(1) + col / 2];
    const double v = frame.bits(2)[(row / 2) * frame.bytesPerLine(2) + col / 2];
    frame.unmap();
    const auto byte = [](double x) { return qBound(0, qRound(x), 255); };
    const double l = 1.164 * (y - 16);
    return qRgb(byte(l + 1.596 * (v - 128)), byte(l - 0.392 * (u - 128) - 0.813 * (v - 128)),
                byte(l + 2.017 * (u - 128)));
}

// The same frame resampled plainly to another size: luma bilinear between the two source
// samples around each output pixel's centre (edges held), chroma of the nearest sample.
QRgb referenceScaledPixel(QVideoFrame frame, QSize target, int col, int row)
{
    const QSize size = frame.size();
    const auto centre = [](int at, int from, int to) {
        return std::clamp((at + 0.5) * from / to - 0.5, 0.0, double(from - 1));
    };
    const double sx = centre(col, size.width(), target.width());
    const double sy = centre(row, size.height(), target.height());
    frame.map(QVideoFrame::ReadOnly);
    const auto luma = [&](int x, int y) {
        return double(frame.bits(0)[qMin(y, size.height() - 1) * frame.bytesPerLine(0) + qMin(x, size.width() - 1)]);
    };
    const int x0 = int(sx), y0 = int(sy);
    const double fx = sx - x0, fy = sy - y0;
    const double y = (luma(x0, y0) * (1 - fx) + luma(x0 + 1, y0) * fx) * (1 - fy)
        + (luma(x0, y0 + 1) * (1 - fx) + luma(x0 + 1, y0 + 1) * fx) * fy;
    const int cx = qMin(int((col + 0.5) * size.width() / target.width()) / 2, (size.width() + 1) / 2 - 1);
    const int cy = qMin(int((row + 0.5) * size.height() / target.height()) / 2, (size.height() + 1) / 2 - 1);
    const double u = frame.bits(1)[cy * frame.bytesPerLine(1) + cx];
    const double v = frame.bits(2)[cy * frame.bytesPerLine(2) + cx];
    frame.unmap();
    const auto byte = [](double x) { return qBound(0, qRound(x), 255); };
    const double l = 1.164 * (y - 16);
    return qRgb(byte(l + 1.596 * (v - 128)), byte(l - 0.392 * (u - 128) - 0.813 * (v - 128)),
                byte(l + 2.017 * (u - 128)));
}

// A planar 4:2:0 frame of the size in two flat colours: left half a, right half b.
QVideoFrame halvesFrame(QSize size, Yuv a, Yuv b)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_YUV420P));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int row = 0; row < size.height(); ++row)
        for (int col = 0; col < size.width(); ++col)
            frame.bits(0)[row * frame.bytesPerLine(0) + col] = uchar(col < size.width() / 2 ? a.y : b.y);
    for (int row = 0; row < size.height() / 2; ++row)
        for (int col = 0; col < size.width() / 2; ++col) {
            const bool left = col < size.width() / 4;
            frame.bits(1)[row * frame.bytesPerLine(1) + col] = uchar(left ? a.u : b.u);
            frame.bits(2)[row * frame.bytesPerLine(2) + col] = uchar(left ? a.v : b.v);
        }
    frame.unmap();
    return frame;
}

} // namespace

class TestSoftwareVideo : public QObject
{
    Q_OBJECT
private slots:
    void yuvFormats_data();
    void yuvFormats();
    void everyPixelOfAnySize_data();
    void everyPixelOfAnySize();
    void pictureReusesOnlyAnUnsharedImage();
    void resampledToAnySize_data();
    void resampledToAnySize();
    void resamplingRefusesAnImpossibleSize();
    void viewDrawsAtTheShownSize();
    void rgbFrameKeepsItsPixels();
    void unreadableFrameGivesNoImage();
};

void TestSoftwareVideo::yuvFormats_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    // Video-range BT.601 values of pure red and pure blue; they tell a swapped pair of
    // chroma planes or a wrong chroma step from the right one.
    QTest::newRow("planar 4:2:0") << QVideoFrameFormat::Format_YUV420P;
    QTest::newRow("planar, chroma planes swapped") << QVideoFrameFormat::Format_YV12;
    QTest::newRow("semi-planar") << QVideoFrameFormat::Format_NV12;
    QTest::newRow("semi-planar, chroma swapped") << QVideoFrameFormat::Format_NV21;
}

void TestSoftwareVideo::yuvFormats()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    const Yuv red{81, 90, 240};
    const Yuv blue{41, 240, 110};
    const QImage image = TSoftwareVideoView::FrameImage(yuvFrame(format, red, blue));
    QCOMPARE(image.size(), QSize(4, 2));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            const QRgb expected = col < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            QVERIFY2(near(image.pixel(col, row), expected),
                     describe(image.pixel(col, row)) + " at " + QByteArray::number(col) + ','
                         + QByteArray::number(row));
        }

    // Black and white of the video range reach the ends of the scale.
    const QImage grey = TSoftwareVideoView::FrameImage(yuvFrame(format, {16, 128, 128}, {235, 128, 128}));
    QVERIFY2(near(grey.pixel(0, 0), qRgb(0, 0, 0)), describe(grey.pixel(0, 0)));
    QVERIFY2(near(grey.pixel(3, 1), qRgb(255, 255, 255)), describe(grey.pixel(3, 1)));
}

void TestSoftwareVideo::everyPixelOfAnySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("even") << QSize(16, 8);
    QTest::newRow("odd width") << QSize(7, 4);
    QTest::newRow("odd height") << QSize(6, 5);
    QTest::newRow("both odd") << QSize(9, 7);
    QTest::newRow("three by three") << QSize(3, 3);
    QTest::newRow("two rows") << QSize(5, 2);
}

// The last odd row and column share their chroma like the others; no pixel is left out.
void TestSoftwareVideo::everyPixelOfAnySize()
{
    QFETCH(QSize, size);
    const QVideoFrame frame = patternFrame(size);
    const QImage image = TSoftwareVideoView::FrameImage(frame);
    QCOMPARE(image.size(), size);
    for (int row = 0; row < size.height(); ++row)
        for (int col = 0; col < size.width(); ++col)
            QVERIFY2(near(image.pixel(col, row), referencePixel(frame, col, row)),
                     describe(image.pixel(col, row)) + " against " + describe(referencePixel(frame, col, row))
                         + " at " + QByteArray::number(col) + ',' + QByteArray::number(row));
}

void TestSoftwareVideo::pictureReusesOnlyAnUnsharedImage()
{
    const QVideoFrame frame = patternFrame(QSize(9, 7));
    const QImage expected = TSoftwareVideoView::FrameImage(frame);

    // An unshared image of the right size takes the picture in place.
    QImage spare(9, 7, QImage::Format_RGB32);
    spare.fill(Qt::green);
    const uchar *place = spare.constBits();
    const QImage reused = TSoftwareVideoView::FrameImage(frame, std::move(spare));
    QCOMPARE(reused.constBits(), place);
    QCOMPARE(reused, expected);

    // One that something else still holds (as a texture may) is never written into.
    QImage held(9, 7, QImage::Format_RGB32);
    held.fill(Qt::green);
    const QImage holder = held;
    const QImage fresh = TSoftwareVideoView::FrameImage(frame, held);
    QCOMPARE(fresh, expected);
    QCOMPARE(holder.pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(holder.pixelColor(8, 6), QColor(Qt::green));

    // Nor one of another size.
    QImage small(4, 4, QImage::Format_RGB32);
    QCOMPARE(TSoftwareVideoView::FrameImage(frame, std::move(small)), expected);
}

void TestSoftwareVideo::resampledToAnySize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::newRow("smaller, as in the window") << QSize(64, 36) << QSize(53, 30);
    QTest::newRow("larger, as full screen") << QSize(16, 9) << QSize(40, 25);
    QTest::newRow("odd sizes both ways") << QSize(9, 7) << QSize(13, 4);
    QTest::newRow("one pixel") << QSize(8, 8) << QSize(1, 1);
    QTest::newRow("one row from three") << QSize(3, 3) << QSize(10, 1);
    QTest::newRow("stretched one way only") << QSize(16, 8) << QSize(16, 20);
}

// Every output pixel, edges included, against a plain resampling of the same frame.
void TestSoftwareVideo::resampledToAnySize()
{
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    const QVideoFrame frame = patternFrame(source);
    const QImage image = TSoftwareVideoView::FrameImage(frame, target);
    QCOMPARE(image.size(), target);
    for (int row = 0; row < target.height(); ++row)
        for (int col = 0; col < target.width(); ++col) {
            const QRgb expected = referenceScaledPixel(frame, target, col, row);
            QVERIFY2(near(image.pixel(col, row), expected),
                     describe(image.pixel(col, row)) + " against " + describe(expected) + " at "
                         + QByteArray::number(col) + ',' + QByteArray::number(row));
        }

    // Its own size is exactly the plain conversion, and an unshared image of the target
    // size takes the picture in place.
    QCOMPARE(TSoftwareVideoView::FrameImage(frame, source), TSoftwareVideoView::FrameImage(frame));
    QImage spare(target, QImage::Format_RGB32);
    const uchar *place = spare.constBits();
    const QImage reused = TSoftwareVideoView::FrameImage(frame, target, std::move(spare));
    QCOMPARE(reused.constBits(), place);
    QCOMPARE(reused, image);
}

void TestSoftwareVideo::resamplingRefusesAnImpossibleSize()
{
    const QVideoFrame frame = patternFrame(QSize(8, 8));
    QVERIFY(TSoftwareVideoView::FrameImage(frame, QSize(0, 5)).isNull());
    QVERIFY(TSoftwareVideoView::FrameImage(frame, QSize(100000, 100000)).isNull());
}

// In a window drawn in software: the picture fills the fitted area at the item's size, and
// a paused picture follows the item when it is resized.
void TestSoftwareVideo::viewDrawsAtTheShownSize()
{
    QQuickWindow window;
    window.setColor(Qt::green);
    window.resize(240, 180);
    TSoftwareVideoView view(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A frame that comes while the view has no area yet waits for one.
    const Yuv red{81, 90, 240};
    const Yuv blue{41, 240, 110};
    view.videoSink()->setVideoFrame(halvesFrame(QSize(64, 36), red, blue));
    window.grabWindow();   // a drawing pass with the view at 0 x 0
    QCOMPARE(view.framesDrawn(), 0);
    view.setSize(QSizeF(240, 180));
    QTRY_COMPARE_WITH_TIMEOUT(view.framesDrawn(), 1, 10000);
    // 64 x 36 fitted into 240 x 180: 240 x 135, with 22 rows above and 23 below.
    const auto shows = [&window](QList<QPair<QPoint, QRgb>> expected) {
        const QImage grab = window.grabWindow();
        for (const auto &[at, colour] : expected)
            if (!near(grab.pixel(at), colour))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shows({{{5, 90}, qRgb(255, 0, 0)},
                                    {{234, 90}, qRgb(0, 0, 255)},
                                    {{60, 10}, qRgb(0, 255, 0)},
                                    {{60, 23}, qRgb(255, 0, 0)},
                                    {{120, 170}, qRgb(0, 255, 0)}}),
                             10000);

    // Resized with no new frame: the same picture, now 120 x 68, at the left.
    view.setSize(QSizeF(120, 180));
    QTRY_VERIFY_WITH_TIMEOUT(shows({{{5, 90}, qRgb(255, 0, 0)},
                                    {{114, 90}, qRgb(0, 0, 255)},
                                    {{180, 90}, qRgb(0, 255, 0)},
                                    {{60, 40}, qRgb(0, 255, 0)}}),
                             10000);
    QCOMPARE(view.framesDrawn(), 1);
}

void TestSoftwareVideo::rgbFrameKeepsItsPixels()
{
    // The 32-bit RGB layout of this machine's byte order.
    const QVideoFrameFormat::PixelFormat rgb32 = QSysInfo::ByteOrder == QSysInfo::LittleEndian
        ? QVideoFrameFormat::Format_BGRX8888
        : QVideoFrameFormat::Format_XRGB8888;
    QVideoFrame frame(QVideoFrameFormat(QSize(3, 2), rgb32));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    const QImage::Format imageFormat = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    QVERIFY(imageFormat != QImage::Format_Invalid);
    QImage target(frame.bits(0), 3, 2, frame.bytesPerLine(0), imageFormat);
    target.fill(QColor(10, 200, 30));
    target.setPixelColor(2, 1, QColor(250, 5, 120));
    frame.unmap();

    const QImage image = TSoftwareVideoView::FrameImage(frame);
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(10, 200, 30));
    QCOMPARE(QColor(image.pixel(2, 1)), QColor(250, 5, 120));
}

void TestSoftwareVideo::unreadableFrameGivesNoImage()
{
    QVERIFY(TSoftwareVideoView::FrameImage(QVideoFrame()).isNull());
}

int main(int argc, char *argv[])
{
    // The view is the picture of the scene graph that draws in software.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestSoftwareVideo test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_softwarevideo.moc"
