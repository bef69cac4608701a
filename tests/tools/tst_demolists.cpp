// vistrella-demo-lists, run as the run command runs it: the real demo service's feed and
// clips, real program folders, and the menu's own list reader on what it wrote.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "flash/MenuRecords.h"
#include "service/ServiceHarness.h"
#include "settings/ListFiles.h"

namespace {

// The demo service's clips and the titles its catalogue gives them.
const QList<QPair<QString, QString>> kDemoClips{
    {"testcard.flv", "Test Card"},     {"mandelbrot.mp4", "Mandelbrot Zoom"},
    {"life.avi", "Game of Life"},      {"cellauto.flv", "Cellular Automaton"},
    {"colourbars.avi", "Colour Bars"}, {"spectrum.mp4", "Test Pattern Two"},
};

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray crlfLines(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

// The five lines of a Local Content entry, as the list file grammar has them.
QList<QByteArray> localContentEntry(const QString &path, const QString &picture, const QString &title)
{
    return {"  <item>", ("    <filename>" + path + "</filename>").toUtf8(),
            picture.isEmpty() ? QByteArray("    <picture />") : ("    <picture>" + picture + "</picture>").toUtf8(),
            ("    <title>" + title + "</title>").toUtf8(), "  </item>"};
}

struct Run
{
    int exitCode = -1;
    QByteArray errors;
};

} // namespace

class DemoListsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir serviceData_;
    ServiceProcess service_;

    QString media() const { return serviceData_.filePath(QStringLiteral("media")); }
    QString feed() const { return QStringLiteral("http://127.0.0.1:%1/rss").arg(service_.port()); }

    Run runTool(const QString &program, const QString &state, const QString &mediaFolder, const QString &feedUrl)
    {
        QProcess tool;
        tool.start(QStringLiteral(VISTRELLA_DEMO_LISTS_BIN),
                   {"--program", program, "--state", state, "--media", mediaFolder, "--feed", feedUrl});
        Run run;
        if (!tool.waitForFinished(kAnswerDeadlineMs * 2) || tool.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = tool.exitCode();
        run.errors = tool.readAllStandardError();
        return run;
    }

    // Runs the tool on a program folder with the service's feed and clips; it must succeed.
    void seed(const QTemporaryDir &program, const QString &mediaFolder = QString())
    {
        const Run run = runTool(program.path(), program.filePath("state.ini"),
                                mediaFolder.isEmpty() ? media() : mediaFolder, feed());
        QVERIFY2(run.exitCode == 0, run.errors.constData());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(serviceData_.isValid());
        QVERIFY2(service_.start(serviceData_.path()), service_.errors().constData());
        for (const auto &clip : kDemoClips)
            QVERIFY2(QFileInfo(QDir(media()).filePath(clip.first)).isFile(), qPrintable(clip.first));
    }

    // The browse-websites screen's feeds, read by the menu's own reader from the service's
    // answers to the menu's empty POST: every demo clip is listed, each once, with its
    // clip and thumbnail on the service, though the menu leaves out a feed's first and last item.
    void menuListsEveryClipOfEachFeed_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("daily clips") << QByteArray("/rss");
        QTest::newRow("recently featured") << QByteArray("/rss/global/recently_featured.rss");
        QTest::newRow("search results")
            << QByteArray("/rss_feed/rss.xml?type=rss&pp=100&duration_step=0&fields=8&&query=-264677763&sb=7&set=5"
                          "&sf=0&size_step=0");
    }
    void menuListsEveryClipOfEachFeed()
    {
        QFETCH(QByteArray, target);
        const HttpAnswer answer = exchange(service_.port(), "POST", target, {}, {"Content-Length: 0"});
        QCOMPARE(answer.status, 200);
        const MenuAnswer read = ReadFeed(QString::fromUtf8(answer.body));
        QCOMPARE(read.outcome, MenuAnswer::Outcome::Records);

        const QString mediaBase = QStringLiteral("http://127.0.0.1:%1/media/").arg(service_.port());
        QList<QPair<QString, QString>> listed;
        for (const MenuRecord &record : read.records) {
            QVERIFY2(record.filename.startsWith(mediaBase), qPrintable(record.filename));
            const QString clip = record.filename.mid(mediaBase.size());
            QCOMPARE(record.picture, mediaBase + QFileInfo(clip).completeBaseName() + QStringLiteral(".jpg"));
            listed.append({clip, record.title});
        }
        QList<QPair<QString, QString>> expected = kDemoClips;
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(listed, expected);
    }

