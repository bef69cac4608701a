// The progressive stream on its own: what it downloads, what its loopback server answers
// (ranges, unknown paths), and the FLV streams it serves for seeks, read back byte by byte.
#include <QEventLoop>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/LoopbackHttpServer.h"
#include "common/TestMedia.h"
#include "playback/ProgressiveStream.h"

namespace {

constexpr int kLong = 60000;

QStringList flvArguments(const QString &flags)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=640x360:rate=25:duration=10"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=10"),
            QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-q:v"), QStringLiteral("6"),
            QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k"),
            QStringLiteral("-flvflags"), flags};
}

// The same files the scene's tests play.
QString IndexedFlv()
{
    return TestMedia::Make(QStringLiteral("player-indexed.flv"), flvArguments(QStringLiteral("add_keyframe_index")));
}

QString PlainFlv()
{
    return TestMedia::Make(QStringLiteral("player-plain.flv"), flvArguments(QStringLiteral("no_metadata")));
}

// h264 + aac in an FLV: the decoders need the set-up tags before anything else.
QString AvcFlv()
{
    return TestMedia::Make(QStringLiteral("player-avc.flv"),
                           {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc=size=320x240:rate=25:duration=6"),
                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=6"),
                            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"),
                            QStringLiteral("-c:a"), QStringLiteral("aac")});
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Answer {
    int status = 0;
    QByteArray contentRange;
    QByteArray acceptRanges;
    QByteArray body;
};

// A plain GET on the loopback server, waited for.
Answer fetch(const QUrl &url, const QByteArray &range = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kLong, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentRange = reply->rawHeader("Content-Range");
    answer.acceptRanges = reply->rawHeader("Accept-Ranges");
    answer.body = reply->readAll();
    delete reply;
    return answer;
}

struct FlvTag {
    int type = 0;
    qint64 timeMs = 0;
    QByteArray body;
};

// The tags of an FLV stream; an empty list when it is not a well-formed one.
QList<FlvTag> parseFlv(const QByteArray &bytes)
{
    QList<FlvTag> tags;
    if (!bytes.startsWith("FLV") || bytes.size() < 13)
        return {};
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    qint64 pos = (qint64(p[5]) << 24 | p[6] << 16 | p[7] << 8 | p[8]) + 4;
    while (pos + 11 <= bytes.size()) {
        const uchar *t = p + pos;
        const qint64 size = t[1] << 16 | t[2] << 8 | t[3];
        if (pos + 11 + size + 4 > bytes.size())
            return {};
        const quint32 previous = quint32(t[11 + size]) << 24 | t[12 + size] << 16 | t[13 + size] << 8 | t[14 + size];
        if (previous != quint32(11 + size))
            return {};
        tags.append({t[0] & 0x1f, qint64(t[4] << 16 | t[5] << 8 | t[6]) | qint64(t[7]) << 24,
                     bytes.mid(pos + 11, size)});
        pos += 11 + size + 4;
    }
    return pos == bytes.size() ? tags : QList<FlvTag>();
}

bool isKeyframe(const FlvTag &tag)
{
    return tag.type == 9 && !tag.body.isEmpty() && (quint8(tag.body[0]) >> 4) == 1
           && !((quint8(tag.body[0]) & 0x0f) == 7 && tag.body.size() > 1 && tag.body[1] == 0);
}

// An h264 or aac set-up tag (sequence header).
bool isSetup(const FlvTag &tag)
{
    if (tag.body.size() < 2 || tag.body[1] != 0)
        return false;
    const quint8 first = quint8(tag.body[0]);
    return (tag.type == 9 && (first & 0x0f) == 7) || (tag.type == 8 && (first >> 4) == 10);
}

// Descriptors this process has open now.
int openDescriptors()
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

// Another process on this machine that opens `count` connections to a port and holds them
// without ever finishing a request: every second one sends nothing, the others the start
// of a head. It reports on a pipe how many it opened, then waits to be killed.
class IdleConnectionFlood
{
public:
    IdleConnectionFlood(quint16 port, int count)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        child_ = fork();
        if (child_ == 0) {
            close(fds[0]);
            rlimit limit{};
            if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
                limit.rlim_cur = limit.rlim_max;
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            static const char partial[] = "GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            int opened = 0;
            for (int i = 0; i < count; ++i) {
                const int s = socket(AF_INET, SOCK_STREAM, 0);
                if (s < 0 || connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                    break;
                if (i % 2 == 1 && write(s, partial, sizeof partial - 1) < 0)
                    break;
                ++opened;
            }
            if (write(fds[1], &opened, sizeof opened) < 0)
                _exit(1);
            for (;;)
                pause();
        }
        close(fds[1]);
        report_ = fds[0];
        fcntl(report_, F_SETFL, O_NONBLOCK);
    }
    ~IdleConnectionFlood()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (report_ >= 0)
            close(report_);
    }
    bool started() const { return child_ > 0 && report_ >= 0; }
    // The number opened once the other process has done, -1 before.
    int opened()
    {
        if (opened_ < 0 && report_ >= 0) {
            int n = 0;
            if (read(report_, &n, sizeof n) == sizeof n)
                opened_ = n;
        }
        return opened_;
    }

private:
    pid_t child_ = -1;
    int report_ = -1;
    int opened_ = -1;
};

