// The commands the scenes send to the main window, carried out on the real program.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QQuickItem>
#include <QScopeGuard>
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
#include "engine/Core.h"
#include "flash/CommandFields.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "platform/LinkCheck.h"
#include "platform/ProgramError.h"
#include "platform/SiteHosts.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "shell/ListFiles.h"
#include "shell/MainForm.h"
#include "windows/AboutForm.h"
#include "windows/LogForm.h"
#include "wizard/WizardForm.h"

namespace {

// Thirty seconds, in milliseconds: the limit for the waits on the scene, the playback engine and
// the openssl processes below. The geometry check after leaving fullscreen keeps QTRY_COMPARE's
// default limit instead.
constexpr int kLong = 30000;



// The question each delurl or delharddisk call is expected to put in a box before it removes
// anything. It is compared once for every call, including calls that are cancelled or name no
// entry.
const QString kDeleteQuestion = QStringLiteral("Are you sure you want to delete this link?");

} // namespace

// Each test builds its own ProgramFixture, so no test sees another's lists or window state. Each
// test also builds a BoxRecorder, whose recorded texts and captions are compared, and which in
// some tests is given the answers to hand back in turn.
class MenuCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    // Rows cover splitting on the two-character separator: a lone bar stays inside its field, a
    // trailing separator yields an empty last field, and empty text yields one empty field rather
    // than none.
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
        // Index fields.size() is one past the last field, so FieldAt must answer an empty string
        // for an index that is out of range.
        QCOMPARE(FieldAt(fields, fields.size()), QString());
    }

    // The chosen path holds a space and an ampersand, which checks the XML escaping (& becomes
    // &amp;) and that the title is the file's name without its folder.
    void addLocalAddsTheFileAndNudgesTheMenu()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        QString askedFilter;
        FolderDialogs::SetHandlerForTesting([&](const FolderDialogs::Request &request) {
            askedFilter = request.filter;
            return QStringLiteral("/home/user/My Videos/a & b.avi");
        });
        // addlocal takes no argument. The file comes from the dialog handler set above.
        program.main()->PlayerFSCommand(QStringLiteral("addlocal"), QString());
        // Read before the scene's next frame resets it.
        QCOMPARE(program.main()->Player->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("1"));
        // The expected filter goes through QtFilter, so this compares the request against the
        // converted form of the pipe-separated description.
        QCOMPARE(askedFilter, FolderDialogs::QtFilter(QStringLiteral(
                                  "Video Files (*.avi, *.divx, *.mpg, *.flv)|*.avi;*.divx;*.mpg;*.flv|All Files (*.*)|*.*")));
        const QByteArray list = ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml"));
        // The exact bytes: CRLF line ends, two-space indents, an empty picture element and the
        // escaped name in both filename and title.
        QCOMPARE(list, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n  <item>\r\n"
                                  "    <filename>/home/user/My Videos/a &amp; b.avi</filename>\r\n"
                                  "    <picture />\r\n    <title>a &amp; b.avi</title>\r\n  </item>\r\n</playlist>\r\n"));

        // Cancelled: nothing is added.
        FolderDialogs::SetHandlerForTesting([](const FolderDialogs::Request &) { return QString(); });
        program.main()->PlayerFSCommand(QStringLiteral("addlocal"), QString());
        // An empty answer from the dialog counts as a cancel, so the list must match byte for byte
        // the bytes read after the first add.
        QCOMPARE(ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml")), list);
        // Clears the handler so it does not carry over into later tests.
        FolderDialogs::SetHandlerForTesting({});
        QVERIFY(boxes.texts.isEmpty());
    }

    void addedFilesShowInTheOpenLocalContentScreen()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TShockwaveFlashEx *menu = program.main()->Player;
        // scene() can be null until the menu has loaded, hence the guard. Then the test waits for
        // the home view.
        QTRY_COMPARE_WITH_TIMEOUT(menu->scene() ? menu->scene()->property("view").toString() : QString(),
                                  QStringLiteral("home"), kLong);
        // A breadth-first walk of the item tree from the scene's root, returning the first visible
        // item with that object name. Hidden items of the same name are passed over.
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
        // The click point is taken from the item's current position, so the helper first waits for
        // the item to appear and then for the scene's settled property. For an item 200 by 40, the
        // point is (100, 20) in the item, mapped to scene coordinates. QTest::mouseMove comes
        // before the click.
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
        // With no files added yet, the local screen shows the nodata view.
        QTRY_COMPARE_WITH_TIMEOUT(menu->scene()->property("view").toString(), QStringLiteral("nodata"), kLong);

        FolderDialogs::SetHandlerForTesting([](const FolderDialogs::Request &) {
            return QStringLiteral("/home/user/Videos/holiday.avi");
        });
        clickItem(QStringLiteral("addButton"));
        // The handler is cleared straight after the click, so the file choice happens while the
        // click is delivered.
        FolderDialogs::SetHandlerForTesting({});
        // The menu reloads by itself and lists the new file, without being reopened.
        QTRY_COMPARE_WITH_TIMEOUT(menu->scene()->property("view").toString(), QStringLiteral("list"), kLong);
        QCOMPARE(menu->scene()->property("count").toInt(), 1);
        // CMDLoadHD was "1" right after addlocal in the test above. Here the scene has had its
        // frames, so the variable is read back as "0".
        QCOMPARE(menu->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("0"));
        QVERIFY(boxes.texts.isEmpty());
    }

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
        QTest::newRow("delurl") << "delurl" << "usertv.xml";
        QTest::newRow("delharddisk") << "delharddisk" << "harddisk.xml";
    }

    void removesAskFirst()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        // The answers are used in call order: Cancel for the first delete, Ok for the confirmed
        // one, and Ok for the call with index 7.
        BoxRecorder boxes({Dialogs::Answer::Cancel, Dialogs::Answer::Ok, Dialogs::Answer::Ok});
        ProgramFixture program;
        const QString path = program.programFolder() + QStringLiteral("data/") + file;
        // Three entries, 0 to 2, written by the writer that matches the file: catalogue entries
        // for usertv.xml, local content entries for harddisk.xml.
        for (int i = 0; i < 3; ++i) {
            if (command == QLatin1String("delurl"))
                AppendCatalogueEntry(path, QStringLiteral("/lists/%1.vsl").arg(i), QStringLiteral("list %1").arg(i),
                                     FirstEntryIndent::MainWindow);
            else
                AppendLocalContentEntry(path, QStringLiteral("/videos/%1.avi").arg(i), std::nullopt,
                                        QStringLiteral("%1.avi").arg(i));
        }
        const QByteArray before = ReadFile(path);

        program.main()->PlayerFSCommand(command, QStringLiteral("1"));   // cancelled
        QCOMPARE(ReadFile(path), before);
        // The index is zero-based: "1" removes the second entry, /1., and leaves /0. and /2., as
        // the checks below show.
        program.main()->PlayerFSCommand(command, QStringLiteral("1"));   // confirmed
        const QByteArray after = ReadFile(path);
        QVERIFY(after.contains("/0."));
        QVERIFY(!after.contains("/1."));
        QVERIFY(after.contains("/2."));
        // Index 7 is past the two entries left. The question is still asked, which is why three
        // texts are expected, but the file keeps its bytes.
        program.main()->PlayerFSCommand(command, QStringLiteral("7"));   // no such entry
        QCOMPARE(ReadFile(path), after);
        QCOMPARE(boxes.texts, (QStringList{kDeleteQuestion, kDeleteQuestion, kDeleteQuestion}));
        QCOMPARE(boxes.captions.first(), QStringLiteral("Caution"));

        // Not a number: the failure reaches the error report; the file stays.
        BoxRecorder again({Dialogs::Answer::Ok});
        // The text "one" is no number. The ProgramError escapes PlayerFSCommand itself, and the
        // file still matches the state after the confirmed delete.
        QVERIFY_THROWS_EXCEPTION(ProgramError, program.main()->PlayerFSCommand(command, QStringLiteral("one")));
        QCOMPARE(ReadFile(path), after);
    }

    void downloadRefusesStreamsAndChecksTheLink()
    {
        LoopbackHttpServer sites;
        // The loopback server answers only these two addresses: a body for the Podnix play address
        // and a 404 for the missing file. The program's requests go through the proxy it provides,
        // which stays set while proxy lives.
        sites.serve(QStringLiteral("http://www.podnix.com/en/videos/play/1234.divx"), HttpResponse::text("video"));
        sites.serve(QStringLiteral("http://files.example/missing.avi"), HttpResponse::error(404));
        ScopedApplicationProxy proxy(sites.proxy());
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();

        // The mms address is refused with a box before any link check, and no download starts.
        main->PlayerFSCommand(QStringLiteral("download"), QStringLiteral("mms://stream.example/live||pic||Live"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("You cant download streams!")});
        QVERIFY(!main->DownloadActive);

        boxes.texts.clear();
        // The 404 from the loopback server is what makes the check report the link as invalid.
        main->PlayerFSCommand(QStringLiteral("download"), QStringLiteral("http://files.example/missing.avi||p||Gone"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("This URL is invalid!")});
        QVERIFY(!main->DownloadActive);

        // A Podnix download page becomes its play address; the link answers.
        boxes.texts.clear();
        main->PlayerFSCommand(QStringLiteral("download"),
                              QStringLiteral("http://beta.podnix.com/en/videos/download/1234||http://img/p.jpg||Nice film"));
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(main->DownloadAddress, QStringLiteral("http://www.podnix.com/en/videos/play/1234.divx"));
        QCOMPARE(main->DownloadTitle, QStringLiteral("Nice film"));
        // The record holds the rewritten address, not the one that was sent.
        QCOMPARE(main->DownloadRecord,
                 (QStringList{main->DownloadAddress, QStringLiteral("http://img/p.jpg"), QStringLiteral("Nice film")}));
        QVERIFY(!main->DownloadThumbnail);
    }

    void downloadWhileOneRunsAsks_data()
    {
        // The answer is stored as an int for the row data and cast back to Dialogs::Answer below.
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
        // DownloadActive is set directly to stand for a running download. No transfer is started.
        main->DownloadActive = true;
        main->PlayerFSCommand(QStringLiteral("download"), QStringLiteral("http://files.example/b.avi||p||B"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                                  "Downloading this file will cancel your current download. Continue?")});
        QCOMPARE(boxes.captions, QStringList{QStringLiteral("Caution")});
        // With Yes, CancelRequested becomes true and DownloadActive false. With No, both keep
        // their values. In both cases the new download is not taken up during this call, so
        // DownloadAddress stays empty.
        QCOMPARE(main->CancelRequested, cancelled);
        QCOMPARE(main->DownloadActive, !cancelled);
        QVERIFY(main->DownloadAddress.isEmpty());
    }

    // The link check puts "http://" only before an address that names no scheme.
    void linkCheckAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("checked");
        QTest::newRow("https") << "https://files.example/a.avi" << "https://files.example/a.avi";
        QTest::newRow("http") << "http://files.example/a.avi" << "http://files.example/a.avi";
        // The scheme is matched without regard to case, so an upper-case HTTPS keeps its address
        // unchanged.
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

    // An https download is checked over https (a real TLS server on loopback, trusted by
    // this test only) and goes ahead.
    void httpsDownloadPassesTheLinkCheck()
    {
        // The temporary folder holds the certificate, the key and the served file, and is removed
        // when dir goes out of scope.
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(QStringLiteral("openssl"),
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"});
        // If openssl cannot be started, the test is skipped rather than failed.
        if (!make.waitForStarted(kLong))
            QSKIP("openssl is not installed");
        QVERIFY(make.waitForFinished(kLong));
        // The merged output of openssl becomes the failure message.
        QVERIFY2(make.exitCode() == 0, make.readAll().constData());
        QVERIFY(QSslSocket::supportsSsl());
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("clip.avi")), QByteArray(4096, 'v')));

        // openssl's own server answers GET /clip.avi from its working folder.
        QProcess server;
        quint16 port = 0;
        // Up to five tries. The port ClosedPort gives can be taken before s_server binds to it, in
        // which case s_server ends and the loop tries a fresh port.
        for (int attempt = 0; attempt < 5 && server.state() != QProcess::Running; ++attempt) {
            port = ClosedPort();
            server.setWorkingDirectory(dir.path());
            server.start(QStringLiteral("openssl"),
                         {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert", cert, "-key", key,
                          "-WWW", "-quiet"});
            QVERIFY(server.waitForStarted(kLong));
            // A probe that connects within one second shows the server is listening.
            const auto listening = [port] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(1000);
            };
            // Either it listens, or the port was taken meanwhile and it ended: try another.
            QTRY_VERIFY_WITH_TIMEOUT(server.state() != QProcess::Running || listening(), kLong);
        }
        // After five tries without a running server, the test fails here.
        QCOMPARE(server.state(), QProcess::Running);
        // The guard kills the server on every way out of the test, including a failed check that
        // returns early.
        const auto stop = qScopeGuard([&server] {
            server.kill();
            server.waitForFinished(kLong);
        });

        // The default configuration is process-wide. The certificate is added as a CA, and the
        // guard below puts the old default back. Being declared after stop, that guard runs before
        // the server is killed.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(cert);
        QSslConfiguration::setDefaultConfiguration(trusting);
        const auto restore = qScopeGuard([&before] { QSslConfiguration::setDefaultConfiguration(before); });

        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        const QString address = QStringLiteral("https://127.0.0.1:%1/clip.avi").arg(port);
        main->PlayerFSCommand(QStringLiteral("download"), address + QStringLiteral("||http://img/c.jpg||Clip"));
        // No box means the https link check passed and the download was taken up.
        QCOMPARE(boxes.texts, QStringList{});
        QCOMPARE(main->DownloadAddress, address);
        QCOMPARE(main->DownloadTitle, QStringLiteral("Clip"));
    }

    // A list that is not in the exact layout (one blank line) is left whole, and the user
    // is told why the entry stayed.
    void deleteFromAListOutOfLayoutLeavesItWhole_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
        // This differs from the written layout by one blank line after the opening playlist tag.
        QTest::newRow("Local Content")
            << "delharddisk" << "harddisk.xml"
            << decl + "<playlist>\r\n\r\n"
                      "  <item>\r\n    <filename>/v/a.avi</filename>\r\n    <picture />\r\n    <title>a.avi</title>\r\n  </item>\r\n"
                      "  <item>\r\n    <filename>/v/b.avi</filename>\r\n    <picture />\r\n    <title>b.avi</title>\r\n  </item>\r\n"
                      "</playlist>\r\n";
        // This differs from the written layout by one blank line between the two entries.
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
        // Two answers: one for the delete question and one for the box that explains the layout.
        BoxRecorder boxes({Dialogs::Answer::Ok, Dialogs::Answer::Ok});
        ProgramFixture program;
        const QString path = program.programFolder() + QStringLiteral("data/") + file;
        QVERIFY(WriteFile(path, bytes));

        program.main()->PlayerFSCommand(command, QStringLiteral("1"));
        // The file keeps its bytes, so entry 1 is still in it.
        QCOMPARE(ReadFile(path), bytes);
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts.last(), QString::fromLatin1(ListLayoutMessage));
    }

    void commandsWithoutEffect()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        const QByteArray lists = ReadFile(program.programFolder() + QStringLiteral("data/usertv.xml"))
                               + ReadFile(program.programFolder() + QStringLiteral("data/harddisk.xml"));
        const QString kind = main->mediaKind;
        // These commands must change nothing. PlayItem with a capital P is not the playItem used
        // below. dofs comes while the window is not fullscreen, and nonsense is not a command.
        for (const auto &[command, argument] : QList<QPair<QString, QString>>{
                 {"playDurationString", "3:25"}, {"playDuration", "NaN"}, {"playDuration", "205"},
                 {"PlayItem", "x.avi"}, {"nonsense", "1"}, {"dofs", ""}, {"closefs", "true"}}) {
            main->PlayerFSCommand(command, argument);
        }
        QCOMPARE(main->mediaKind, kind);
        QVERIFY(!main->fullscreen);
        // None of the commands above may start the playback engine.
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
        // The normal geometry is kept here to check that leaving fullscreen puts the window back
        // in the same place.
        const QRect normal = main->geometry();
        main->PlayerFSCommand(QStringLiteral("playItem"), TestMedia::LongVideoTwoAudio());
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        // While a video plays, the menu player is hidden.
        QVERIFY(main->Player->isHidden());

        main->PlayerFSCommand(QStringLiteral("openfs"), QStringLiteral("true"));
        QVERIFY(main->fullscreen);
        main->PlayerFSCommand(QStringLiteral("openfs"), QStringLiteral("true"));   // already: nothing
        QVERIFY(main->fullscreen);
        main->PlayerFSCommand(QStringLiteral("dofs"), QString());
        QVERIFY(!main->fullscreen);
        // The geometry comes back over later events, hence the retrying compare.
        QTRY_COMPARE(main->geometry(), normal);

        main->PlayerFSCommand(QStringLiteral("stop"), QString());
        QCOMPARE(main->mediaKind, QStringLiteral("stop"));
        // Right after stop the engine is closing. It stops running only later, which the next line
        // waits for.
        QCOMPARE(program.core()->engineState, esClosing);
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        QVERIFY(main->Player->isVisible());
        // Once stopped, the menu scene is shown again.
        QVERIFY(main->Player->Movie().endsWith(QStringLiteral("menu.qml")));
    }

    void windowsOpenFromCommandsAndMenus()
    {
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();

        main->PlayerFSCommand(QStringLiteral("urlwizard"), QString());
        // The wizard is shown without blocking, so it is visible as soon as the command returns.
        QVERIFY(Forms().wizzard->isVisible());

        // Modal: the command returns once the dialog is closed.
        bool wasModal = false;
        // The options command blocks in the dialog's own loop. This timer runs inside that loop,
        // records whether the dialog was modal, and hides it, which lets the command return.
        // Without it the call would not return.
        QTimer::singleShot(200, [&] {
            wasModal = Forms().OptionsFrm->isVisible() && Forms().OptionsFrm->isModal();
            Forms().OptionsFrm->hide();
        });
        main->PlayerFSCommand(QStringLiteral("options"), QStringLiteral("0"));
        QVERIFY(wasModal);
        QVERIFY(!Forms().OptionsFrm->isVisible());

        // Opened from its menu action, the same options window is shown without being modal.
        main->Options1->trigger();
        QVERIFY(Forms().OptionsFrm->isVisible());
        QVERIFY(!Forms().OptionsFrm->isModal());
        main->About1->trigger();
        QVERIFY(Forms().about->isVisible());
        main->ShowLogWindow1->trigger();
        QVERIFY(Forms().LogForm->isVisible());
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. Including the .moc file
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MenuCommandsTest)
#include "tst_menucommands.moc"
