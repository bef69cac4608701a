// The media router with only the controls it uses and a real page client on a loopback
// server: which player is active after each route, and what the page client's redirects
// asked for.
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "common/LoopbackHttpServer.h"
#include "flash/MovieFiles.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/PageClient.h"
#include "platform/ProgramError.h"
#include "playback/MediaRouter.h"
#include "playback/PlaybackNotice.h"

namespace {

// The router's controls in a plain window, with what it asks of the rest of the window
// recorded. No engine: the engine's runs are the engine suite's business.
struct RouterFixture {
    QTemporaryDir folder;
    QString playerMovie = WriteMovie(QStringLiteral(":/movies/player.qml"), folder.path() + QLatin1Char('/'),
                                     QStringLiteral("player.qml"));
    QWidget window;
    QWidget *videoPanel = new QWidget(&window);
    QWidget *backdrop = new QWidget(&window);
    TShockwaveFlashEx *menuScene = new TShockwaveFlashEx(videoPanel);
    TShockwaveFlashEx *playerScene = new TShockwaveFlashEx(videoPanel);
    QLabel *swfNotice = new QLabel(videoPanel);
    TPlaybackNotice *playbackNotice = new TPlaybackNotice(videoPanel);
    QLabel *statusText = new QLabel(&window);
    QAction audioTrackZero;
    QAction audioTracks[5];
    QAction subtitleTracks[5];
    TPageClient client;

    int playSymbols = 0;
    QStringList failures;      // what the user was told
    bool fetchingShown = false;
    int aspectResets = 0;
    bool layoutPending = false;
    std::unique_ptr<MediaRouter> router;

    RouterFixture()
    {
        window.resize(400, 300);
        videoPanel->setGeometry(0, 0, 400, 260);
        backdrop->setGeometry(0, 0, 400, 260);
        MediaRouter::Widgets widgets;
        widgets.menuScene = menuScene;
        widgets.playerScene = playerScene;
        widgets.swfNotice = swfNotice;
        widgets.playbackNotice = playbackNotice;
        widgets.statusText = statusText;
        widgets.videoPanel = videoPanel;
        widgets.backdrop = backdrop;
        widgets.audioTrackZero = &audioTrackZero;
        for (int k = 0; k < 5; ++k) {
            widgets.audioTracks[k] = &audioTracks[k];
            widgets.subtitleTracks[k] = &subtitleTracks[k];
        }
        MediaRouter::Callbacks callbacks;
        callbacks.core = [] { return nullptr; };
        callbacks.fetchPage = [this](const QString &url, QObject *context, MediaRouter::RedirectNotice onRedirect,
                                     PageDone done) { client.Fetch(url, context, std::move(onRedirect), std::move(done)); };
        callbacks.postForm = [](const QString &, const FormFields &, QObject *context, PageDone done) {
            QTimer::singleShot(0, context, [done] {
                done(PageAnswer{QString(), std::make_exception_ptr(ProgramError(QStringLiteral("no form posts here")))});
            });
        };
        callbacks.reportFailure = [this](const QString &message) { failures.append(message); };
        callbacks.showFetching = [this](bool on) { fetchingShown = on; };
        callbacks.playerMovieFile = [this] { return playerMovie; };
        callbacks.fullscreen = [] { return false; };
        callbacks.volumeLevel = [] { return 100; };
        callbacks.resetAspect = [this] { ++aspectResets; };
        callbacks.showPlaySymbol = [this](bool) { ++playSymbols; };
        callbacks.clearFlashPause = [] {};
        callbacks.setLayoutPending = [this](bool on) { layoutPending = on; };
        callbacks.hideMenuPlayer = [this] { menuScene->hide(); };
        router = std::make_unique<MediaRouter>(widgets, std::move(callbacks));
        // As the window starts: the menu shows, the rest waits hidden.
        playerScene->hide();
        swfNotice->hide();
        playbackNotice->hide();
        window.show();
    }

    QString playerAddress() const { return playerScene->GetVariable(QStringLiteral("url")); }

    // The router's fetch for the choice under way, waited for here: the page, or nothing
    // when the choice failed (what the user was told is in failures).
    std::optional<QString> fetch(const QString &url)
    {
        auto page = std::make_shared<std::optional<QString>>();
        const qsizetype failedBefore = failures.size();
        router->FetchPage(url, [page](const QString &body) { *page = body; });
        QTest::qWaitFor([&] { return page->has_value() || failures.size() > failedBefore; }, 30000);
        return *page;
    }

    // Waits until the choice under way has no page on its way any more.
    bool settled() { return QTest::qWaitFor([this] { return !router->fetching(); }, 30000); }
};

} // namespace

Q_DECLARE_METATYPE(MediaKind)

