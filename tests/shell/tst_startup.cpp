// Start-up and shutdown with real files in a temporary program folder.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>

#include "common/FullDisk.h"
#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "platform/Dialogs.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsFile.h"
#include "settings/ListFiles.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "windows/NewVersionForm.h"
#include "wizard/WizardForm.h"

namespace {

// The page client's transfer time-out and more: a start's late steps may wait for it.
constexpr int kStart = 90000;

// Reads the start counter, iniversion under [main], from the program folder's settings file. A
// result of -1 means the key is absent.
int startCounter(const QString &folder)
{
    return TIniFile(folder + QStringLiteral("/vistrella.ini")).ReadInteger(QStringLiteral("main"), QStringLiteral("iniversion"), -1);
}

// The exact text shown when the version question fails, whether the connection was refused, got no
// answer, got a bad status or an answer that is not a whole number.
const QString kOffline = QStringLiteral("Vistrella failed to start online! Please check your internet connection!");

} // namespace

class StartUpTest : public QObject
{
    Q_OBJECT
private slots:
    // With no stored counter and a reachable service, the first start must not ask the service.
    void firstStartUsesTheDefaults()
    {
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/version.txt"), HttpResponse::text("1800"));
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                  ("[hosts]\nserviceRoot=" + service.url(QString())).toUtf8() + "\n"));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});

        // The counter is counted once the window is drawn.
        QTRY_COMPARE_WITH_TIMEOUT(startCounter(folder.path()), 1, kStart);
        // A counter of 1 means this start was not a fifth one, so no request reaches the service.
        QCOMPARE(service.requestCount(), 0);
        QVERIFY(boxes.texts.isEmpty());

        TMainForm *main = program.main();
        QCOMPARE(main->size(), QSize(550, 390));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The default 550x390 window is centred on the primary screen. On a 1920x1080 screen its
        // top left corner is at (960 - 275, 540 - 195) = (685, 345).
        QCOMPARE(main->pos(), QPoint(screen.width() / 2 - 275, screen.height() / 2 - 195));
        // With no downloadpath stored, the download folder is data/downloads/ under the program
        // folder, ending in a slash.
        QCOMPARE(main->DownloadFolder, program.programFolder() + QStringLiteral("data/downloads/"));

        TOptionsFrm *options = Forms().OptionsFrm;
        // These are the values an empty settings file gives. The main form's brightnessCopy starts
        // from the same -85.
        QCOMPARE(options->brightness->value(), -85);
        QCOMPARE(options->contrast->value(), 0);
        QCOMPARE(options->saturation->value(), 0);
        QCOMPARE(options->cache->value(), 1);
        QCOMPARE(options->Fill->value(), 15);
        QCOMPARE(options->priority->value(), 2);
        QCOMPARE(options->displays->currentIndex(), 0);
        // The display list starts with Primary Monitor, then Monitor 1 for the first screen.
        QCOMPARE(options->displays->itemText(0), QStringLiteral("Primary Monitor"));
        QCOMPARE(options->displays->itemText(1), QStringLiteral("Monitor 1"));
        QVERIFY(!options->subtitlecb->isChecked());
        QCOMPARE(options->Edit1->text(), main->DownloadFolder);
        QVERIFY(!main->AlwayOnTop1->isChecked());
        QVERIFY(Forms().wizzard->Edit1->text().isEmpty());
        QVERIFY(!Forms().wizzard->CheckBox1->isChecked());
        QCOMPARE(main->brightnessCopy, -85);

        const QString data = program.programFolder() + QStringLiteral("data/");
        // Missing lists are created with an XML header and an empty root, every line ending in CR
        // LF. The usertv and playlists files share a root name; harddisk uses a single playlist.
        QCOMPARE(ReadFile(data + QStringLiteral("usertv.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n</playlists>\r\n"));
        QCOMPARE(ReadFile(data + QStringLiteral("harddisk.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n</playlist>\r\n"));
        QCOMPARE(ReadFile(data + QStringLiteral("playlists.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n</playlists>\r\n"));

        // The playlist file type is registered in the user's data folder (after the window
        // was drawn, with the counter).
        const QString desktop = QString::fromUtf8(
            ReadFile(program.programFolder() + QStringLiteral("user-data/applications/vistrella.desktop")));
        // The desktop entry runs the program from the program folder with the chosen file as %f,
        // the program path in quotes.
        QVERIFY(desktop.contains(QStringLiteral("MimeType=application/x-vistrellalist;")));
        QVERIFY(desktop.contains(QStringLiteral("Exec=\"") + program.programFolder() + QStringLiteral("vistrella\" %f")));
        QVERIFY(ReadFile(program.programFolder() + QStringLiteral("user-data/mime/packages/vistrella-playlist.xml"))
                    .contains("<glob pattern=\"*.vsl\"/>"));
    }

    void everyFifthStartAsksForTheVersion_data()
    {
        // counterAfter is the stored counter once the answer is handled. It is 0 after a valid
        // answer and stays 4 when the question fails and the offline message is shown.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("counterAfter");
        QTest::addColumn<bool>("offlineMessage");
        QTest::newRow("newer") << QByteArray("1800") << 200 << true << 0 << false;
        QTest::newRow("same") << QByteArray("1700") << 200 << false << 0 << false;
        // Only a bare whole number counts: 1.8 and 1800 with a trailing line break both fail like
        // a server error.
        QTest::newRow("not a whole number") << QByteArray("1.8") << 200 << false << 4 << true;
        QTest::newRow("trailing line break") << QByteArray("1800\n") << 200 << false << 4 << true;
        QTest::newRow("server error") << QByteArray("oops") << 500 << false << 4 << true;
    }

    void everyFifthStartAsksForTheVersion()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, update);
        QFETCH(int, counterAfter);
        QFETCH(bool, offlineMessage);

        LoopbackHttpServer service;
        // The service answers /version.txt with this row's body and status code.
        HttpResponse response = HttpResponse::text(answer);
        response.status = status;
        service.serve(QStringLiteral("/version.txt"), response);
        QTemporaryDir folder;
        // Setting iniversion=4 makes this the fifth start, the one that asks the service.
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                  ("[main]\niniversion=4\n[hosts]\nserviceRoot=" + service.url(QString())).toUtf8() + "\n"));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});

        // Asked after the window is on show, never before.
        QVERIFY(program.main()->isVisible());
        // Exactly one request is expected, and only for /version.txt.
        QTRY_COMPARE_WITH_TIMEOUT(service.requestCount(), 1, kStart);
        QCOMPARE(service.requests().first().path, QStringLiteral("/version.txt"));
        // The offline box is awaited first; the counter check after it must then still read 4.
        if (offlineMessage)
            QTRY_VERIFY_WITH_TIMEOUT(boxes.texts.contains(kOffline), kStart);
        QTRY_COMPARE_WITH_TIMEOUT(startCounter(folder.path()), counterAfter, kStart);
        QCOMPARE(boxes.texts.contains(kOffline), offlineMessage);
        if (update) {
            // The notice appears about a second after start, once.
            QTRY_VERIFY_WITH_TIMEOUT(Forms().newversion->isVisible(), 10000);
            QVERIFY(!program.main()->UpdateAvailable);
        } else {
            // The answer is in (the counter above) and the notice stays away: only the
            // mouse timer shows it, and nothing set it going.
            QVERIFY(!program.main()->UpdateAvailable);
            QVERIFY(!program.main()->mousetimer->isActive());
            QVERIFY(!Forms().newversion->isVisible());
        }
    }

    void theCounterCyclesOverFiveStarts()
    {
        LoopbackHttpServer service;
        service.serve(QStringLiteral("/version.txt"), HttpResponse::text("1700"));
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                  ("[hosts]\nserviceRoot=" + service.url(QString())).toUtf8() + "\n"));
        BoxRecorder boxes;
        QList<int> counters;
        // Starting with no counter, the starts write 1, 2, 3 and 4. The fifth asks the service,
        // gets 1700 (not newer) and writes 0, and the sixth writes 1 again.
        const QList<int> expected{1, 2, 3, 4, 0, 1};
        for (int start = 0; start < 6; ++start) {
            // Each fixture ends with its loop turn, so every start is a full start and end on the
            // same folder.
            ProgramFixture program({true, folder.path(), QString()});
            // Counted once the window is drawn; the fifth start asks the service first.
            QTRY_COMPARE_WITH_TIMEOUT(startCounter(folder.path()), expected.at(start), kStart);
            counters.append(startCounter(folder.path()));
        }
        QCOMPARE(counters, (QList<int>{1, 2, 3, 4, 0, 1}));
        // Only the fifth of the six starts asked.
        QCOMPARE(service.requestCount(), 1);
    }

    void anUnreachableServiceIsReported()
    {
        // A port nobody listens on: the connection is refused at once.
        quint16 port = 0;
        {
            // The server is destroyed at the end of this block, leaving a port number nothing
            // listens on.
            LoopbackHttpServer gone;
            port = gone.port();
        }
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                  QStringLiteral("[main]\niniversion=7\n[hosts]\nserviceRoot=http://127.0.0.1:%1\n").arg(port).toUtf8()));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        QVERIFY(program.main()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{kOffline}, kStart);
        // A failed question leaves a stored counter of 7 untouched.
        QCOMPARE(startCounter(folder.path()), 7);
    }

    void aServiceThatNeverAnswersEndsInTheMessage()
    {
        // The page client gives up after its transfer time-out; the start goes on.
        LoopbackHttpServer service;
        // The silent response takes the request and never answers it, so only the client's
        // time-out ends it.
        service.serve(QStringLiteral("/version.txt"), HttpResponse::silent());
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                  ("[main]\niniversion=4\n[hosts]\nserviceRoot=" + service.url(QString())).toUtf8() + "\n"));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        QVERIFY(program.main()->isVisible());
        // The question is out and the program goes on meanwhile: this test's own code runs
        // while the service is silent (a waiting fetch would hold it until the time-out).
        QTRY_COMPARE_WITH_TIMEOUT(service.requestCount(), 1, kStart);
        // While the request hangs, no box has appeared and the counter still reads 4. This shows
        // the start did not block on the fetch.
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(startCounter(folder.path()), 4);
        // kStart (90 s) covers the client's transfer time-out. After the time-out the offline box
        // appears, and the counter is still 4.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{kOffline}, kStart);
        QCOMPARE(startCounter(folder.path()), 4);
    }

    void existingListsAreNeverRewritten()
    {
        QTemporaryDir folder;
        // Lists that already exist are left byte for byte, even text that is no XML and an empty
        // file.
        const QByteArray foreign = "not a list at all";
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/data/usertv.xml"), foreign));
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/data/harddisk.xml"), QByteArray()));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        QCOMPARE(ReadFile(folder.path() + QStringLiteral("/data/usertv.xml")), foreign);
        QCOMPARE(ReadFile(folder.path() + QStringLiteral("/data/harddisk.xml")), QByteArray());
    }

    void thePlaylistIndexListsThePlaylistFiles()
    {
        QTemporaryDir folder;
        // Two playlist files and one other file are created; only names ending in .vsl are
        // indexed.
        for (const char *name : {"Comedy.vsl", "action.vsl", "notes.txt"})
            QVERIFY(WriteFile(folder.path() + QStringLiteral("/data/playlists/") + QLatin1String(name), "x"));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        // Entries are sorted ignoring case, so action comes before Comedy even though C sorts
        // before a in plain ASCII. Each title is the file name without .vsl.
        QCOMPARE(ReadFile(folder.path() + QStringLiteral("/data/playlists.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n"
                            " <playlist>\r\n   <filename>action.vsl</filename>\r\n   <title>action</title>\r\n </playlist>\r\n"
                            " <playlist>\r\n   <filename>Comedy.vsl</filename>\r\n   <title>Comedy</title>\r\n </playlist>\r\n"
                            "</playlists>\r\n"));
    }

    void storedSettingsAreAppliedAndLimited()
    {
        QTemporaryDir folder;
        // Several values are out of range or unreadable: contrast -300 is limited to -100,
        // saturation abc falls back to 0, and fillbuffer 500 is limited to 100.
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                  "[main]\nwidth=700\nheight=500\nleft=10\ntop=20\nbrightness=12\ncontrast=-300\n"
                  "saturation=abc\ncache=4\nfillbuffer=500\npriority=1\nusesub=1\nsubtitlefile=/x/y.srt\n"
                  "displayadapter=1\naot=1\ndownloadpath=/videos/\n[login]\nusername=alice\npassword=old clear\n"));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        TMainForm *main = program.main();
        TOptionsFrm *options = Forms().OptionsFrm;
        QCOMPARE(main->size(), QSize(700, 500));
        QCOMPARE(options->brightness->value(), 12);
        QCOMPARE(options->contrast->value(), -100);
        QCOMPARE(options->saturation->value(), 0);
        QCOMPARE(options->cache->value(), 4);
        QCOMPARE(options->Fill->value(), 100);
        QCOMPARE(options->priority->value(), 1);
        QVERIFY(options->subtitlecb->isChecked());
        QCOMPARE(options->subtitle->text(), QStringLiteral("/x/y.srt"));
        // A stored displayadapter=1 selects index 1, the Monitor 1 entry.
        QCOMPARE(options->displays->currentIndex(), QGuiApplication::screens().size() >= 1 ? 1 : 0);
        QVERIFY(main->AlwayOnTop1->isChecked());
        // Always on top reaches the window's flags, not only the menu's check mark.
        QVERIFY(main->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(main->DownloadFolder, QStringLiteral("/videos/"));
        QCOMPARE(Forms().wizzard->Edit1->text(), QStringLiteral("alice"));
        QVERIFY(Forms().wizzard->CheckBox1->isChecked());
        // The password is read when the wizard's window is shown, and gone when it is hidden.
        QCOMPARE(Forms().wizzard->Edit2->text(), QString());
        Forms().wizzard->show();
        QCOMPARE(Forms().wizzard->Edit2->text(), QStringLiteral("old clear"));
        Forms().wizzard->hide();
        QCOMPARE(Forms().wizzard->Edit2->text(), QString());
    }

    // A password an earlier version protected is read at start and stored anew in the
    // current form, under the same key.
    void aPasswordOfAnEarlierVersionIsProtectedAnewAtStart()
    {
        QTemporaryDir folder;
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/user-key")));
        // A 32-byte key is built from i * 37 + 11, each value cut to a char, and stored base64 in
        // user-key/password.key, readable and writable only by its owner.
        QByteArray key(32, '\0');
        for (int i = 0; i < 32; ++i)
            key[i] = char(i * 37 + 11);
        const QString keyFile = folder.path() + QStringLiteral("/user-key/password.key");
        QVERIFY(WriteFile(keyFile, key.toBase64() + '\n'));
        QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner));
        const QString ini = folder.path() + QStringLiteral("/vistrella.ini");
        // The password is stored in the earlier {VSP1} form, protected with that key.
        QVERIFY(WriteFile(ini, "[login]\nusername=alice\n"
                               "password={VSP1}4+E0Bxz4T/bKSxlBEiK7PiIvLNSLeyKUbNBD4iRdRVFthaSm9G32ASXWORqEqe1bmuNcKCpuVw==\n"));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        // As in the test above, the field stays empty until the wizard is shown.
        QCOMPARE(Forms().wizzard->Edit2->text(), QString());
        const QByteArray stored = ReadFile(ini);
        // The settings file now holds the {VSP2} form; neither the old form nor the plain password
        // appears in it.
        QVERIFY2(stored.contains("password={VSP2}"), stored.constData());
        QVERIFY(!stored.contains("{VSP1}"));
        QVERIFY(!stored.contains("hunter2"));
        Forms().wizzard->show();
        // Read back through the new form, the password is the plain text the old form held.
        QCOMPARE(Forms().wizzard->Edit2->text(), QStringLiteral("hunter2"));
        Forms().wizzard->hide();
    }

    void anAdapterBeyondTheMonitorsSelectsThePrimary()
    {
        QTemporaryDir folder;
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                  QStringLiteral("[main]\ndisplayadapter=%1\n").arg(QGuiApplication::screens().size() + 1).toUtf8()));
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        // Such an adapter falls back to index 0, Primary Monitor.
        QCOMPARE(Forms().OptionsFrm->displays->currentIndex(), 0);
    }

    void theCommandLinePlaylistIsOffered_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(Dialogs::Answer::Yes);
        QTest::newRow("no") << int(Dialogs::Answer::No);
    }

    void theCommandLinePlaylistIsOffered()
    {
        QFETCH(int, answer);
        QTemporaryDir folder;
        const QString playlist = folder.path() + QStringLiteral("/My List.vsl");
        QVERIFY(WriteFile(playlist, "keep me"));
        // BoxRecorder answers the question with this row's answer.
        BoxRecorder boxes({static_cast<Dialogs::Answer>(answer)});
        // The playlist is passed as the file named on the command line.
        ProgramFixture program({true, folder.path(), playlist});
        // The question names the file.
        QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("Would you like to add this list to user tv?\n") + playlist});
        QCOMPARE(boxes.captions, QStringList{QStringLiteral("Question")});
        const QByteArray catalogue = ReadFile(folder.path() + QStringLiteral("/data/usertv.xml"));
        if (static_cast<Dialogs::Answer>(answer) == Dialogs::Answer::Yes) {
            QVERIFY(catalogue.contains(("<filename>" + playlist + "</filename>").toUtf8()));
            // The title is the file name without .vsl.
            QVERIFY(catalogue.contains("<title>My List</title>"));
        } else {
            QVERIFY(!catalogue.contains("<Playlist>"));
        }
        // Either answer leaves the playlist file itself unchanged.
        QCOMPARE(ReadFile(playlist), QByteArray("keep me"));
    }

    // Started from another folder with a relative path: the catalogue gets the absolute
    // path, which still names the file whatever the working folder is later.
    void aRelativeCommandLinePlaylistIsStoredAbsolute()
    {
        QTemporaryDir folder;
        const QString playlist = folder.path() + QStringLiteral("/lists/My List.vsl");
        QVERIFY(WriteFile(playlist, "keep me"));
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/started-here")));
        const QString before = QDir::currentPath();
        // The guard puts the working folder back even if a check below fails.
        const auto restore = qScopeGuard([before] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(folder.path() + QStringLiteral("/started-here")));

        BoxRecorder boxes({Dialogs::Answer::Yes});
        // Relative to started-here, ../lists/./My List.vsl names folder/lists/My List.vsl, and the
        // question already shows that cleaned absolute path.
        ProgramFixture program({true, folder.path(), QStringLiteral("../lists/./My List.vsl")});
        QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("Would you like to add this list to user tv?\n") + playlist});
        // The working folder is restored before the catalogue is read, so the stored path must
        // stand on its own.
        QVERIFY(QDir::setCurrent(before));

        const QByteArray catalogue = ReadFile(folder.path() + QStringLiteral("/data/usertv.xml"));
        // The entry is stored with four spaces of indent and a CR LF ending.
        QVERIFY2(catalogue.contains(("    <filename>" + playlist + "</filename>\r\n").toUtf8()), catalogue.constData());
        QVERIFY(catalogue.contains("<title>My List</title>"));
        QCOMPARE(ReadFile(playlist), QByteArray("keep me"));
    }

    // A path that is no readable file is refused at start, naming it and saying why;
    // nothing is offered and the catalogue stays empty.
    void aPathThatIsNoReadableFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder") << "folder" << "it is a folder, not a playlist file";
        QTest::newRow("missing") << "missing" << "there is no such file";
        QTest::newRow("no read permission") << "unreadable" << "the file cannot be read";
    }

    void aPathThatIsNoReadableFileIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/lists/My List.vsl");
        // The missing row needs no set-up. The folder row makes a directory at the path; the
        // unreadable row writes the file and leaves it write-only.
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("unreadable")) {
            QVERIFY(WriteFile(path, "keep me"));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            // If the file can still be read, this user ignores permissions and the row cannot be
            // tested.
            if (QFileInfo(path).isReadable())
                QSKIP("this user reads files without read permission (root)");
        }
        // Makes the file readable again once the test ends.
        const auto restorePermissions = qScopeGuard([path] {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        // A Yes is ready, yet no question may be asked: the single box is the refusal.
        BoxRecorder boxes({Dialogs::Answer::Yes});
        ProgramFixture program({true, folder.path(), path});
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kStart);
        QCOMPARE(boxes.texts.constFirst(), QStringLiteral("Vistrella cannot add %1 to User TV: %2.").arg(path, why));
        // usertv.xml holds only the empty catalogue.
        QCOMPARE(ReadFile(folder.path() + QStringLiteral("/data/usertv.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n</playlists>\r\n"));
        // The program stays up after the refusal.
        QVERIFY(program.main()->isVisible());
    }

    // On a full disk (here: a file size limit below the settings file's size) no write may
    // cut the settings file, and the user hears of it: the error report for the start
    // counter, the write-failure message at the end.
    void aFullDiskKeepsTheSettingsAndSaysSo()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir folder;
        const QString iniPath = folder.path() + QStringLiteral("/vistrella.ini");
        // Larger than the limit; the scenes and lists written at start stay well below it.
        QByteArray ini = "[main]\niniversion=2\nwidth=600\nheight=400\n\n[notes]\n";
        // Note lines are added until the file reaches 600 KiB (614400 bytes), above the 512 KiB
        // (524288 byte) limit set below, so no complete rewrite of it can fit.
        for (int i = 0; ini.size() < 600 * 1024; ++i)
            ini += "note" + QByteArray::number(i) + "=kept through a full disk\n";
        QVERIFY(WriteFile(iniPath, ini));

        BoxRecorder boxes;
        {
            // The limit holds only inside this block; active reports whether it could be set.
            FileSizeLimit limit(512 * 1024);
            QVERIFY(limit.active());
            ProgramFixture program({true, folder.path(), QString()});
            // The counter is written once the window is drawn.
            QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kStart);
            QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("Unable to write to "))
                         && boxes.texts.first().contains(QStringLiteral("vistrella.ini"))
                         && boxes.texts.first().contains(QStringLiteral("too large"), Qt::CaseInsensitive),
                     qPrintable(boxes.texts.first()));
            // The file is still byte for byte the one written, and its stored width and height
            // still apply.
            QCOMPARE(ReadFile(iniPath), ini);
            QCOMPARE(program.main()->size(), QSize(600, 400));

            // The box list is cleared so only the boxes from closing are compared.
            boxes.texts.clear();
            program.Close();
        }
        // Closing reports the failure with the program's own write-failure message.
        QCOMPARE(boxes.texts, QStringList{QString::fromLatin1(WriteFailureMessage)});
        QCOMPARE(ReadFile(iniPath), ini);
        // Hidden files are listed too, so no temporary or backup copy named after vistrella may be
        // left beside the settings file.
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*vistrella*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vistrella.ini")});
#else
        QSKIP("needs a file size limit");
