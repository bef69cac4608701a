// The web service under hostile or careless clients: many idle connections, slow heads,
// huge bodies, XML bombs, invalid UTF-8 and SQL-like text, against the real process.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "ServiceHarness.h"

namespace {

constexpr qint64 kHundredMegabytes = 100 * 1024 * 1024;
// What a refused 100 MB body, or a refused XML bomb, may add to the service's peak memory:
// far below what keeping or expanding it would take.
constexpr qint64 kMemoryGrowthBoundKb = 64 * 1024;

QByteArray requestWith(const QByteArray &field, const QByteArray &value)
{
    return "<request>\n\t<" + field + '>' + value + "</" + field + ">\n</request>";
}

// The root of an answer, with the text of an "error" root: "projects", "error:NO DATA".
QString answerRoot(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            return name == QLatin1String("error") ? name + QLatin1Char(':') + xml.readElementText() : name;
        }
    }
    return QStringLiteral("unreadable");
}

// Bytes the service has not read yet on its end of the connection from clientPort: read
// means its connection watch has looked at them.
qint64 unreadByService(quint16 servicePort, quint16 clientPort)
{
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = "0100007F:" + QByteArray::number(servicePort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = "0100007F:" + QByteArray::number(clientPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields.at(1) == local && fields.at(2) == remote)
            return fields.at(4).split(':').value(1).toLongLong(nullptr, 16);
    }
    return -1;
}

// Counts of every table, to show nothing was changed or dropped.
QMap<QString, int> tableCounts(const QString &dataFolder)
{
    QMap<QString, int> counts;
    for (const QString &table : {QStringLiteral("categories"), QStringLiteral("items"), QStringLiteral("dead_reports")}) {
        QString why;
        const QVariantList rows = queryDatabase(dataFolder, QStringLiteral("SELECT COUNT(*) FROM ") + table, &why);
        counts[table] = why.isEmpty() && !rows.isEmpty() ? rows.first().toInt() : -1;
    }
    return counts;
}

struct Streamed
{
    QByteArray answer;  // what the service wrote back, up to its close
    qint64 bodySent = 0;
};

// Writes the head in the given pieces (pausing between them so that the service reads
// them apart), then streams up to bodyBytes of body as fast as the service takes it.
// Blocking, with deadlines, so that a service that stops reading fails the test instead
// of hanging it.
Streamed streamBody(quint16 port, const QList<QByteArray> &headPieces, qint64 bodyBytes, const QByteArray &chunk)
{
    Streamed result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval deadline{kAnswerDeadlineMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &deadline, sizeof deadline);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return result;
    }
    bool open = true;
    for (qsizetype i = 0; open && i < headPieces.size(); ++i) {
        if (i > 0)
            ::usleep(300 * 1000);
        open = ::send(fd, headPieces.at(i).constData(), size_t(headPieces.at(i).size()), MSG_NOSIGNAL)
               == headPieces.at(i).size();
    }
    while (open && result.bodySent < bodyBytes) {
        const ssize_t n = ::send(fd, chunk.constData(), size_t(qMin<qint64>(chunk.size(), bodyBytes - result.bodySent)),
                                 MSG_NOSIGNAL);
        if (n <= 0)
            break;
        result.bodySent += n;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        result.answer.append(buffer, n);
    }
    ::close(fd);
    return result;
}

// Lets this process hold as many sockets as the system allows it.
rlim_t raiseDescriptorLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

// Many client connections that send nothing. They are opened in batches, each once the
// service has taken the one before: a connection left in a full backlog queue would be
// open for the client alone.
class IdleClients
{
public:
    static constexpr int kBatch = 50;

    bool open(quint16 port, int count, qint64 servicePid)
    {
        const int before = openDescriptors(servicePid);
        while (int(sockets_.size()) < count) {
            const int batch = qMin(kBatch, count - int(sockets_.size()));
            for (int i = 0; i < batch; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                socket->connectToHost(QStringLiteral("127.0.0.1"), port);
                sockets_.push_back(std::move(socket));
            }
            const int total = int(sockets_.size());
            if (!QTest::qWaitFor([&] { return connected() == total && openDescriptors(servicePid) >= before + total; },
                                 kAnswerDeadlineMs))
                return false;
        }
        return true;
    }
    int connected() const
    {
        int n = 0;
        for (const auto &s : sockets_)
            n += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return n;
    }
    std::vector<std::unique_ptr<QTcpSocket>> &sockets() { return sockets_; }

private:
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

} // namespace