class MediaRouterTest : public QObject
{
    Q_OBJECT
private slots:
    // Each way into a player leaves the kind that the other playback areas act on; the
    // engine's route retires a video of the player scene but leaves other kinds alone.
    void theKindNamesThePlayerThatWasStarted_data()
    {
        QTest::addColumn<MediaKind>("before");
        QTest::addColumn<QString>("route");
        QTest::addColumn<MediaKind>("after");
        QTest::addColumn<QString>("kindText");
        QTest::newRow("a video in the player scene") << MediaKind::None << "playFlv" << MediaKind::Flv << "flv";
        QTest::newRow("the engine after a scene video") << MediaKind::Flv << "PlayOnEngine" << MediaKind::Stop << "stop";
        QTest::newRow("the engine after a Flash movie") << MediaKind::Swf << "PlayOnEngine" << MediaKind::Swf << "swf";
        QTest::newRow("the engine at start") << MediaKind::None << "PlayOnEngine" << MediaKind::None << "";
        QTest::newRow("a downloaded file") << MediaKind::Stop << "PlayDownloaded" << MediaKind::Divx << "divx";
        QTest::newRow("a downloaded file after a scene video") << MediaKind::Flv << "PlayDownloaded" << MediaKind::Divx << "divx";
        QTest::newRow("a Flash movie after a scene video") << MediaKind::Flv << "playSwf" << MediaKind::Swf << "swf";
    }

    void theKindNamesThePlayerThatWasStarted()
    {
        QFETCH(MediaKind, before);
        QFETCH(QString, route);
        QFETCH(MediaKind, after);
        QFETCH(QString, kindText);
        RouterFixture f;
        f.router->SetMediaKind(before);
        if (before == MediaKind::Flv)
            f.router->playFlv(QStringLiteral("/videos/earlier.flv"));
        const QString item = QStringLiteral("/videos/item.flv");
        if (route == QLatin1String("playFlv"))
            f.router->playFlv(item);
        else if (route == QLatin1String("PlayOnEngine"))
            f.router->PlayOnEngine(item);
        else if (route == QLatin1String("PlayDownloaded"))
            f.router->PlayDownloaded(item);
        else
            f.router->playSwf(item);
        QCOMPARE(f.router->mediaKind(), after);
        QCOMPARE(MediaKindText(f.router->mediaKind()), kindText);
        // Only the player scene's own route leaves the scene showing.
        QCOMPARE(f.playerScene->isVisible(), route == QLatin1String("playFlv"));
        QCOMPARE(f.swfNotice->isVisible(), route == QLatin1String("playSwf"));
    }

    // What a redirect asked for plays once the request is over, in the order the
    // redirects came, and also when the request then fails; nothing of it is left over
    // for the next request.
    void redirectsPlayInOrderAfterTheRequest_data()
    {
        QTest::addColumn<bool>("lastHopFails");
        QTest::newRow("the request succeeds") << false;
        QTest::newRow("the request fails after its redirects") << true;
    }

    void redirectsPlayInOrderAfterTheRequest()
    {
        QFETCH(bool, lastHopFails);
        LoopbackHttpServer site;
        RouterFixture f;
        QVERIFY(!f.playerMovie.isEmpty());
        // Two hops: a tudu address (played as it is), then a player with a file.
        site.serve(QStringLiteral("/embed"), HttpResponse::redirect(site.url(QStringLiteral("/tudu/7")).toUtf8()));
        site.serve(QStringLiteral("/tudu/7"),
                   HttpResponse::redirect(site.url(QStringLiteral("/flvplayer.swf?file=http://media.example/second.flv")).toUtf8()));
        site.serve(QStringLiteral("/flvplayer.swf"), lastHopFails ? HttpResponse::error(404) : HttpResponse::text("swf"));
        site.serve(QStringLiteral("/plain"), HttpResponse::text("<p>nothing to play</p>"));

        if (lastHopFails) {
            QCOMPARE(f.fetch(site.url(QStringLiteral("/embed"))), std::nullopt);
            QCOMPARE(f.failures, QStringList{QStringLiteral("The page %1 was not found (HTTP/1.1 404 Not Found).")
                                                 .arg(site.url(QStringLiteral("/embed")))});
        } else {
            QCOMPARE(f.fetch(site.url(QStringLiteral("/embed"))), QStringLiteral("swf"));
        }
        // Both played, the second last.
        QCOMPARE(f.playSymbols, 2);
        QCOMPARE(f.playerAddress(), QStringLiteral("http://media.example/second.flv&.flv"));
        QCOMPARE(f.router->mediaKind(), MediaKind::Flv);
        QCOMPARE(f.router->pendingRedirects(), 0);

        // The next request plays nothing of the last one's.
        f.router->SetMediaKind(MediaKind::Stop);
        QCOMPARE(f.fetch(site.url(QStringLiteral("/plain"))), QStringLiteral("<p>nothing to play</p>"));
        QCOMPARE(f.playSymbols, 2);
        QCOMPARE(f.router->mediaKind(), MediaKind::Stop);
    }

