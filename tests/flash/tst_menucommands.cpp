// The commands the scenes send to the main window, carried out on the real program.
#include <QAction>
#include <QWindow>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "downloads/DownloadSession.h"
#include "engine/Core.h"
#include "flash/CommandFields.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "platform/LinkCheck.h"
#include "platform/ProgramError.h"
#include "settings/SiteHosts.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "settings/ListFiles.h"
#include "shell/MainForm.h"
#include "windows/AboutForm.h"
#include "windows/LogForm.h"
#include "wizard/WizardForm.h"

namespace {

// Timeout in milliseconds for every wait in these tests: window and process starts, and the polled
// QTRY comparisons.
constexpr int kLong = 30000;

// The windows the main window opens, and how the user opens each.
struct OwnedWindow {
    // Label used in the data row names, for example "log, main window on top".
    const char *name;
    // Fetches the window from Forms(); it is only called after open has run.
    QWidget *(*window)();
    // Opens the window the way the user does, by triggering the main window's menu action.
    void (*open)(TMainForm *);
};

// Indexed by the "which" column of ownedWindowsOpenAboveTheMainWindow_data; each entry yields two
// rows, so these four entries give eight rows.
const OwnedWindow kOwnedWindows[] = {
    {"log", [] { return static_cast<QWidget *>(Forms().LogForm); },
     [](TMainForm *main) { main->ShowLogWindow1->trigger(); }},
    {"options", [] { return static_cast<QWidget *>(Forms().OptionsFrm); },
     [](TMainForm *main) { main->Options1->trigger(); }},
    {"wizard", [] { return static_cast<QWidget *>(Forms().wizzard); },
     [](TMainForm *main) { main->Playlistwizard1->trigger(); }},
    {"about", [] { return static_cast<QWidget *>(Forms().about); },
     [](TMainForm *main) { main->About1->trigger(); }},
};

} // namespace