// A small file of no media kind, served as it is.
QString plainFile(const QTemporaryDir &folder, const QByteArray &content)
{
    const QString path = folder.filePath(QStringLiteral("data.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

} // namespace

class TestProgressiveStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void servesTheDownloadWithRanges();
    void refusesUnknownPaths();
    void seekServesAStreamFromTheKeyframe_data();
    void seekServesAStreamFromTheKeyframe();
    void lengthFromMetadataOrLastTag();
    void servesWhileDownloading();
    void failedDownloadServesNothing();
    void sameAddressIsNotFetchedAgain();
    void unfinishedRequestHeadIsClosed_data();
    void unfinishedRequestHeadIsClosed();
    void idleConnectionsDoNotCrowdOutThePlayer();
};

void TestProgressiveStream::initTestCase()
{
    QVERIFY(!IndexedFlv().isEmpty());
    QVERIFY(!PlainFlv().isEmpty());
    QVERIFY(!AvcFlv().isEmpty());
}

void TestProgressiveStream::servesTheDownloadWithRanges()
{
    LoopbackHttpServer server;
    const QByteArray file = readFile(TestMedia::ShortVideo());
    QVERIFY(file.size() > 10000);
    server.serve(QStringLiteral("/clip.avi"), HttpResponse::text(file, "video/x-msvideo"));

    TProgressiveStream stream;
    stream.open(server.url(QStringLiteral("/clip.avi")));
    QTRY_VERIFY_WITH_TIMEOUT(stream.complete(), kLong);
    QCOMPARE(stream.bytesLoaded(), double(file.size()));
    QCOMPARE(stream.bytesTotal(), double(file.size()));
    QVERIFY(!stream.flv());
    QVERIFY(std::isnan(stream.duration()));
    QCOMPARE(stream.source().host(), QStringLiteral("127.0.0.1"));
    // The request carried the program's user agent.
    QVERIFY(server.requests().first().header("User-Agent").contains("Mozilla/4.0"));

    const Answer whole = fetch(stream.source());
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.acceptRanges, QByteArray("bytes"));
    QVERIFY(whole.body == file);

    const Answer middle = fetch(stream.source(), "bytes=1000-1999");
    QCOMPARE(middle.status, 206);
    QCOMPARE(middle.contentRange, "bytes 1000-1999/" + QByteArray::number(file.size()));
    QVERIFY(middle.body == file.mid(1000, 1000));

    const Answer tail = fetch(stream.source(), "bytes=" + QByteArray::number(file.size() - 10) + "-");
    QCOMPARE(tail.status, 206);
    QVERIFY(tail.body == file.right(10));

    const Answer beyond = fetch(stream.source(), "bytes=" + QByteArray::number(file.size()) + "-");
    QCOMPARE(beyond.status, 416);
    QCOMPARE(server.requestCount(), 1);
}

