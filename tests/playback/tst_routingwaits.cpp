// A chosen item whose page is slow to come, in the real window: the window goes on taking
// input meanwhile and says it is connecting; Stop, Escape or another item give the choice
// up, and nothing of it acts when its server answers after all.
#include <QLabel>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <atomic>

#include "common/LoopbackHttpServer.h"
#include "common/MenuDriver.h"
#include "common/ProgramFixture.h"
#include "common/RealInput.h"
#include "common/TestSupport.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/PageClient.h"
#include "playback/MediaRouter.h"
#include "playback/SkinImage.h"
#include "shell/MainForm.h"

namespace {

constexpr int kLong = 60000;
constexpr unsigned long kKeyDown = 0xff54;
constexpr unsigned long kKeyEscape = 0xff1b;

// A page the router plays as a site's own Flash movie: the notice then names the movie.
QByteArray MoviePage(const QByteArray &movie)
{
    return "<html><link rel=\"video_src\" href=\"" + movie + "\"/></html>";
}

// Where the pointer rests while keys are typed: off the window, so it lights no row.
QPoint OffWindow(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    return QPoint(frame.right() + 20, frame.bottom() + 20);
}

} // namespace

class RoutingWaitsTest : public QObject
{
    Q_OBJECT
private slots:
    void theWindowGoesOnWhileAPageIsSlow_data();
    void theWindowGoesOnWhileAPageIsSlow();
    void endingTheProgramAbortsThePage();
};

void RoutingWaitsTest::theWindowGoesOnWhileAPageIsSlow_data()
{
    QTest::addColumn<QString>("route");    // the router's own page, or a site's link
    QTest::addColumn<QString>("server");   // late: nothing until the test lets it answer
    QTest::addColumn<QString>("cancel");   // Stop, Escape, or another item
    for (const char *route : {"page", "site link"}) {
        for (const char *server : {"late", "drip", "silent"}) {
            for (const char *cancel : {"stop", "escape", "another item"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                             .arg(QLatin1String(route), QLatin1String(server), QLatin1String(cancel))))
                    << QString::fromLatin1(route) << QString::fromLatin1(server) << QString::fromLatin1(cancel);
        }
    }
}

