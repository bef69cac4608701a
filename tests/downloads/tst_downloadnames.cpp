// A download never touches a file that is not its own: the download folder is the user's,
// and a name that is taken there stays with its file whatever the download does.
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "DownloadRig.h"
#include "downloads/DownloadFileName.h"
#include "downloads/DownloadPlacement.h"
#include "downloads/DownloadWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtTest>

class TestDownloadNames : public QObject
{
    Q_OBJECT

private slots:
    void namesFitTheFileSystem_data();
    void namesFitTheFileSystem();
    void moveNeverReplaces();
    void takenNameStaysWithItsFile_data();
    void takenNameStaysWithItsFile();
    void sameTitleTwice();
};

// Each row pairs a title with the number n given to NumberedFileName. Only when n is above 1 does
// " (n)" go before the extension, so row "second" gives "Holiday (2).avi". The last two rows need
// cutting: 600 copies of U+00E9 take two UTF-8 bytes each, 1200 bytes in all, so only the length
// and the ending are checked.
void TestDownloadNames::namesFitTheFileSystem_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected"); // empty: only the length is checked
    QTest::newRow("first") << "Holiday" << 1 << "Holiday.avi";
    QTest::newRow("second") << "Holiday" << 2 << "Holiday (2).avi";
    QTest::newRow("twelfth") << "Holiday" << 12 << "Holiday (12).avi";
    QTest::newRow("longest title, numbered") << QString(600, QLatin1Char('x')) << 999 << "";
    QTest::newRow("longest wide title, numbered") << QString(600, QChar(0x00e9)) << 57 << "";
}

// Whatever a title is, the saved name, its numbered forms and the name it is written under
// fit in one file name of 255 bytes.
void TestDownloadNames::namesFitTheFileSystem()
{
    QFETCH(QString, title);
    QFETCH(int, n);
    QFETCH(QString, expected);
    // Both calls get the same 255-byte bound. The cut title must therefore leave room for the
    // extension and the number suffix: with n = 999 the suffix " (999).avi" alone is ten bytes.
    const QString base = SafeDownloadTitle(title, QStringLiteral("avi"), 255);
    const QString name = NumberedFileName(base, QStringLiteral("avi"), n, 255);
    if (!expected.isEmpty())
        QCOMPARE(name, expected);
    QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
    QVERIFY(name.endsWith(n > 1 ? QStringLiteral(" (%1).avi").arg(n) : QStringLiteral(".avi")));
    // The partial name adds ".part", or ".part" plus the number from 2 on, as the next two lines
    // show. With 99 it adds ".part99", seven bytes, after the saved name, and the result must
    // still fit 255 bytes.
    QVERIFY(PartialFileName(base + QStringLiteral(".avi"), 99).toUtf8().size() <= 255);
    QCOMPARE(PartialFileName(QStringLiteral("Holiday.avi"), 1), QStringLiteral("Holiday.avi.part"));
    QCOMPARE(PartialFileName(QStringLiteral("Holiday.avi"), 2), QStringLiteral("Holiday.avi.part2"));
}

// Three numbered names are taken before the move: two regular files and a link whose target does
// not exist. A name held by a dangling link counts as taken, and nothing may be written through
// it.
void TestDownloadNames::moveNeverReplaces()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(WriteFile(folder + QStringLiteral("Clip.flv"), "first"));
    QVERIFY(WriteFile(folder + QStringLiteral("Clip (2).flv"), "second"));
    // QFile::link(target, linkName) makes "Clip (3).flv" point at "elsewhere", which is never
    // created here.
    QVERIFY(QFile::link(folder + QStringLiteral("elsewhere"), folder + QStringLiteral("Clip (3).flv")));
    QVERIFY(WriteFile(folder + QStringLiteral("new.part"), "new"));

    QString error;
    const QString moved = MoveToFreeName(folder + QStringLiteral("new.part"), folder, QStringLiteral("Clip"),
                                         QStringLiteral("flv"), &error);
    // "Clip.flv", "Clip (2).flv" and "Clip (3).flv" are taken, so the first free name is number 4.
    QCOMPARE(moved, folder + QStringLiteral("Clip (4).flv"));
    QVERIFY(error.isEmpty());
    QCOMPARE(ReadFile(moved), QByteArray("new"));
    QCOMPARE(ReadFile(folder + QStringLiteral("Clip.flv")), QByteArray("first"));
    QCOMPARE(ReadFile(folder + QStringLiteral("Clip (2).flv")), QByteArray("second"));
    QVERIFY(QFileInfo(folder + QStringLiteral("Clip (3).flv")).isSymLink());
    // The link's target is still missing, so the move did not follow the link at "Clip (3).flv".
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("elsewhere")));
    // The source is gone, so the file was moved rather than left behind as a copy.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("new.part")));

    // A partial name is created afresh, never through what holds its name.
    QVERIFY(QFile::link(folder + QStringLiteral("target"), folder + QStringLiteral("Clip.flv.part")));
    std::unique_ptr<QFile> partial = CreatePartialFile(folder + QStringLiteral("Clip.flv"), &error);
    QVERIFY2(partial, qPrintable(error));
    QCOMPARE(partial->fileName(), folder + QStringLiteral("Clip.flv.part2"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("target")));
}