// Each slot builds its own ProgramFixture and BoxRecorder, so no state is shared between slots;
// commands are sent straight to TMainForm::PlayerFSCommand as the scene would send them.
class MenuCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    // The separator is the two-character "||". A trailing separator yields an empty last field,
    // empty text yields one empty field, and a single bar stays inside its field ("a|b||c" gives
    // "a|b" and "c").
    void splitFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("three") << "a||b||c" << QStringList{"a", "b", "c"};
        QTest::newRow("none") << "plain" << QStringList{"plain"};
        QTest::newRow("trailing") << "a||b||" << QStringList{"a", "b", ""};
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("single bars stay") << "a|b||c" << QStringList{"a|b", "c"};
    }

    void splitFields()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitFields(QStringLiteral("||"), text), fields);
        // An index one past the end gives an empty string rather than failing: "a||b||c" has three
        // fields, and FieldAt(fields, 3) is "".
        QCOMPARE(FieldAt(fields, fields.size()), QString());
    }

    void addLocalAddsTheFileAndNudgesTheMenu()
    {
        // Collects the texts of any message boxes shown; the end of this slot expects none, so
        // success is silent.
        BoxRecorder boxes;
        ProgramFixture program;
        FolderDialogs::Request asked;
        // The chosen path has spaces and an ampersand, so the written list must escape "&" as
        // "&amp;" in both filename and title.
        FolderDialogs::SetHandlerForTesting([&](const FolderDialogs::Request &request) {
            asked = request;
            return QStringLiteral("/home/user/My Videos/a & b.avi");
        });
        // addlocal takes no argument; the file comes from the dialog.
        program.main()->PlayerFSCommand(QStringLiteral("addlocal"), QString());
        // Read before the scene's next frame resets it.
        QCOMPARE(program.main()->Player->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("1"));
        // The request must be an open-file dialog with this exact title.
        QCOMPARE(asked.kind, FolderDialogs::Kind::OpenFile);
        QCOMPARE(asked.title, QStringLiteral("Add a Video to Local Content"));
        // First every kind of media the program plays, then the video types and anything.
        const QStringList filters = asked.filter.split(QStringLiteral(";;"));
        // Exactly three filters, joined by ";;": the combined media filter, then the two that
        // QtFilter makes of the pipe-separated Windows-style list.
        QCOMPARE(filters.size(), 3);
        QVERIFY2(filters.at(0).startsWith(QStringLiteral("All media files (")), qPrintable(filters.at(0)));
        // Takes the text between the first "(" and the last character, then splits on spaces. For
        // example, "All media files (*.avi *.mp3)" gives "*.avi *.mp3" and then two patterns.
        const QString allMedia = filters.at(0).section(QLatin1Char('('), 1).chopped(1);
        const QStringList patterns = allMedia.split(QLatin1Char(' '));
        // Every listed extension must appear as "*.ext". Audio types (mp3, wav, wma) belong here
        // as well as video.
        for (const char *extension : {"avi", "divx", "mpg", "mpeg", "flv", "mp4", "mkv", "wmv", "asf", "mov", "ogg",
                                      "m4v", "vob", "mp3", "wav", "wma"})
            QVERIFY2(patterns.contains(QStringLiteral("*.") + QLatin1String(extension)), extension);
        // A set drops duplicates, so equal sizes mean no pattern is listed twice.
        QCOMPARE(patterns.size(), QSet<QString>(patterns.cbegin(), patterns.cend()).size());   // each once
        // The remaining filters must be exactly QtFilter's conversion, so their text and order
        // follow the pipe-separated list.
        QCOMPARE(filters.mid(1).join(QStringLiteral(";;")),
                 FolderDialogs::QtFilter(QStringLiteral(
                     "Video Files (*.avi, *.divx, *.mpg, *.flv)|*.avi;*.divx;*.mpg;*.flv|All Files (*.*)|*.*")));
        // The expected list uses CRLF line ends and two-space indentation. It has an empty picture
        // element and a title that is the file name without its folder.
        const QByteArray list = ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml"));
        QCOMPARE(list, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n  <item>\r\n"
                                  "    <filename>/home/user/My Videos/a &amp; b.avi</filename>\r\n"
                                  "    <picture />\r\n    <title>a &amp; b.avi</title>\r\n  </item>\r\n</playlist>\r\n"));

        // Cancelled: nothing is added.
        FolderDialogs::SetHandlerForTesting([](const FolderDialogs::Request &) { return QString(); });
        // The handler returns an empty string, which counts as cancelled; the list must stay byte
        // for byte as before.
        program.main()->PlayerFSCommand(QStringLiteral("addlocal"), QString());
        QCOMPARE(ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml")), list);
        // Passes an empty handler before the fixture is torn down.
        FolderDialogs::SetHandlerForTesting({});
        QVERIFY(boxes.texts.isEmpty());
    }

    // Drives the scene with real mouse events, so the command path from the menu scene to the main
    // window is exercised end to end.
    void addedFilesShowInTheOpenLocalContentScreen()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TShockwaveFlashEx *menu = program.main()->Player;
        // scene() can still be null while the menu loads, so the wait reads "view" only once a
        // scene exists.
        QTRY_COMPARE_WITH_TIMEOUT(menu->scene() ? menu->scene()->property("view").toString() : QString(),
                                  QStringLiteral("home"), kLong);
        // Breadth-first walk over the scene's item tree from its root. It returns the first
        // visible item with that objectName, or null; hidden items with the same name are passed
        // over.
        const auto findItem = [menu](const QString &name) -> QQuickItem * {
            QList<QQuickItem *> todo{menu->scene()};
            while (!todo.isEmpty()) {
                QQuickItem *it = todo.takeFirst();
                if (it->objectName() == name && it->isVisible())
                    return it;
                todo.append(it->childItems());
            }
            return nullptr;
        };
        // Waits for the item to appear and for the scene's "settled" property, then clicks the
        // item's centre. The point is mapped to scene coordinates, which serve as positions in the
        // player widget.
        const auto clickItem = [&](const QString &name) {
            QQuickItem *item = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (item = findItem(name)) != nullptr; }, kLong));
            QTRY_VERIFY_WITH_TIMEOUT(menu->scene()->property("settled").toBool(), kLong);
            const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        };

        clickItem(QStringLiteral("home_3"));   // LOCAL CONTENT
        QTRY_COMPARE_WITH_TIMEOUT(menu->scene()->property("screen").toString(), QStringLiteral("local"), kLong);
        // With an empty Local Content list the screen shows its "nodata" view.
        QTRY_COMPARE_WITH_TIMEOUT(menu->scene()->property("view").toString(), QStringLiteral("nodata"), kLong);

        // The dialog answers at once with one file, so the click on addButton adds it without user
        // input.
        FolderDialogs::SetHandlerForTesting([](const FolderDialogs::Request &) {
            return QStringLiteral("/home/user/Videos/holiday.avi");
        });
        clickItem(QStringLiteral("addButton"));
        FolderDialogs::SetHandlerForTesting({});
        // The menu reloads by itself and lists the new file, without being reopened.
        QTRY_COMPARE_WITH_TIMEOUT(menu->scene()->property("view").toString(), QStringLiteral("list"), kLong);
        // One added file gives a list count of 1.
        QCOMPARE(menu->scene()->property("count").toInt(), 1);
        // addlocal sets this flag to "1"; by the time the list shows, the scene has reset it to
        // "0".
        QCOMPARE(menu->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("0"));
        QVERIFY(boxes.texts.isEmpty());
    }

    // The argument is "address||title". The "&" in the query is escaped and the apostrophe in the
    // title is written as is. User TV entries go under playlists/Playlist, not playlist/item.
    void addUrlAppendsACatalogueEntry()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        program.main()->PlayerFSCommand(QStringLiteral("addurl"),
                                        QStringLiteral("http://lists.example/a.vsl?x=1&y=2||Friends' list"));
        QCOMPARE(ReadFile(program.programFolder() + QStringLiteral("data/usertv.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n  <Playlist>\r\n"
                            "    <filename>http://lists.example/a.vsl?x=1&amp;y=2</filename>\r\n"
                            "    <title>Friends' list</title>\r\n  </Playlist>\r\n</playlists>\r\n"));
    }

    void removesAskFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("namedQuestion");
        QTest::addColumn<QString>("unnamedQuestion");
        // Each command has two expected questions: one naming the entry's title, and one for an
        // index that matches no entry.
        QTest::newRow("delurl") << "delurl" << "usertv.xml"
                                << "Remove the playlist \"list 1\" from User TV?\nThe playlist itself is not deleted."
                                << "Remove this playlist from User TV?\nThe playlist itself is not deleted.";
        QTest::newRow("delharddisk")
            << "delharddisk" << "harddisk.xml"
            << "Remove \"1.avi\" from Local Content?\nThe video file itself stays on this computer."
            << "Remove this video from Local Content?\nThe video file itself stays on this computer.";
    }

    // The question names the entry that goes and says what stays.
    void removesAskFirst()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, namedQuestion);
        QFETCH(QString, unnamedQuestion);
        // The answers are given in order, one per box: Cancel for the first question, then Ok for
        // the next two.
        BoxRecorder boxes({Dialogs::Answer::Cancel, Dialogs::Answer::Ok, Dialogs::Answer::Ok});
        ProgramFixture program;
        const QString path = program.programFolder() + QStringLiteral("data/") + file;
        // Three entries numbered 0 to 2, so index 1 is the middle one, and only "/1." should
        // disappear.
        for (int i = 0; i < 3; ++i) {
            if (command == QLatin1String("delurl"))
                AppendCatalogueEntry(path, QStringLiteral("/lists/%1.vsl").arg(i), QStringLiteral("list %1").arg(i),
                                     FirstEntryIndent::MainWindow);
            else
                AppendLocalContentEntry(path, QStringLiteral("/videos/%1.avi").arg(i), std::nullopt,
                                        QStringLiteral("%1.avi").arg(i));
        }
        // Snapshot used to prove that the cancelled question changed nothing.
        const QByteArray before = ReadFile(path);

        program.main()->PlayerFSCommand(command, QStringLiteral("1"));   // cancelled
        QCOMPARE(ReadFile(path), before);
        program.main()->PlayerFSCommand(command, QStringLiteral("1"));   // confirmed
        const QByteArray after = ReadFile(path);
        QVERIFY(after.contains("/0."));
        QVERIFY(!after.contains("/1."));
        QVERIFY(after.contains("/2."));
        // Index 7 is past the three entries. The question is still asked, without a name, and
        // answered Ok, but the file stays as it was.
        program.main()->PlayerFSCommand(command, QStringLiteral("7"));   // no such entry
        QCOMPARE(ReadFile(path), after);
        QCOMPARE(boxes.texts, (QStringList{namedQuestion, namedQuestion, unnamedQuestion}));
        QCOMPARE(boxes.captions, (QStringList{"Caution", "Caution", "Caution"}));

        // Not a number: the failure reaches the error report before anything is asked;
        // the file stays.
        BoxRecorder again({Dialogs::Answer::Ok});
        QVERIFY_THROWS_EXCEPTION(ProgramError, program.main()->PlayerFSCommand(command, QStringLiteral("one")));
        QCOMPARE(ReadFile(path), after);
        QVERIFY(again.texts.isEmpty());
    }

    // An entry without a title is named by its file; titles with markup come back as text.
    void removeQuestionNamesEntriesAsTheMenuShowsThem()
    {
        // Both questions are cancelled, so the list is never changed; only the question texts are
        // checked.
        BoxRecorder boxes({Dialogs::Answer::Cancel, Dialogs::Answer::Cancel});
        ProgramFixture program;
        const QString path = program.programFolder() + QStringLiteral("data/harddisk.xml");
        // Written by hand: the first item has no title element, and the second title holds the
        // &amp; and &lt; entities.
        QVERIFY(WriteFile(path, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n"
                                           "  <item>\r\n    <filename>/v/untitled.avi</filename>\r\n"
                                           "    <picture />\r\n  </item>\r\n"
                                           "  <item>\r\n    <filename>/v/b.avi</filename>\r\n    <picture />\r\n"
                                           "    <title>Tom &amp; Jerry &lt;3</title>\r\n  </item>\r\n</playlist>\r\n")));
        program.main()->PlayerFSCommand(QStringLiteral("delharddisk"), QStringLiteral("0"));
        program.main()->PlayerFSCommand(QStringLiteral("delharddisk"), QStringLiteral("1"));
        QCOMPARE(boxes.texts.size(), 2);
        // With no title, the entry is named by its full filename.
        QVERIFY2(boxes.texts.at(0).startsWith(QStringLiteral("Remove \"/v/untitled.avi\" from Local Content?")),
                 qPrintable(boxes.texts.at(0)));
        // The entities come back decoded, so the question shows "&" and "<" and not the markup.
        QVERIFY2(boxes.texts.at(1).startsWith(QStringLiteral("Remove \"Tom & Jerry <3\" from Local Content?")),
                 qPrintable(boxes.texts.at(1)));
    }

    // Streams are refused before anything is fetched, and an address that does not answer
    // 200 or 302 is refused by the link check, fetched once; neither leaves the download busy.
    void downloadRefusesStreamsAndDeadLinks()
    {
        LoopbackHttpServer sites;
        sites.servePrefix(QStringLiteral("http://"), HttpResponse::error(404));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();

        main->PlayerFSCommand(QStringLiteral("download"), QStringLiteral("mms://stream.example/live||pic||Live"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("You cant download streams!")});
        QVERIFY(!main->downloads().DownloadActive);
        QCOMPARE(sites.requestCount(), 0);

        // Cleared so that the next comparison sees only the link-check message.
        boxes.texts.clear();
        main->PlayerFSCommand(QStringLiteral("download"), QStringLiteral("http://files.example/film.avi||p||Film"));
        // The link is checked without holding the window: the answer comes later, and says
        // what the server answered.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts,
                                  QStringList{QStringLiteral("The file was not found on its server (HTTP 404 Not Found):\n"
                                                             "http://files.example/film.avi")},
                                  60000);
        QVERIFY(!main->downloads().DownloadActive);   // the next one is not held up by a busy question
        // No worker is left running.
        QVERIFY(!main->downloads().workerAlive());
        // The address is cleared after the refusal.
        QVERIFY(main->downloads().DownloadAddress.isEmpty());
    }

    void downloadWhileOneRunsAsks_data()
    {
        // The answer is stored as an int and cast back to Dialogs::Answer in the slot. No keeps
        // the running download; Yes cancels it.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("no") << int(Dialogs::Answer::No) << false;
        QTest::newRow("yes") << int(Dialogs::Answer::Yes) << true;
    }

    void downloadWhileOneRunsAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, cancelled);
        BoxRecorder boxes({static_cast<Dialogs::Answer>(answer)});
        ProgramFixture program;
        TMainForm *main = program.main();
        // Marks a download as running without starting one, so the command has to ask first.
        main->downloads().DownloadActive = true;
        main->PlayerFSCommand(QStringLiteral("download"), QStringLiteral("http://files.example/b.avi||p||B"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                                  "Downloading this file will cancel your current download. Continue?")});
        QCOMPARE(boxes.captions, QStringList{QStringLiteral("Caution")});
        // Yes requests cancellation and clears DownloadActive; No leaves both untouched.
        QCOMPARE(main->downloads().cancelRequested(), cancelled);
        QCOMPARE(main->downloads().DownloadActive, !cancelled);
        // The new address is empty after either answer.
        QVERIFY(main->downloads().DownloadAddress.isEmpty());
    }

    // The link check puts "http://" only before an address that names no scheme.
    void linkCheckAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("checked");
        QTest::newRow("https") << "https://files.example/a.avi" << "https://files.example/a.avi";
        QTest::newRow("http") << "http://files.example/a.avi" << "http://files.example/a.avi";
        // A scheme in upper case is still recognised as a scheme.
        QTest::newRow("upper case") << "HTTPS://files.example/a.avi" << "HTTPS://files.example/a.avi";
        QTest::newRow("no scheme") << "www.files.example/a.avi" << "http://www.files.example/a.avi";
        QTest::newRow("an address in the query only")
            << "files.example/go?to=https://x.example/" << "http://files.example/go?to=https://x.example/";
        QTest::newRow("other scheme") << "ftp://files.example/a.avi" << "ftp://files.example/a.avi";
    }

    void linkCheckAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, checked);
        QCOMPARE(AddressWithScheme(address), checked);
    }

    // An https download address is checked over https (a real TLS server on loopback,
    // trusted by this test only) and passes.
    void httpsAddressPassesTheLinkCheck()
    {
        // Holds the certificate, the key and the served clip; QTemporaryDir removes the folder
        // when it goes out of scope.
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(QStringLiteral("openssl"),
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"});
        // A process that cannot be started fails waitForStarted, which is taken to mean openssl is
        // absent.
        if (!make.waitForStarted(kLong))
            QSKIP("openssl is not installed");
        QVERIFY(make.waitForFinished(kLong));
        // The channels are merged, so openssl's own output is shown when it fails.
        QVERIFY2(make.exitCode() == 0, make.readAll().constData());
        QVERIFY(QSslSocket::supportsSsl());
        // The clip's content is never checked; it only has to exist for GET /clip.avi.
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("clip.avi")), QByteArray(4096, 'v')));

        // openssl's own server answers GET /clip.avi from its working folder.
        QProcess server;
        quint16 port = 0;
        // At most five attempts. The loop ends as soon as the server is still running after the
        // listen check.
        for (int attempt = 0; attempt < 5 && server.state() != QProcess::Running; ++attempt) {
            port = ClosedPort();
            server.setWorkingDirectory(dir.path());
            server.start(QStringLiteral("openssl"),
                         {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert", cert, "-key", key,
                          "-WWW", "-quiet"});
            QVERIFY(server.waitForStarted(kLong));
            // A connection within one second means s_server is accepting on the port.
            const auto listening = [port] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(1000);
            };
            // Either it listens, or the port was taken meanwhile and it ended: try another.
            QTRY_VERIFY_WITH_TIMEOUT(server.state() != QProcess::Running || listening(), kLong);
        }
        // Still not running after five attempts fails the slot here.
        QCOMPARE(server.state(), QProcess::Running);
        // Kills the server on every way out of the slot, including an early return from a failed
        // check.
        const auto stop = qScopeGuard([&server] {
            server.kill();
            server.waitForFinished(kLong);
        });

        // The default SSL configuration is process-wide. It is copied, the certificate is added as
        // a CA, and the guard restores the original on return; the guards run in reverse order, so
        // the trust is removed before the server is killed.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(cert);
        QSslConfiguration::setDefaultConfiguration(trusting);
        const auto restore = qScopeGuard([&before] { QSslConfiguration::setDefaultConfiguration(before); });

        // The address keeps its scheme and the check speaks TLS to the server.
        const QString address = QStringLiteral("https://127.0.0.1:%1/clip.avi").arg(port);
        // The address keeps its https scheme through AddressWithScheme, and the TLS server answers
        // 200.
        QCOMPARE(CheckLinkStatus(AddressWithScheme(address), 30000), 200);
        // The same address with the scheme forced to plain http is no link at all.
        QVERIFY(CheckLinkStatus(QStringLiteral("http://127.0.0.1:%1/clip.avi").arg(port), 30000) != 200);
    }

    // A list that is not in the exact layout (one blank line) is left whole, and the user
    // is told why the entry stayed.
    void deleteFromAListOutOfLayoutLeavesItWhole_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // The same declaration line starts both rows. Each row differs from the exact layout by
        // one extra blank line: after the root tag, or between entries.
        const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
        QTest::newRow("Local Content")
            << "delharddisk" << "harddisk.xml"
            << decl + "<playlist>\r\n\r\n"
                      "  <item>\r\n    <filename>/v/a.avi</filename>\r\n    <picture />\r\n    <title>a.avi</title>\r\n  </item>\r\n"
                      "  <item>\r\n    <filename>/v/b.avi</filename>\r\n    <picture />\r\n    <title>b.avi</title>\r\n  </item>\r\n"
                      "</playlist>\r\n";
        QTest::newRow("User TV")
            << "delurl" << "usertv.xml"
            << decl + "<playlists>\r\n"
                      "  <Playlist>\r\n    <filename>/l/a.vsl</filename>\r\n    <title>a</title>\r\n  </Playlist>\r\n\r\n"
                      "  <Playlist>\r\n    <filename>/l/b.vsl</filename>\r\n    <title>b</title>\r\n  </Playlist>\r\n"
                      "</playlists>\r\n";
    }

    void deleteFromAListOutOfLayoutLeavesItWhole()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        // Two boxes, both answered Ok: first the removal question, then the message saying why the
        // entry stayed.
        BoxRecorder boxes({Dialogs::Answer::Ok, Dialogs::Answer::Ok});
        ProgramFixture program;
        const QString path = program.programFolder() + QStringLiteral("data/") + file;
        QVERIFY(WriteFile(path, bytes));

        program.main()->PlayerFSCommand(command, QStringLiteral("1"));
        // Even though the removal was confirmed, the file is left byte for byte as written.
        QCOMPARE(ReadFile(path), bytes);
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts.last(), QString::fromLatin1(ListLayoutMessage));
    }

    void commandsWithoutEffect()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        // Both lists are read together before the commands and compared again at the end.
        const QByteArray lists = ReadFile(program.programFolder() + QStringLiteral("data/usertv.xml"))
                               + ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml"));
        const QString kind = MediaKindText(main->mediaKind());
        // Duration reports, an unknown command, "PlayItem" (a different case from "playItem"), and
        // dofs or closefs while not in fullscreen must leave the media kind, fullscreen, the
        // engine and both lists unchanged, and show no box.
        for (const auto &[command, argument] : QList<QPair<QString, QString>>{
                 {"playDurationString", "3:25"}, {"playDuration", "NaN"}, {"playDuration", "205"},
                 {"PlayItem", "x.avi"}, {"nonsense", "1"}, {"dofs", ""}, {"closefs", "true"}}) {
            main->PlayerFSCommand(command, argument);
        }
        QCOMPARE(MediaKindText(main->mediaKind()), kind);
        QVERIFY(!main->fullscreenControl().isOn());
        QVERIFY(!program.core()->EngineRunning());
        QCOMPARE(ReadFile(program.programFolder() + QStringLiteral("data/usertv.xml"))
                     + ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml")),
                 lists);
        QVERIFY(boxes.texts.isEmpty());
    }

    void playItemStopAndFullscreen()
    {
        TestMedia::LongVideoTwoAudio();
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        // The window's geometry before fullscreen, which must come back after dofs.
        const QRect normal = main->geometry();
        main->PlayerFSCommand(QStringLiteral("playItem"), TestMedia::LongVideoTwoAudio());
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // While the engine plays, the menu player is hidden.
        QVERIFY(main->Player->isHidden());

        main->PlayerFSCommand(QStringLiteral("openfs"), QStringLiteral("true"));
        QVERIFY(main->fullscreenControl().isOn());
        // A second openfs while already in fullscreen leaves it on.
        main->PlayerFSCommand(QStringLiteral("openfs"), QStringLiteral("true"));   // already: nothing
        QVERIFY(main->fullscreenControl().isOn());
        // dofs switches fullscreen off again from the fullscreen state.
        main->PlayerFSCommand(QStringLiteral("dofs"), QString());
        QVERIFY(!main->fullscreenControl().isOn());
        QTRY_COMPARE(main->geometry(), normal);

        // stop makes the media kind "stop" and puts the engine in esClosing at once. The engine
        // then ends, and the menu player shows menu.qml again.
        main->PlayerFSCommand(QStringLiteral("stop"), QString());
        QCOMPARE(MediaKindText(main->mediaKind()), QStringLiteral("stop"));
        QCOMPARE(program.core()->engineState, esClosing);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QVERIFY(main->Player->isVisible());
        QVERIFY(main->Player->Movie().endsWith(QStringLiteral("menu.qml")));
    }

    void windowsOpenFromCommandsAndMenus()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();

        // urlwizard returns with the wizard already visible, so it is not modal.
        main->PlayerFSCommand(QStringLiteral("urlwizard"), QString());
        QVERIFY(Forms().wizzard->isVisible());

        // Modal: the command returns once the dialog is closed.
        bool wasModal = false;
        // The options command blocks in a modal loop. The timer fires inside that loop, records
        // whether the dialog is visible and modal, then hides it so the command can return;
        // without it this slot would never get past the command.
        QTimer::singleShot(200, [&] {
            wasModal = Forms().OptionsFrm->isVisible() && Forms().OptionsFrm->isModal();
            Forms().OptionsFrm->hide();
        });
        main->PlayerFSCommand(QStringLiteral("options"), QStringLiteral("0"));
        QVERIFY(wasModal);
        QVERIFY(!Forms().OptionsFrm->isVisible());

        // Opened from the menu instead of the command, the same dialog is not modal.
        main->Options1->trigger();
        QVERIFY(Forms().OptionsFrm->isVisible());
        QVERIFY(!Forms().OptionsFrm->isModal());
        main->About1->trigger();
        QVERIFY(Forms().about->isVisible());
        main->ShowLogWindow1->trigger();
        QVERIFY(Forms().LogForm->isVisible());
    }

    void ownedWindowsOpenAboveTheMainWindow_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("onTop");
        for (int k = 0; k < int(std::size(kOwnedWindows)); ++k) {
            QTest::addRow("%s, main window on top", kOwnedWindows[k].name) << k << true;
            QTest::addRow("%s, main window normal", kOwnedWindows[k].name) << k << false;
        }
    }

    // The window manager learns that the window belongs to the main window, and with
    // "Always On Top" the window is kept on top as well, so it never opens behind it.
    void ownedWindowsOpenAboveTheMainWindow()
    {
        QFETCH(int, which);
        QFETCH(bool, onTop);
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        // The action toggles, and it starts unchecked, as the rows without on-top confirm.
        if (onTop)
            main->AlwayOnTop1->trigger();
        QCOMPARE(main->AlwayOnTop1->isChecked(), onTop);
        // The action's state must show as the stays-on-top flag on the main window's native
        // window.
        QCOMPARE(main->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);

        const OwnedWindow &owned = kOwnedWindows[which];
        owned.open(main);
        QWidget *window = owned.window();
        // Waits until the window is exposed, so its native window exists before its parent and
        // flags are read.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The transient parent is what tells the window manager that this window belongs to the
        // main window.
        QCOMPARE(window->windowHandle()->transientParent(), main->windowHandle());
        // The owned window copies the main window's stays-on-top state in both rows.
        QCOMPARE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        window->hide();
    }
};

// Creates the application and runs each private slot in turn, feeding every _data slot's rows to
// the slot of the same name.
QTEST_MAIN(MenuCommandsTest)
#include "tst_menucommands.moc"