#endif
    }

    void theEndSavesGeometryAndPictureSettings()
    {
        QTemporaryDir folder;
        BoxRecorder boxes;
        {
            ProgramFixture program({true, folder.path(), QString()});
            program.main()->setGeometry(40, 50, 640, 480);
            // The test waits here because the window system may apply geometry after setGeometry
            // returns.
            QTRY_COMPARE(program.main()->geometry(), QRect(40, 50, 640, 480));
            program.main()->brightnessCopy = 33;
            program.main()->AlwayOnTop1->setChecked(true);
        }
        // The file is read after the fixture's block has ended, once the end has saved.
        TIniFile ini(folder.path() + QStringLiteral("/vistrella.ini"));
        const QString main = QStringLiteral("main");
        QCOMPARE(ini.ReadInteger(main, QStringLiteral("left"), -1), 40);
        QCOMPARE(ini.ReadInteger(main, QStringLiteral("top"), -1), 50);
        QCOMPARE(ini.ReadInteger(main, QStringLiteral("width"), -1), 640);
        QCOMPARE(ini.ReadInteger(main, QStringLiteral("height"), -1), 480);
        QCOMPARE(ini.ReadInteger(main, QStringLiteral("brightness"), -1), 33);
        // The cache setting was never changed, so its default of 1 is what is saved.
        QCOMPARE(ini.ReadInteger(main, QStringLiteral("cache"), -1), 1);
        QVERIFY(ini.ReadBool(main, QStringLiteral("aot"), false));
        QCOMPARE(ini.ReadString(main, QStringLiteral("downloadpath"), QString()),
                 folder.path() + QStringLiteral("/data/downloads/"));
        QVERIFY(boxes.texts.isEmpty());

        // The next start puts the window back.
        ProgramFixture again({true, folder.path(), QString()});
        // The stored size and brightness come back on the next start.
        QCOMPARE(again.main()->size(), QSize(640, 480));
        QCOMPARE(Forms().OptionsFrm->brightness->value(), 33);
    }

    // A release build leaves no core file, even after a crash with the password in memory.
    void aReleaseBuildWritesNoCoreFile()
    {
#ifndef NDEBUG
        QSKIP("a debug build keeps core files for debugging");
#else
        QTemporaryDir folder;
        BoxRecorder boxes;
        ProgramFixture program({true, folder.path(), QString()});
        // Both the soft and the hard core limit must be 0, and the process must not be dumpable.
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_CORE, &limit) == 0);
        QCOMPARE(quint64(limit.rlim_cur), quint64(0));
        QCOMPARE(quint64(limit.rlim_max), quint64(0));
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
#endif
    }

    void aFailedSaveAtTheEndIsReported()
    {
        QTemporaryDir folder;
        BoxRecorder boxes;
        {
            ProgramFixture program({true, folder.path(), QString()});
            // A folder where the settings file should be: no write can replace it.
            const QString ini = folder.path() + QStringLiteral("/vistrella.ini");
            // Written first by the start counter, once the window is drawn.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ini), kStart);
            // The settings file is replaced by a folder of the same name, so the save at the end
            // cannot replace it.
            QVERIFY(QFile::remove(ini));
            QVERIFY(QDir().mkdir(ini));
        }
        // That failure yields exactly one box with this text.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                                  "Vistrella Can not write to the hardisk. Please run this program as an "
                                  "administrator, or disable UAC under vista.")});
    }
};

// QTEST_MAIN provides main for this test.
QTEST_MAIN(StartUpTest)
#include "tst_startup.moc"
