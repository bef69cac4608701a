// The media router with only the controls it uses and a real page client on a loopback
// server: which player is active after each route, and what the page client's redirects
// asked for.
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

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
        callbacks.getPage = [this](const QString &url) { return client.Get(url); };
        callbacks.postForm = [](const QString &, const FormFields &) -> QString {
            throw ProgramError(QStringLiteral("no form posts here"));
        };
        callbacks.playerMovieFile = [this] { return playerMovie; };
        callbacks.fullscreen = [] { return false; };
        callbacks.volumeLevel = [] { return 100; };
        callbacks.resetAspect = [this] { ++aspectResets; };
        callbacks.showPlaySymbol = [this](bool) { ++playSymbols; };
        callbacks.clearFlashPause = [] {};
        callbacks.setLayoutPending = [this](bool on) { layoutPending = on; };
        callbacks.hideMenuPlayer = [this] { menuScene->hide(); };
        router = std::make_unique<MediaRouter>(widgets, std::move(callbacks));
        client.onRedirect = [this](const QString &destination) { router->QueueRedirect(destination); };
        // As the window starts: the menu shows, the rest waits hidden.
        playerScene->hide();
        swfNotice->hide();
        playbackNotice->hide();
        window.show();
    }

    QString playerAddress() const { return playerScene->GetVariable(QStringLiteral("url")); }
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

        if (lastHopFails)
            QVERIFY_THROWS_EXCEPTION(HttpStatusError, f.router->FetchPage(site.url(QStringLiteral("/embed"))));
        else
            QCOMPARE(f.router->FetchPage(site.url(QStringLiteral("/embed"))), QStringLiteral("swf"));
        // Both played, the second last.
        QCOMPARE(f.playSymbols, 2);
        QCOMPARE(f.playerAddress(), QStringLiteral("http://media.example/second.flv&.flv"));
        QCOMPARE(f.router->mediaKind(), MediaKind::Flv);
        QCOMPARE(f.router->pendingRedirects(), 0);

        // The next request plays nothing of the last one's.
        f.router->SetMediaKind(MediaKind::Stop);
        QCOMPARE(f.router->FetchPage(site.url(QStringLiteral("/plain"))), QStringLiteral("<p>nothing to play</p>"));
        QCOMPARE(f.playSymbols, 2);
        QCOMPARE(f.router->mediaKind(), MediaKind::Stop);
    }

    // A redirect that asks for nothing (an archive for the player) is not queued.
    void aRedirectToAnArchivePlaysNothing()
    {
        LoopbackHttpServer site;
        RouterFixture f;
        site.serve(QStringLiteral("/embed"),
                   HttpResponse::redirect(site.url(QStringLiteral("/flvplayer.swf?file=http://media.example/all.rar")).toUtf8()));
        site.serve(QStringLiteral("/flvplayer.swf"), HttpResponse::text("swf"));
        f.router->FetchPage(site.url(QStringLiteral("/embed")));
        QCOMPARE(f.playSymbols, 0);
        QCOMPARE(f.router->mediaKind(), MediaKind::None);
        QVERIFY(f.playerScene->isHidden());
    }
};

QTEST_MAIN(MediaRouterTest)
#include "tst_mediarouter.moc"