void TestProgressiveStream::refusesUnknownPaths()
{
    TProgressiveStream stream;
    stream.open(IndexedFlv());
    QTRY_VERIFY_WITH_TIMEOUT(!stream.source().isEmpty(), kLong);
    QUrl other = stream.source();
    const QString path = other.path();
    // Another token (a guess by someone else on this machine) or another stream number.
    other.setPath(QStringLiteral("/0123456789abcdef0123456789abcdef") + path.mid(path.lastIndexOf('/')));
    QCOMPARE(fetch(other).status, 404);
    other.setPath(path.left(path.lastIndexOf('/')) + QStringLiteral("/999"));
    QCOMPARE(fetch(other).status, 404);
    QCOMPARE(fetch(stream.source()).status, 200);
}

void TestProgressiveStream::seekServesAStreamFromTheKeyframe_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("target");

    QTest::newRow("FLV with index") << IndexedFlv() << 6.3;
    QTest::newRow("FLV without metadata") << PlainFlv() << 6.3;
    QTest::newRow("FLV without metadata, near the start") << PlainFlv() << 0.7;
    QTest::newRow("h264 and aac") << AvcFlv() << 3.5;
}

void TestProgressiveStream::seekServesAStreamFromTheKeyframe()
{
    QFETCH(QString, file);
    QFETCH(double, target);

    const QByteArray original = readFile(file);
    const QList<FlvTag> originalTags = parseFlv(original);
    QVERIFY(!originalTags.isEmpty());
    // The keyframe the seek should start at: the last one at or before the target.
    qint64 keyframeMs = -1;
    for (const FlvTag &tag : originalTags)
        if (isKeyframe(tag) && tag.timeMs <= target * 1000)
            keyframeMs = tag.timeMs;
    QVERIFY(keyframeMs >= 0);

    TProgressiveStream stream;
    QSignalSpy sources(&stream, &TProgressiveStream::sourceChanged);
    stream.open(QUrl::fromLocalFile(file).toString());
    QVERIFY(stream.flv());
    const QUrl start = stream.source();
    const double landed = stream.seek(target);
    QCOMPARE(landed, keyframeMs / 1000.0);
    QCOMPARE(stream.offset(), landed);
    QVERIFY(stream.source() != start);
    QCOMPARE(sources.size(), 2);

    const QList<FlvTag> served = parseFlv(fetch(stream.source()).body);
    QVERIFY2(!served.isEmpty(), "not a well-formed FLV stream");
    QVERIFY(std::none_of(served.cbegin(), served.cend(), [](const FlvTag &t) { return t.type == 18; }));
    // Codec set-up tags (h264, aac) first, then the keyframe, at time 0.
    qsizetype first = 0;
    while (first < served.size() && isSetup(served[first])) {
        QCOMPARE(served[first].timeMs, 0);
        ++first;
    }
    QCOMPARE(first, std::count_if(originalTags.cbegin(), originalTags.cend(), isSetup));
    QVERIFY(first < served.size());
    QVERIFY(isKeyframe(served[first]));
    QCOMPARE(served[first].timeMs, 0);
    // Every media tag from the keyframe on, shifted by its time: same bodies, same order.
    qsizetype from = 0;
    while (!(isKeyframe(originalTags[from]) && originalTags[from].timeMs == keyframeMs))
        ++from;
    QCOMPARE(served.size() - first, originalTags.size() - from);
    for (qsizetype i = first; i < served.size(); ++i) {
        const FlvTag &o = originalTags[from + i - first];
        QCOMPARE(served[i].body, o.body);
        QCOMPARE(served[i].timeMs, qMax<qint64>(0, o.timeMs - keyframeMs));
    }

    // Back to the start: the whole media, from its first tag.
    QCOMPARE(stream.seek(0), 0.0);
    const QList<FlvTag> whole = parseFlv(fetch(stream.source()).body);
    QCOMPARE(whole.size(), originalTags.size() - (originalTags.first().type == 18 ? 1 : 0));
    QCOMPARE(whole.last().timeMs, originalTags.last().timeMs);
}