    // A fresh program folder: every demo clip in Local Content, with its thumbnail and the
    // service's title, and one playlist of them in User TV; the menu reads all three.
    void freshFolderGetsTheDemo()
    {
        QTemporaryDir program;
        QVERIFY(program.isValid());
        seed(program);
        if (QTest::currentTestFailed())
            return;
        const QDir mediaDir(media());

        // Local Content: exact lines, CR LF, one entry per clip in the feed's order.
        const QByteArray local = readFile(program.filePath("data/harddisk.xml"));
        QList<QByteArray> lines = local.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());  // the last line ends with CR LF too
        for (const QByteArray &line : lines)
            QVERIFY2(line.endsWith('\r'), line.constData());
        QCOMPARE(lines.size(), 3 + 5 * kDemoClips.size());
        QCOMPARE(lines.first(), kDeclaration + "\r");
        QCOMPARE(lines.at(1), QByteArray("<playlist>\r"));
        QCOMPARE(lines.last(), QByteArray("</playlist>\r"));
        QSet<QString> seen;
        for (int k = 0; k < kDemoClips.size(); ++k) {
            // Which clip entry k is: the file name in its filename line.
            const QByteArray filenameLine = lines.at(5 * k + 3);
            const auto clip = std::find_if(kDemoClips.begin(), kDemoClips.end(), [&](const auto &c) {
                return filenameLine == ("    <filename>" + mediaDir.absoluteFilePath(c.first) + "</filename>\r").toUtf8();
            });
            QVERIFY2(clip != kDemoClips.end(), filenameLine.constData());
            seen.insert(clip->first);
            const QString picture = mediaDir.absoluteFilePath(QFileInfo(clip->first).completeBaseName() + ".jpg");
            QList<QByteArray> expected = localContentEntry(mediaDir.absoluteFilePath(clip->first), picture, clip->second);
            for (QByteArray &line : expected)
                line += '\r';
            QCOMPARE(lines.mid(5 * k + 2, 5), expected);
        }
        QCOMPARE(seen.size(), kDemoClips.size());
        const MenuAnswer localRead = ReadListFile(QString::fromUtf8(local), QStringLiteral("playlist"));
        QCOMPARE(localRead.outcome, MenuAnswer::Outcome::Records);
        QCOMPARE(localRead.records.size(), kDemoClips.size());
        for (const MenuRecord &r : localRead.records)
            QVERIFY2(QFileInfo(r.filename).isFile() && QFileInfo(r.picture).isFile(), qPrintable(r.filename));

        // User TV: the one playlist, by its absolute path and its name as title.
        const QString playlist = QDir(program.path()).absoluteFilePath("data/playlists/Demo Playlist.vsl");
        QCOMPARE(readFile(program.filePath("data/usertv.xml")),
                 crlfLines({kDeclaration, "<playlists>", "  <Playlist>",
                            ("    <filename>" + playlist + "</filename>").toUtf8(), "    <title>Demo Playlist</title>",
                            "  </Playlist>", "</playlists>"}));
        const MenuAnswer catalogue =
            ReadListFile(QString::fromUtf8(readFile(program.filePath("data/usertv.xml"))), QStringLiteral("playlists"));
        QCOMPARE(catalogue.records.size(), 1);
        QCOMPARE(catalogue.records.first().filename, playlist);

