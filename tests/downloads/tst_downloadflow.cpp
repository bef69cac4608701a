// The "download" command in the running program: the window, the busy question, the
// cancel from it, and the program's end while a download runs.
#include "common/LoopbackHttpServer.h"
#include "common/MenuDriver.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "common/WindowInput.h"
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
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Text of the box shown after a finished download; the tests append the "Saved as" line with the
// saved path.
const QString kComplete = QStringLiteral("Download complete! The file can be found under Home -> Local Content.");
// The question asked when a download is requested while another is active; BoxRecorder answers it.
const QString kBusy = QStringLiteral("Downloading this file will cancel your current download. Continue?");

// Position-dependent bytes, so a shifted, repeated or missing chunk changes the file; for example,
// i = 600 gives (7800 + 1) & 0xff = 121.
QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 509) & 0xff);
    return bytes;
}

// Escapes the three XML-special characters for text written into the playlist files; & is replaced
// first so the entities added after it are not escaped again.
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
    void linkCheckLeavesTheWindowFree();
    void linkThatNeverAnswersIsRefused();
    void fileIsFetchedOnce_data();
    void fileIsFetchedOnce();
    void refusedLinkSaysWhatTheServerAnswered_data();
    void refusedLinkSaysWhatTheServerAnswered();
    void programEndsDuringDownload();
    void downloadSpotOfTheMenuSavesIntoLocalContent();
};

void TestDownloadFlow::newDownloadWhileOneRuns()
{
    // Alpha is larger than Beta so that it is still running when the second request comes.
    const QByteArray slow = Pattern(800000);
    const QByteArray next = Pattern(300000);
    LoopbackHttpServer server;
    // 100000 is the same count of bytes the test waits for in Alpha's part file before asking for
    // Beta.
    auto limit = std::make_shared<std::atomic<qint64>>(100000);
    server.serve(QStringLiteral("/alpha.flv"), HttpResponse::throttled(slow, 50000, 5).heldAt(limit));
    server.serve(QStringLiteral("/beta.avi"), HttpResponse::throttled(next, 50000, 5));

    // The one Yes answers the busy question; Beta's completion box later gets the default Ok.
    BoxRecorder boxes({Dialogs::Answer::Yes});
    ProgramFixture program(false);
    TMainForm *main = program.main();
    DownloadSession &session = main->downloads();
    const QString folder = program.programFolder() + QStringLiteral("data/downloads/");
    // The command argument joins the address, picture and title with "||"; "-" is the picture, and
    // the title gives the saved name, Alpha.flv by the checks below.
    const QString alphaArgument = server.url(QStringLiteral("/alpha.flv")) + QStringLiteral("||-||Alpha");
    const QString betaArgument = server.url(QStringLiteral("/beta.avi")) + QStringLiteral("||-||Beta");

    main->PlayerFSCommand(QStringLiteral("download"), alphaArgument);
    QVERIFY(session.DownloadActive);
    QTRY_VERIFY_WITH_TIMEOUT(Forms().dldForm->isVisible(), 60000);
    // Waiting for bytes on disk shows that the transfer itself runs, not only the link check.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder + QStringLiteral("Alpha.flv.part")).size() >= 100000, 60000);

    // Asked while Alpha runs: the question, and Yes cancels Alpha without starting Beta.
    main->PlayerFSCommand(QStringLiteral("download"), betaArgument);
    QCOMPARE(boxes.texts, QStringList{kBusy});
    QCOMPARE(boxes.captions, QStringList{QStringLiteral("Caution")});
    // Yes leaves no download active at once; the worker's end is waited for separately.
    QVERIFY(!session.DownloadActive);
    QTRY_VERIFY_WITH_TIMEOUT(!session.workerAlive(), 60000);
    // The cancelled download's part file must be gone, so nothing of Alpha remains.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("Alpha.flv.part")));
    QVERIFY(Forms().dldForm->isHidden());

    // Asked again: no question, Beta runs to its end.
    main->PlayerFSCommand(QStringLiteral("download"), betaArgument);
    QVERIFY(session.DownloadActive);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, 60000);
    // Exactly two boxes are expected: the earlier question and Beta's completion with its full
    // saved path.
    QCOMPARE(boxes.texts, (QStringList{kBusy, kComplete + QStringLiteral("\nSaved as %1.").arg(folder + QStringLiteral("Beta.avi"))}));
    QVERIFY(!session.workerAlive());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Beta.avi")});
    QVERIFY(ReadFile(folder + QStringLiteral("Beta.avi")) == next);
    const QByteArray list = ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml"));
    // QVERIFY2 prints the Local Content list on failure; Alpha must not appear in it at all.
    QVERIFY2(list.contains("<title>Beta</title>") && !list.contains("Alpha"), list.constData());
    QVERIFY(!session.DownloadActive);
    QVERIFY(Forms().dldForm->isHidden());
}