class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void manyIdleConnectionsNeitherStarveNorLinger();
    void theConnectionCapMakesRoomOrRefuses();
    void aSlowHeadIsCutOff();
    void keptAliveConnectionsIdleOutLater();
    void closesWhenTheClientAsks_data();
    void closesWhenTheClientAsks();
    void badHeadsAreAnswered_data();
    void badHeadsAreAnswered();

    void streamedHugeBodiesAreRefusedInBoundedMemory_data();
    void streamedHugeBodiesAreRefusedInBoundedMemory();
    void xmlBombsAreRefusedUnexpanded_data();
    void xmlBombsAreRefusedUnexpanded();
    void attributesAreRefused_data();
    void attributesAreRefused();
    void invalidUtf8InEachField_data();
    void invalidUtf8InEachField();
    void sqlLikeTextInEachField_data();
    void sqlLikeTextInEachField();

private:
    // Another service on the same data folder, with its own connection limits.
    std::unique_ptr<ServiceProcess> startWith(const QStringList &limits);

    QTemporaryDir data_;
    std::unique_ptr<ServiceProcess> service_;
    std::unique_ptr<ServiceProcess> patient_;
    QMap<QString, int> countsAtStart_;
};

void TestLimits::initTestCase()
{
    QVERIFY(data_.isValid());
    service_ = std::make_unique<ServiceProcess>();
    QVERIFY2(service_->start(data_.path()), service_->errors().constData());
    countsAtStart_ = tableCounts(data_.path());
    QVERIFY(countsAtStart_.value(QStringLiteral("items")) > 0);
}

void TestLimits::cleanupTestCase()
{
    service_.reset();
    patient_.reset();
    // Whatever came in, the catalogue is as it was.
    QCOMPARE(tableCounts(data_.path()), countsAtStart_);
}

std::unique_ptr<ServiceProcess> TestLimits::startWith(const QStringList &limits)
{
    auto service = std::make_unique<ServiceProcess>();
    if (!service->start(data_.path(), QStringList{"--no-demo"} + limits))
        return nullptr;
    return service;
}

// ---------------------------------------------------------------- connections

void TestLimits::manyIdleConnectionsNeitherStarveNorLinger()
{
    if (raiseDescriptorLimit() < 1200)
        QSKIP("this process may not open 1,000 connections");
    // The time-out is long enough for the whole crowd to connect and the request to be
    // answered on a loaded machine, short enough to wait for.
    const auto service = startWith({"--request-timeout", "20"});
    QVERIFY(service);
    const qint64 pid = service->process().processId();
    const int before = openDescriptors(pid);

    // The service takes them all: a descriptor each.
    IdleClients crowd;
    QVERIFY(crowd.open(service->port(), 1000, pid));

    const HttpAnswer answer = exchange(service->port(), "POST", kRequestPath, "<request>\n</request>");
    QCOMPARE(answer.status, 200);
    QCOMPARE(answerRoot(answer.body), QStringLiteral("projects"));
    QCOMPARE(crowd.connected(), 1000);  // nobody was pushed out to answer it

    // After the time-out they are closed, and their descriptors given back.
    QTRY_COMPARE_WITH_TIMEOUT(crowd.connected(), 0, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(openDescriptors(pid) <= before + 2, kAnswerDeadlineMs);
    QCOMPARE(exchange(service->port(), "GET", "/health").status, 200);
}

void TestLimits::theConnectionCapMakesRoomOrRefuses()
{
    // Time-outs long enough that only the cap closes anything here.
    const auto service = startWith({"--max-connections", "20", "--request-timeout", "300"});
    QVERIFY(service);
    const qint64 pid = service->process().processId();
    const int before = openDescriptors(pid);

    // Full of idle connections: a real client still gets in, the idlest one makes room.
    {
        IdleClients idle;
        QVERIFY(idle.open(service->port(), 20, pid));
        const HttpAnswer answer = exchange(service->port(), "POST", kRequestPath, "<request>\n</request>");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answerRoot(answer.body), QStringLiteral("projects"));
        QTRY_COMPARE_WITH_TIMEOUT(idle.connected(), 19, kAnswerDeadlineMs);
        QVERIFY(openDescriptors(pid) <= before + 21);
    }
    QTRY_VERIFY_WITH_TIMEOUT(openDescriptors(pid) <= before + 1, kAnswerDeadlineMs);

    // Full of uploads under way: none of them is cut, the newcomer is told to come back.
    IdleClients uploads;
    QVERIFY(uploads.open(service->port(), 20, pid));
    const QByteArray head = "POST " + kRequestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n";
    for (const auto &socket : uploads.sockets())
        socket->write(head + "<request>");
    for (const auto &socket : uploads.sockets()) {
        QVERIFY(socket->waitForBytesWritten(kAnswerDeadlineMs) || socket->bytesToWrite() == 0);
        QTRY_COMPARE_WITH_TIMEOUT(unreadByService(service->port(), socket->localPort()), 0, kAnswerDeadlineMs);
    }
    bool closed = false;
    const HttpAnswer refused = rawExchange(service->port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", &closed);
    QCOMPARE(refused.status, 503);
    QVERIFY(closed);
    QCOMPARE(uploads.connected(), 20);
    // The uploads finish and are answered.
    for (const auto &socket : uploads.sockets())
        socket->write(QByteArray(91 - 10, ' ') + "</request>");
    for (const auto &socket : uploads.sockets()) {
        QTRY_VERIFY_WITH_TIMEOUT(socket->peek(socket->bytesAvailable()).contains("<projects"), kAnswerDeadlineMs);
        QVERIFY(socket->peek(15).startsWith("HTTP/1.1 200"));
    }
}

void TestLimits::aSlowHeadIsCutOff()
{
    const auto service = startWith({"--request-timeout", "2"});
    QVERIFY(service);
    // A proper head, one byte every quarter second: it would take a minute to arrive whole.
    const QByteArray head = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + QByteArray(200, 'x')
                            + "\r\n\r\n";
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), service->port());
    QVERIFY(socket.waitForConnected(kAnswerDeadlineMs));
    qsizetype sent = 0;
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, &socket, [&] {
        if (sent < head.size() && socket.state() == QAbstractSocket::ConnectedState)
            socket.write(head.mid(sent++, 1));
    });
    drip.start(250);
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 120000);
    drip.stop();
    answer += socket.readAll();
    QVERIFY2(sent < head.size(), "the head arrived whole before the service cut it off");
    QVERIFY2(answer.startsWith("HTTP/1.1 408 "), answer.constData());
    QTRY_VERIFY_WITH_TIMEOUT(service->errors().contains(" 408 "), kAnswerDeadlineMs);
}

