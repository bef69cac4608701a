// The "download" command in the running program: the window, the busy question, the
// cancel from it, and the program's end while a download runs.
#include "common/LoopbackHttpServer.h"
#include "common/MenuDriver.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "downloads/DownloadForm.h"
#include "downloads/DownloadSession.h"
#include "downloads/DownloadWorker.h"
#include "flash/ShockwaveFlashEx.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kComplete = QStringLiteral("Download complete! The file can be found under Home -> Local Content.");
const QString kBusy = QStringLiteral("Downloading this file will cancel your current download. Continue?");

QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 509) & 0xff);
    return bytes;
}

QString Escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

} // namespace

class TestDownloadFlow : public QObject
{
    Q_OBJECT

private slots:
    void newDownloadWhileOneRuns();
    void programEndsDuringDownload();
    void downloadSpotOfTheMenuSavesIntoLocalContent();
};

void TestDownloadFlow::newDownloadWhileOneRuns()
{
    const QByteArray slow = Pattern(800000);
    const QByteArray next = Pattern(300000);
    LoopbackHttpServer server;
    auto limit = std::make_shared<std::atomic<qint64>>(100000);
    server.serve(QStringLiteral("/alpha.flv"), HttpResponse::throttled(slow, 50000, 5).heldAt(limit));
    server.serve(QStringLiteral("/beta.avi"), HttpResponse::throttled(next, 50000, 5));

    BoxRecorder boxes({Dialogs::Answer::Yes});
    ProgramFixture program(false);
    TMainForm *main = program.main();
    DownloadSession &session = main->downloads();
    const QString folder = program.programFolder() + QStringLiteral("data/downloads/");
    const QString alphaArgument = server.url(QStringLiteral("/alpha.flv")) + QStringLiteral("||-||Alpha");
    const QString betaArgument = server.url(QStringLiteral("/beta.avi")) + QStringLiteral("||-||Beta");

    main->PlayerFSCommand(QStringLiteral("download"), alphaArgument);
    QVERIFY(session.DownloadActive);
    QVERIFY(Forms().dldForm->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder + QStringLiteral("Alpha.flv")).size() >= 100000, 60000);

    // Asked while Alpha runs: the question, and Yes cancels Alpha without starting Beta.
    main->PlayerFSCommand(QStringLiteral("download"), betaArgument);
    QCOMPARE(boxes.texts, QStringList{kBusy});
    QCOMPARE(boxes.captions, QStringList{QStringLiteral("Caution")});
    QVERIFY(!session.DownloadActive);
    QTRY_VERIFY_WITH_TIMEOUT(!session.workerAlive(), 60000);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("Alpha.flv")));
    QVERIFY(Forms().dldForm->isHidden());

    // Asked again: no question, Beta runs to its end.
    main->PlayerFSCommand(QStringLiteral("download"), betaArgument);
    QVERIFY(session.DownloadActive);
    QTRY_VERIFY_WITH_TIMEOUT(!session.workerAlive(), 60000);
    QCOMPARE(boxes.texts, (QStringList{kBusy, kComplete}));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Beta.avi")});
    QVERIFY(ReadFile(folder + QStringLiteral("Beta.avi")) == next);
    const QByteArray list = ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml"));
    QVERIFY2(list.contains("<title>Beta</title>") && !list.contains("Alpha"), list.constData());
    QVERIFY(!session.DownloadActive);
    QVERIFY(Forms().dldForm->isHidden());
}

void TestDownloadFlow::programEndsDuringDownload()
{
    const QByteArray slow = Pattern(800000);
    LoopbackHttpServer server;
    auto limit = std::make_shared<std::atomic<qint64>>(100000);
    server.serve(QStringLiteral("/long.flv"), HttpResponse::throttled(slow, 50000, 5).heldAt(limit));

    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    const QString partial = program.programFolder() + QStringLiteral("data/downloads/Long.flv");
    main->PlayerFSCommand(QStringLiteral("download"), server.url(QStringLiteral("/long.flv")) + QStringLiteral("||-||Long"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() >= 100000, 60000);
    QPointer<TMyThread> worker = main->downloads().currentWorker();
    QVERIFY(worker && worker->isRunning());

    program.Close();
    QVERIFY(worker.isNull()); // its thread has ended and the object is gone
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml")).contains("Long"));
    QCOMPARE(boxes.texts, QStringList());
}

// The whole way a user goes: a playlist of User TV, the item's download spot, the saved
// file, and the entry on the Local Content screen when the menu next shows it.
void TestDownloadFlow::downloadSpotOfTheMenuSavesIntoLocalContent()
{
    const QByteArray video = Pattern(250000);
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/clips/road.avi"), HttpResponse::throttled(video, 50000, 5, "video/x-msvideo"));
    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    const QString data = program.programFolder() + QStringLiteral("data/");
    const QString playlist = data + QStringLiteral("playlists/Trip.vsl");
    const QString address = server.url(QStringLiteral("/clips/road.avi"));
    QVERIFY(WriteFile(playlist, ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n  <item>\r\n"
                                 "    <title>Road &amp; movie</title>\r\n    <filename>" + Escaped(address) + "</filename>\r\n"
                                 "    <picture>-</picture>\r\n  </item>\r\n</playlist>\r\n").toUtf8()));
    QVERIFY(WriteFile(data + QStringLiteral("usertv.xml"),
                      ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n  <Playlist>\r\n    <filename>"
                       + Escaped(playlist) + "</filename>\r\n    <title>Trip</title>\r\n  </Playlist>\r\n</playlists>\r\n")
                          .toUtf8()));

    MenuDriver menu(main->Player);
    QVERIFY(menu.click(menu.need(QStringLiteral("home_2"))));
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("usertv"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(menu.titles().contains(QStringLiteral("Trip")), 60000);
    QVERIFY(menu.click(menu.card(QStringLiteral("Trip"))));
    QTRY_COMPARE_WITH_TIMEOUT(menu.titles(), QStringList{QStringLiteral("Road & movie")}, 60000);

    QSignalSpy commands(main->Player, &TShockwaveFlashEx::fsCommand);
    QVERIFY(menu.click(menu.need(QStringLiteral("downloadSpot"), menu.card(QStringLiteral("Road & movie")))));
    QTRY_VERIFY_WITH_TIMEOUT(!commands.isEmpty(), 60000);
    QCOMPARE(commands.first().at(0).toString(), QStringLiteral("download"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{kComplete}, 60000);
    QVERIFY(ReadFile(data + QStringLiteral("downloads/Road & movie.avi")) == video);

    // The Local Content screen, opened afresh, lists the saved video.
    QVERIFY(menu.click(menu.need(QStringLiteral("homeButton"))));
    QVERIFY(menu.click(menu.need(QStringLiteral("home_3"))));
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("local"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(menu.titles().contains(QStringLiteral("Road & movie")), 60000);
}

QTEST_MAIN(TestDownloadFlow)
#include "tst_downloadflow.moc"