// The link is checked while the window goes on taking input; a second "download" meanwhile
// meets the busy question, whose Yes ends the check, and the check's late answer starts
// nothing.
void TestDownloadFlow::linkCheckLeavesTheWindowFree()
{
    // The handler runs on the server's thread, so the state it shares with the test is held in
    // shared pointers, a semaphore and atomics.
    auto gate = std::make_shared<QSemaphore>();
    auto asked = std::make_shared<std::atomic<bool>>(false);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    LoopbackHttpServer held;
    // Whatever happens, the server's thread is let go before the server ends.
    const auto letGo = qScopeGuard([gate] { gate->release(); });
    held.route(QStringLiteral("/held.avi"), [gate, asked, answered](const RecordedRequest &) {
        asked->store(true);
        // Holds the answer until the test releases the gate, or for at most two minutes.
        gate->tryAcquire(1, 120000);
        answered->store(true);
        return HttpResponse::text(Pattern(1000), "video/x-msvideo");
    });
    LoopbackHttpServer files;
    const QByteArray after = Pattern(20000);
    files.serve(QStringLiteral("/after.avi"), HttpResponse::text(after, "video/x-msvideo"));

    BoxRecorder boxes({Dialogs::Answer::Yes});
    ProgramFixture program(false);
    TMainForm *main = program.main();
    DownloadSession &session = main->downloads();
    const QString folder = program.programFolder() + QStringLiteral("data/downloads/");
    WindowInput input;
    // Without a working X connection the press could not be sent, so the test stops here.
    QVERIFY(input.ready());

    main->PlayerFSCommand(QStringLiteral("download"), held.url(QStringLiteral("/held.avi")) + QStringLiteral("||-||Held"));
    QVERIFY(session.DownloadActive);
    QVERIFY(session.linkCheckPending());
    // The server records a request once it has answered: until then only the handler knows.
    QTRY_VERIFY_WITH_TIMEOUT(asked->load(), 60000);

    // A key pressed now reaches the window while the host still keeps its answer.
    bool checkingOnArrival = false;
    // The lambda runs inside the event filter when the key arrives; it records whether the check
    // was still pending and the server had not yet answered.
    input.press(main, [&] { checkingOnArrival = session.linkCheckPending() && !answered->load(); });
    QTRY_VERIFY_WITH_TIMEOUT(input.arrived(), 60000);
    QVERIFY(checkingOnArrival);
    // The download window stays hidden while only the link check runs.
    QVERIFY(Forms().dldForm->isHidden());

    // Asked again meanwhile: the busy question; Yes ends the check.
    main->PlayerFSCommand(QStringLiteral("download"), files.url(QStringLiteral("/after.avi")) + QStringLiteral("||-||After"));
    QCOMPARE(boxes.texts, QStringList{kBusy});
    // Yes ends the pending check and does not start After.
    QVERIFY(!session.linkCheckPending());
    QVERIFY(!session.DownloadActive);
    QVERIFY(Forms().dldForm->isHidden());

    // The host answers at last; then a download runs to its end, and the late answer has
    // started nothing: one request to the held address, one file, one entry.
    gate->release();
    // Waiting until the handler has answered means its late answer has reached the program before
    // the next download is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(answered->load(), 60000);
    main->PlayerFSCommand(QStringLiteral("download"), files.url(QStringLiteral("/after.avi")) + QStringLiteral("||-||After"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, 60000);
    QCOMPARE(boxes.texts.last(), kComplete + QStringLiteral("\nSaved as %1.").arg(folder + QStringLiteral("After.avi")));
    QTRY_VERIFY_WITH_TIMEOUT(!session.workerAlive(), 60000);
    // A single request shows that the late answer led to no second fetch of the held address.
    QCOMPARE(held.requestCount(), 1);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("After.avi")});
    const QByteArray list = ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml"));
    // Exactly one item may be in the list, After's, with none for Held.
    QVERIFY2(list.count("<item>") == 1 && list.contains("<title>After</title>"), list.constData());
    QVERIFY(!session.DownloadActive);
}