void TestProgressiveStream::lengthFromMetadataOrLastTag()
{
    TProgressiveStream indexed;
    indexed.open(IndexedFlv());
    QVERIFY(std::abs(indexed.duration() - 10.0) < 0.1);

    LoopbackHttpServer server;
    const QByteArray plain = readFile(PlainFlv());
    // The rest of the file waits until the first checks are done, however busy the machine.
    const auto sendLimit = std::make_shared<std::atomic<qint64>>(plain.size() / 2);
    server.serve(QStringLiteral("/plain.flv"),
                 HttpResponse::throttled(plain, plain.size() / 8, 100, "video/x-flv").heldAt(sendLimit));
    TProgressiveStream stream;
    stream.open(server.url(QStringLiteral("/plain.flv")));
    QTRY_VERIFY_WITH_TIMEOUT(stream.bytesLoaded() > 0, kLong);
    QVERIFY(!stream.complete());
    QVERIFY(std::isnan(stream.duration())); // nothing tells the length yet
    QVERIFY(stream.loadedSeconds() < 10.0);
    sendLimit->store(plain.size());
    QTRY_VERIFY_WITH_TIMEOUT(stream.complete(), kLong);
    QVERIFY2(std::abs(stream.duration() - 10.0) < 0.1, qPrintable(QString::number(stream.duration())));
}

void TestProgressiveStream::servesWhileDownloading()
{
    LoopbackHttpServer server;
    const QByteArray bytes = readFile(IndexedFlv());
    // Half the file is sent while the test looks; the rest once it asks for the stream.
    const auto sendLimit = std::make_shared<std::atomic<qint64>>(bytes.size() / 2);
    server.serve(QStringLiteral("/slow.flv"),
                 HttpResponse::throttled(bytes, bytes.size() / 20, 100, "video/x-flv").heldAt(sendLimit));

    QList<double> loaded; // before the stream: it reports its closing while it goes
    TProgressiveStream stream;
    connect(&stream, &TProgressiveStream::progressChanged, &stream, [&] { loaded.append(stream.bytesLoaded()); });
    stream.open(server.url(QStringLiteral("/slow.flv")));
    QTRY_VERIFY_WITH_TIMEOUT(!stream.source().isEmpty(), kLong);
    QVERIFY(!stream.complete());
    QCOMPARE(stream.bytesTotal(), double(bytes.size()));

    // The served stream follows the download to its end.
    sendLimit->store(bytes.size());
    const QList<FlvTag> served = parseFlv(fetch(stream.source()).body);
    // The served stream ends with the last byte received; the download reports its end
    // a moment later, when its reply finishes.
    QTRY_VERIFY_WITH_TIMEOUT(stream.complete(), kLong);
    QCOMPARE(served.size(), parseFlv(bytes).size() - 1); // without the metadata
    QVERIFY(loaded.size() > 5);
    QVERIFY(std::is_sorted(loaded.cbegin(), loaded.cend()));
    QCOMPARE(loaded.last(), double(bytes.size()));
}

void TestProgressiveStream::failedDownloadServesNothing()
{
    LoopbackHttpServer server;
    TProgressiveStream stream;
    stream.open(server.url(QStringLiteral("/missing.flv")));
    QTRY_VERIFY_WITH_TIMEOUT(stream.failed(), kLong);
    QVERIFY(stream.source().isEmpty());
    QCOMPARE(stream.bytesLoaded(), 0.0);

    TProgressiveStream local;
    local.open(QStringLiteral("/nonexistent/clip.flv"));
    QVERIFY(local.failed());
    QVERIFY(local.source().isEmpty());
}

void TestProgressiveStream::sameAddressIsNotFetchedAgain()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/a.flv"), HttpResponse::file(IndexedFlv(), "video/x-flv"));
    server.serve(QStringLiteral("/b.flv"), HttpResponse::file(PlainFlv(), "video/x-flv"));
    TProgressiveStream stream;
    stream.open(server.url(QStringLiteral("/a.flv")));
    QTRY_VERIFY_WITH_TIMEOUT(stream.complete(), kLong);
    const QUrl first = stream.source();
    stream.seek(5);
    stream.open(server.url(QStringLiteral("/a.flv")));
    QCOMPARE(stream.offset(), 0.0);      // from the start again
    QVERIFY(stream.source() != first);   // as a new stream for the player
    QCOMPARE(server.requestCount(), 1);

    stream.open(server.url(QStringLiteral("/b.flv")));
    QTRY_VERIFY_WITH_TIMEOUT(stream.complete(), kLong);
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(fetch(first).status, 404);  // the old download's streams are gone
}

