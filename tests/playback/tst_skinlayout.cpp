// The skin's arrangement on plain widgets, without the program: the bars, the grip and
// the video area follow the window, the engine's picture is fitted in the area, the volume
// pop-up sits over its button, and the grip resizes down to the window's minimum only.
#include <QCursor>
#include <QTest>
#include <QWidget>
#include <memory>

#include "playback/Skin.h"
#include "playback/SkinLayout.h"

namespace {
constexpr int kLong = 30000;   // generous: the machine is shared

// A window built as the program builds its skin: the sizes that matter, plain widgets.
struct SkinFixture {
    QWidget window;
    SkinLayoutWidgets w;
    QWidget *surface = nullptr;
    QSize picture;          // the engine's picture while it plays
    bool fullscreen = false;
    std::unique_ptr<TSkinLayout> layout;

    SkinFixture()
    {
        using namespace SkinSize;
        window.setMinimumSize(MinimumWindow);
        const auto child = [](QWidget *parent, QSize size = QSize(10, 10)) {
            auto *c = new QWidget(parent);
            c->resize(size);
            return c;
        };
        w.window = &window;
        w.Panel4 = child(&window);
        w.Image8 = child(w.Panel4);
        // Made before the bars, which would cover it if the layout did not raise it.
        w.sizer = child(&window, Grip);
        w.topbar = child(&window);
        w.topbar->setFixedHeight(BarHeight);
        w.Image11 = child(w.topbar);
        w.bottombar = child(&window);
        w.bottombar->setFixedHeight(BarHeight);
        w.Image10 = child(w.bottombar);
        w.controls = child(&window);
        w.controls->setFixedHeight(ControlBarHeight);
        w.Image12 = child(w.controls);
        w.controlspan = child(w.controls, QSize(ControlsGroupWidth, ControlBarHeight));
        w.closepan = child(w.topbar, CloseFrame);
        w.closepan->move(0, 1);
        w.Shape1 = child(&window);
        w.videopanel = child(&window);
        surface = child(w.videopanel);
        w.Player = child(w.videopanel);
        w.flvplayer = child(w.videopanel);
        // The pop-ups are windows of their own.
        const auto popup = [&](QSize size) {
            auto *p = new QWidget(&window, Qt::Tool | Qt::FramelessWindowHint);
            p->resize(size);
            return p;
        };
        w.fullscreenpan = popup(FullscreenBar);
        w.volume = popup(VolumePopup);
        w.volume2 = popup(VolumePopup);

        SkinLayoutHooks hooks;
        hooks.fullscreen = [this] { return fullscreen; };
        hooks.playingPictureSize = [this] { return picture; };
        hooks.engineSurface = [this] { return surface; };
        layout = std::make_unique<TSkinLayout>(w, std::move(hooks));
    }

    void showAt(QRect bounds)
    {
        window.setGeometry(bounds);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), bounds, kLong);
    }
};
} // namespace

class SkinLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void arrangementFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first start") << QSize(550, 390);
        QTest::newRow("large") << QSize(1100, 700);
        QTest::newRow("smallest") << SkinSize::MinimumWindow;
        // An odd width: the controls group is centred by whole pixels.
        QTest::newRow("odd width") << QSize(733, 401);
    }

    void arrangementFollowsTheWindow()
    {
        QFETCH(QSize, size);
        SkinFixture skin;
        skin.showAt(QRect(QPoint(40, 30), size));
        skin.layout->LayoutVideo();
        const int W = size.width();
        const int H = size.height();
        const int VH = H - 35 - 16 - 16 - 8;
        QCOMPARE(skin.layout->videoAreaHeight(), VH);
        QCOMPARE(skin.w.Panel4->geometry(), QRect(0, 0, W, H));
        QCOMPARE(skin.w.Image8->geometry(), QRect(0, 0, W, H));
        QCOMPARE(skin.w.topbar->geometry(), QRect(3, 4, W - 6, 16));
        QCOMPARE(skin.w.bottombar->geometry(), QRect(3, H - 20, W - 6, 16));
        QCOMPARE(skin.w.controls->geometry(), QRect(3, H - 20 - 35, W - 6, 35));
        QCOMPARE(skin.w.controlspan->pos(), QPoint((W - 6) / 2 - 481 / 2, 0));
        for (QWidget *picture : {skin.w.Image11, skin.w.Image10, skin.w.Image12})
            QCOMPARE(picture->geometry(), QRect(0, 0, W - 6, picture->parentWidget()->height()));
        QCOMPARE(skin.w.sizer->geometry(), QRect(W - 12, H - 26, 12, 26));
        // No picture plays: the panel and the backdrop fill the video area, and so do the
        // engine's surface and both scenes.
        QCOMPARE(skin.w.videopanel->geometry(), QRect(3, 20, W - 6, VH));
        QCOMPARE(skin.w.Shape1->geometry(), QRect(3, 20, W - 6, VH));
        QCOMPARE(skin.surface->geometry(), QRect(0, 0, W - 6, VH));
        QCOMPARE(skin.w.Player->geometry(), QRect(0, 0, W - 6, VH));
        QCOMPARE(skin.w.flvplayer->geometry(), QRect(0, 0, W - 6, VH));
        // The volume pop-up: over the volume button, its bottom one pixel into the control bar.
        const QPoint popup = skin.layout->PlaceOf(skin.w.volume);
        QCOMPARE(popup.x(), skin.w.controlspan->mapTo(&skin.window, QPoint(446, 0)).x());
        QCOMPARE(popup.y(), skin.w.controls->y() - 55 + 1);
        // The close button at the right end of its bar.
        QCOMPARE(skin.w.closepan->geometry(), QRect(W - 6 - 14 - 4, 1, 14, 14));
        // The grip is on top, where the person can still reach it.
        QCOMPARE(skin.window.childAt(W - 6, H - 6), skin.w.sizer);
    }

    void enginePictureIsFittedInTheVideoArea_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("panel");
        // 734 x 497: the video area is 728 x 422, from (3, 20).
        QTest::newRow("wide, width-bound") << QSize(640, 352) << QRect(3, 31, 728, 400);
        QTest::newRow("4:3, height-bound") << QSize(320, 240) << QRect(86, 20, 562, 422);
        QTest::newRow("sound only") << QSize(0, 0) << QRect(3, 20, 728, 422);
        QTest::newRow("no height") << QSize(640, 0) << QRect(3, 20, 728, 422);
    }

    void enginePictureIsFittedInTheVideoArea()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, panel);
        SkinFixture skin;
        skin.showAt(QRect(40, 30, 734, 497));
        skin.picture = picture;
        skin.layout->setPending(true);
        skin.layout->LayoutVideo();
        QCOMPARE(skin.w.videopanel->geometry(), panel);
        // The backdrop keeps the whole area black around the picture.
        QCOMPARE(skin.w.Shape1->geometry(), QRect(3, 20, 728, 422));
        QCOMPARE(skin.surface->geometry(), QRect(QPoint(0, 0), panel.size()));
        // A layout asked for is made by any layout.
        QVERIFY(!skin.layout->isPending());
    }

    // In fullscreen the monitor's arrangement stays as fullscreen made it, whatever
    // resizes or layouts come in the meantime.
    void fullscreenLeavesEverythingAsItIs()
    {
        SkinFixture skin;
        skin.showAt(QRect(40, 30, 600, 400));
        skin.layout->LayoutVideo();
        skin.fullscreen = true;
        skin.w.videopanel->setGeometry(0, 0, 1000, 700);
        skin.window.resize(900, 650);
        QTRY_COMPARE_WITH_TIMEOUT(skin.window.size(), QSize(900, 650), kLong);
        skin.layout->resized();
        skin.layout->LayoutVideo();
        QCOMPARE(skin.w.videopanel->geometry(), QRect(0, 0, 1000, 700));
        QCOMPARE(skin.w.topbar->width(), 600 - 6);
        // Back in the window, a resize arranges again.
        skin.fullscreen = false;
        skin.layout->resized();
        QCOMPARE(skin.w.topbar->width(), 900 - 6);
        QCOMPARE(skin.w.videopanel->geometry(), QRect(3, 20, 894, 650 - 75));
    }

    // The surface the engine draws into is made anew now and then: the layout places the
    // one that exists now.
    void followsANewEngineSurface()
    {
        SkinFixture skin;
        skin.showAt(QRect(40, 30, 600, 400));
        delete skin.surface;
        skin.surface = new QWidget(skin.w.videopanel);
        skin.layout->LayoutVideo();
        QCOMPARE(skin.surface->geometry(), QRect(0, 0, 594, 400 - 75));
    }

    void gripResizesDownToTheMinimumOnly()
    {
        SkinFixture skin;
        skin.showAt(QRect(100, 100, 600, 400));
        skin.layout->sizerMouseDown();
        QVERIFY(skin.layout->isSizing());
        // The window's corner follows the pointer, 7 pixels past it.
        QCursor::setPos(QPoint(100 + 700, 100 + 450));
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(800, 550), kLong);
        skin.layout->sizerMouseMove();
        QTRY_COMPARE_WITH_TIMEOUT(skin.window.size(), QSize(707, 457), kLong);
        // Dragged past the top-left: never smaller than the minimum.
        QCursor::setPos(QPoint(110, 105));
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(110, 105), kLong);
        skin.layout->sizerMouseMove();
        QTRY_COMPARE_WITH_TIMEOUT(skin.window.size(), SkinSize::MinimumWindow, kLong);
        QCOMPARE(skin.w.sizer->geometry().bottomRight(),
                 QPoint(SkinSize::MinimumWindow.width() - 1, SkinSize::MinimumWindow.height() - 1));
        // Let go: the menu takes the video area, and moves no longer resize.
        skin.w.Player->resize(10, 10);
        skin.layout->sizerMouseUp();
        QVERIFY(!skin.layout->isSizing());
        QCOMPARE(skin.w.Player->geometry(),
                 QRect(0, 0, SkinSize::MinimumWindow.width() - 6, skin.layout->videoAreaHeight()));
        QCursor::setPos(QPoint(900, 700));
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), QPoint(900, 700), kLong);
        skin.layout->LayoutVideo();
        QCOMPARE(skin.window.size(), SkinSize::MinimumWindow);
    }
};

QTEST_MAIN(SkinLayoutTest)
#include "tst_skinlayout.moc"