void TestLimits::keptAliveConnectionsIdleOutLater()
{
    // Idle between requests for longer than a request may take to arrive: still open,
    // until the idle time-out closes it quietly.
    const auto service = startWith({"--request-timeout", "2", "--idle-timeout", "10"});
    QVERIFY(service);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), service->port());
    QVERIFY(socket.waitForConnected(kAnswerDeadlineMs));
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    const QByteArray request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n\r\nok\n";

    socket.write(request);
    QTRY_COMPARE_WITH_TIMEOUT(received, answer, kAnswerDeadlineMs);
    QTest::qWait(4000);  // the pause between requests being tried, past the request time-out
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    socket.write(request);
    QTRY_COMPARE_WITH_TIMEOUT(received, answer + answer, kAnswerDeadlineMs);

    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 120000);
    QCOMPARE(received, answer + answer);  // closed without a word
}

void TestLimits::closesWhenTheClientAsks_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("Connection: close") << QByteArray("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QTest::newRow("close among tokens")
        << QByteArray("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nconnection: TE, Close\r\n\r\n");
    QTest::newRow("HTTP/1.0") << QByteArray("GET /health HTTP/1.0\r\n\r\n");
    // A file goes out in pieces: the connection closes after the last.
    QTest::newRow("clip, close")
        << QByteArray("GET /media/testcard.flv HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QTest::newRow("clip, HTTP/1.0") << QByteArray("GET /media/life.avi HTTP/1.0\r\n\r\n");
    QTest::newRow("menu request, close") << "POST " + kRequestPath
                                                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                                  "Content-Length: 20\r\n\r\n<request>\n</request>";
}

void TestLimits::closesWhenTheClientAsks()
{
    QFETCH(QByteArray, request);
    // Time-outs far past the test's deadline: only the client's ask can close it in time.
    if (!patient_)
        patient_ = startWith({"--request-timeout", "600", "--idle-timeout", "600"});
    QVERIFY(patient_);
    bool closed = false;
    const HttpAnswer answer = rawExchange(patient_->port(), request, &closed);
    QCOMPARE(answer.status, 200);
    QVERIFY(closed);
}

void TestLimits::badHeadsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray post = "POST " + kRequestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("not a request line") << QByteArray("GARBAGE\r\n\r\n") << 400;
    QTest::newRow("no version") << QByteArray("GET /health\r\n\r\n") << 400;
    QTest::newRow("unknown version") << QByteArray("GET /health HTTP/7.0\r\n\r\n") << 400;
    QTest::newRow("binary") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15) << 400;
    QTest::newRow("length not a number") << post + "Content-Length: 12abc\r\n\r\n" << 400;
    QTest::newRow("two lengths") << post + "Content-Length: 5\r\nContent-Length: 500\r\n\r\n" << 400;
    QTest::newRow("head too large") << "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + QByteArray(3 * 1024 * 1024, 'a')
                                           + "\r\n\r\n"
                                    << 431;
}

