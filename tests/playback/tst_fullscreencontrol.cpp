// Fullscreen on plain widgets, without the program: in and out with the normal window
// back exactly, the picture fitted on the monitor, the switch only while something shows,
// the monitor chosen, the floating bar and the pointer at rest, dragging the bar.
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "flash/ShockwaveFlashEx.h"
#include "playback/FullscreenControl.h"

namespace {
constexpr int kLong = 30000;   // generous: the machine is shared
const QRect kMonitor(0, 0, 1280, 800);   // the test display's one monitor
const QRect kWindow(60, 70, 600, 420);
const QRect kPanel(3, 20, 594, 345);

// A window with what fullscreen changes, and a record of what it asked of the rest.
struct FullscreenFixture {
    QWidget window;
    FullscreenWidgets w;
    QWidget *surface = nullptr;
    QTimer mousetimer;
    QAction fullscreen1{QStringLiteral("Go Fullscreen")};
    QAction AlwayOnTop1{QStringLiteral("Always On Top")};

    bool engineShows = true;
    QSize picture;
    bool scenePlays = false;
    int displayEntry = 0;
    QStringList log;
    QList<bool> topmost;
    int frameResets = 0;
    std::unique_ptr<TFullscreenControl> control;

    FullscreenFixture()
    {
        AlwayOnTop1.setCheckable(true);
        mousetimer.setInterval(1000);
        w.window = &window;
        w.Shape1 = new QWidget(&window);
        w.videopanel = new QWidget(&window);
        surface = new QWidget(w.videopanel);
        w.Player = new QWidget(w.videopanel);
        w.flvplayer = new TShockwaveFlashEx(w.videopanel);
        for (int k = 0; k < 4; ++k)
            w.chrome.append(new QWidget(&window));
        const auto popup = [&](QSize size) {
            auto *p = new QWidget(&window, Qt::Tool | Qt::FramelessWindowHint);
            p->resize(size);
            p->hide();
            return p;
        };
        w.fullscreenpan = popup(QSize(350, 60));
        w.volume = popup(QSize(16, 55));
        w.volume2 = popup(QSize(16, 55));
        w.mousetimer = &mousetimer;
        w.fullscreen1 = &fullscreen1;
        w.AlwayOnTop1 = &AlwayOnTop1;

        FullscreenHooks hooks;
        hooks.engineShows = [this] { return engineShows; };
        hooks.runningPictureSize = [this] { return picture; };
        hooks.playerScenePlays = [this] { return scenePlays; };
        hooks.chosenDisplayEntry = [this] { return displayEntry; };
        hooks.log = [this](const QString &line) { log.append(line); };
        hooks.setTopmost = [this](bool on) { topmost.append(on); };
        hooks.engineSurface = [this] { return surface; };
        hooks.videoAreaHeight = [this] { return window.height() - 75; };
        hooks.resetButtonFrames = [this] { ++frameResets; };
        control = std::make_unique<TFullscreenControl>(w, std::move(hooks));
    }

    void show()
    {
        window.setGeometry(kWindow);
        w.videopanel->setGeometry(kPanel);
        w.Shape1->setGeometry(kPanel);
        surface->setGeometry(QRect(QPoint(0, 0), kPanel.size()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), kWindow, kLong);
    }

    QStringList panelLines() const
    {
        QStringList out;
        for (const QString &line : log) {
            if (line.startsWith(QStringLiteral("videopanel")) || line.startsWith(QStringLiteral("video aspect")))
                out.append(line);
        }
        return out;
    }
};

void moveCursorTo(QPoint at)
{
    QCursor::setPos(at);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), at, kLong);
}
} // namespace

class FullscreenControlTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), kMonitor);
    }

    void inAndOutRestoresTheNormalWindow_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("alwaysOnTop");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("4:3 picture, height-bound")
            << QSize(320, 240) << false << QRect(107, 0, 1066, 800)
            << QStringList{"videopanel left: 107", "videopanel top: 0", "videopanel height: 800",
                           "videopanel width: 1066", "video aspect: 1"};
        QTest::newRow("wide picture, width-bound, always on top")
            << QSize(10000, 100) << true << QRect(0, 394, 1280, 12)
            << QStringList{"videopanel left: 0", "videopanel top: 394", "videopanel height: 12",
                           "videopanel width: 1280", "video aspect: 106"};
        // Squeezed to no height: no aspect to divide by, and no crash.
        QTest::newRow("a sliver of a picture")
            << QSize(100000, 1) << false << QRect(0, 400, 1280, 0)
            << QStringList{"videopanel left: 0", "videopanel top: 400", "videopanel height: 0",
                           "videopanel width: 1280", "video aspect: 0"};
        QTest::newRow("sound only") << QSize() << false << kMonitor << QStringList();
    }

    void inAndOutRestoresTheNormalWindow()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, alwaysOnTop);
        QFETCH(QRect, panel);
        QFETCH(QStringList, lines);
        FullscreenFixture f;
        f.show();
        f.picture = picture;
        f.AlwayOnTop1.setChecked(alwaysOnTop);

        f.control->SetFullscreen(true);
        QVERIFY(f.control->isOn());
        QTRY_COMPARE_WITH_TIMEOUT(f.window.geometry(), kMonitor, kLong);
        QCOMPARE(f.w.videopanel->geometry(), panel);
        QCOMPARE(f.surface->geometry(), QRect(QPoint(0, 0), panel.size()));
        QCOMPARE(f.w.Shape1->geometry(), kMonitor);
        QCOMPARE(f.panelLines(), lines);
        for (const QWidget *chrome : f.w.chrome)
            QVERIFY(chrome->isHidden());
        // The floating bar centred near the bottom of the monitor; the pointer hidden.
        QVERIFY(f.w.fullscreenpan->isVisible());
        QCOMPARE(f.w.fullscreenpan->pos(), QPoint((1280 - 350) / 2, 800 - 60 - 40));
        QCOMPARE(f.fullscreen1.text(), QStringLiteral("Close Fullscreen"));
        QVERIFY(f.mousetimer.isActive());
        for (const QWidget *shown : {f.w.videopanel, f.w.Shape1, f.surface})
            QCOMPARE(shown->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(f.topmost, QList<bool>{true});
        // Not the player scene's turn: it is out of the way.
        QVERIFY(f.w.flvplayer->isHidden());

        f.control->SetFullscreen(false);
        QVERIFY(!f.control->isOn());
        QTRY_COMPARE_WITH_TIMEOUT(f.window.geometry(), kWindow, kLong);
        QCOMPARE(f.w.videopanel->geometry(), kPanel);
        QCOMPARE(f.surface->geometry(), QRect(QPoint(0, 0), kPanel.size()));
        QCOMPARE(f.w.Shape1->geometry(), QRect(3, 20, 600 - 6, 420 - 75));
        for (const QWidget *chrome : f.w.chrome)
            QVERIFY(chrome->isVisible());
        QVERIFY(f.w.fullscreenpan->isHidden());
        QCOMPARE(f.fullscreen1.text(), QStringLiteral("Go Fullscreen"));
        QVERIFY(!f.mousetimer.isActive());
        for (const QWidget *shown : {f.w.videopanel, f.w.Shape1, f.surface})
            QCOMPARE(shown->cursor().shape(), Qt::ArrowCursor);
        // Always on top, as the window menu says, survives the trip.
        if (alwaysOnTop)
            QCOMPARE(f.topmost, QList<bool>{true});
        else
            QCOMPARE(f.topmost, (QList<bool>{true, false}));
    }

    // The player scene stays on show and takes the whole monitor, then the panel again.
    void playerSceneFillsTheMonitor()
    {
        FullscreenFixture f;
        f.show();
        f.scenePlays = true;
        f.engineShows = false;
        f.control->fullscreen1Click();
        QVERIFY(f.control->isOn());
        QVERIFY(f.w.flvplayer->isVisible());
        QCOMPARE(f.w.flvplayer->geometry(), kMonitor);
        QCOMPARE(f.w.Player->geometry(), kMonitor);
        QCOMPARE(f.w.videopanel->geometry(), kMonitor);
        f.control->fullscreen1Click();
        QVERIFY(!f.control->isOn());
        QTRY_COMPARE_WITH_TIMEOUT(f.window.geometry(), kWindow, kLong);
        QVERIFY(f.w.flvplayer->isVisible());
        QCOMPARE(f.w.flvplayer->geometry(), QRect(QPoint(0, 0), kPanel.size()));
        QCOMPARE(f.w.Player->geometry(), QRect(QPoint(0, 0), kPanel.size()));
    }

    void switchesOnlyWhileSomethingShows_data()
    {
        QTest::addColumn<bool>("engineShows");
        QTest::addColumn<bool>("scenePlays");
        QTest::addColumn<bool>("switches");
        QTest::newRow("nothing") << false << false << false;
        QTest::newRow("the engine's picture") << true << false << true;
        QTest::newRow("the player scene") << false << true << true;
    }

    void switchesOnlyWhileSomethingShows()
    {
        QFETCH(bool, engineShows);
        QFETCH(bool, scenePlays);
        QFETCH(bool, switches);
        FullscreenFixture f;
        f.show();
        f.engineShows = engineShows;
        f.scenePlays = scenePlays;
        f.control->fullscreen1Click();
        QCOMPARE(f.control->isOn(), switches);
        if (!switches) {
            QCOMPARE(f.window.geometry(), kWindow);
            QVERIFY(f.w.fullscreenpan->isHidden());
            QVERIFY(f.topmost.isEmpty());
        }
        f.control->fullscreen1Click();
        QVERIFY(!f.control->isOn());
        QTRY_COMPARE_WITH_TIMEOUT(f.window.geometry(), kWindow, kLong);
    }

    void chosenMonitor_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("lines");
        const QStringList primaryLines{"Selected Display: 0", "Display Left: 0", "Display Top: 0",
                                       "Display Width: 1280", "Display Height: 800"};
        // The primary monitor by default, without a word in the log.
        QTest::newRow("primary") << 0 << QStringList();
        QTest::newRow("monitor 1") << 1 << primaryLines;
        // A monitor that has gone since the list was made: the primary one stands in.
        QTest::newRow("monitor gone") << 4 << primaryLines;
    }

    void chosenMonitor()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, lines);
        FullscreenFixture f;
        f.displayEntry = entry;
        QRect bounds;
        bool chosenIsPrimary = false;
        QCOMPARE(f.control->FullscreenMonitor(bounds, chosenIsPrimary), 0);
        QCOMPARE(bounds, kMonitor);
        QVERIFY(chosenIsPrimary);
        QCOMPARE(f.log, lines);
    }

    // The floating bar shows while the pointer moves and goes, with the pointer, after
    // the fourth tick at rest; the ticks that run in the normal window change nothing.
    void barAndPointerRest()
    {
        FullscreenFixture f;
        f.show();
        f.picture = QSize(320, 240);
        moveCursorTo(QPoint(30, 30));
        for (int tick = 0; tick < 6; ++tick)
            f.control->IdleTick();
        QCOMPARE(f.w.videopanel->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(f.control->idleTicks(), 0);

        f.control->SetFullscreen(true);
        // The ticks are counted here: the timer runs, but never comes round by itself.
        f.mousetimer.setInterval(24 * 3600 * 1000);
        f.mousetimer.stop();
        f.control->VideoMouseMove(QPoint(40, 40));
        // A movement starts the count of the pointer's rest.
        QVERIFY(f.mousetimer.isActive());
        QCOMPARE(f.w.videopanel->cursor().shape(), Qt::ArrowCursor);
        // The bar's volume pop-up, away from the pointer as well.
        f.w.volume2->move(600, 300);
        f.w.volume2->show();
        for (int tick = 1; tick <= 3; ++tick) {
            f.control->IdleTick();
            QVERIFY2(f.w.fullscreenpan->isVisible(), qPrintable(QString::number(tick)));
        }
        f.control->IdleTick();
        QVERIFY(f.w.fullscreenpan->isHidden());
        QVERIFY(f.w.volume2->isHidden());
        QCOMPARE(f.w.videopanel->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(f.surface->cursor().shape(), Qt::BlankCursor);
        // All hidden: the timer rests until the pointer moves.
        QVERIFY(!f.mousetimer.isActive());
        // A report without movement is no activity; a movement is.
        f.control->VideoMouseMove(QPoint(40, 40));
        QVERIFY(f.w.fullscreenpan->isHidden());
        f.control->IdleTick();
        f.control->VideoMouseMove(QPoint(41, 40));
        QVERIFY(f.w.fullscreenpan->isVisible());
        QVERIFY(f.mousetimer.isActive());
        QCOMPARE(f.control->idleTicks(), 0);
        QCOMPARE(f.w.videopanel->cursor().shape(), Qt::ArrowCursor);
        // The pointer resting on the bar keeps it.
        moveCursorTo(f.w.fullscreenpan->geometry().center());
        for (int tick = 0; tick < 8; ++tick)
            f.control->IdleTick();
        QVERIFY(f.w.fullscreenpan->isVisible());
        f.control->SetFullscreen(false);
    }

    void barDragsUntilLetGoOrLeft()
    {
        FullscreenFixture f;
        f.show();
        f.control->SetFullscreen(true);
        const QPoint start = f.w.fullscreenpan->pos();
        f.w.volume2->show();
        f.control->setIdleTicks(3);
        f.control->Image4MouseDown(QPoint(100, 30));
        QVERIFY(f.w.volume2->isHidden());
        // The picture moves with the bar: the grabbed point stays under the pointer.
        f.control->Image4MouseMove(QPoint(130, 10));
        QCOMPARE(f.w.fullscreenpan->pos(), start + QPoint(30, -20));
        QCOMPARE(f.control->idleTicks(), 0);
        QCOMPARE(f.frameResets, 1);
        f.control->Image4MouseUp();
        f.control->Image4MouseMove(QPoint(200, 40));
        QCOMPARE(f.w.fullscreenpan->pos(), start + QPoint(30, -20));
        // A drag still held when fullscreen ends does not go on in the next fullscreen.
        f.control->Image4MouseDown(QPoint(100, 30));
        f.control->SetFullscreen(false);
        QVERIFY(!f.control->barDragging());
        f.control->SetFullscreen(true);
        const QPoint again = f.w.fullscreenpan->pos();
        f.control->Image4MouseMove(QPoint(150, 50));
        QCOMPARE(f.w.fullscreenpan->pos(), again);
        f.control->SetFullscreen(false);
    }

    // The surface the engine draws into is made anew now and then: fullscreen places
    // and hides the pointer on the one that exists now.
    void followsANewEngineSurface()
    {
        FullscreenFixture f;
        f.show();
        f.picture = QSize(320, 240);
        delete f.surface;
        f.surface = new QWidget(f.w.videopanel);
        f.control->SetFullscreen(true);
        QCOMPARE(f.surface->geometry(), QRect(0, 0, 1066, 800));
        QCOMPARE(f.surface->cursor().shape(), Qt::BlankCursor);
        f.control->SetFullscreen(false);
        QCOMPARE(f.surface->geometry(), QRect(QPoint(0, 0), kPanel.size()));
        QCOMPARE(f.surface->cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(FullscreenControlTest)
#include "tst_fullscreencontrol.moc"