// A host that takes the connection and never answers: the check gives up at its time-out
// and the address is refused, with the window free all the while.
void TestDownloadFlow::linkThatNeverAnswersIsRefused()
{
    LoopbackHttpServer silent;
    silent.serve(QStringLiteral("/never.avi"), HttpResponse::silent());
    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    DownloadSession &session = main->downloads();
    // An 8-second time-out keeps the refusal well inside the 60-second waits below.
    session.setLinkCheckTimeoutMs(8000);
    WindowInput input;
    QVERIFY(input.ready());

    main->PlayerFSCommand(QStringLiteral("download"), silent.url(QStringLiteral("/never.avi")) + QStringLiteral("||-||Never"));
    QVERIFY(session.linkCheckPending());
    bool checkingOnArrival = false;
    // Records at arrival whether the check was still pending, showing that input was not held back
    // during it.
    input.press(main, [&] { checkingOnArrival = session.linkCheckPending(); });
    QTRY_VERIFY_WITH_TIMEOUT(input.arrived(), 60000);
    QVERIFY(checkingOnArrival);

    // A check that times out is reported with the same words as an address where nobody listens.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{QStringLiteral("This URL is invalid!")}, 60000);
    QVERIFY(!session.linkCheckPending());
    QVERIFY(!session.DownloadActive);
    QVERIFY(!session.workerAlive());
    QVERIFY(Forms().dldForm->isHidden());
    // The silent host got exactly one request during the check.
    QCOMPARE(silent.requestCount(), 1);
}

void TestDownloadFlow::fileIsFetchedOnce_data()
{
    // Each row runs the test once: once with the file's own address and once through a redirect.
    QTest::addColumn<bool>("redirected");
    QTest::newRow("the address itself") << false;
    QTest::newRow("through a redirect") << true;
}