// In the "taken" column, "file" and "partial" put the user's bytes at the saved name or at the
// first partial name before the start. "later" takes the saved name only once the transfer runs.
// "link" puts, at the partial name, a link whose target lies outside the folder; it leaves
// usersName empty.
void TestDownloadNames::takenNameStaysWithItsFile_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("taken"); // what holds a name in the folder before the download
    QTest::newRow("finished, the name is the user's") << "finish" << "file";
    QTest::newRow("cancelled, the name is the user's") << "cancel" << "file";
    QTest::newRow("failed, the name is the user's") << "fail" << "file";
    QTest::newRow("finished, the name is taken while it runs") << "finish" << "later";
    QTest::newRow("finished, the user has a file of the partial name") << "finish" << "partial";
    QTest::newRow("cancelled, the user has a file of the partial name") << "cancel" << "partial";
    QTest::newRow("finished, a link holds the partial name") << "finish" << "link";
}

// The user's Holiday.avi and a download titled "Holiday": the user's file keeps its bytes
// whatever the download does; the download deletes only what it made, and the entry and
// the message name the file it saved.
void TestDownloadNames::takenNameStaysWithItsFile()
{
    QFETCH(QString, end);
    QFETCH(QString, taken);
    const QByteArray body = Pattern(400000);
    const QByteArray mine = "the user's own holiday video";
    LoopbackHttpServer server;
    // The shared counter holds the server at 150000 of the 400000 bytes. The "finish" rows later
    // store the full size so the rest is sent; the "fail" rows leave it, and the transfer stalls.
    auto limit = std::make_shared<std::atomic<qint64>>(150000);
    server.serve(QStringLiteral("/Holiday.avi"), HttpResponse::throttled(body, 50000, 5).heldAt(limit));
    // This is the same body, with the extra true argument that the worker test's comment names
    // closeDelimited. Only the "fail" rows use it.
    server.serve(QStringLiteral("/gone.avi"), HttpResponse::throttled(body, 50000, 5, "video/x-msvideo", true).heldAt(limit));

    BoxRecorder boxes;
    Rig rig;
    // Only the failing rows shorten the stall timeout. That makes the transfer held at 150000
    // bytes end as a failure well inside the 60-second wait.
    if (end == QLatin1String("fail"))
        rig.session->setStallTimeoutMs(1500);
    QVERIFY(QDir().mkpath(rig.folder));
    const QString usersFile = rig.folder + QStringLiteral("Holiday.avi");
    const QString linkTarget = rig.program + QStringLiteral("not-in-the-folder");
    QString usersName; // the name in the folder that is the user's, not the download's
    if (taken == QLatin1String("file")) {
        usersName = QStringLiteral("Holiday.avi");
    } else if (taken == QLatin1String("partial")) {
        usersName = QStringLiteral("Holiday.avi.part");
    } else if (taken == QLatin1String("link")) {
        QVERIFY(QFile::link(linkTarget, rig.folder + QStringLiteral("Holiday.avi.part")));
    }
    if (!usersName.isEmpty())
        QVERIFY(WriteFile(rig.folder + usersName, mine));

    rig.start(server.url(end == QLatin1String("fail") ? QStringLiteral("/gone.avi") : QStringLiteral("/Holiday.avi")),
              QStringLiteral("Holiday"));
    // The test waits until the single request has sent the held 150000 bytes, so the worker is
    // running and its partial file exists when its path is read.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() == 1 && server.requests().first().answerBytesSent >= 150000, 60000);
    QPointer<TMyThread> worker = rig.session->currentWorker();
    QVERIFY(worker);
    // TargetPath is the partial file being written. When the user or a link holds
    // "Holiday.avi.part", it must carry another partial number.
    const QString partial = worker->TargetPath();
    QVERIFY2(QFileInfo(partial).fileName().startsWith(QStringLiteral("Holiday.avi.part")), qPrintable(partial));
    if (!usersName.isEmpty())
        QVERIFY(partial != rig.folder + usersName);
    // Here the saved name is taken only after the download has chosen its partial name, so the
    // finished file must still step around it.
    if (taken == QLatin1String("later")) {
        usersName = QStringLiteral("Holiday.avi");
        QVERIFY(WriteFile(usersFile, mine));
    }

    if (end == QLatin1String("cancel"))
        rig.session->CancelDownload();
    else if (end == QLatin1String("finish"))
        limit->store(body.size());
    // "fail": the server sends no more, and the transfer stalls.
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    if (!usersName.isEmpty())
        QCOMPARE(ReadFile(rig.folder + usersName), mine);
    QVERIFY(!QFileInfo::exists(partial) || partial == rig.folder + usersName);
    // The link's target outside the folder was never created by writing through the link.
    QVERIFY(!QFileInfo::exists(linkTarget));
    QStringList expectedFiles;
    if (!usersName.isEmpty())
        expectedFiles << usersName;
    if (taken == QLatin1String("link"))
        expectedFiles << QStringLiteral("Holiday.avi.part");
    // The finish is saved as "Holiday (2).avi" when the user holds "Holiday.avi" (rows "file" and
    // "later"), and as "Holiday.avi" otherwise. In the "partial" row, for example, it lands beside
    // the user's "Holiday.avi.part".
    if (end == QLatin1String("finish")) {
        const QString savedName = usersName == QLatin1String("Holiday.avi") ? QStringLiteral("Holiday (2).avi")
                                                                             : QStringLiteral("Holiday.avi");
        const QString saved = rig.folder + savedName;
        expectedFiles << savedName;
        QVERIFY(ReadFile(saved) == body);
        QCOMPARE(rig.listText(), ListWith(EntryLines(saved, QString(), QStringLiteral("Holiday"))));
        QCOMPARE(boxes.texts, QStringList{CompleteText(saved)});
        QCOMPARE(rig.session->DownloadRecord.value(0), saved);
    } else {
        QCOMPARE(rig.listText(), rig.emptyList());
        for (const QString &text : std::as_const(boxes.texts))
            QVERIFY2(!text.startsWith(kComplete), qPrintable(text));
    }
    // Both lists are sorted, so the comparison ignores the order in which savedFiles returns
    // names.
    expectedFiles.sort();
    QStringList files = rig.savedFiles();
    files.sort();
    QCOMPARE(files, expectedFiles);
}