        // The playlist: title, filename, picture per item; the first item opens the root.
        const QByteArray list = readFile(playlist);
        QVERIFY(list.startsWith(crlfLines({kDeclaration, "<playlist>", "    <item>"})));
        QVERIFY(list.endsWith("  </item>\r\n</playlist>\r\n"));
        const MenuAnswer items = ReadListFile(QString::fromUtf8(list), QStringLiteral("playlist"));
        QCOMPARE(items.outcome, MenuAnswer::Outcome::Records);
        QCOMPARE(items.records.size(), kDemoClips.size());
        for (int k = 0; k < items.records.size(); ++k) {
            const MenuRecord &item = items.records.at(k);
            QCOMPARE(item.filename, localRead.records.at(k).filename);
            QCOMPARE(item.picture, localRead.records.at(k).picture);
            QCOMPARE(item.title, localRead.records.at(k).title);
        }
    }

    // Lists that hold the user's own entries are not touched, now or on a later run.
    void usersListsAreLeftAlone_data()
    {
        QTest::addColumn<bool>("usersLocalContent");
        QTest::addColumn<bool>("usersUserTv");
        QTest::newRow("both the user's") << true << true;
        QTest::newRow("Local Content the user's") << true << false;
        QTest::newRow("User TV the user's") << false << true;
    }
    void usersListsAreLeftAlone()
    {
        QFETCH(bool, usersLocalContent);
        QFETCH(bool, usersUserTv);
        QTemporaryDir program;
        QVERIFY(program.isValid());
        const QString local = program.filePath("data/harddisk.xml");
        const QString catalogue = program.filePath("data/usertv.xml");
        QVERIFY(writeFile(local, crlfLines({kDeclaration, "<playlist>", "</playlist>"})));
        QVERIFY(writeFile(catalogue, crlfLines({kDeclaration, "<playlists>", "</playlists>"})));
        if (usersLocalContent)
            QCOMPARE(AppendLocalContentEntry(local, "/home/user/My Film.avi", std::nullopt, "My Film.avi"),
                     ListFileResult::Saved);
        if (usersUserTv)
            QCOMPARE(AppendCatalogueEntry(catalogue, "http://example.org/list.vsl", "Mine", FirstEntryIndent::MainWindow),
                     ListFileResult::Saved);
        const QByteArray localBefore = readFile(local);
        const QByteArray catalogueBefore = readFile(catalogue);

        seed(program);
        if (QTest::currentTestFailed())
            return;
        const MenuAnswer localRead = ReadListFile(QString::fromUtf8(readFile(local)), "playlist");
        const MenuAnswer catalogueRead = ReadListFile(QString::fromUtf8(readFile(catalogue)), "playlists");
        if (usersLocalContent)
            QCOMPARE(readFile(local), localBefore);
        else
            QCOMPARE(localRead.records.size(), kDemoClips.size());
        if (usersUserTv) {
            QCOMPARE(readFile(catalogue), catalogueBefore);
            QVERIFY(!QFileInfo::exists(program.filePath("data/playlists/Demo Playlist.vsl")));
        } else {
            QCOMPARE(catalogueRead.records.size(), 1);
        }

        // The user empties a list of their own later: it stays empty.
        if (usersLocalContent)
            QCOMPARE(RemoveLocalContentEntry(local, 0), ListFileResult::Saved);
        if (usersUserTv)
            QCOMPARE(RemoveCatalogueEntry(catalogue, 0), ListFileResult::Saved);
        const QByteArray localEmptied = readFile(local);
        const QByteArray catalogueEmptied = readFile(catalogue);
        seed(program);
        QCOMPARE(readFile(local), localEmptied);
        QCOMPARE(readFile(catalogue), catalogueEmptied);
    }

    // After the demo, a later run adds nothing, whatever the user did with the entries.
    void laterRunsAddNothing_data()
    {
        QTest::addColumn<int>("localRemoved");      // entries the user removes, from the front
        QTest::addColumn<int>("catalogueRemoved");
        QTest::newRow("nothing changed") << 0 << 0;
        QTest::newRow("one clip deleted") << 1 << 0;
        QTest::newRow("every entry deleted") << int(kDemoClips.size()) << 1;
    }
    void laterRunsAddNothing()
    {
        QFETCH(int, localRemoved);
        QFETCH(int, catalogueRemoved);
        QTemporaryDir program;
        QVERIFY(program.isValid());
        seed(program);
        if (QTest::currentTestFailed())
            return;
        const QString local = program.filePath("data/harddisk.xml");
        const QString catalogue = program.filePath("data/usertv.xml");
        for (int i = 0; i < localRemoved; ++i)
            QCOMPARE(RemoveLocalContentEntry(local, 0), ListFileResult::Saved);
        for (int i = 0; i < catalogueRemoved; ++i)
            QCOMPARE(RemoveCatalogueEntry(catalogue, 0), ListFileResult::Saved);
        const QByteArray localBefore = readFile(local);
        const QByteArray catalogueBefore = readFile(catalogue);
        const QString playlist = program.filePath("data/playlists/Demo Playlist.vsl");
        const QByteArray playlistBefore = readFile(playlist);

        seed(program);
        QCOMPARE(readFile(local), localBefore);
        QCOMPARE(readFile(catalogue), catalogueBefore);
        QCOMPARE(readFile(playlist), playlistBefore);
        QCOMPARE(ReadListFile(QString::fromUtf8(localBefore), "playlist").records.size(),
                 kDemoClips.size() - localRemoved);
    }

    // A program folder made again from scratch beside the same state file is new: it gets
    // the demo, though the state file says the old one had it.
    void newProgramFolderGetsTheDemoAgain()
    {
        QTemporaryDir program;
        QVERIFY(program.isValid());
        seed(program);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QDir(program.filePath("data")).removeRecursively());
        seed(program);
        QCOMPARE(ReadListFile(QString::fromUtf8(readFile(program.filePath("data/harddisk.xml"))), "playlist")
                     .records.size(),
                 kDemoClips.size());
        QCOMPARE(ReadListFile(QString::fromUtf8(readFile(program.filePath("data/usertv.xml"))), "playlists")
                     .records.size(),
                 1);
    }

    // Clips (and thumbnails) missing from the media folder are not listed; a clip without
    // its thumbnail is listed without a picture.
    void missingFilesAreSkipped()
    {
        QTemporaryDir program, partial;
        QVERIFY(program.isValid() && partial.isValid());
        const QDir from(media());
        for (const char *name : {"life.avi", "life.jpg", "spectrum.mp4"})
            QVERIFY(QFile::copy(from.filePath(QLatin1String(name)), partial.filePath(QLatin1String(name))));
        seed(program, partial.path());
        if (QTest::currentTestFailed())
            return;
        const QDir to(partial.path());
        const QByteArray local = readFile(program.filePath("data/harddisk.xml"));
        const QByteArray life = crlfLines(
            localContentEntry(to.absoluteFilePath("life.avi"), to.absoluteFilePath("life.jpg"), "Game of Life"));
        const QByteArray spectrum = crlfLines(localContentEntry(to.absoluteFilePath("spectrum.mp4"), {}, "Test Pattern Two"));
        QVERIFY2(local.contains(life), local.constData());
        QVERIFY2(local.contains(spectrum), local.constData());
        QCOMPARE(local.size(), crlfLines({kDeclaration, "<playlist>", "</playlist>"}).size() + life.size() + spectrum.size());

        const QByteArray list = readFile(program.filePath("data/playlists/Demo Playlist.vsl"));
        const MenuAnswer items = ReadListFile(QString::fromUtf8(list), "playlist");
        QCOMPARE(items.records.size(), 2);
        QVERIFY2(list.contains("    <picture>-</picture>\r\n"), list.constData());  // the playlist's "no picture"
    }

    // Without the feed nothing is written and nothing remembered: the next run with the
    // service up gives the demo.
    void noFeedWritesNothing()
    {
        QTemporaryDir program;
        QVERIFY(program.isValid());
        // A loopback port nobody listens on any more.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString goneFeed = QStringLiteral("http://127.0.0.1:%1/rss").arg(closed.serverPort());
        closed.close();

        const Run run = runTool(program.path(), program.filePath("state.ini"), media(), goneFeed);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!QFileInfo::exists(program.filePath("data/harddisk.xml")));
        QVERIFY(!QFileInfo::exists(program.filePath("data/usertv.xml")));

        seed(program);
        QCOMPARE(ReadListFile(QString::fromUtf8(readFile(program.filePath("data/harddisk.xml"))), "playlist")
                     .records.size(),
                 kDemoClips.size());
    }
};

QTEST_GUILESS_MAIN(DemoListsTest)
#include "tst_demolists.moc"