// A connection that does not finish its request head in time is closed, also when it
// keeps sending a byte now and then; one that finishes it in time is served.
void TestProgressiveStream::unfinishedRequestHeadIsClosed_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("dripping");

    QTest::newRow("silent") << QByteArray() << false;
    QTest::newRow("half a head") << QByteArray("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n") << false;
    QTest::newRow("a byte every 200 ms") << QByteArray("GET ") << true;
}

void TestProgressiveStream::unfinishedRequestHeadIsClosed()
{
    QFETCH(QByteArray, start);
    QFETCH(bool, dripping);

    QTemporaryDir folder;
    const QByteArray content(100000, 'v');
    TProgressiveStream stream;
    stream.open(plainFile(folder, content));
    QTRY_VERIFY_WITH_TIMEOUT(!stream.source().isEmpty(), kLong);

    QElapsedTimer waited; // started before the server can have taken the connection
    waited.start();
    QTcpSocket idle;
    idle.connectToHost(QStringLiteral("127.0.0.1"), quint16(stream.source().port()));
    QVERIFY(idle.waitForConnected(kLong));
    idle.write(start);
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, &idle, [&idle] { idle.write("a"); });
    if (dripping)
        drip.start(200);
    QTRY_COMPARE_WITH_TIMEOUT(stream.activeConnections(), 1, kLong);

    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, kLong);
    QCOMPARE(stream.activeConnections(), 0);
    // Not before its time: a slow but steady client gets the whole allowance.
    QVERIFY2(waited.elapsed() >= TProgressiveStream::kRequestHeadTimeoutMs, QByteArray::number(waited.elapsed()));

    // The server goes on serving.
    const Answer whole = fetch(stream.source());
    QCOMPARE(whole.status, 200);
    QVERIFY(whole.body == content);
}

// 2,000 local connections that never send a request leave the process's descriptors
// bounded, and the player's own request is still served in full.
void TestProgressiveStream::idleConnectionsDoNotCrowdOutThePlayer()
{
    constexpr int kIdle = 2000;
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(kIdle + 64))
        QSKIP("the descriptor limit of this machine does not allow the other process 2,000 connections");

    QTemporaryDir folder;
    QByteArray content(3 * 1024 * 1024, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 131 + i / 977);
    TProgressiveStream stream;
    stream.open(plainFile(folder, content));
    QTRY_VERIFY_WITH_TIMEOUT(!stream.source().isEmpty(), kLong);

    const int before = openDescriptors();
    IdleConnectionFlood flood(quint16(stream.source().port()), kIdle);
    QVERIFY(flood.started());
    int most = before;
    QDeadlineTimer deadline(4 * kLong);
    while (flood.opened() < 0 && !deadline.hasExpired()) {
        QTest::qWait(10);
        most = std::max(most, openDescriptors());
        QVERIFY(stream.activeConnections() <= TProgressiveStream::kMaxConnections);
    }
    QCOMPARE(flood.opened(), kIdle);
    // Some for the one being taken and the test's own use come and go besides the bounded
    // connections; without a bound they would be the whole 2,000.
    QVERIFY2(most - before <= TProgressiveStream::kMaxConnections + 32,
             qPrintable(QStringLiteral("%1 descriptors before, %2 at most").arg(before).arg(most)));

    // The flood still holds its connections open; the player's request is served.
    const Answer whole = fetch(stream.source());
    QCOMPARE(whole.status, 200);
    QVERIFY(whole.body == content);
    const Answer part = fetch(stream.source(), "bytes=1000000-1000999");
    QCOMPARE(part.status, 206);
    QVERIFY(part.body == content.mid(1000000, 1000));

    // And the idle ones it kept are closed when their time is up.
    QTRY_COMPARE_WITH_TIMEOUT(stream.activeConnections(), 0, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(openDescriptors() <= before + 16, kLong);
}

QTEST_MAIN(TestProgressiveStream)
#include "tst_progressivestream.moc"
