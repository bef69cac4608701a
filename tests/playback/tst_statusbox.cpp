// The status box of the control bar shows the player's own state: a download's notices
// ("Connected.", "Disconnected.") show there only while no player holds an item, and
// neither they nor the "Error!" of an earlier item stay once the player has moved on.
#include <QLabel>
#include <QTemporaryDir>

#include "ChromeTestSupport.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "downloads/DownloadSession.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/MediaRouter.h"
#include "playback/ProgressiveStream.h"
#include "playback/SkinImage.h"

using namespace chrome;

namespace {

QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 331) & 0xff);
    return bytes;
}

// Both status labels, the control bar's and the fullscreen bar's.
QString boxes(const TMainForm *w)
{
    return w->time->text() + QStringLiteral(" | ") + w->time2->text();
}

} // namespace

class StatusBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterPlayerSceneTypes();
        TestMedia::LongVideoTwoAudio();
        TestMedia::ShortVideo();
    }

    // A real download from loopback beside a real engine run.
    void downloadNoticesGiveWayToThePlayer()
    {
        LoopbackHttpServer server;
        auto limit = std::make_shared<std::atomic<qint64>>(40000);
        server.serve(QStringLiteral("/first.avi"), HttpResponse::throttled(Pattern(200000), 20000, 5).heldAt(limit));
        BoxRecorder messages;
        ProgramFixture program;
        TMainForm *w = program.main();
        Core *core = program.core();
        DownloadSession &session = w->downloads();
        session.setStallTimeoutMs(600000);

        // Nothing plays: the download client's notices show in the box.
        w->PlayerFSCommand(QStringLiteral("download"), server.url(QStringLiteral("/first.avi")) + QStringLiteral("||-||First"));
        QTRY_COMPARE_WITH_TIMEOUT(w->time->text(), QStringLiteral("Connected."), kLong);

        // An item starts: the box is the player's, also while it is paused (when the
        // engine reports no places that would cover a notice).
        startPlaying(program, TestMedia::LongVideoTwoAudio());
        QVERIFY(w->time->text() != QLatin1String("Connected."));
        QTest::keyClick(w, Qt::Key_Space);
        QCOMPARE(core->engineState, esPaused);
        QCOMPARE(boxes(w), QStringLiteral("Paused | Paused"));
        // The download ends meanwhile; its last notice comes before its message.
        limit->store(1 << 30);
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts.size(), 1, kLong);
        QVERIFY(!session.workerAlive());
        QCOMPARE(boxes(w), QStringLiteral("Paused | Paused"));

        // Stopped: the player's "Stopped".
        clickButton(w->stopbutton);
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
        QCOMPARE(core->engineState, esStopped);
        QCOMPARE(boxes(w), QStringLiteral("Stopped | Stopped"));

        // Idle again: the next download's notice shows, and a stop brings back the
        // player's own text.
        auto secondLimit = std::make_shared<std::atomic<qint64>>(40000);
        server.serve(QStringLiteral("/second.avi"),
                     HttpResponse::throttled(Pattern(200000), 20000, 5).heldAt(secondLimit));
        w->PlayerFSCommand(QStringLiteral("download"), server.url(QStringLiteral("/second.avi")) + QStringLiteral("||-||Second"));
        QTRY_COMPARE_WITH_TIMEOUT(w->time->text(), QStringLiteral("Connected."), kLong);
        clickButton(w->stopbutton);
        QCOMPARE(boxes(w), QStringLiteral("Stopped | Stopped"));
        // Its last notice, while nothing plays, shows until the next item starts (Play
        // starts the last one again).
        secondLimit->store(1 << 30);
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts.size(), 2, kLong);
        QCOMPARE(w->time->text(), QStringLiteral("Disconnected."));
        clickButton(w->playbutton);
        QVERIFY(w->time->text() != QLatin1String("Disconnected."));
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
        QVERIFY(w->time->text() != QLatin1String("Disconnected."));
        w->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
    }

    // An item the engine could not play leaves "Error!" (with the hand pointer) until the
    // player moves on to the next item, whichever player that is; its stop then shows no
    // trace of the error.
    void errorOfTheLastItemGoesWithTheNextItem_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("afterStop");
        QTest::newRow("player scene") << "flv" << "Stopped";
        QTest::newRow("site movie notice") << "swf" << "";
        QTest::newRow("engine") << "engine" << "Stopped";
    }

    void errorOfTheLastItemGoesWithTheNextItem()
    {
        QFETCH(QString, next);
        QFETCH(QString, afterStop);
        QTemporaryDir folder;
        const QString broken = folder.path() + QStringLiteral("/broken.avi");
        QVERIFY(WriteFile(broken, QByteArray("this is no video\n").repeated(200)));
        ProgramFixture program;
        TMainForm *w = program.main();
        Core *core = program.core();
        w->PlayOnEngine(broken);
        QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esError, kLong);
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
        QCOMPARE(boxes(w), QStringLiteral("Error! | Error!"));
        QCOMPARE(w->time->cursor().shape(), Qt::PointingHandCursor);

        if (next == QLatin1String("flv")) {
            w->playFlv(TestMedia::ShortVideo());
        } else if (next == QLatin1String("swf")) {
            w->playSwf(QStringLiteral("http://127.0.0.1:%1/movie.swf").arg(ClosedPort()));
        } else {
            w->PlayOnEngine(TestMedia::LongVideoTwoAudio());
            QCOMPARE(core->engineState, esOpening);
        }
        // At once, before any tick of the status timer.
        QVERIFY2(!boxes(w).contains(QStringLiteral("Error!")), qPrintable(boxes(w)));
        QCOMPARE(w->time->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(w->time->toolTip().isEmpty());
        if (next == QLatin1String("engine"))
            QTRY_COMPARE_WITH_TIMEOUT(core->engineState, esPlaying, kLong);
        if (next == QLatin1String("flv"))
            QTRY_COMPARE_WITH_TIMEOUT(w->flvplayer->scene()->property("playStatus").toString(),
                                      QStringLiteral("playing"), kLong);

        clickButton(w->stopbutton);
        QTRY_VERIFY_WITH_TIMEOUT(!core->EngineRunning(), kLong);
        QCOMPARE(boxes(w), afterStop + QStringLiteral(" | ") + afterStop);
        QCOMPARE(w->time->cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(StatusBoxTest)
#include "tst_statusbox.moc"