// Two clips of the same title: two files, and two entries each pointing at its own.
void TestDownloadNames::sameTitleTwice()
{
    const QByteArray first = Pattern(30000);
    // The two bodies differ at least in length, 30000 against 40000 bytes, so each saved file
    // shows which request it came from.
    const QByteArray second = Pattern(50000).right(40000);
    LoopbackHttpServer server;
    // The paths end in "&.flv", so the extension is taken from after the "&", as in the worker
    // test's row "flv after &".
    server.serve(QStringLiteral("/one?&.flv"), HttpResponse::text(first, "video/x-flv"));
    server.serve(QStringLiteral("/two?&.flv"), HttpResponse::text(second, "video/x-flv"));
    BoxRecorder boxes;
    Rig rig;
    rig.start(server.url(QStringLiteral("/one?&.flv")), QStringLiteral("Trailer"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
    // The second download starts only after the first has ended. "Trailer.flv" is then taken, so
    // the same title is saved as "Trailer (2).flv".
    rig.start(server.url(QStringLiteral("/two?&.flv")), QStringLiteral("Trailer"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    const QString one = rig.folder + QStringLiteral("Trailer.flv");
    const QString two = rig.folder + QStringLiteral("Trailer (2).flv");
    QCOMPARE(rig.savedFiles(), (QStringList{QStringLiteral("Trailer (2).flv"), QStringLiteral("Trailer.flv")}));
    QVERIFY(ReadFile(one) == first);
    QVERIFY(ReadFile(two) == second);
    QCOMPARE(rig.listText(), ListWith(EntryLines(one, QString(), QStringLiteral("Trailer"))
                                      + EntryLines(two, QString(), QStringLiteral("Trailer"))));
    // The completion messages come in start order, each naming its own file.
    QCOMPARE(boxes.texts, (QStringList{CompleteText(one), CompleteText(two)}));
}

QTEST_MAIN(TestDownloadNames)
#include "tst_downloadnames.moc"