void TestLimits::badHeadsAreAnswered()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    bool closed = false;
    const HttpAnswer answer = rawExchange(service_->port(), request, &closed);
    QCOMPARE(answer.status, status);
    QVERIFY(closed);
    QCOMPARE(exchange(service_->port(), "GET", "/health").status, 200);
}

// ---------------------------------------------------------------- bodies and XML

void TestLimits::streamedHugeBodiesAreRefusedInBoundedMemory_data()
{
    QTest::addColumn<QList<QByteArray>>("head");
    QTest::addColumn<int>("status");
    const QByteArray start = "POST " + kRequestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    QTest::newRow("100 MB announced") << QList<QByteArray>{start + "Content-Length: 104857600\r\n\r\n"} << 413;
    QTest::newRow("length split over two reads")
        << QList<QByteArray>{start + "Content-Length: 1048", "57600\r\n\r\n"} << 413;
    QTest::newRow("header line split over two reads")
        << QList<QByteArray>{start + "Conte", "nt-Length: 104857600\r\n\r\n"} << 413;
    QTest::newRow("chunked") << QList<QByteArray>{start + "Transfer-Encoding: chunked\r\n\r\n"} << 411;
}

void TestLimits::streamedHugeBodiesAreRefusedInBoundedMemory()
{
    QFETCH(QList<QByteArray>, head);
    QFETCH(int, status);
    const qint64 pid = service_->process().processId();
    const qint64 peakBefore = statusKb(pid, "VmHWM");
    QVERIFY(peakBefore > 0);

    const Streamed streamed = streamBody(service_->port(), head, kHundredMegabytes, QByteArray(256 * 1024, 'a'));
    QVERIFY2(streamed.answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), streamed.answer.left(200));
    const qint64 growth = statusKb(pid, "VmHWM") - peakBefore;
    QVERIFY2(growth < kMemoryGrowthBoundKb,
             qPrintable(QStringLiteral("the peak memory grew by %1 kB while %2 bytes of body were sent")
                            .arg(growth)
                            .arg(streamed.bodySent)));
    QCOMPARE(exchange(service_->port(), "GET", "/health").status, 200);
}

void TestLimits::xmlBombsAreRefusedUnexpanded_data()
{
    QTest::addColumn<QByteArray>("body");
    // A document type that names a file elsewhere: fetched, it would reach this server.
    QTest::newRow("external DTD") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE request SYSTEM "
                                                "\"http://127.0.0.1:PORT/request.dtd\">\n"
                                                "<request><search>a</search></request>");
    QTest::newRow("external parameter entity")
        << QByteArray("<!DOCTYPE request [<!ENTITY % p SYSTEM \"http://127.0.0.1:PORT/p.dtd\"> %p;]>"
                      "<request><search>a</search></request>");
    // One entity of 30 kB named a thousand times: 30 MB once expanded.
    QTest::newRow("quadratic blow-up") << "<!DOCTYPE request [<!ENTITY a \"" + QByteArray(30 * 1024, 'a')
                                              + "\">]><request><search>" + QByteArray("&a;").repeated(1000)
                                              + "</search></request>";
    QByteArray laughs = "<!DOCTYPE request [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 12; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10)
                  + "\">";
    QTest::newRow("billion laughs in a field") << laughs + "]><request><site>&l12;</site></request>";
    QTest::newRow("entity never declared") << QByteArray("<request><category>&x;</category></request>");
}

void TestLimits::xmlBombsAreRefusedUnexpanded()
{
    QFETCH(QByteArray, body);
    QTcpServer elsewhere;
    QVERIFY(elsewhere.listen(QHostAddress::LocalHost, 0));
    body.replace("PORT", QByteArray::number(elsewhere.serverPort()));
    const qint64 pid = service_->process().processId();
    const qint64 peakBefore = statusKb(pid, "VmHWM");

    const HttpAnswer answer = exchange(service_->port(), "POST", kRequestPath, body);
    QCOMPARE(answer.status, 400);
    QVERIFY(!answer.body.contains("aaaaaaaaaa"));
    QVERIFY(!answer.body.contains("haha"));
    QVERIFY(statusKb(pid, "VmHWM") - peakBefore < kMemoryGrowthBoundKb);
    QCOMPARE(exchange(service_->port(), "GET", "/health").status, 200);
    QVERIFY2(!elsewhere.hasPendingConnections(), "the service fetched something the request named");
}

