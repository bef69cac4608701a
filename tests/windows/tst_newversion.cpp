// The new-version notice: shown once when the service offers a newer version, its page
// fetched from the service and drawn in the window, links handed to the desktop.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QWindow>

#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "common/RealInput.h"
#include "platform/PageClient.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"
#include "settings/SiteHosts.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "windows/NewVersionForm.h"

namespace {

constexpr int kLong = 20000;

QByteArray noticePage(const QByteArray &body)
{
    return "<html><head><style>body{margin:0;background:#000000;color:#dddddd}</style></head><body>"
           "<table width=\"100%\" cellpadding=\"18\"><tr><td>" + body + "</td></tr></table></body></html>";
}

// Points the service's address at the server for the life of the object.
class ServiceAt
{
public:
    explicit ServiceAt(const QString &root)
    {
        SiteHosts hosts = DefaultSiteHosts();
        hosts.serviceRoot = root;
        SetSiteHosts(hosts);
    }
    ~ServiceAt() { ResetSiteHosts(); }
};

// Counts the shows of a window.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget *window) { window->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// A window that counts the user's clicks and key presses, and tells of each key press.
class InputCounter : public QWidget
{
public:
    int mousePresses = 0;
    int keyPresses = 0;
    std::function<void()> onKey;

protected:
    void mousePressEvent(QMouseEvent *) override { ++mousePresses; }
    void keyPressEvent(QKeyEvent *) override
    {
        ++keyPresses;
        if (onKey)
            onKey();
    }
};

// The close strip's frame as the skin draws it.
QImage stripFrame(int frame)
{
    return SkinPicture(QStringLiteral("download-close.svg"), QSize(33, 10))
        .toImage()
        .copy(frame * 11, 0, 11, 10)
        .convertToFormat(QImage::Format_ARGB32);
}

// How many of the frame's opaque pixels the window shows otherwise at the close panel.
int pixelsUnlikeFrame(Tnewversion &notice, int frame)
{
    const QImage shown = notice.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = stripFrame(frame);
    const QPoint at = notice.closepan->mapTo(&notice, QPoint(0, 0));
    int unlike = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            if (qAlpha(want) == 255 && shown.pixel(at.x() + x, at.y() + y) != want)
                ++unlike;
        }
    return unlike;
}

// Light pixels (text) and how many colours the page area shows in a picture of the window.
struct PageAreaLook {
    int lightPixels = 0;
    int colours = 0;
};

PageAreaLook pageAreaLook(Tnewversion &notice)
{
    const QImage shown = notice.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area(notice.Panel2->mapTo(&notice, QPoint(0, 0)), notice.Panel2->size());
    PageAreaLook look;
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            colours.insert(pixel);
            if (qGray(pixel) > 150)
                ++look.lightPixels;
        }
    look.colours = colours.size();
    return look;
}

// Where the link to href sits in the page's view, in the view's coordinates.
QPoint linkPlace(QTextBrowser *view, const QString &href)
{
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(view->document());
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            return view->cursorRect(cursor).center();
        }
    return {-1, -1};
}

// The middle of the close strip's visible frame, on the screen.
QPoint closeButtonSpot(Tnewversion &notice)
{
    return notice.closepan->mapToGlobal(QPoint(notice.closepan->width() / 2, notice.closepan->height() / 2));
}

// Moves the pointer over the background, then onto the close strip (a pointer already
// in place would report no movement).
void pointAtCloseButton(Tnewversion &notice)
{
    QTest::mouseMove(notice.Image1, QPoint(100, 240));
    QTest::mouseMove(notice.closebutton, notice.closebutton->mapFromGlobal(closeButtonSpot(notice)));
}

// Presses and lets go where the pointer is over the strip; the strip moves under the
// pointer when its frame changes, so each event is placed from the screen position.
void pressCloseButton(Tnewversion &notice)
{
    QTest::mousePress(notice.closebutton, Qt::LeftButton, {}, notice.closebutton->mapFromGlobal(closeButtonSpot(notice)));
}

void releaseCloseButton(Tnewversion &notice)
{
    QTest::mouseRelease(notice.closebutton, Qt::LeftButton, {}, notice.closebutton->mapFromGlobal(closeButtonSpot(notice)));
}