void RoutingWaitsTest::theWindowGoesOnWhileAPageIsSlow()
{
    QFETCH(QString, route);
    QFETCH(QString, server);
    QFETCH(QString, cancel);
    RealInput input;
    if (!input.available())
        QSKIP("XTest is not available on this display");

    // A Veoh page names a movie; a YouTube page the key of the video the player scene plays.
    const bool siteLink = route == QLatin1String("site link");
    const QByteArray slowMovie = siteLink ? "slowvideo000000" : "http://media.example/slow.swf";
    const QByteArray slowPage = siteLink ? "<script>x(\"&video_id=" + slowMovie + "&t=TOKEN&fmt=5\");</script>"
                                         : MoviePage(slowMovie);
    LoopbackHttpServer slow;
    QSemaphore answer;
    std::atomic<bool> asked{false};
    const auto letItAnswer = qScopeGuard([&answer] { answer.release(1000); });
    const QString slowPath = siteLink ? QStringLiteral("/www.youtube.com/watch") : QStringLiteral("/www.veoh.com/videos/slow");
    if (server == QLatin1String("late")) {
        slow.route(slowPath, [&answer, &asked, slowPage](const RecordedRequest &) {
            asked = true;
            answer.acquire();
            // In small steps, so the server sees it when the client has gone.
            return HttpResponse::throttled(slowPage, 4, 10, "text/html");
        });
    } else if (server == QLatin1String("drip")) {
        // A byte every quarter second: the page would take about 20 s.
        slow.serve(slowPath, HttpResponse::throttled(slowPage, 1, 250, "text/html"));
    } else {
        slow.serve(slowPath, HttpResponse::silent());
    }
    LoopbackHttpServer quick;
    quick.serve(QStringLiteral("/www.veoh.com/videos/quick"), HttpResponse::text(MoviePage("http://media.example/quick.swf")));

    BoxRecorder boxes;
    ProgramFixture program;
    TMainForm *main = program.main();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main, kLong));
    MenuDriver menu(main->Player);
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("view"), QStringLiteral("home"), kLong);
    main->Player->setFocus();

    // The choice returns at once; its page is on its way and the window says so.
    main->PlayMedia(slow.url(slowPath));
    QVERIFY(main->router().fetching());
    QCOMPARE(main->time->text(), QStringLiteral("Connecting..."));
    // The request reaches its server (a late one keeps it to itself until it answers).
    QTRY_VERIFY_WITH_TIMEOUT(asked || slow.requestCount() == 1, kLong);
    // Keys typed through the X server reach the menu meanwhile.
    const int lit = menu.root()->property("highlight").toInt();
    input.moveAndPressKey(OffWindow(main), kKeyDown);
    QTRY_VERIFY_WITH_TIMEOUT(menu.root()->property("highlight").toInt() != lit, kLong);
    QVERIFY(main->router().fetching());

    if (cancel == QLatin1String("stop")) {
        // A real click where the button shows (its strip is wider than its panel).
        const QWidget *panel = main->stopbutton->parentWidget();
        input.click(panel->mapToGlobal(panel->rect().center()));
    } else if (cancel == QLatin1String("escape")) {
        input.moveAndPressKey(OffWindow(main), kKeyEscape);
    } else {
        main->PlayMedia(quick.url(QStringLiteral("/www.veoh.com/videos/quick")));
        QTRY_VERIFY_WITH_TIMEOUT(main->swfNotice->isVisible(), kLong);
        QVERIFY(main->swfNotice->text().contains(QStringLiteral("http://media.example/quick.swf")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!main->router().fetching(), kLong);
    QVERIFY(main->time->text() != QStringLiteral("Connecting..."));
    // The page client holds no fetch any more.
    QTRY_VERIFY_WITH_TIMEOUT(main->IdHTTP2->children().isEmpty(), kLong);
    // Escape gave the choice up and did nothing else.
    QVERIFY(!main->isFullScreen());

    // The slow request was dropped: its server sees the client go (a dripping server may
    // write its last bytes before it notices), also when it answers after all.
    answer.release();
    QTRY_VERIFY_WITH_TIMEOUT(!slow.requests().isEmpty()
                                 && (slow.requests().constFirst().clientClosedEarly
                                     || (server == QLatin1String("drip") && slow.requests().constFirst().answerComplete)),
                             kLong);
    QCOMPARE(slow.requestCount(), 1);
    if (cancel == QLatin1String("another item")) {
        QVERIFY(main->swfNotice->text().contains(QStringLiteral("http://media.example/quick.swf")));
    } else {
        QVERIFY(!main->swfNotice->isVisible());
        QVERIFY(main->mediaKind() != MediaKind::Swf);
    }
    QVERIFY(!main->swfNotice->text().contains(QString::fromLatin1(slowMovie)));
    QVERIFY(!main->flvplayer->GetVariable(QStringLiteral("url")).contains(QString::fromLatin1(slowMovie)));
    if (siteLink && cancel != QLatin1String("another item"))
        QVERIFY(!main->flvplayer->isVisible());
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
}

// The program ends while a page is on its way: the request ends with it, at once.
void RoutingWaitsTest::endingTheProgramAbortsThePage()
{
    LoopbackHttpServer slow;
    const QString slowPath = QStringLiteral("/www.veoh.com/videos/never");
    slow.serve(slowPath, HttpResponse::silent());
    BoxRecorder boxes;
    {
        ProgramFixture program;
        program.main()->PlayMedia(slow.url(slowPath));
        QVERIFY(program.main()->router().fetching());
        QTRY_COMPARE_WITH_TIMEOUT(slow.requestCount(), 1, kLong);
    }
    QTRY_VERIFY_WITH_TIMEOUT(slow.requests().constFirst().clientClosedEarly, kLong);
    QCOMPARE(boxes.texts, QStringList());
}

QTEST_MAIN(RoutingWaitsTest)
#include "tst_routingwaits.moc"