// The link check and the transfer are one request: the server sends the file once.
void TestDownloadFlow::fileIsFetchedOnce()
{
    QFETCH(bool, redirected);
    const QByteArray video = Pattern(400000);
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/clips/once.avi"), HttpResponse::throttled(video, 64 * 1024, 5, "video/x-msvideo"));
    // The file sits under /clips, and /go only points there, so requests for the file can be
    // counted by their path.
    server.serve(QStringLiteral("/go/once.avi"), HttpResponse::redirect("/clips/once.avi"));
    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    const QString folder = program.programFolder() + QStringLiteral("data/downloads/");
    const QString path = redirected ? QStringLiteral("/go/once.avi") : QStringLiteral("/clips/once.avi");

    main->PlayerFSCommand(QStringLiteral("download"), server.url(path) + QStringLiteral("||-||Once"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts,
                              QStringList{kComplete + QStringLiteral("\nSaved as %1.").arg(folder + QStringLiteral("Once.avi"))},
                              60000);
    // Comparing with the pattern byte for byte shows that the saved file is whole and in order.
    QVERIFY(ReadFile(folder + QStringLiteral("Once.avi")) == video);
    QTRY_VERIFY_WITH_TIMEOUT(!main->downloads().workerAlive(), 60000);

    // The file once, and whole. (Under a heavy load the network client may send the small
    // redirect's request a second time; the file's never.)
    QStringList fileRequests;
    QStringList all;
    // Every request is logged for the failure message, but only those for the file's own path are
    // counted.
    for (const RecordedRequest &request : server.requests()) {
        const QString line = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
        all << line;
        if (request.path == QLatin1String("/clips/once.avi"))
            fileRequests << line;
    }
    QVERIFY2(fileRequests == QStringList{QStringLiteral("GET /clips/once.avi")}, qPrintable(all.join(QLatin1String(", "))));
    // The last request's answer must have been sent in full.
    QVERIFY(server.requests().constLast().answerComplete);
    // The first request goes to the address that was asked for, which is the redirect's address in
    // the redirected row.
    QCOMPARE(all.first(), redirected ? QStringLiteral("GET /go/once.avi") : QStringLiteral("GET /clips/once.avi"));
}

void TestDownloadFlow::refusedLinkSaysWhatTheServerAnswered_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text"); // %1: the address asked for
    QTest::newRow("not found") << "/gone.avi" << "The file was not found on its server (HTTP 404 Not Found):\n%1";
    // The redirect row expects the 404 text with the address asked for, not the redirect's target.
    QTest::newRow("redirected to a missing file")
        << "/moved.avi" << "The file was not found on its server (HTTP 404 Not Found):\n%1";
    QTest::newRow("forbidden") << "/locked.avi" << "The server did not send the file (HTTP 403 Forbidden):\n%1";
    QTest::newRow("server failure")
        << "/broken.avi" << "The server did not send the file (HTTP 500 Internal Server Error):\n%1";
    // An empty path stands for an address on a closed port, where no HTTP answer comes at all.
    QTest::newRow("nobody listens") << "" << "This URL is invalid!";
}

// A link that fails the check keeps nothing and says why: the server's answer with the
// address, or the old words when no answer came. The next download is not held up.
void TestDownloadFlow::refusedLinkSaysWhatTheServerAnswered()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/gone.avi"), HttpResponse::error(404));
    server.serve(QStringLiteral("/moved.avi"), HttpResponse::redirect("/gone.avi", 301));
    server.serve(QStringLiteral("/locked.avi"), HttpResponse::error(403));
    server.serve(QStringLiteral("/broken.avi"), HttpResponse::error(500));
    server.serve(QStringLiteral("/fine.avi"), HttpResponse::text(Pattern(3000), "video/x-msvideo"));
    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    DownloadSession &session = main->downloads();
    const QString folder = program.programFolder() + QStringLiteral("data/downloads/");
    // ClosedPort gives a loopback port that nothing listens on, so the connection gets no server
    // answer.
    const QString address = path.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/none.avi").arg(ClosedPort())
                                           : server.url(path);

    main->PlayerFSCommand(QStringLiteral("download"), address + QStringLiteral("||-||Missing"));
    // Only a text with %1 gets the address filled in; the plain text is compared as it is.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{text.contains(QLatin1String("%1")) ? text.arg(address) : text}, 60000);
    QVERIFY(!session.DownloadActive);
    QVERIFY(!session.linkCheckPending());
    QTRY_VERIFY_WITH_TIMEOUT(!session.workerAlive(), 60000);
    QVERIFY(Forms().dldForm->isHidden());
    // Hidden files are listed too, so no partial file may remain in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml")).contains("Missing"));

    // A good link afterwards must still complete, which shows that the refusal left nothing in the
    // way.
    main->PlayerFSCommand(QStringLiteral("download"), server.url(QStringLiteral("/fine.avi")) + QStringLiteral("||-||Fine"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, 60000);
    QCOMPARE(boxes.texts.last(), kComplete + QStringLiteral("\nSaved as %1.").arg(folder + QStringLiteral("Fine.avi")));
}

