// The download worker and its owner against real HTTP on loopback: files are saved byte
// for byte, failures and cancels leave nothing behind, and finished downloads land in
// the Local Content list.
#include "common/FullDisk.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "DownloadRig.h"
#include "downloads/DownloadFileName.h"
#include "downloads/DownloadForm.h"
#include "downloads/DownloadSession.h"
#include "downloads/DownloadWorker.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A server that answers every request with the same raw bytes and then closes the
// connection gracefully or drops it, for answers no well-behaved server gives.
class RawServer : public QObject
{
public:
    // Close uses disconnectFromHost, which sends what is pending before closing. Drop flushes and
    // then aborts, cutting the connection at once.
    enum class End { Close, Drop };

    RawServer(QByteArray answer, End end)
        : answer_(std::move(answer))
        , end_(end)
    {
        // Port 0 lets the system pick a free port; url() reads it back through serverPort().
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                // Each connection gets its own buffer for the request head. The handler at 587
                // deletes it when that socket is destroyed, and the socket is parented to this
                // server object.
                auto *head = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    head->append(socket->readAll());
                    // Nothing is answered until the blank line that ends the request head has
                    // arrived. The buffer is then cleared, so a further request on the same
                    // connection is answered again.
                    if (!head->contains("\r\n\r\n") || head->isEmpty())
                        return;
                    head->clear();
                    socket->write(answer_);
                    if (end_ == End::Drop) {
                        socket->flush();
                        socket->abort();
                    } else {
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QObject::destroyed, [head] { delete head; });
            }
        });
    }
    QString url(const QString &path) const
    {
        // The path is appended as given, query included, for example "?v=7&.flv".
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

private:
    QTcpServer server_;
    QByteArray answer_;
    End end_;
};

} // namespace

class TestDownloadWorker : public QObject
{
    Q_OBJECT

private slots:
    void extension_data();
    void extension();
    void titleStaysOneName_data();
    void titleStaysOneName();

    void finishedDownload_data();
    void finishedDownload();
    void hostileTitlesStayInsideTheFolder_data();
    void hostileTitlesStayInsideTheFolder();
    void failedTransfer_data();
    void failedTransfer();
    void missingDownloadFolder();
    void diskFullDuringTransfer();
    void listCannotBeSaved_data();
    void listCannotBeSaved();
    void cancel_data();
    void cancel();
    void cancelWhenThePartialFileCannotGo();
    void shutdownDuringTransfer();
};

// When the address has no extension, the last four characters are taken, with separators among
// them turned into "_". So "video?id=12345" gives "2345" and ".../a/b" gives "_a_b".
void TestDownloadWorker::extension_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("extension");
    QTest::newRow("flv after &") << "http://v.example/get?id=1&.flv" << "flv";
    QTest::newRow("avi") << "http://v.example/a.avi" << "avi";
    QTest::newRow("divx") << "http://podnix.example/en/videos/play/k.divx" << "divx";
    QTest::newRow("no extension") << "http://v.example/video?id=12345" << "2345";
    QTest::newRow("separators in the last four") << "http://v.example/a/b" << "_a_b";
}

void TestDownloadWorker::extension()
{
    QFETCH(QString, address);
    QFETCH(QString, extension);
    QCOMPARE(DownloadExtension(address), extension);
}

// The rows show the rules. Separators, reserved and control characters become "_". The first dot
// of each ".." becomes "_", so "..\\x" gives "_._x". A leading dot becomes "_" after leading
// blanks are dropped. An empty, blank or single-dot title becomes "download".
void TestDownloadWorker::titleStaysOneName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected"); // empty: only the general rules are checked
    QTest::newRow("plain") << "Cats" << "Cats";
    QTest::newRow("slash") << "a/b" << "a_b";
    QTest::newRow("parent") << "../../etc/passwd" << "_.__._etc_passwd";
    QTest::newRow("backslash") << "..\\x" << "_._x";
    QTest::newRow("colon and the rest") << "a:b*c?d\"e<f>g|h" << "a_b_c_d_e_f_g_h";
    QTest::newRow("control and NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\nc\x7f") << "a_b_c_";
    QTest::newRow("empty") << "" << "download";
    QTest::newRow("blank") << "   " << "download";
    QTest::newRow("only dots") << ".." << "_.";
    QTest::newRow("one dot") << "." << "download";
    QTest::newRow("leading dot") << ".hidden" << "_hidden";
    QTest::newRow("blank, then a dot") << "  .profile rc" << "_profile rc";
    QTest::newRow("500 characters") << QString(500, QLatin1Char('x')) << "";
    QTest::newRow("500 wide characters") << QString(500, QChar(0x00e9)) << "";
    QTest::newRow("emoji at the cut") << QString(300, QChar(0xd83d)).replace(QChar(0xd83d), QStringLiteral("\U0001F600"))
                                      << "";
}

