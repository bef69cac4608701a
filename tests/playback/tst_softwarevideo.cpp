// The video frames as the software-drawn player scene shows them: each pixel format the
// media stack hands over turned into the right colours.
#include <QTest>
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

QTEST_MAIN(TestSoftwareVideo)
#include "tst_softwarevideo.moc"
