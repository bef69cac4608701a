// The window's chrome on plain widgets, without the program: the bars move the window
// (where the window system leaves that to the program, as on a bare X server), in the
// normal window only.
#include <QTest>
#include <QWidget>
#include <memory>

#include "playback/WindowChrome.h"

namespace {
constexpr int kLong = 30000;   // generous: the machine is shared

struct ChromeFixture {
    QWidget window;
    WindowChromeWidgets w;
    bool fullscreen = false;
    std::unique_ptr<TWindowChrome> chrome;

    ChromeFixture()
    {
        w.window = &window;
        w.volume = new QWidget(&window, Qt::Tool | Qt::FramelessWindowHint);
        w.volume->resize(16, 55);
        WindowChromeHooks hooks;
        hooks.fullscreen = [this] { return fullscreen; };
        hooks.setTopmost = [](bool) {};
        chrome = std::make_unique<TWindowChrome>(w, std::move(hooks));
        window.setGeometry(50, 60, 500, 300);
        window.show();
    }
};
} // namespace

class WindowChromeTest : public QObject
{
    Q_OBJECT
private slots:
    void barsMoveTheNormalWindowOnly()
    {
        ChromeFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_COMPARE_WITH_TIMEOUT(f.window.pos(), QPoint(50, 60), kLong);
        f.w.volume->show();
        // Grabbed at a point of the bar: the pop-up would stay behind, so it closes.
        f.chrome->BarMouseDown(QPoint(150, 70));
        QVERIFY(f.w.volume->isHidden());
        f.chrome->BarMouseMove(QPoint(190, 90));
        QTRY_COMPARE_WITH_TIMEOUT(f.window.pos(), QPoint(90, 80), kLong);
        // A fullscreen window stays where it is, whatever the bar reports.
        f.fullscreen = true;
        f.chrome->BarMouseMove(QPoint(300, 300));
        f.fullscreen = false;
        QCOMPARE(f.window.pos(), QPoint(90, 80));
        // Let go: moves no longer drag it.
        f.chrome->BarMouseUp();
        f.chrome->BarMouseMove(QPoint(400, 400));
        QCOMPARE(f.window.pos(), QPoint(90, 80));
    }
};

QTEST_MAIN(WindowChromeTest)
#include "tst_windowchrome.moc"
