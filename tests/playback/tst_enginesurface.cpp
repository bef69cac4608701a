// The engine's native surface in a plain window: the id handed to the engine always
// belongs to a live window under the window as it is now.
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "playback/EngineSurface.h"

namespace {

struct SurfaceFixture {
    QWidget window;
    QWidget *videoPanel = new QWidget(&window);
    QList<QWidget *> reported;   // each surface the window was told about
    EngineSurface surface{videoPanel, hooks()};

    SurfaceFixture()
    {
        window.resize(320, 240);
        videoPanel->setGeometry(10, 20, 300, 200);
        surface.Build();
    }

    EngineSurface::Hooks hooks()
    {
        EngineSurface::Hooks h;
        h.rebuilt = [this](QWidget *made) { reported.append(made); };
        return h;
    }

    bool showWindow()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window, 20000);
    }

    quint64 topId() const { return window.windowHandle() ? window.windowHandle()->winId() : 0; }
};

} // namespace

class EngineSurfaceTest : public QObject
{
    Q_OBJECT
private slots:
    // While the window stays the same, the engine keeps its surface: a second run gets
    // the same id, and nothing is made anew under a picture that is showing.
    void theSameWindowKeepsTheSurface()
    {
        SurfaceFixture f;
        QVERIFY(f.showWindow());
        const quint64 first = f.surface.Prepare();
        QPointer<QWidget> made = f.surface.widget();
        const int builds = f.reported.size();
        QCOMPARE(f.surface.Prepare(), first);
        QCOMPARE(f.surface.widget(), made.data());
        QCOMPARE(f.reported.size(), builds);
        QVERIFY(made->isVisible());
        QCOMPARE(made->geometry(), QRect(0, 0, 300, 200));
        QCOMPARE(first, static_cast<quint64>(made->winId()));
    }

    // The window system makes the main window anew when its topmost flag changes: the
    // surface made under the old one is replaced, the new id is the new surface's, and the
    // new surface keeps the panel's pointer shape (hidden in fullscreen) and its palette.
    void aWindowMadeAnewGetsANewSurface()
    {
        SurfaceFixture f;
        QVERIFY(f.showWindow());
        f.surface.Prepare();
        QPointer<QWidget> old = f.surface.widget();
        const quint64 oldTop = f.topId();
        f.videoPanel->setCursor(Qt::BlankCursor);

        f.window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        QVERIFY(f.showWindow());
        QVERIFY2(f.topId() != oldTop, "the window system kept the old window; the case does not arise");

        const quint64 id = f.surface.Prepare();
        QVERIFY(old.isNull());
        QWidget *made = f.surface.widget();
        QVERIFY(made);
        QCOMPARE(f.reported.last(), made);
        QCOMPARE(id, static_cast<quint64>(made->winId()));
        QVERIFY(made->windowHandle());
        QCOMPARE(made->windowHandle()->parent(), f.window.windowHandle());
        QVERIFY(made->isVisible());
        QCOMPARE(made->geometry(), QRect(0, 0, 300, 200));
        QCOMPARE(made->cursor().shape(), Qt::BlankCursor);
        QCOMPARE(made->palette().color(QPalette::Window), f.videoPanel->palette().color(QPalette::Window));
        // And it is kept from then on.
        QCOMPARE(f.surface.Prepare(), id);
    }

    // Made again while hidden (no run), the surface stays hidden in the old one's place.
    void aRebuildKeepsPlaceAndVisibility()
    {
        SurfaceFixture f;
        QVERIFY(f.showWindow());
        f.surface.Prepare();
        f.surface.widget()->setGeometry(5, 6, 70, 80);
        f.surface.widget()->hide();
        f.surface.Build();
        QCOMPARE(f.surface.widget()->geometry(), QRect(5, 6, 70, 80));
        QVERIFY(f.surface.widget()->isHidden());
    }
};

QTEST_MAIN(EngineSurfaceTest)
#include "tst_enginesurface.moc"
