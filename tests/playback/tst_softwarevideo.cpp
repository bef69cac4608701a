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

} // namespace

class TestSoftwareVideo : public QObject
{
    Q_OBJECT
private slots:
    void yuvFormats_data();
    void yuvFormats();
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
