// Routing a chosen item to its player, in the real window, with the sites' pages served
// from a loopback server that also stands in as the proxy for their host names.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"
#include "platform/ProgramError.h"
#include "playback/SkinImage.h"
#include "playback/PlaybackNotice.h"
#include "playback/MediaRouter.h"
#include "shell/MainForm.h"

namespace {
constexpr int kLong = 30000;

// The user's choice of an item; the window fetches the pages it needs without waiting,
// and the test waits until none is on its way any more.
void PlayChosen(TMainForm *main, const QString &address)
{
    main->PlayMedia(address);
    QTRY_VERIFY_WITH_TIMEOUT(!main->router().fetching(), kLong);
}

// How many processes have text in their command line.
int ProcessesWith(const QString &text)
{
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(text.toUtf8()))
            ++count;
    }
    return count;
}

} // namespace

class RoutingTest : public QObject
{
    Q_OBJECT
private slots:
    void aVideoPageIsResolvedAndPlaysInThePlayerScene()
    {
        LoopbackHttpServer sites;
        sites.serve(QStringLiteral("http://www.youtube.com/watch?v=abc"),
                    HttpResponse::text("<html><script>var swfArgs = {hl:'en'}; "
                                       "player.setup(\"&video_id=dQw4w9WgXcQ&t=OEgsToPDskJ&fmt=5\");</script>"));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        PlayChosen(main, QStringLiteral("http://www.youtube.com/watch?v=abc"));
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("flv"));
        QVERIFY(main->flvplayer->isVisible());
        QCOMPARE(main->flvplayer->Movie(), main->PlayerMovieFile);
        // The key is the 15 characters after the marker, the token runs to the next "&".
        QCOMPARE(main->flvplayer->GetVariable(QStringLiteral("url")),
                 QStringLiteral("http://www.youtube.com/get_video.php?video_id=dQw4w9WgXcQ&t=O&t=OEgsToPDskJ&.flv"));
        // The page was fetched once. The player scene may already be asking for the video
        // itself, so only the page's requests count.
        int pageRequests = 0;
        for (const RecordedRequest &request : sites.requests())
            pageRequests += request.path.startsWith(QStringLiteral("/watch")) ? 1 : 0;
        QCOMPARE(pageRequests, 1);
    }

    void theResolvedVideoPlaysAndItsFieldsAdvance()
    {
        const QString flv = TestMedia::Make(
            QStringLiteral("routing-clip.flv"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=size=320x240:rate=25:duration=8"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100:duration=8"),
             QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
             QStringLiteral("-ar"), QStringLiteral("44100")});
        LoopbackHttpServer sites;
        sites.serve(QStringLiteral("http://www.youtube.com/watch?v=clip"),
                    HttpResponse::text("<script>x(\"&video_id=clip0000000&t=TOKEN&fmt=5\");</script>"));
        sites.servePrefix(QStringLiteral("http://www.youtube.com/get_video.php"),
                          HttpResponse::file(flv, "video/x-flv"));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        PlayChosen(main, QStringLiteral("http://www.youtube.com/watch?v=clip"));
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("flv"));
        // The status timer copies the scene's fields into the window once a second.
        QTRY_VERIFY_WITH_TIMEOUT(main->time->text().endsWith(QStringLiteral(" / 0:00:08")), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(main->time->text().startsWith(QStringLiteral("0:00:0"))
                                     && !main->time->text().startsWith(QStringLiteral("0:00:00")),
                                 kLong);
        QTRY_COMPARE_WITH_TIMEOUT(main->flvplayer->GetVariable(QStringLiteral("controls.pctloadlbl.text")),
                                  QStringLiteral("100"), kLong);
        main->Button2Click();
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("stop"));
        QVERIFY(!main->flvplayer->isVisible());
    }

    void aRedirectToAPlayerAddressPlaysTheFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("plays");
        QTest::newRow("video") << "http://media.example/clip.flv" << true;
        QTest::newRow("archive") << "http://media.example/clip.rar" << false;
    }

    void aRedirectToAPlayerAddressPlaysTheFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, plays);
        LoopbackHttpServer sites;
        // A tv-links page whose embedded source redirects to a player with the file.
        sites.serve(QStringLiteral("http://www.tv-links.example/show/1"),
                    HttpResponse::text("<p>episode</p><iframe src=\"http://embed.example/go?id=7\" border=\"0\">"));
        sites.serve(QStringLiteral("http://embed.example/go"),
                    HttpResponse::redirect(("http://player.example/flvplayer.swf?file=" + file).toUtf8()));
        sites.serve(QStringLiteral("http://player.example/flvplayer.swf"), HttpResponse::text("swf"));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        PlayChosen(main, QStringLiteral("http://www.tv-links.example/show/1"));
        QCOMPARE(main->flvplayer->isVisible(), plays);
        if (plays) {
            QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("flv"));
            QCOMPARE(main->flvplayer->GetVariable(QStringLiteral("url")), file + QStringLiteral("&.flv"));
        } else {
            QVERIFY(MediaKindText(main->mediaKind()) != QLatin1String("flv"));
        }
    }

    // A tv-links page that sets up a Flash player with its video file: the file plays.
    void aTvLinksPlayerPagePlaysItsVideoFile()
    {
        LoopbackHttpServer sites;
        sites.serve(QStringLiteral("http://www.tv-links.example/show/2"),
                    HttpResponse::text("<div id=\"player\"></div><script>createPlayer({ videoFile: "
                                       "\"http://media.example/episode2.flv\", autoStart: true });</script>"));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        PlayChosen(main, QStringLiteral("http://www.tv-links.example/show/2"));
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("flv"));
        QVERIFY(main->flvplayer->isVisible());
        QCOMPARE(main->flvplayer->GetVariable(QStringLiteral("url")), QStringLiteral("http://media.example/episode2.flv"));
    }

    void videoFilesGoToTheEngine()
    {
        TestMedia::ShortVideo();
        LoopbackHttpServer files;
        files.serve(QStringLiteral("/clip.avi"), HttpResponse::file(TestMedia::ShortVideo(), "video/x-msvideo"));
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();

        PlayChosen(main, TestMedia::ShortVideo());
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QVERIFY(main->Player->isHidden());
        main->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);

        // An address with ".avi" in it plays in the engine too, straight from the server.
        PlayChosen(main, files.url(QStringLiteral("/clip.avi")));
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QCOMPARE(program.core()->videoWidth, 320);
        QVERIFY(!main->flvplayer->isVisible());
    }

    // Stage6 and Guba media play in the engine with the pause symbol on at once.
    void markedEngineMediaShowPauseAtOnce()
    {
        TestMedia::LongVideoTwoAudio();
        LoopbackHttpServer files;
        files.servePrefix(QStringLiteral("/"), HttpResponse::file(TestMedia::LongVideoTwoAudio(), "video/x-msvideo"));
        BoxRecorder boxes;
        const QString stream = files.url(QStringLiteral("/video.stage6/watch?id=1"));
        {
            ProgramFixture program;
            TMainForm *main = program.main();
            PlayChosen(main, stream);
            QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("divx"));
            QVERIFY(program.core()->EngineRunning());
            QCOMPARE(main->playbutton->pixmap().toImage(), main->pauseholder->pixmap().toImage());
            QCOMPARE(main->fsplay->pixmap().toImage(), main->pauseholder->pixmap().toImage());
            QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
            main->Button2Click();
            QCOMPARE(main->playbutton->pixmap().toImage(), main->playholder->pixmap().toImage());
        }
        // Ended with the program: no part of the engine (its stream cache is a process of
        // its own) goes on playing the stream.
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesWith(stream), 0, kLong);
    }

    // The window's timers tick only while something plays: none at rest with the menu,
    // the status timer during an engine run and while the player scene plays, none again
    // once stopped. The menu scene runs no clock of its own meanwhile.
    void timersRunOnlyWhileSomethingPlays()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        QTRY_VERIFY_WITH_TIMEOUT(!main->Timer2->isActive(), kLong);
        QVERIFY(!main->mousetimer->isActive());
        QVERIFY(main->Player->scene());
        // Once the menu's fade-in is over.
        QTRY_VERIFY_WITH_TIMEOUT(RunningClocks(main->Player->scene()).isEmpty(), kLong);

        PlayChosen(main, TestMedia::LongVideoTwoAudio());
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QVERIFY(main->Timer2->isActive());
        // The position display follows the engine.
        QSignalSpy ticks(main->Timer2, &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, kLong);
        QVERIFY(!main->mousetimer->isActive());
        main->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!main->Timer2->isActive(), kLong);
        QVERIFY(!program.core()->EngineRunning());

        main->playFlv(TestMedia::ShortVideo());
        QVERIFY(main->Timer2->isActive());
        QQuickItem *stage = main->flvplayer->scene();
        QVERIFY(stage);
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("playStatus").toString(), QStringLiteral("playing"), kLong);
        QTRY_VERIFY_WITH_TIMEOUT(main->time->text().contains(QLatin1Char('/')), kLong);
        main->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!main->Timer2->isActive(), kLong);
        // The scene stays loaded with its stream closed, and its clock stands still.
        QObject *clock = stage->findChild<QObject *>(QStringLiteral("frameClock"));
        QVERIFY(clock);
        QTRY_VERIFY_WITH_TIMEOUT(!clock->property("running").toBool(), kLong);
    }

    // An engine route while the player scene plays: the scene goes quiet and away.
    void theEngineRouteHidesAndStopsThePlayerScene()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        main->playFlv(TestMedia::LongVideoTwoAudio());
        QQuickItem *stage = main->flvplayer->scene();
        QVERIFY(stage);
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("playStatus").toString(), QStringLiteral("playing"), kLong);
        QObject *player = stage->findChild<QObject *>(QStringLiteral("mediaPlayer"));
        QVERIFY(player);
        PlayChosen(main, TestMedia::ShortVideo());
        QVERIFY(main->flvplayer->isHidden());
        QVERIFY(MediaKindText(main->mediaKind()) != QLatin1String("flv"));
        QTRY_COMPARE_WITH_TIMEOUT(player->property("playbackState").toInt(), 0, kLong); // stopped
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QVERIFY(main->flvplayer->isHidden());
        main->Button2Click();
    }

    // A video the player scene cannot load or play ends as an engine error does: "Error!"
    // in the status, the reason in the log, the menu back; the status timer leaves it so.
    void aFailingFlashStreamReturnsToTheMenu_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing on the server") << "/missing.flv" << "the server answered 404";
        QTest::newRow("not a video") << "/notes.flv" << "not a video that can be played";
    }

    void aFailingFlashStreamReturnsToTheMenu()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        LoopbackHttpServer files;
        files.serve(QStringLiteral("/notes.flv"),
                    HttpResponse::text(QByteArray("These are notes, not a video.\n").repeated(4000), "video/x-flv"));
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        PlayChosen(main, files.url(path));
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("flv"));
        QTRY_COMPARE_WITH_TIMEOUT(MediaKindText(main->mediaKind()), QStringLiteral("stop"), kLong);
        QCOMPARE(main->time->text(), QStringLiteral("Error!"));
        QCOMPARE(main->time2->text(), QStringLiteral("Error!"));
        QVERIFY2(main->time->toolTip().startsWith(reason), qPrintable(main->time->toolTip()));
        QVERIFY(program.logText().contains(QStringLiteral("The video could not be played: ") + reason));
        // The user reads why in the notice over the menu.
        QVERIFY(main->playbackNotice->isVisible());
        QVERIFY2(main->playbackNotice->text().contains(reason), qPrintable(main->playbackNotice->text()));
        QVERIFY(main->flvplayer->isHidden());
        QVERIFY(main->Player->isVisible());
        QCOMPARE(main->Player->Movie(), main->MenuMovieFile);
        QCOMPARE(main->playbutton->pixmap().toImage(), main->playholder->pixmap().toImage());
        // Nothing plays any more: the status timer comes to rest, and its tick would leave
        // the status as it is.
        QTRY_VERIFY_WITH_TIMEOUT(!main->Timer2->isActive(), kLong);
        main->Timer2Timer();
        main->Timer2Timer();
        QCOMPARE(main->time->text(), QStringLiteral("Error!"));
        // The next video clears the failure.
        main->playFlv(TestMedia::ShortVideo());
        QVERIFY(main->time->toolTip().isEmpty());
        QVERIFY(main->playbackNotice->isHidden());
        main->Button2Click();
    }

    void aMissingVideoSaysWhatTheServerAnswered_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text"); // %1: the address of the item
        QTest::newRow("engine, not found")
            << "/clips/missing.avi" << "The video was not found on its server (HTTP 404 Not Found):\n%1";
        QTest::newRow("engine, forbidden")
            << "/clips/locked.mp4" << "The video's server did not send it (it answered with an HTTP error):\n%1";
        QTest::newRow("player scene, not found")
            << "/clips/missing.flv" << "The video could not be played: the server answered 404 Not Found for %1.";
    }

    // An item whose server has no such file is told as not found, with its address, by
    // whichever player had it (the real engine on a loopback server, or the player scene);
    // not as a network failure.
    void aMissingVideoSaysWhatTheServerAnswered()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        LoopbackHttpServer server;
        server.serve(QStringLiteral("/clips/missing.avi"), HttpResponse::error(404));
        server.serve(QStringLiteral("/clips/locked.mp4"), HttpResponse::error(403));
        server.serve(QStringLiteral("/clips/missing.flv"), HttpResponse::error(404));
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        const QString address = server.url(path);
        PlayChosen(main, address);
        QTRY_VERIFY_WITH_TIMEOUT(main->playbackNotice->isVisible(), kLong);
        QCOMPARE(main->playbackNotice->text(), text.arg(address));
        const QString folder = QStringLiteral(VISTRELLA_TEST_BUILD_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        main->grab().save(folder + QStringLiteral("/missing-video-%1.png").arg(QFileInfo(path).suffix()));
        QVERIFY(!program.core()->EngineRunning());
        QVERIFY(main->Player->isVisible()); // back at the menu
        QCOMPARE(boxes.texts, QStringList());
    }

    void aMissingPageRaisesAndChangesNothing()
    {
        LoopbackHttpServer sites;
        sites.serve(QStringLiteral("http://www.veoh.com/videos/v1"), HttpResponse::error(404));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        const QString kind = MediaKindText(main->mediaKind());
        // The message names the page and the server's answer.
        PlayChosen(main, QStringLiteral("http://www.veoh.com/videos/v1"));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kLong);
        const QString said = boxes.texts.value(0);
        QCOMPARE(said, QStringLiteral("The page http://www.veoh.com/videos/v1 was not found (HTTP/1.1 404 Not Found)."));
        QCOMPARE(MediaKindText(main->mediaKind()), kind);
        QVERIFY(main->Player->isVisible());
        QVERIFY(!main->flvplayer->isVisible());
    }

    void aSitesOwnFlashMovieShowsANotice()
    {
        LoopbackHttpServer sites;
        sites.serve(QStringLiteral("http://www.veoh.com/videos/v2"),
                    HttpResponse::text("<link rel=\"video_src\" href=\"http://www.veoh.com/player.swf?id=v2\"/>"));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        PlayChosen(main, QStringLiteral("http://www.veoh.com/videos/v2"));
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("swf"));
        QVERIFY(main->swfNotice->isVisible());
        QVERIFY(main->swfNotice->text().contains(QStringLiteral("http://www.veoh.com/player.swf?id=v2")));
        QVERIFY(!main->Player->isVisible());
        // Stop returns to the menu.
        main->Button2Click();
        QVERIFY(!main->swfNotice->isVisible());
        QVERIFY(main->Player->isVisible());
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("stop"));
    }
};

QTEST_MAIN(RoutingTest)
#include "tst_routing.moc"