void TestDownloadWorker::titleStaysOneName()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const QString name = SafeDownloadTitle(title, QStringLiteral("divx"), 255);
    if (!expected.isEmpty())
        QCOMPARE(name, expected);
    QVERIFY(!name.isEmpty());
    QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1String("..")));
    QVERIFY(!name.startsWith(QLatin1Char('.')));
    QVERIFY(!name.at(name.size() - 1).isHighSurrogate());
    QVERIFY2((name + QStringLiteral(".divx")).toUtf8().size() <= 255, qPrintable(name));
    // The name must also fit with ".jpg", the extension the thumbnail test saves pictures under
    // for the same title.
    QVERIFY((name + QStringLiteral(".jpg")).toUtf8().size() <= 255);
}

// "length" announces its size. "close" has none and ends with the connection. "redirect" sets a
// cookie on a redirect whose target refuses with 403 unless the cookie comes back. "more"
// announces 60000 bytes but sends 100000.
void TestDownloadWorker::finishedDownload_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("announced size, slow") << "length";
    QTest::newRow("no size, ends with the close") << "close";
    QTest::newRow("redirect that sets a cookie") << "redirect";
    QTest::newRow("more bytes than announced") << "more";
}

void TestDownloadWorker::finishedDownload()
{
    QFETCH(QString, kind);
    const QByteArray body = Pattern(3 * 1024 * 1024 + 17);
    LoopbackHttpServer server;
    std::unique_ptr<RawServer> raw;
    QByteArray expected = body;
    QString address = server.url(QStringLiteral("/get?v=7&.flv"));
    if (kind == QLatin1String("length")) {
        server.serve(QStringLiteral("/get?v=7&.flv"), HttpResponse::throttled(body, 96 * 1024, 10));
    } else if (kind == QLatin1String("close")) {
        server.serve(QStringLiteral("/get?v=7&.flv"),
                     HttpResponse::throttled(body, 96 * 1024, 10, "video/x-flv", /*closeDelimited*/ true));
    } else if (kind == QLatin1String("redirect")) {
        // The body is served only when the Cookie header carries "session=abc123". Otherwise the
        // answer is 403, so this row succeeds only if the cookie from the redirect is sent on.
        server.route(QStringLiteral("/get?v=7&.flv"), [body](const RecordedRequest &request) {
            return request.header("Cookie").contains("session=abc123") ? HttpResponse::throttled(body, 96 * 1024, 10)
                                                                       : HttpResponse::error(403);
        });
        address = server.url(QStringLiteral("/watch?&.flv"));
        server.serve(QStringLiteral("/watch?&.flv"), HttpResponse::redirect("/get?v=7&.flv").withHeader(
                                                         "Set-Cookie", "session=abc123; Path=/"));
    } else {
        // Only the announced length counts. The raw server sends 100000 bytes, and the file must
        // hold the first 60000.
        const QByteArray small = body.left(100000);
        expected = small.left(60000);
        raw = std::make_unique<RawServer>("HTTP/1.1 200 OK\r\nContent-Length: 60000\r\nConnection: close\r\n\r\n" + small,
                                          RawServer::End::Close);
        address = raw->url(QStringLiteral("/get?v=7&.flv"));
    }

    BoxRecorder boxes;
    Rig rig;
    QList<QPair<QString, qint64>> progress;
    connect(rig.session.get(), &DownloadSession::workBegin, this, [&](qint64 n) { progress.append({"begin", n}); });
    connect(rig.session.get(), &DownloadSession::work, this, [&](qint64 n) { progress.append({"work", n}); });
    connect(rig.session.get(), &DownloadSession::workEnd, this, [&] { progress.append({"end", 0}); });
    rig.start(address, QStringLiteral("Cats & Dogs"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    // Progress in the order it happened: the announced size (0 when none), counts that
    // only grow, ending at the bytes saved.
    QVERIFY(progress.size() >= 3);
    // Begin carries the announced size. It is 0 for "close", which announces none, and otherwise
    // the expected size: 60000 for "more", not the 100000 sent.
    QCOMPARE(progress.first(), (QPair<QString, qint64>("begin", kind == QLatin1String("close") ? 0 : expected.size())));
    QCOMPARE(progress.last().first, QStringLiteral("end"));
    // The last work report, just before end, equals the bytes saved, for example 3145745 for the 3
    // MiB + 17 body.
    QCOMPARE(progress.at(progress.size() - 2), (QPair<QString, qint64>("work", expected.size())));
    // The loop starts at index 2, so the first work count is never compared with begin's announced
    // size. Every later report must be work and must not shrink.
    for (qsizetype i = 2; i < progress.size() - 1; ++i)
        QVERIFY(progress.at(i).first == QLatin1String("work") && progress.at(i).second >= progress.at(i - 1).second);

    // The "&" in the title is kept in the file name.
    const QString saved = rig.folder + QStringLiteral("Cats & Dogs.flv");
    QCOMPARE(rig.savedFiles(), QStringList{QStringLiteral("Cats & Dogs.flv")});
    QVERIFY(ReadFile(saved) == expected);
    // The list holds exactly this one entry between the XML header and the closing tag, with CRLF
    // line ends.
    QCOMPARE(rig.listText(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n"
                                 + EntryLines(saved, QString(), QStringLiteral("Cats & Dogs")) + "</playlist>\r\n");
    QCOMPARE(boxes.texts, QStringList{CompleteText(saved)});
    QVERIFY(!rig.session->DownloadActive);
    QVERIFY(rig.window.isHidden());
    QVERIFY(rig.statuses.contains(QStringLiteral("Connected.")));
    QCOMPARE(rig.session->DownloadRecord.value(0), saved);

    // Requests are read only from LoopbackHttpServer, which records them; RawServer keeps none.
    // For "redirect", the last request is the one to the redirect target.
    if (!raw) {
        const RecordedRequest last = server.requests().constLast();
        QCOMPARE(last.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
        QCOMPARE(last.header("Accept"), QByteArray("text/html, */*"));
        QVERIFY(last.answerComplete);
    }
}

void TestDownloadWorker::hostileTitlesStayInsideTheFolder_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("slash") << "/";
    QTest::newRow("parent") << "..";
    QTest::newRow("up and out") << "../../escaped";
    QTest::newRow("backslash") << "\\";
    QTest::newRow("colon") << ":";
    QTest::newRow("empty") << "";
    QTest::newRow("500 characters") << QString(500, QLatin1Char('t'));
    QTest::newRow("only dots") << "....";
    QTest::newRow("leading dot") << ".bashrc";
}

void TestDownloadWorker::hostileTitlesStayInsideTheFolder()
{
    QFETCH(QString, title);
    LoopbackHttpServer server;
    const QByteArray body = Pattern(20000);
    server.serve(QStringLiteral("/clip.avi"), HttpResponse::text(body, "video/avi"));
    BoxRecorder boxes;
    Rig rig;
    // This snapshot of the program folder is compared after the download, to show nothing was
    // created beside the download folder.
    const QStringList outsideBefore = QDir(rig.program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    rig.start(server.url(QStringLiteral("/clip.avi")), title);
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    const QStringList files = rig.savedFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(boxes.texts, QStringList{CompleteText(rig.folder + files.first())});
    QVERIFY2(files.first().endsWith(QLatin1String(".avi")), qPrintable(files.first()));
    QVERIFY(QFileInfo(rig.folder + files.first()).isFile());
    // Seen where the user looks: no hidden file.
    QVERIFY2(!QFileInfo(rig.folder + files.first()).isHidden(), qPrintable(files.first()));
    QVERIFY(ReadFile(rig.folder + files.first()) == body);
    // Nothing beside the folder, nothing above the program folder.
    QCOMPARE(QDir(rig.program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    // The title "../../escaped" must not have produced a file above the temporary folder.
    QVERIFY(!QFileInfo::exists(rig.dir.path() + QStringLiteral("/../escaped.avi")));
    // The list points at the file that was saved, under the title the user saw.
    QVERIFY(rig.listText().contains(("<filename>" + EscapeListValue(rig.folder + files.first()) + "</filename>").toUtf8()));
    // The list keeps the title as the user gave it, escaped, not the cleaned file name.
    QVERIFY(rig.listText().contains(("<title>" + EscapeListValue(title) + "</title>").toUtf8()));
}

// reasonPart is text the single failure message must contain. "stall" is held at 150000 bytes.
// "drop" and "fewer" both send 150000 of the 400000 announced bytes: "drop" aborts and "fewer"
// closes normally. "refused" has no listener at all.
void TestDownloadWorker::failedTransfer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("stalls") << "stall" << "sent nothing";
    QTest::newRow("drops the connection") << "drop" << "closed the connection";
    QTest::newRow("fewer bytes than announced") << "fewer" << "closed the connection";
    QTest::newRow("not found") << "404" << "404 Not Found for http://127.0.0.1:";
    QTest::newRow("nobody listens") << "refused" << "refused";
}

void TestDownloadWorker::failedTransfer()
{
    QFETCH(QString, kind);
    QFETCH(QString, reasonPart);
    const QByteArray body = Pattern(400000);
    LoopbackHttpServer server;
    std::unique_ptr<RawServer> raw;
    QString address = server.url(QStringLiteral("/v.flv"));
    // The counter matters only to "stall", where the server stops sending at 150000 bytes.
    auto limit = std::make_shared<std::atomic<qint64>>(150000);
    if (kind == QLatin1String("stall")) {
        server.serve(QStringLiteral("/v.flv"), HttpResponse::throttled(body, 50000, 5).heldAt(limit));
    } else if (kind == QLatin1String("drop")) {
        raw = std::make_unique<RawServer>("HTTP/1.1 200 OK\r\nContent-Length: 400000\r\n\r\n" + body.left(150000),
                                          RawServer::End::Drop);
    } else if (kind == QLatin1String("fewer")) {
        raw = std::make_unique<RawServer>("HTTP/1.1 200 OK\r\nContent-Length: 400000\r\nConnection: close\r\n\r\n"
                                              + body.left(150000),
                                          RawServer::End::Close);
    } else if (kind == QLatin1String("404")) {
        server.serve(QStringLiteral("/v.flv"), HttpResponse::error(404));
    } else {
        // ClosedPort gives a port with no listener, so the connection attempt itself fails.
        address = QStringLiteral("http://127.0.0.1:%1/v.flv").arg(ClosedPort());
    }
    if (raw)
        address = raw->url(QStringLiteral("/v.flv"));

    BoxRecorder boxes;
    Rig rig;
    // A 1500 ms stall timeout makes the held "stall" row fail quickly. The other rows fail on
    // their own.
    rig.session->setStallTimeoutMs(1500);
    rig.start(address, QStringLiteral("Broken"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    // Neither a saved file nor a partial file remains in the download folder.
    QCOMPARE(rig.savedFiles(), QStringList());
    QCOMPARE(rig.listText(), rig.emptyList());
    QVERIFY(!rig.session->DownloadActive);
    QVERIFY(rig.window.isHidden());
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("The download of \"Broken\" failed.")),
             qPrintable(boxes.texts.first()));
    QVERIFY2(boxes.texts.first().contains(reasonPart), qPrintable(boxes.texts.first()));
    // No completion message may come alongside the failure message.
    for (const QString &text : std::as_const(boxes.texts))
        QVERIFY(!text.startsWith(kComplete));
}

void TestDownloadWorker::missingDownloadFolder()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/v.avi"), HttpResponse::text(Pattern(1000), "video/avi"));
    BoxRecorder boxes;
    Rig rig;
    const QString missing = rig.program + QStringLiteral("no such folder/");
    rig.makeSession([missing] { return missing; });
    rig.start(server.url(QStringLiteral("/v.avi")), QStringLiteral("Lost"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(rig.listText(), rig.emptyList());
    QVERIFY(!rig.session->DownloadActive);
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("does not exist")), qPrintable(boxes.texts.first()));
    QCOMPARE(server.requestCount(), 0); // nothing fetched for a file that cannot be kept
}

// Files may grow to 100,000 bytes only: the 300,000-byte download cannot be written.
void TestDownloadWorker::diskFullDuringTransfer()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/big.avi"), HttpResponse::throttled(Pattern(300000), 50000, 5));
    BoxRecorder boxes;
    Rig rig;
    {
        // The limit object lives only inside this block, so the checks below run after it is gone.
        FileSizeLimit limit(100000);
        QVERIFY(limit.active());
        rig.start(server.url(QStringLiteral("/big.avi")), QStringLiteral("Big"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
    }
    QCOMPARE(rig.savedFiles(), QStringList());
    QCOMPARE(rig.listText(), rig.emptyList());
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("Writing to")), qPrintable(boxes.texts.first()));
}

// The file is saved but the list cannot take its entry: the write-failure message, then
// the completion message; the file stays.
void TestDownloadWorker::listCannotBeSaved_data()
{
    QTest::addColumn<QString>("list");
    // In the "full" row the 100-byte body fits under the 150-byte file-size limit, while the list
    // with an entry added would not. The list is then left as it was.
    QTest::newRow("the list cannot be written") << "full";
    QTest::newRow("the list is laid out by another program") << "foreign";
}

// The file is kept whatever happens to its entry, but "Home -> Local Content" is promised
// only where the entry was written: otherwise the message names where the file is.
void TestDownloadWorker::listCannotBeSaved()
{
    QFETCH(QString, list);
    LoopbackHttpServer server;
    const QByteArray body = Pattern(100);
    server.serve(QStringLiteral("/small.avi"), HttpResponse::text(body, "video/avi"));
    BoxRecorder boxes;
    Rig rig;
    // Written by another program: a title holds the list's end tag in a CDATA section, so
    // an entry cannot be added line by line without changing that title.
    const QByteArray foreign = ListWith(
        "  <item>\r\n    <filename>/v/old.avi</filename>\r\n    <picture></picture>\r\n"
        "    <title><![CDATA[</playlist>]]></title>\r\n  </item>\r\n");
    if (list == QLatin1String("foreign")) {
        QVERIFY(WriteFile(rig.list, foreign));
        rig.start(server.url(QStringLiteral("/small.avi")), QStringLiteral("Small"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
    } else {
        FileSizeLimit limit(150);
        QVERIFY(limit.active());
        rig.start(server.url(QStringLiteral("/small.avi")), QStringLiteral("Small"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
    }
    const QString saved = rig.folder + QStringLiteral("Small.avi");
    // Which message leads depends on the row: ListLayoutMessage for the foreign list,
    // WriteFailureMessage for the list that cannot grow.
    const QString why = QString::fromLatin1(list == QLatin1String("foreign") ? ListLayoutMessage : WriteFailureMessage);
    // Two messages in this order: the reason first, then the completion message. That message
    // gives the file's native path and says it is not listed.
    QCOMPARE(boxes.texts, (QStringList{why, QStringLiteral("Download complete! The file was saved as %1.\n"
                                                           "It is not listed under Home -> Local Content.")
                                                .arg(QDir::toNativeSeparators(saved))}));
    QVERIFY(ReadFile(saved) == body);
    // A foreign list stays byte for byte as it was, and the other row leaves the empty list.
    QCOMPARE(rig.listText(), list == QLatin1String("foreign") ? foreign : rig.emptyList());
    QVERIFY(!rig.session->DownloadActive);
}

void TestDownloadWorker::cancel_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("at once") << "start";
    QTest::newRow("during the transfer") << "during";
    QTest::newRow("after the transfer, before the completion step") << "after";
}

// The download is cancelled at three moments. "start" cancels right after the start. "during"
// cancels once the partial file has 200000 bytes. "after" cancels once the worker thread has
// returned with the whole body.
void TestDownloadWorker::cancel()
{
    QFETCH(QString, when);
    const QByteArray body = Pattern(600000);
    LoopbackHttpServer server;
    // "after" gets the full body size, so nothing holds the transfer. The other rows stop at
    // 200000 bytes.
    auto limit = std::make_shared<std::atomic<qint64>>(when == QLatin1String("after") ? body.size() : 200000);
    server.serve(QStringLiteral("/v.flv"), HttpResponse::throttled(body, 50000, 5).heldAt(limit));
    server.serve(QStringLiteral("/next.flv"), HttpResponse::text(body.left(1000), "video/x-flv"));

    BoxRecorder boxes;
    Rig rig;
    rig.start(server.url(QStringLiteral("/v.flv")), QStringLiteral("Cancelled"));
    const QString partial = rig.folder + QStringLiteral("Cancelled.flv.part");
    if (when == QLatin1String("during")) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() >= 200000, 60000);
        QVERIFY(rig.session->currentWorker()->Connected());
    } else if (when == QLatin1String("after")) {
        QPointer<TMyThread> worker = rig.session->currentWorker();
        QVERIFY(worker);
        // wait() blocks until the thread's run has returned. The cancel that follows must still
        // discard a transfer that succeeded.
        worker->wait(); // the body has returned; its completion step is still queued
        QCOMPARE(worker->outcome(), TMyThread::Outcome::Succeeded);
    }
    rig.session->CancelDownload();
    QVERIFY(!rig.session->DownloadActive);
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);

    QCOMPARE(rig.savedFiles(), QStringList());
    QCOMPARE(rig.listText(), rig.emptyList());
    // A cancel shows no message at all, whatever the moment.
    QCOMPARE(boxes.texts, QStringList());
    QVERIFY(rig.window.isHidden());
    QVERIFY(!rig.session->DownloadActive);

    // The next download runs as if nothing had been.
    rig.start(server.url(QStringLiteral("/next.flv")), QStringLiteral("Next"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
    QCOMPARE(boxes.texts, QStringList{CompleteText(rig.folder + QStringLiteral("Next.flv"))});
    QCOMPARE(rig.savedFiles(), QStringList{QStringLiteral("Next.flv")});
}

void TestDownloadWorker::cancelWhenThePartialFileCannotGo()
{
    const QByteArray body = Pattern(600000);
    LoopbackHttpServer server;
    auto limit = std::make_shared<std::atomic<qint64>>(100000);
    server.serve(QStringLiteral("/v.flv"), HttpResponse::throttled(body, 50000, 5).heldAt(limit));
    BoxRecorder boxes;
    Rig rig;
    rig.start(server.url(QStringLiteral("/v.flv")), QStringLiteral("Stuck"));
    const QString partial = rig.folder + QStringLiteral("Stuck.flv.part");
    // The transfer is held at 100000 bytes, so the partial file stays open while the test moves it
    // away.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() >= 100000, 60000);
    // A folder that is not empty takes the file's name: the file cannot be deleted there
    // (whoever runs the test).
    QVERIFY(QFile::rename(partial, rig.program + QStringLiteral("moved.flv")));
    // The renamed file is out of the folder, and a non-empty folder now stands at the partial
    // path. The cancel then cannot remove that path.
    QVERIFY(QDir().mkpath(partial + QStringLiteral("/inside")));

    rig.session->CancelDownload();
    QTRY_VERIFY_WITH_TIMEOUT(rig.ended(), 60000);
    // The failed removal gives exactly one message, compared as this literal text, and no
    // completion message.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("mislukt")});
    QCOMPARE(rig.listText(), rig.emptyList());
    QVERIFY(!rig.session->DownloadActive);
}

void TestDownloadWorker::shutdownDuringTransfer()
{
    const QByteArray body = Pattern(600000);
    LoopbackHttpServer server;
    auto limit = std::make_shared<std::atomic<qint64>>(100000);
    server.serve(QStringLiteral("/v.flv"), HttpResponse::throttled(body, 50000, 5).heldAt(limit));
    BoxRecorder boxes;
    Rig rig;
    rig.start(server.url(QStringLiteral("/v.flv")), QStringLiteral("Closing"));
    const QString partial = rig.folder + QStringLiteral("Closing.flv.part");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() >= 100000, 60000);
    QPointer<TMyThread> worker = rig.session->currentWorker();
    // Resetting the session destroys it synchronously while the transfer is held. The checks that
    // follow need no waiting: the worker object is already gone, the partial file is removed and
    // no message was shown.
    rig.session.reset(); // as the program's end does
    QVERIFY(worker.isNull());
    QVERIFY(!QFileInfo::exists(partial));
    QCOMPARE(rig.listText(), rig.emptyList());
    QCOMPARE(boxes.texts, QStringList());
}

QTEST_MAIN(TestDownloadWorker)
#include "tst_downloadworker.moc"