// A notice with a client of its own, its page at server.
struct StandaloneNotice {
    explicit StandaloneNotice(const LoopbackHttpServer &server)
        : service(server.url(QString()))
    {
        notice.SetPageClient(&client);
        notice.openInBrowser = [this](const QUrl &address) { opened.append(address); };
    }
    ServiceAt service;
    TPageClient client;
    Tnewversion notice;
    QList<QUrl> opened;

    bool showAndLoad()
    {
        notice.show();
        if (!QTest::qWaitForWindowExposed(&notice, kLong))
            return false;
        return QTest::qWaitFor([this] { return !notice.loading(); }, kLong);
    }
};

} // namespace

class NewVersionTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ResetSiteHosts(); }

    void theMouseTimerShowsTheNoticeOnlyForAnUpdateAndOnce_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("no update") << false;
        QTest::newRow("update") << true;
    }

    void theMouseTimerShowsTheNoticeOnlyForAnUpdateAndOnce()
    {
        QFETCH(bool, update);
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"),
                      HttpResponse::text(noticePage("<p>Version 9.9.99 is out</p>")));
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                          ("[hosts]\nserviceRoot=" + service.url(QString())).toUtf8() + "\n"));
        ProgramFixture program({false, folder.path(), QString()});
        TMainForm *main = program.main();
        Tnewversion *notice = Forms().newversion;
        main->mousetimer->stop();   // the ticks are given here
        ShowCounter counter(notice);
        QVERIFY(!notice->isVisible());

        main->UpdateAvailable = update;
        main->mousetimerTimer();
        if (!update) {
            for (int tick = 0; tick < 3; ++tick)
                main->mousetimerTimer();
            QCoreApplication::processEvents();
            QVERIFY(!notice->isVisible());
            QCOMPARE(counter.shows, 0);
            QCOMPARE(service.requestCount(), 0);
            return;
        }

        QVERIFY(!main->UpdateAvailable);
        QVERIFY(notice->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(notice, kLong));
        QTRY_VERIFY_WITH_TIMEOUT(!notice->loading(), kLong);
        // The main window's page client fetched the page.
        QCOMPARE(service.requestCount(), 1);
        QCOMPARE(service.requests().first().path, QStringLiteral("/newversion/"));
        QVERIFY(notice->site->toPlainText().contains(QStringLiteral("Version 9.9.99 is out")));

        // Closed, it stays away for the rest of the run.
        pointAtCloseButton(*notice);
        pressCloseButton(*notice);
        releaseCloseButton(*notice);
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), kLong);
        for (int tick = 0; tick < 3; ++tick)
            main->mousetimerTimer();
        QCoreApplication::processEvents();
        QVERIFY(!notice->isVisible());
        QCOMPARE(counter.shows, 1);
        QCOMPARE(service.requestCount(), 1);
    }

    void theWindowHasItsPlaceAndCropsThePage()
    {
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"), HttpResponse::text(noticePage("<p>News</p>")));
        StandaloneNotice f(service);
        Tnewversion &notice = f.notice;
        QCOMPARE(notice.windowTitle(), QStringLiteral("New Version!"));
        QCOMPARE(notice.size(), QSize(350, 250));
        QVERIFY(notice.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(notice.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(notice.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(f.showAndLoad());

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2((notice.geometry().center() - screen.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("window at %1,%2").arg(notice.x()).arg(notice.y())));
        QCOMPARE(notice.Panel2->geometry(), QRect(3, 16, 344, 217));
        QCOMPARE(notice.closepan->geometry(), QRect(332, 3, 11, 10));
        QCOMPARE(notice.closebutton->size(), QSize(33, 10));
        QCOMPARE(notice.closebutton->cursor().shape(), Qt::PointingHandCursor);
        // The browser starts 2 pixels left of and 10 above the page area, and only the
        // page area's part of it shows.
        QCOMPARE(notice.site->size(), QSize(364, 237));
        QCOMPARE(notice.site->mapTo(notice.Panel2, QPoint(0, 0)), QPoint(-2, -10));
        const QRect pageAreaInBrowser(notice.site->mapFrom(notice.Panel2, QPoint(0, 0)), notice.Panel2->size());
        const QRect carrierInBrowser(notice.site->mapFrom(notice.Panel1, QPoint(0, 0)), notice.Panel1->size());
        QCOMPARE(notice.site->rect() & pageAreaInBrowser & carrierInBrowser, QRect(2, 10, 344, 217));
    }

    void thePageFromTheServiceIsDrawnInTheWindow()
    {
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"),
                      HttpResponse::text(noticePage("<p style=\"font-size:15px;color:#ffffff\">Version 9.9.99 is available</p>"
                                                    "<p>Smoother playback.</p>")));
        StandaloneNotice f(service);
        const PageAreaLook before = pageAreaLook(f.notice);
        QCOMPARE(before.lightPixels, 0);   // the page area is empty before the first show
        QVERIFY(f.showAndLoad());

        QCOMPARE(service.requestCount(), 1);
        const RecordedRequest request = service.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QStringLiteral("/newversion/"));
        const QString text = f.notice.site->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Version 9.9.99 is available")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Smoother playback.")));
        // The text is on the screen: the page area of the window's picture holds light text
        // on its dark ground.
        QTRY_VERIFY_WITH_TIMEOUT(pageAreaLook(f.notice).lightPixels > 100, kLong);
        QVERIFY(pageAreaLook(f.notice).colours > 10);
    }

    void theNoticeAppearsWhileThePageIsOnItsWay()
    {
        LoopbackHttpServer service;
        const QByteArray page = noticePage("<p>Arrived at last</p>");
        auto limit = std::make_shared<std::atomic<qint64>>(0);
        service.serve(QStringLiteral("/newversion/"),
                      HttpResponse::throttled(page, 64, 5, "text/html").heldAt(limit));
        StandaloneNotice f(service);
        Tnewversion &notice = f.notice;

        // Looks at the window while the client waits for the page, then lets the page come.
        QString textWhileWaiting;
        bool exposedWhileWaiting = false;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, &notice, [&] {
            if (service.requestCount() == 0 || !notice.loading())
                return;
            if (!notice.windowHandle() || !notice.windowHandle()->isExposed())
                return;
            exposedWhileWaiting = true;
            textWhileWaiting = notice.site->toPlainText();
            look.stop();
            limit->store(page.size());
        });
        look.start();

        notice.show();
        QCOMPARE(notice.site->toPlainText().trimmed(), Tnewversion::LoadingText());
        QTRY_VERIFY_WITH_TIMEOUT(!notice.loading(), kLong);
        QVERIFY(exposedWhileWaiting);
        QCOMPARE(textWhileWaiting.trimmed(), Tnewversion::LoadingText());
        QVERIFY(notice.site->toPlainText().contains(QStringLiteral("Arrived at last")));
    }

    void theProgramTakesInputWhileThePageIsOnItsWay()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs the X server for real input");
        RealInput input;
        if (!input.available())
            QSKIP("XTest is not available");
        // The page's headers come at once, its body only when the test lets it: a slow
        // service, as slow as this test wants.
        LoopbackHttpServer service;
        const QByteArray page = noticePage("<p>Version 9.9.99, at last</p>");
        auto limit = std::make_shared<std::atomic<qint64>>(0);
        service.serve(QStringLiteral("/newversion/"), HttpResponse::throttled(page, 4096, 5, "text/html").heldAt(limit));
        StandaloneNotice f(service);
        f.client.setTransferTimeout(20000);   // the service may take its time

        // The user works in another window of the program meanwhile.
        InputCounter user;
        user.setGeometry(20, 20, 200, 200);
        user.show();
        user.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&user, kLong));
        QVERIFY(QTest::qWaitForWindowActive(&user, kLong));

        // Once the request is at the service, the user clicks and types; the page comes
        // only after the key press has arrived.
        QElapsedTimer sinceInput;
        qint64 inputHeldMs = -1;
        bool loadingWhenTheKeyCame = false;
        user.onKey = [&] {
            inputHeldMs = sinceInput.elapsed();
            loadingWhenTheKeyCame = f.notice.loading();
            limit->store(page.size());
        };
        QTimer inject;
        inject.setInterval(10);
        connect(&inject, &QTimer::timeout, &user, [&] {
            if (service.requestCount() == 0)
                return;
            inject.stop();
            sinceInput.start();
            input.clickAndType(user.mapToGlobal(QPoint(100, 100)));
        });
        inject.start();

        f.notice.show();
        QVERIFY(f.notice.loading());
        QTRY_COMPARE_WITH_TIMEOUT(user.keyPresses, 1, 3 * kLong);
        qInfo("input held for %lld ms while the page was on its way", inputHeldMs);
        QCOMPARE(user.mousePresses, 1);
        QVERIFY(loadingWhenTheKeyCame);
        // The page fills the notice when it comes.
        QVERIFY(f.notice.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!f.notice.loading(), kLong);
        QVERIFY2(f.notice.site->toPlainText().contains(QStringLiteral("Version 9.9.99, at last")),
                 qPrintable(f.notice.site->toPlainText()));
        QCOMPARE(service.requestCount(), 1);
    }

    void aPageThatCannotBeLoadedShowsAShortError_data()
    {
        QTest::addColumn<QString>("root");      // empty: the server's address
        QTest::addColumn<int>("status");        // 0: the server never answers
        QTest::addColumn<QString>("reason");    // what the notice says went wrong
        QTest::newRow("nothing listens") << QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()) << 200
                                         << QStringLiteral("Connection refused");
        QTest::newRow("not found") << QString() << 404 << QStringLiteral("HTTP/1.1 404");
        QTest::newRow("server error") << QString() << 500 << QStringLiteral("HTTP/1.1 500");
        QTest::newRow("no answer") << QString() << 0 << QStringLiteral("No answer from 127.0.0.1");
    }

    void aPageThatCannotBeLoadedShowsAShortError()
    {
        QFETCH(QString, root);
        QFETCH(int, status);
        QFETCH(QString, reason);
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"), status == 0 ? HttpResponse::silent() : HttpResponse::error(status));
        StandaloneNotice f(service);
        ServiceAt elsewhere(root.isEmpty() ? service.url(QString()) : root);
        f.client.setTransferTimeout(1500);
        QVERIFY(f.showAndLoad());

        const QString text = f.notice.site->toPlainText();
        QVERIFY2(text.contains(Tnewversion::FailureText()), qPrintable(text));
        QVERIFY2(text.contains(reason, Qt::CaseInsensitive), qPrintable(text));
        QVERIFY(!text.contains(Tnewversion::LoadingText()));
        QVERIFY(f.notice.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(pageAreaLook(f.notice).lightPixels > 50, kLong);

        // Its link offers the page to the desktop's browser.
        const QPoint link = linkPlace(f.notice.site, Tnewversion::PageAddress());
        QVERIFY(link.x() >= 0);
        QTest::mouseClick(f.notice.site->viewport(), Qt::LeftButton, {}, link);
        QTRY_COMPARE_WITH_TIMEOUT(f.opened, QList<QUrl>{QUrl(Tnewversion::PageAddress())}, kLong);
    }

    void linksGoToTheDesktopAndThePageStays_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("opened");   // "<root>" stands for the service's address; empty: nothing
        QTest::newRow("the site's front page") << QStringLiteral("/") << QStringLiteral("<root>/");
        QTest::newRow("relative to the page") << QStringLiteral("notes.html") << QStringLiteral("<root>/newversion/notes.html");
        QTest::newRow("another site") << QStringLiteral("https://downloads.example.test/get?v=2")
                                      << QStringLiteral("https://downloads.example.test/get?v=2");
        QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("a script") << QStringLiteral("javascript:alert(1)") << QString();
    }

    void linksGoToTheDesktopAndThePageStays()
    {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"),
                      HttpResponse::text(noticePage("<p>Get it <a href=\"" + href.toHtmlEscaped().toUtf8()
                                                    + "\">from here</a> today.</p>")));
        StandaloneNotice f(service);
        QVERIFY(f.showAndLoad());
        const QString before = f.notice.site->toHtml();

        const QPoint link = linkPlace(f.notice.site, href);
        QVERIFY(link.x() >= 0);
        QSignalSpy clicks(f.notice.site, &QTextBrowser::anchorClicked);
        QTest::mouseClick(f.notice.site->viewport(), Qt::LeftButton, {}, link);
        QTRY_COMPARE_WITH_TIMEOUT(clicks.count(), 1, kLong);

        if (opened.isEmpty()) {
            QVERIFY(f.opened.isEmpty());
        } else {
            opened.replace(QStringLiteral("<root>"), service.url(QString()));
            QCOMPARE(f.opened, QList<QUrl>{QUrl(opened)});
        }
        // The window never browses: the same page, nothing more fetched.
        QCOMPARE(f.notice.site->toHtml(), before);
        QVERIFY(f.notice.site->source().isEmpty());
        QCOMPARE(service.requestCount(), 1);
    }

    void eachShowFetchesThePageAgain()
    {
        LoopbackHttpServer service;
        std::atomic<int> visits{0};
        service.route(QStringLiteral("/newversion/"), [&visits](const RecordedRequest &) {
            return HttpResponse::text(noticePage("<p>Visit " + QByteArray::number(++visits) + "</p>"));
        });
        StandaloneNotice f(service);
        QVERIFY(f.showAndLoad());
        QVERIFY(f.notice.site->toPlainText().contains(QStringLiteral("Visit 1")));
        f.notice.close();
        QVERIFY(!f.notice.isVisible());

        QVERIFY(f.showAndLoad());
        QCOMPARE(service.requestCount(), 2);
        QVERIFY(f.notice.site->toPlainText().contains(QStringLiteral("Visit 2")));
    }

    void aRedirectedPageIsShownAndItsRedirectStaysWithTheNotice()
    {
        // The page client reports redirects to the player, which plays what they point at;
        // the notice's page must not start anything.
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"), HttpResponse::redirect("/newversion/1.8.html"));
        service.serve(QStringLiteral("/newversion/1.8.html"), HttpResponse::text(noticePage("<p>Moved news</p>")));
        StandaloneNotice f(service);
        QStringList reported;
        f.client.onRedirect = [&reported](const QString &destination) { reported.append(destination); };
        QVERIFY(f.showAndLoad());
        QVERIFY(f.notice.site->toPlainText().contains(QStringLiteral("Moved news")));
        QCOMPARE(service.requestCount(), 2);
        QVERIFY(reported.isEmpty());
    }

    void theCloseStripShowsItsTwoFrames()
    {
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"), HttpResponse::text(noticePage("<p>News</p>")));
        StandaloneNotice f(service);
        Tnewversion &notice = f.notice;
        QVERIFY(f.showAndLoad());
        // The three frames differ where they are opaque, so a match names the frame.
        QVERIFY(pixelsUnlikeFrame(notice, 1) > 0 && pixelsUnlikeFrame(notice, 2) > 0);
        QCOMPARE(pixelsUnlikeFrame(notice, 0), 0);

        pointAtCloseButton(notice);
        QTRY_COMPARE_WITH_TIMEOUT(pixelsUnlikeFrame(notice, 1), 0, kLong);
        // Back on the background: the normal frame.
        QTest::mouseMove(notice.Image1, QPoint(100, 240));
        QTRY_COMPARE_WITH_TIMEOUT(pixelsUnlikeFrame(notice, 0), 0, kLong);

        // A press keeps the hover frame (this window has no pressed frame); the click closes.
        pointAtCloseButton(notice);
        QTRY_COMPARE_WITH_TIMEOUT(pixelsUnlikeFrame(notice, 1), 0, kLong);
        pressCloseButton(notice);
        QCOMPARE(pixelsUnlikeFrame(notice, 1), 0);
        QVERIFY(notice.isVisible());
        releaseCloseButton(notice);
        QTRY_VERIFY_WITH_TIMEOUT(!notice.isVisible(), kLong);
    }

    void theBackgroundMovesTheWindow()
    {
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/newversion/"), HttpResponse::text(noticePage("<p>News</p>")));
        StandaloneNotice f(service);
        Tnewversion &notice = f.notice;
        QVERIFY(f.showAndLoad());
        const QPoint start = notice.pos();
        // Without a window manager the window follows the pointer itself.
        QTest::mousePress(notice.Image1, Qt::LeftButton, {}, QPoint(100, 8));
        QTest::mouseMove(notice.Image1, QPoint(140, 38));
        QTest::mouseRelease(notice.Image1, Qt::LeftButton, {}, QPoint(140, 38));
        QTRY_COMPARE_WITH_TIMEOUT(notice.pos(), start + QPoint(40, 30), kLong);
    }
};

QTEST_MAIN(NewVersionTest)
#include "tst_newversion.moc"