void TestLimits::attributesAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QByteArray many;
    for (int i = 0; i < 6000; ++i)
        many += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i % 10) + '"';
    QTest::newRow("one on a field") << QByteArray("<request><category id=\"1\">1</category></request>") << 400;
    QTest::newRow("6,000 on a field") << "<request><category" + many + ">1</category></request>" << 400;
    QTest::newRow("6,000 on the root") << "<request" + many + "></request>" << 400;
    QTest::newRow("single quotes, spaced") << QByteArray("<request><search x = 'y'>a</search></request>") << 400;
    QTest::newRow("default namespace") << QByteArray("<request xmlns=\"urn:x\"><search>a</search></request>") << 400;
    QTest::newRow("prefixed namespace")
        << QByteArray("<r:request xmlns:r=\"urn:x\"><r:search>a</r:search></r:request>") << 400;
    // An '=' outside a tag is text, or the declaration's own.
    QTest::newRow("= in text") << QByteArray("<request><search>a=b</search></request>") << 200;
    QTest::newRow("declaration, comment, CDATA")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- a=b --><request><search><![CDATA[a=b]]>"
                      "</search></request>")
        << 200;
}

void TestLimits::attributesAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const QMap<QString, int> before = tableCounts(data_.path());
    const HttpAnswer answer = exchange(service_->port(), "POST", kRequestPath, body);
    QCOMPARE(answer.status, status);
    if (status == 400)
        QVERIFY2(answer.body.contains("attributes"), answer.body.constData());
    else
        QCOMPARE(answerRoot(answer.body), QStringLiteral("error:NO DATA"));
    QCOMPARE(tableCounts(data_.path()), before);
    QCOMPARE(exchange(service_->port(), "GET", "/health").status, 200);
}

void TestLimits::invalidUtf8InEachField_data()
{
    QTest::addColumn<QByteArray>("body");
    const QList<std::pair<const char *, QByteArray>> broken = {
        {"stray byte", QByteArray("1\xff")},
        {"overlong slash", QByteArray("\xc0\xaf")},
        {"encoded surrogate", QByteArray("\xed\xa0\x80")},
        {"cut short", QByteArray("\xe2\x82")},
        {"beyond U+10FFFF", QByteArray("\xf4\x90\x80\x80")},
    };
    for (const char *field : {"dead", "category", "parent", "search", "site"}) {
        for (const auto &[name, bytes] : broken)
            QTest::addRow("%s, %s", field, name) << requestWith(field, bytes);
    }
}

void TestLimits::invalidUtf8InEachField()
{
    QFETCH(QByteArray, body);
    const QMap<QString, int> before = tableCounts(data_.path());
    const HttpAnswer answer = exchange(service_->port(), "POST", kRequestPath, body);
    QCOMPARE(answer.status, 400);
    QVERIFY(answer.body.contains("UTF-8"));
    QCOMPARE(tableCounts(data_.path()), before);
}

void TestLimits::sqlLikeTextInEachField_data()
{
    QTest::addColumn<QByteArray>("body");
    const QList<QByteArray> texts = {
        "'; DROP TABLE items; --", "1; DELETE FROM categories", "1' OR '1'='1", "\" OR \"\"=\"",
        "%", "_", "\\", "%' --", "1 UNION SELECT id, title, picture, address FROM categories",
    };
    for (const char *field : {"dead", "category", "parent", "search", "site"}) {
        for (const QByteArray &text : texts)
            QTest::addRow("%s: %s", field, text.constData()) << requestWith(field, QString::fromUtf8(text).toHtmlEscaped().toUtf8());
    }
}

void TestLimits::sqlLikeTextInEachField()
{
    QFETCH(QByteArray, body);
    const QMap<QString, int> before = tableCounts(data_.path());
    const HttpAnswer answer = exchange(service_->port(), "POST", kRequestPath, body);
    // Taken as plain text: no id, address or title matches it.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answerRoot(answer.body), QStringLiteral("error:NO DATA"));
    QCOMPARE(tableCounts(data_.path()), before);
    // The catalogue still answers in full.
    QCOMPARE(answerRoot(exchange(service_->port(), "POST", kRequestPath, "<request>\n</request>").body),
             QStringLiteral("projects"));
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