void TestDownloadFlow::programEndsDuringDownload()
{
    // Large enough that the program is closed while the transfer is still under way.
    const QByteArray slow = Pattern(800000);
    LoopbackHttpServer server;
    auto limit = std::make_shared<std::atomic<qint64>>(100000);
    server.serve(QStringLiteral("/long.flv"), HttpResponse::throttled(slow, 50000, 5).heldAt(limit));

    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    const QString partial = program.programFolder() + QStringLiteral("data/downloads/Long.flv.part");
    main->PlayerFSCommand(QStringLiteral("download"), server.url(QStringLiteral("/long.flv")) + QStringLiteral("||-||Long"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() >= 100000, 60000);
    // The QPointer becomes null once the worker object is deleted, which lets the checks after
    // Close see that it ended.
    QPointer<TMyThread> worker = main->downloads().currentWorker();
    QVERIFY(worker && worker->isRunning());

    // Closing the program while the worker runs must end it, remove the part file, add nothing to
    // Local Content and show no box.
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
    // One playlist item whose title holds an ampersand: escaped in the XML, and expected plain in
    // the menu and in the saved file's name.
    QVERIFY(WriteFile(playlist, ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n  <item>\r\n"
                                 "    <title>Road &amp; movie</title>\r\n    <filename>" + Escaped(address) + "</filename>\r\n"
                                 "    <picture>-</picture>\r\n  </item>\r\n</playlist>\r\n").toUtf8()));
    // usertv.xml names the playlist file, so the User TV screen lists Trip.
    QVERIFY(WriteFile(data + QStringLiteral("usertv.xml"),
                      ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n  <Playlist>\r\n    <filename>"
                       + Escaped(playlist) + "</filename>\r\n    <title>Trip</title>\r\n  </Playlist>\r\n</playlists>\r\n")
                          .toUtf8()));

    MenuDriver menu(main->Player);
    QVERIFY(menu.click(menu.need(QStringLiteral("home_2"))));
    // The screen's text confirms which screen a click opened before the next click is made.
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("usertv"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(menu.titles().contains(QStringLiteral("Trip")), 60000);
    QVERIFY(menu.click(menu.card(QStringLiteral("Trip"))));
    QTRY_COMPARE_WITH_TIMEOUT(menu.titles(), QStringList{QStringLiteral("Road & movie")}, 60000);

    // The spy checks that the download spot makes the player send the "download" command.
    QSignalSpy commands(main->Player, &TShockwaveFlashEx::fsCommand);
    QVERIFY(menu.click(menu.need(QStringLiteral("downloadSpot"), menu.card(QStringLiteral("Road & movie")))));
    QTRY_VERIFY_WITH_TIMEOUT(!commands.isEmpty(), 60000);
    QCOMPARE(commands.first().at(0).toString(), QStringLiteral("download"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts,
                              QStringList{kComplete + QStringLiteral("\nSaved as %1.").arg(data + QStringLiteral("downloads/Road & movie.avi"))},
                              60000);
    // The saved name keeps the title's space and ampersand.
    QVERIFY(ReadFile(data + QStringLiteral("downloads/Road & movie.avi")) == video);

    // The Local Content screen, opened afresh, lists the saved video.
    QVERIFY(menu.click(menu.need(QStringLiteral("homeButton"))));
    QVERIFY(menu.click(menu.need(QStringLiteral("home_3"))));
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("local"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(menu.titles().contains(QStringLiteral("Road & movie")), 60000);
}

QTEST_MAIN(TestDownloadFlow)
#include "tst_downloadflow.moc"
