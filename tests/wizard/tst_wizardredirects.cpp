// The wizard's own requests in the running program (an online list, a site lookup, a
// login) whose answers come by way of redirects to player addresses: the main window plays
// none of them, neither then nor at a later page fetch of its own.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/MediaKind.h"
#include "playback/MediaRouter.h"
#include "settings/SiteHosts.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "wizard/WizardForm.h"

namespace {

constexpr int kLong = 30000;

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

QByteArray catalogueEntry(const QString &filename, const QByteArray &title, const QByteArray &indent)
{
    return indent + "<Playlist>\r\n    <filename>" + filename.toUtf8() + "</filename>\r\n    <title>" + title
           + "</title>\r\n  </Playlist>\r\n";
}

// A playlist with one item, as the wizard writes it.
QByteArray onePlaylistItem(const QByteArray &title)
{
    return kDeclaration + "\r\n<playlist>\r\n    <item>\r\n    <title>" + title
           + "</title>\r\n    <filename>http://media.example/one.flv</filename>\r\n    <picture>-</picture>\r\n"
             "  </item>\r\n</playlist>\r\n";
}

// A Stage6 video page: the video number in the player's parameters, the title in the heading.
QByteArray stage6Page()
{
    return "<html><body><object><param name=\"flashvars\" value=\"video_id=7654321&amp;autoplay=1\">"
           "</object><div><h1><span class=\"label\">Video:</span>Looked up</h1></div></body></html>\n";
}

void clickRow(QListWidget *list, int row)
{
    QVERIFY(row < list->count());
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QTRY_COMPARE_WITH_TIMEOUT(list->currentRow(), row, kLong);
}

} // namespace

class WizardRedirectsTest : public QObject
{
    Q_OBJECT
private slots:
    void wizardRedirectsStartNoVideo_data();
    void wizardRedirectsStartNoVideo();
};

void WizardRedirectsTest::wizardRedirectsStartNoVideo_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("online list") << "online list";
    QTest::newRow("lookup") << "lookup";
    QTest::newRow("login") << "login";
}

void WizardRedirectsTest::wizardRedirectsStartNoVideo()
{
    QFETCH(QString, request);

    BoxRecorder boxes;
    const auto restoreHosts = qScopeGuard([] { ResetSiteHosts(); });
    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    // Each request is sent on to a player address whose answer is what was asked for: a
    // "tudu" address plays as it is, a player with a file plays that file.
    server.serve(QStringLiteral("/lists/shared.vsl"),
                 HttpResponse::redirect(server.url(QStringLiteral("/tudu/shared.vsl")).toUtf8()));
    server.serve(QStringLiteral("/tudu/shared.vsl"), HttpResponse::text(onePlaylistItem("Shared"), "application/xml"));
    server.serve(QStringLiteral("/video/1"),
                 HttpResponse::redirect(
                     server.url(QStringLiteral("/flvplayer.swf?file=http://media.example/lookup.flv")).toUtf8()));
    server.servePrefix(QStringLiteral("/flvplayer.swf"), HttpResponse::text(stage6Page()));
    server.serve(QStringLiteral("/check.php"), HttpResponse::redirect(server.url(QStringLiteral("/tudu/check")).toUtf8()));
    server.serve(QStringLiteral("/tudu/check"), HttpResponse::text("logged"));
    server.serve(QStringLiteral("/plain"), HttpResponse::text("<p>nothing to play</p>"));

    QTemporaryDir folder;
    const QString local = folder.path() + QStringLiteral("/lists/mine.vsl");
    QVERIFY(WriteFile(local, onePlaylistItem("Mine")));
    QVERIFY(WriteFile(folder.path() + QStringLiteral("/data/usertv.xml"),
                      kDeclaration + "\r\n<playlists>\r\n"
                          + catalogueEntry(server.url(QStringLiteral("/lists/shared.vsl")), "shared", "    ")
                          + catalogueEntry(local, "mine", "  ") + "</playlists>\r\n"));
    QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                      "[hosts]\r\nserviceRoot=" + server.url(QString()).toUtf8() + "\r\n"));

    ProgramFixture program(StartOptions{false, folder.path(), QString()});
    TMainForm *main = program.main();
    Twizzard *wizard = Forms().wizzard;
    QVERIFY(wizard);
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard, kLong));
    QCOMPARE(wizard->playlists->count(), 2);
    QVERIFY(main->flvplayer->isHidden());
    const MediaKind kindBefore = main->mediaKind();

    if (request == QLatin1String("online list")) {
        clickRow(wizard->playlists, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->RequestUnderWay(), kLong);
        QVERIFY(wizard->OnlineList());
        QCOMPARE(wizard->items->count(), 1);
        QCOMPARE(wizard->items->item(0)->text(), QStringLiteral("Shared"));
    } else if (request == QLatin1String("lookup")) {
        clickRow(wizard->playlists, 1);
        QTest::mouseClick(wizard->SpeedButton4, Qt::LeftButton);
        QVERIFY(wizard->RadioButton1->isChecked());
        wizard->Stage6->setText(server.url(QStringLiteral("/video/1")));
        QTest::mouseClick(wizard->Button2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->RequestUnderWay(), kLong);
        QCOMPARE(wizard->items->count(), 2);
        QCOMPARE(wizard->items->item(1)->text(), QStringLiteral("Looked up"));
    } else {
        wizard->Edit1->setText(QStringLiteral("someone"));
        wizard->Edit2->setText(QStringLiteral("secret"));
        QTest::mouseClick(wizard->Button7, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->RequestUnderWay(), kLong);
        QVERIFY(wizard->LoggedIn());
    }
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));

    // The redirect was followed, and nothing played while it was.
    QVERIFY(server.requestCount() >= 2);
    QVERIFY(main->flvplayer->isHidden());
    QCOMPARE(main->mediaKind(), kindBefore);

    // A later page fetch of the main window's own plays nothing of the wizard's request.
    QString page;
    main->FetchPage(server.url(QStringLiteral("/plain")), [&page](const QString &body) { page = body; });
    QTRY_VERIFY_WITH_TIMEOUT(!main->router().fetching(), 30000);
    QCOMPARE(page, QStringLiteral("<p>nothing to play</p>"));
    QVERIFY(main->flvplayer->isHidden());
    QCOMPARE(main->flvplayer->GetVariable(QStringLiteral("url")), QString());
    QCOMPARE(main->mediaKind(), kindBefore);
    QVERIFY(!program.core()->EngineRunning());
    QCOMPARE(main->router().pendingRedirects(), 0);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
}

QTEST_MAIN(WizardRedirectsTest)
#include "tst_wizardredirects.moc"