    // A redirect of a request that is not the router's (another window's use of the page
    // client) is not kept for the router's next request: that one plays nothing of it.
    void aRedirectOfAnotherRequestIsNotPlayedLater()
    {
        LoopbackHttpServer site;
        RouterFixture f;
        site.serve(QStringLiteral("/list"), HttpResponse::redirect(site.url(QStringLiteral("/tudu/list")).toUtf8()));
        site.serve(QStringLiteral("/tudu/list"), HttpResponse::text("the list"));
        site.serve(QStringLiteral("/plain"), HttpResponse::text("<p>nothing to play</p>"));

        QCOMPARE(f.client.Get(site.url(QStringLiteral("/list"))), QStringLiteral("the list"));
        QCOMPARE(f.router->pendingRedirects(), 0);
        QCOMPARE(f.fetch(site.url(QStringLiteral("/plain"))), QStringLiteral("<p>nothing to play</p>"));
        QCOMPARE(f.playSymbols, 0);
        QCOMPARE(f.router->mediaKind(), MediaKind::None);
        QVERIFY(f.playerScene->isHidden());
    }

    // A redirect that asks for nothing (an archive for the player) is not queued.
    void aRedirectToAnArchivePlaysNothing()
    {
        LoopbackHttpServer site;
        RouterFixture f;
        site.serve(QStringLiteral("/embed"),
                   HttpResponse::redirect(site.url(QStringLiteral("/flvplayer.swf?file=http://media.example/all.rar")).toUtf8()));
        site.serve(QStringLiteral("/flvplayer.swf"), HttpResponse::text("swf"));
        QCOMPARE(f.fetch(site.url(QStringLiteral("/embed"))), QStringLiteral("swf"));
        QCOMPARE(f.playSymbols, 0);
        QCOMPARE(f.router->mediaKind(), MediaKind::None);
        QVERIFY(f.playerScene->isHidden());
    }

    // Addresses cut from pages or taken from redirects come from outside: one that names
    // a file of this computer is refused with a message saying so, and nothing plays; a web
    // address from the same place plays.
    void addressesFromPagesMayNotNameLocalFiles_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("named");     // what the server names
        QTest::addColumn<QString>("refused");   // the address refused; empty: it plays
        QTest::newRow("redirect to the player, a path")
            << "redirect" << "/flvplayer.swf?file=/etc/passwd" << "/etc/passwd&.flv";
        QTest::newRow("redirect to the old player, a file address")
            << "redirect" << "/oldplayer?file=file:///etc/passwd" << "file:///etc/passwd";
        QTest::newRow("tv-links page, a path") << "tvlinks" << "/etc/passwd" << "/etc/passwd";
        QTest::newRow("tv-links page, a file address") << "tvlinks" << "file:///etc/passwd" << "file:///etc/passwd";
        QTest::newRow("tv-links page, a web address") << "tvlinks" << "http://media.example/clip.flv" << "";
        QTest::newRow("site page, a file address") << "sitepage" << "file%3A%2F%2F%2Fetc%2Fpasswd"
                                                   << "file:///etc/passwd&.flv";
        QTest::newRow("site page, a web address") << "sitepage" << "http%3A%2F%2Fmedia.example%2Fs.flv" << "";
    }

    void addressesFromPagesMayNotNameLocalFiles()
    {
        QFETCH(QString, way);
        QFETCH(QString, named);
        QFETCH(QString, refused);
        LoopbackHttpServer site;
        RouterFixture f;
        QVERIFY(!f.playerMovie.isEmpty());
        site.serve(QStringLiteral("/embed"), HttpResponse::redirect(site.url(named).toUtf8()));
        site.servePrefix(QStringLiteral("/flvplayer.swf"), HttpResponse::text("swf"));
        site.servePrefix(QStringLiteral("/oldplayer"), HttpResponse::text("swf"));
        site.serve(QStringLiteral("/tv-links/1"),
                   HttpResponse::text("<script>player({ videoFile: \"" + named.toUtf8() + "\", autoStart: true });</script>"));
        site.serve(QStringLiteral("/dailymotion/video/1"),
                   HttpResponse::text("<script>so.addVariable(\"url\", \"" + named.toUtf8() + "\");</script>"));

        if (way == QLatin1String("redirect"))
            f.fetch(site.url(QStringLiteral("/embed")));
        else if (way == QLatin1String("tvlinks"))
            f.router->PlayMedia(site.url(QStringLiteral("/tv-links/1")));
        else
            f.router->playFlv(site.url(QStringLiteral("/dailymotion/video/1")));
        QVERIFY(f.settled());
        QVERIFY(f.failures.size() <= 1);
        const QString error = f.failures.value(0);
        if (refused.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(f.playerScene->isVisible());
            QVERIFY(f.playerAddress().startsWith(QStringLiteral("http://media.example/")));
            return;
        }
        QVERIFY2(error.contains(QStringLiteral("\"%1\" was not opened").arg(refused)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("never a file of this computer")), qPrintable(error));
        QVERIFY(f.playerScene->isHidden());
        QCOMPARE(f.playerAddress(), QString());
        QCOMPARE(f.playSymbols, 0);
        QCOMPARE(f.router->mediaKind(), MediaKind::None);
        QCOMPARE(f.router->pendingRedirects(), 0);
    }
};

QTEST_MAIN(MediaRouterTest)
#include "tst_mediarouter.moc"
