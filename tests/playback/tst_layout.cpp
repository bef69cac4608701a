// The skinned window: its arrangement, the button frames, the grip, moving the window,
// fitting the engine's picture, the volume pop-ups above it, and pictures of it all.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "ChromeTestSupport.h"
#include "common/TestMedia.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"
#include "playback/VideoFit.h"

using namespace chrome;

namespace {
QImage frameOf(const QString &file, QSize frame, int index)
{
    const QPixmap strip = SkinPicture(file, QSize(frame.width() * 3, frame.height()));
    return strip.toImage().copy(QRect(QPoint(index * frame.width(), 0), frame));
}

// The button's panel as it is drawn now (only the frame on show).
QImage shownFrame(TSkinImage *button)
{
    return button->parentWidget()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool sameFrame(const QImage &shown, const QImage &expected)
{
    if (shown.size() != expected.size())
        return false;
    // Compared where the frame is opaque (the panel's background shows elsewhere).
    int compared = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            if (qAlpha(e) < 255)
                continue;
            ++compared;
            if (!near(shown.pixel(x, y), e, 2))
                return false;
        }
    }
    return compared > shown.width() * shown.height() / 3;
}
} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestMedia::ShortVideo();
        TestMedia::LongVideoTwoAudio();
        TestMedia::SoundOnly();
    }

    void skinArrangementFollowsTheWindowSize()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        w->resize(700, 450);
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), QSize(700, 450), kLong);
        w->LayoutVideo();
        QCOMPARE(w->topbar->geometry(), QRect(3, 4, 694, 16));
        QCOMPARE(w->bottombar->geometry(), QRect(3, 450 - 16 - 4, 694, 16));
        QCOMPARE(w->controls->geometry(), QRect(3, 430 - 35, 694, 35));
        QCOMPARE(w->controlspan->geometry(), QRect(694 / 2 - 481 / 2, 0, 481, 35));
        QCOMPARE(w->sizer->geometry(), QRect(700 - 12, 450 - 26, 12, 26));
        QCOMPARE(w->Image8->geometry(), QRect(0, 0, 700, 450));
        const int VH = 450 - 35 - 16 - 16 - 8;
        QCOMPARE(w->videopanel->geometry(), QRect(3, 20, 694, VH));
        QCOMPARE(w->Shape1->geometry(), w->videopanel->geometry());
        QCOMPARE(w->Player->geometry(), QRect(0, 0, 694, VH));
        // The pop-up's bottom one pixel into the control bar, over the volume button.
        QCOMPARE(w->PlaceOf(w->volume).y(), w->controls->y() - 55 + 1);
        QCOMPARE(w->PlaceOf(w->volume).x(), w->volumebutton->parentWidget()->mapTo(w, QPoint(0, 0)).x());
        QCOMPARE(w->closepan->x(), w->bottombar->width() - w->closepan->width() - 4);
        // The sizes the arithmetic relies on.
        QCOMPARE(w->Panel3->width(), 255);
        QCOMPARE(w->pbar->geometry(), QRect(1, 0, 254, 10));
        QCOMPARE(w->pospan->width(), 150);
        QCOMPARE(w->pbarfs->geometry(), QRect(1, 0, 149, 10));
        QCOMPARE(w->fullscreenpan->size(), QSize(350, 60));
        QCOMPARE(w->volume->size(), QSize(16, 55));
        QCOMPARE(w->volumescroll->size(), QSize(8, 50));
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(w->fullscreenpan->isHidden());
        QVERIFY(w->volume->isHidden());
    }

    void videoFitTable_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QRect>("fit");
        // 734 x 497 window: cw 728, ch 422.
        QTest::newRow("wide video, width-bound") << QSize(728, 422) << QSize(640, 352) << QRect(0, 11, 728, 400);
        QTest::newRow("4:3 video, height-bound") << QSize(728, 422) << QSize(320, 240) << QRect(83, 0, 562, 422);
        QTest::newRow("no picture size") << QSize(728, 422) << QSize(0, 0) << QRect(0, 0, 728, 422);
        QTest::newRow("tiny area") << QSize(1, 1) << QSize(640, 352) << QRect(0, 0, 1, 1);
        QTest::newRow("very wide video") << QSize(100, 50) << QSize(10000, 1) << QRect(0, 25, 100, 0);
    }

    void videoFitTable()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, video);
        QFETCH(QRect, fit);
        QCOMPARE(FitVideoInArea(area.width(), area.height(), video.width(), video.height()), fit);
    }

    void engineVideoIsFittedInTheWindow()
    {
        const QString wide = TestMedia::Make(QStringLiteral("wide-640x352.avi"),
                                             {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                              QStringLiteral("testsrc=size=640x352:rate=25:duration=20"),
                                              QStringLiteral("-c:v"), QStringLiteral("mpeg4")});
        ProgramFixture program;
        TMainForm *w = program.main();
        w->resize(734, 497);
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), QSize(734, 497), kLong);
        startPlaying(program, wide);
        w->LayoutVideo();
        QCOMPARE(w->videopanel->geometry(), QRect(3, 31, 728, 400));
        QCOMPARE(w->Shape1->geometry(), QRect(3, 20, 728, 422));
        QCOMPARE(w->engineSurface->geometry(), QRect(0, 0, 728, 400));

        // What a person sees: the engine's picture inside the skin. The picture is drawn:
        // the middle of the panel is not the colour key.
        const QPoint middle = w->videopanel->geometry().center();
        QTRY_VERIFY_WITH_TIMEOUT(!near(screenPicture(w).pixel(middle), qRgb(1, 1, 1), 4), kLong);
        saveScreenshot(screenPicture(w), QStringLiteral("playing.png"));
        w->Button2Click();
    }

    void soundOnlyKeepsTheUnfittedPanelAndFullscreenCopes()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::SoundOnly());
        QCOMPARE(program.core()->videoWidth, 0);
        w->LayoutVideo();
        const int VH = w->height() - 35 - 16 - 16 - 8;
        QCOMPARE(w->videopanel->geometry(), QRect(3, 20, w->width() - 6, VH));
        const QRect before = w->geometry();
        w->fullscreen1Click();
        QVERIFY(w->fullscreenControl().isOn());
        QVERIFY(w->videopanel->width() > 0);
        w->fullscreen1Click();
        QVERIFY(!w->fullscreenControl().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), before, kLong);
        w->Button2Click();
    }

    void gripResizesAndStopsAtTheMinimum()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        const QSize minimum(490, 240);
        w->move(100, 100);
        QTRY_COMPARE_WITH_TIMEOUT(w->pos(), QPoint(100, 100), kLong);
        const QPoint grip(5, 5);
        QTest::mousePress(w->sizer, Qt::LeftButton, {}, grip);
        QVERIFY(w->skinLayout().isSizing());
        // Dragged 50 right of and 30 below the window's corner: the smallest window.
        QCursor::setPos(w->pos() + QPoint(50, 30));
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), w->pos() + QPoint(50, 30), kLong);
        QTest::mouseMove(w->sizer, w->sizer->mapFromGlobal(QCursor::pos()));
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), minimum, kLong);
        // Every control is still whole in it and within reach.
        const QRect inside = w->rect();
        QCOMPARE(w->sizer->geometry(), QRect(minimum.width() - 12, minimum.height() - 26, 12, 26));
        for (QWidget *control : {static_cast<QWidget *>(w->controlspan), static_cast<QWidget *>(w->closepan),
                                 static_cast<QWidget *>(w->menupan), w->playbutton->parentWidget(),
                                 w->stopbutton->parentWidget(), w->volumebutton->parentWidget(),
                                 static_cast<QWidget *>(w->Panel3), static_cast<QWidget *>(w->time)}) {
            const QRect place(control->mapTo(w, QPoint(0, 0)), control->size());
            QVERIFY2(inside.contains(place), qPrintable(control->objectName()));
        }
        QVERIFY(w->controlspan->x() >= 0);
        QVERIFY(w->closepan->x() > w->menupan->x() + w->menupan->width());
        // The volume pop-up opens above the control bar, over the video area.
        QVERIFY(w->PlaceOf(w->volume).y() >= w->topbar->y() + w->topbar->height());
        // Further out: the window follows the pointer (+7).
        QCursor::setPos(w->pos() + QPoint(600, 300));
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), w->pos() + QPoint(600, 300), kLong);
        QTest::mouseMove(w->sizer, w->sizer->mapFromGlobal(QCursor::pos()));
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), QSize(607, 307), kLong);
        QTest::mouseRelease(w->sizer, Qt::LeftButton, {}, w->sizer->mapFromGlobal(QCursor::pos()));
        QVERIFY(!w->skinLayout().isSizing());
        // Moves without the grip held change nothing.
        QCursor::setPos(w->pos() + QPoint(700, 500));
        QTest::mouseMove(w->sizer, QPoint(3, 3));
        QCOMPARE(w->size(), QSize(607, 307));
        // Nor does any other way of making it smaller go below the minimum.
        w->resize(120, 100);
        QTRY_COMPARE_WITH_TIMEOUT(w->size(), minimum, kLong);
    }

    void buttonFramesFollowTheMouse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("play") << "playbutton" << "play.svg" << QSize(29, 29);
        QTest::newRow("stop") << "stopbutton" << "stop.svg" << QSize(29, 29);
        QTest::newRow("volume") << "volumebutton" << "volume.svg" << QSize(16, 23);
        QTest::newRow("close") << "closebutton" << "close.svg" << QSize(14, 14);
        QTest::newRow("menu") << "Image3" << "menu.svg" << QSize(48, 14);
    }

    void buttonFramesFollowTheMouse()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QSize, frame);
        ProgramFixture program(false);
        TMainForm *w = program.main();
        auto *button = w->findChild<TSkinImage *>(name);
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(frame.width() * 3, frame.height()));
        QCOMPARE(button->parentWidget()->size(), frame);
        // The three frames of the strip differ from one another.
        QVERIFY(frameOf(file, frame, 0) != frameOf(file, frame, 1));
        QVERIFY(frameOf(file, frame, 1) != frameOf(file, frame, 2));

        QVERIFY(sameFrame(shownFrame(button), frameOf(file, frame, 0)));
        // The close button's and the menu's clicks are not wanted here: no release on it.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(button->x(), (-2 * button->width()) / 3);
        QVERIFY(sameFrame(shownFrame(button), frameOf(file, frame, 2)));
        QTest::mouseMove(button, QPoint(4, 4));
        QCOMPARE(button->x(), -(button->width() / 3));
        QVERIFY(sameFrame(shownFrame(button), frameOf(file, frame, 1)));
        // A move over a background picture puts the buttons back, but not the menu button.
        QTest::mouseMove(w->Image10, QPoint(200, 5));
        if (name == QLatin1String("Image3"))
            QCOMPARE(button->x(), -(button->width() / 3));
        else
            QCOMPARE(button->x(), 0);
        w->PopupMenu2->close();
    }

    void menuButtonOpensTheWindowMenu()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        clickButton(w->Image3);
        QTRY_VERIFY_WITH_TIMEOUT(w->PopupMenu2->isVisible(), kLong);
        // Opened at the menu button, 20 pixels down (the menu's own frame shifts it a few pixels).
        const QPoint spot(w->x() + w->topbar->x() + w->menupan->x(), w->y() + w->topbar->y() + w->menupan->y() + 20);
        const QPoint off = w->PopupMenu2->pos() - spot;
        QVERIFY2(qAbs(off.x()) <= 6 && qAbs(off.y()) <= 3,
                 qPrintable(QStringLiteral("%1,%2").arg(w->PopupMenu2->x()).arg(w->PopupMenu2->y())));
        w->PopupMenu2->close();
    }

    void barsMoveTheWindow()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        w->move(50, 60);
        QTRY_COMPARE_WITH_TIMEOUT(w->pos(), QPoint(50, 60), kLong);
        QTest::mousePress(w->Image11, Qt::LeftButton, {}, QPoint(100, 5));
        QTest::mouseMove(w->Image11, QPoint(140, 25));
        QTest::mouseRelease(w->Image11, Qt::LeftButton, {}, QPoint(140, 25));
        QTRY_COMPARE_WITH_TIMEOUT(w->pos(), QPoint(90, 80), kLong);
    }

    void doubleClickWithNothingPlayingDoesNothing()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        const QRect before = w->geometry();
        QTest::mouseDClick(w->videopanel, Qt::LeftButton, {}, QPoint(20, 20));
        w->VideoDoubleClick();
        w->FormKeyDown(Qt::Key_F);
        QVERIFY(!w->fullscreenControl().isOn());
        QCOMPARE(w->geometry(), before);
        QVERIFY(w->fullscreenpan->isHidden());
    }

    void popUpsShowAboveTheEnginePicture()
    {
        ProgramFixture program;
        TMainForm *w = program.main();
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        w->LayoutVideo();
        // Windows of their own that belong to the main window.
        for (QWidget *popup : {w->volume, w->volume2, w->fullscreenpan}) {
            QVERIFY(popup->isWindow());
            QCOMPARE(popup->parentWidget(), w);
        }
        // Put the pop-up over the middle of the picture, where the engine draws.
        clickButton(w->volumebutton);
        QVERIFY(w->volume->isVisible());
        w->PlaceAt(w->volume, w->videopanel->geometry().center());
        // The engine keeps drawing frames under it: a second of them goes by.
        const int shownAt = program.core()->secondsPosition;
        QTRY_VERIFY_WITH_TIMEOUT(program.core()->secondsPosition >= shownAt + 2, kLong);
        const QImage popup = screenPicture(w->volume);
        // The pop-up's own fill beside the slider, not the video's colours.
        QVERIFY2(near(popup.pixel(2, 27), qRgb(0x13, 0x1a, 0x27)),
                 qPrintable(QColor(popup.pixel(2, 27)).name()));
        // A click on the video closes it.
        QTest::mouseClick(w->engineSurface, Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(w->volume->isHidden());
        w->Button2Click();
    }

    void menuWindowScreenshot()
    {
        ProgramFixture program(false);
        TMainForm *w = program.main();
        QTRY_VERIFY_WITH_TIMEOUT(w->Player->ReadyState() == 4, kLong);
        // The top bar shows the skin's navy, not an undrawn window.
        QTRY_VERIFY_WITH_TIMEOUT(near(screenPicture(w).pixel(w->width() / 2, 10), qRgb(0x18, 0x21, 0x31), 20), kLong);
        saveScreenshot(screenPicture(w), QStringLiteral("menu-window.png"));
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
