// The page client and the link check against a real HTTP server on loopback.
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "common/TestSupport.h"
#include "common/LoopbackHttpServer.h"
#include "platform/LinkCheck.h"
#include "platform/PageClient.h"
#include "platform/ProgramError.h"

#include <memory>
#ifdef Q_OS_UNIX
#include "common/RealInput.h"
#endif

namespace {

// Upper bound in milliseconds for QTRY polls, socket waits and link checks that expect an answer.
// It only caps the wait, so a passing check returns as soon as its condition holds.
constexpr int kLong = 30000; // generous deadlines: the machine is shared

// A chain of redirects /<name>/0 -> /<name>/1 -> ... -> /<name>/<hops>, which answers
// with the final page. Relative chains give the Location as a path.
void serveRedirectChain(LoopbackHttpServer &server, const QString &name, int hops, bool relative = false)
{
    // With hops = 2 and name "c", this registers /c/0 redirecting to /c/1 and /c/1 redirecting to
    // /c/2. With hops = 0 no redirect is registered and /c/0 is the final page itself.
    for (int i = 0; i < hops; ++i) {
        // Built once so the relative form (path only) and the absolute form (server.url of the
        // same path) always point at the same next hop.
        const QString next = QStringLiteral("/%1/%2").arg(name).arg(i + 1);
        server.serve(QStringLiteral("/%1/%2").arg(name).arg(i),
                     HttpResponse::redirect((relative ? next : server.url(next)).toLatin1()));
    }
    // The last index answers "final of <name>", the exact text the redirect tests compare the
    // returned page against.
    server.serve(QStringLiteral("/%1/%2").arg(name).arg(hops), HttpResponse::text("final of " + name.toLatin1()));
}


// A widget that counts the user input it receives.
class InputCounter : public QWidget
{
public:
    // Public so the test can read the counts directly after Get returns. Only presses are counted,
    // so one click and one key give exactly 1 each.
    int mousePresses = 0;
    int keyPresses = 0;

protected:
    // Counts every press whatever the button and does not pass the event on.
    void mousePressEvent(QMouseEvent *) override { ++mousePresses; }
    void keyPressEvent(QKeyEvent *) override { ++keyPresses; }
};


} // namespace

// Qt Test runs each private slot as a test. initTestCase runs once, init runs before every test
// function and data row, and each *_data slot supplies the rows of the slot of the same name. A
// single loopback server is shared by all of them.
class TestPageClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sendsProgramHeadersAndReturnsBody();
    void decodesBodyText_data();
    void decodesBodyText();
    void errorStatusRaises_data();
    void errorStatusRaises();
    void followsRedirectsReportingEachFirst_data();
    void followsRedirectsReportingEachFirst();
    void thirdRedirectRaises();
    void redirectToNonWebAddressRaises();
    void keepsCookiesAcrossRequests();
    void keepsRealHostNamesThroughProxy();
    void slowBodyArrivesWhole_data();
    void slowBodyArrivesWhole();
    void silentServerTimesOut();
    void drippingServerEndsAtDeadline_data();
    void drippingServerEndsAtDeadline();
    void pageAtTheSizeLimit_data();
    void pageAtTheSizeLimit();
    void hugePageEndsAtLimitWithBoundedMemory_data();
    void hugePageEndsAtLimitWithBoundedMemory();
    void failuresWithoutAnswerRaise_data();
    void failuresWithoutAnswerRaise();
    void getInsideRedirectHandlerIsRefused();
    void handlerExceptionEndsGet();
    void workQueuedByHandlerMayFetch_data();
    void workQueuedByHandlerMayFetch();
    void userInputWaitsUntilGetReturns();

    void linkCheckReturnsStatus_data();
    void linkCheckReturnsStatus();
    void linkCheckStopsAtHeaders();

    void serverKeepsAliveReadsBodiesAndCloses();

private:
    // Shared by every test, so each test and row registers its own paths (for example /status/404
    // or /drip/1/0) so that entries from different rows cannot answer one another's requests.
    std::unique_ptr<LoopbackHttpServer> server;
};

// Runs once. If the server is not listening, this check fails the test case before any test runs.
void TestPageClient::initTestCase()
{
    server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server->isListening());
}

// Runs before each row, so requests()[0] and requestCount() in a test refer only to that row's
// traffic. Registered paths are left in place.
void TestPageClient::init()
{
    server->clearRequests();
}

// Checks both the returned body and the exact header values of the single request. The same three
// header strings are checked again on every hop of a redirect chain.
void TestPageClient::sendsProgramHeadersAndReturnsBody()
{
    server->serve("/headers", HttpResponse::text("<html>page</html>"));
    TPageClient client;
    QCOMPARE(client.Get(server->url("/headers")), QStringLiteral("<html>page</html>"));

    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QByteArray("GET"));
    QCOMPARE(seen[0].path, QStringLiteral("/headers"));
    QCOMPARE(seen[0].header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
    QCOMPARE(seen[0].header("Accept"), QByteArray("text/html, */*"));
    QCOMPARE(seen[0].header("Content-Type"), QByteArray("text/html"));
}

// The expected strings give the decoding rule the client must keep. Bytes that form valid UTF-8
// are read as UTF-8, bytes that do not are read as Windows-1252, and in the mixed row each line is
// judged on its own.
void TestPageClient::decodesBodyText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("&video_id=abc&t=xyz&") << QStringLiteral("&video_id=abc&t=xyz&");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("windows-1252, not utf-8") << QByteArray("caf\xe9 na\xefve") << QStringLiteral("caf\u00e9 na\u00efve");
    QTest::newRow("windows-1252 marks")
        << QByteArray("It\x92s \x93" "a\x94 \x96 \x80" "1") << QStringLiteral("It\u2019s \u201ca\u201d \u2013 \u20ac" "1");
    QTest::newRow("one windows-1252 line among utf-8 lines")
        << QByteArray("<p>caf\xc3\xa9</p>\n<p>It\x92s</p>\n<p>\xe2\x82\xac</p>")
        << QStringLiteral("<p>caf\u00e9</p>\n<p>It\u2019s</p>\n<p>\u20ac</p>");
    // The trailing UTF-8 sequence is incomplete, so the whole line is read as Windows-1252,
    // including the otherwise valid pair before it. That is why the expected text holds two
    // characters where a UTF-8 reading would give one.
    QTest::newRow("utf-8 cut in a sequence")
        << QByteArray("ok \xc3\xa9 \xe2\x82") << QStringLiteral("ok \u00c3\u00a9 \u00e2\u201a");
    QTest::newRow("empty") << QByteArray() << QString();
}

// Each row serves its body at the same /text path. Because serve is called again for every row,
// the latest body is the one answered.
void TestPageClient::decodesBodyText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    server->serve("/text", HttpResponse::text(body));
    TPageClient client;
    QCOMPARE(client.Get(server->url("/text")), text);
}

// The message has the form "HTTP/1.1 <code> <reason>". The 304 row shows that a 3xx status without
// redirect handling is reported as an error rather than followed.
void TestPageClient::errorStatusRaises_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("404") << 404 << QStringLiteral("HTTP/1.1 404 Not Found");
    QTest::newRow("500") << 500 << QStringLiteral("HTTP/1.1 500 Internal Server Error");
    QTest::newRow("403") << 403 << QStringLiteral("HTTP/1.1 403 Forbidden");
    QTest::newRow("304 not followed") << 304 << QStringLiteral("HTTP/1.1 304 Not Modified");
}

// Only HttpStatusError is caught, so any other exception type from Get escapes the test and fails
// the row.
void TestPageClient::errorStatusRaises()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString path = QStringLiteral("/status/%1").arg(status);
    server->serve(path, HttpResponse::error(status));
    TPageClient client;
    try {
        client.Get(server->url(path));
        QFAIL("Get returned for an error status");
    } catch (const HttpStatusError &e) {
        QCOMPARE(e.status(), status);
        QCOMPARE(e.message(), message);
    }
}

// Rows cover one and two hops, and two hops with path-only Location values that the client must
// resolve against the current address.
void TestPageClient::followsRedirectsReportingEachFirst_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("relative");
    QTest::newRow("one redirect") << 1 << false;
    QTest::newRow("two redirects") << 2 << false;
    QTest::newRow("two redirects to paths") << 2 << true;
}

void TestPageClient::followsRedirectsReportingEachFirst()
{
    QFETCH(int, hops);
    QFETCH(bool, relative);
    // The row's hop count and an "r" for relative chains go into the name, giving chain1, chain2
    // and chain2r so rows never share paths.
    const QString name = QStringLiteral("chain%1%2").arg(hops).arg(relative ? "r" : "");
    serveRedirectChain(*server, name, hops, relative);

    TPageClient client;
    QStringList reported;
    QList<int> requestsSeenWhenReported;
    // The handler records the server's request count at each call. For hop i the count is i, which
    // proves onRedirect runs before the destination is requested.
    client.onRedirect = [&](const QString &destination) {
        reported.append(destination);
        requestsSeenWhenReported.append(server->requestCount());
    };
    QCOMPARE(client.Get(server->url(QStringLiteral("/%1/0").arg(name))), "final of " + name);

    QStringList expected;
    QList<int> expectedCounts;
    // Worked out for hops = 2: reported must be [url(/name/1), url(/name/2)] and the counts [1,
    // 2]. Reported destinations are absolute even in relative chains.
    for (int i = 1; i <= hops; ++i) {
        expected.append(server->url(QStringLiteral("/%1/%2").arg(name).arg(i)));
        expectedCounts.append(i); // the destination had not been asked for yet
    }
    QCOMPARE(reported, expected);
    QCOMPARE(requestsSeenWhenReported, expectedCounts);
    // Every request of the chain carries the program's headers.
    const QList<RecordedRequest> seen = server->requests();
    // One request per redirect plus one for the final page.
    QCOMPARE(seen.size(), hops + 1);
    for (const RecordedRequest &r : seen) {
        QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
        QCOMPARE(r.header("Accept"), QByteArray("text/html, */*"));
        QCOMPARE(r.header("Content-Type"), QByteArray("text/html"));
    }
}

// With three hops the client reports two redirects and refuses the third, so it allows at most two
// per Get. The error is a ProgramError whose message mentions redirects, not a status error.
void TestPageClient::thirdRedirectRaises()
{
    serveRedirectChain(*server, "chain3", 3);
    TPageClient client;
    QStringList reported;
    client.onRedirect = [&](const QString &destination) { reported.append(destination); };
    // HttpStatusError is caught first, so that a status error, if it is a kind of ProgramError,
    // fails the test instead of passing the next handler.
    try {
        client.Get(server->url("/chain3/0"));
        QFAIL("a third redirect was followed");
    } catch (const HttpStatusError &e) {
        QFAIL(qPrintable("reported as a status error: " + e.message()));
    } catch (const ProgramError &e) {
        QVERIFY2(e.message().contains("redirect", Qt::CaseInsensitive), qPrintable(e.message()));
    }
    QCOMPARE(reported.size(), 2);
    // Requests went to /chain3/0, /chain3/1 and /chain3/2; /chain3/3 was never requested.
    QCOMPARE(server->requestCount(), 3); // the final page was never asked for
}

// A Location with a non-web scheme raises before onRedirect is called, so the handler never sees
// the destination.
void TestPageClient::redirectToNonWebAddressRaises()
{
    server->serve("/to-file", HttpResponse::redirect("file:///etc/hostname"));
    TPageClient client;
    QStringList reported;
    client.onRedirect = [&](const QString &destination) { reported.append(destination); };
    QVERIFY_THROWS_EXCEPTION(ProgramError, client.Get(server->url("/to-file")));
    QVERIFY(reported.isEmpty());
}

// The four requests arrive in the order /login, /login-and-go, /account, /list. Their Cookie
// headers show cookies being kept in the client across separate Get calls and across a redirect.
void TestPageClient::keepsCookiesAcrossRequests()
{
    server->serve("/login", HttpResponse::text("welcome").withHeader("Set-Cookie", "session=abc123; Path=/"));
    server->serve("/login-and-go", HttpResponse::redirect(server->url("/account").toLatin1())
                                       .withHeader("Set-Cookie", "visit=7; Path=/"));
    server->serve("/account", HttpResponse::text("account"));
    server->serve("/list", HttpResponse::text("list"));

    TPageClient client;
    QCOMPARE(client.Get(server->url("/login")), QStringLiteral("welcome"));
    QCOMPARE(client.Get(server->url("/login-and-go")), QStringLiteral("account"));
    QCOMPARE(client.Get(server->url("/list")), QStringLiteral("list"));

    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 4);
    // The first request of a fresh client carries no cookie.
    QVERIFY(seen[0].header("Cookie").isEmpty());
    QVERIFY(seen[1].header("Cookie").contains("session=abc123"));
    // A cookie set by a redirect answer goes with the redirected request.
    QVERIFY(seen[2].header("Cookie").contains("visit=7"));
    // The last request carries both cookies: one from a plain answer and one from a redirect
    // answer.
    QVERIFY(seen[3].header("Cookie").contains("session=abc123"));
    QVERIFY(seen[3].header("Cookie").contains("visit=7"));
}

// Served by full URL because requests through the proxy name their host. The "other" host entry
// answers "wrong host", so a request sent for any host but the one in the Location would change
// the returned page and fail the comparison.
void TestPageClient::keepsRealHostNamesThroughProxy()
{
    // Scoped, so the application proxy is in effect only until this test returns.
    const ScopedApplicationProxy viaServer(server->proxy());
    server->serve("http://short.example.test/v", HttpResponse::redirect("http://www.videos.example.test/watch?v=abc"));
    server->serve("http://www.videos.example.test/watch?v=abc", HttpResponse::text("the watch page"));
    server->serve("http://other.example.test/watch?v=abc", HttpResponse::text("wrong host"));

    TPageClient client;
    QStringList reported;
    client.onRedirect = [&](const QString &destination) { reported.append(destination); };
    QCOMPARE(client.Get("http://short.example.test/v"), QStringLiteral("the watch page"));
    QCOMPARE(reported, QStringList{"http://www.videos.example.test/watch?v=abc"});

    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 2);
    // The second request must reach the server through the proxy, carrying the Location's host
    // name and path.
    QVERIFY(seen[1].viaProxy);
    QCOMPARE(seen[1].host, QStringLiteral("www.videos.example.test"));
    QCOMPARE(seen[1].path, QStringLiteral("/watch?v=abc"));
}

void TestPageClient::slowBodyArrivesWhole_data()
{
    QTest::addColumn<bool>("closeDelimited");
    QTest::newRow("with length") << false;
    QTest::newRow("ended by close") << true;
}

void TestPageClient::slowBodyArrivesWhole()
{
    // The whole transfer takes longer than the time-out; only a pause that long ends it.
    QFETCH(bool, closeDelimited);
    // The path holds the row's closeDelimited value so the two rows do not share a path.
    const QString path = QStringLiteral("/slow-body/%1").arg(closeDelimited);
    QByteArray body;
    // Builds 1000 bytes: "0" a hundred times, then "1" a hundred times, up to "9".
    for (int i = 0; i < 10; ++i)
        body += QByteArray::number(i).repeated(100);
    // Ten steps of 100 bytes with 300 ms pauses take about 2.7 s in all, longer than the 2000 ms
    // time-out. Every single pause is shorter than that time-out, so it does not end the transfer.
    server->serve(path, HttpResponse::throttled(body, 100, 300, "text/html", closeDelimited));
    TPageClient client;
    client.setTransferTimeout(2000);
    QCOMPARE(client.Get(server->url(path)), QString::fromLatin1(body));
    // answerComplete confirms the server sent every byte, including the close-delimited row.
    QVERIFY(server->requests()[0].answerComplete);
}

// The server never answers. The 500 ms time-out must end Get with a ProgramError saying "No
// answer", not a status error.
void TestPageClient::silentServerTimesOut()
{
    server->serve("/silent", HttpResponse::silent());
    TPageClient client;
    client.setTransferTimeout(500);
    try {
        client.Get(server->url("/silent"));
        QFAIL("Get returned without an answer");
    } catch (const HttpStatusError &e) {
        QFAIL(qPrintable("reported as a status error: " + e.message()));
    } catch (const ProgramError &e) {
        QVERIFY2(e.message().contains("No answer"), qPrintable(e.message()));
    }
    // The client gave the connection up.
    QTRY_VERIFY_WITH_TIMEOUT(!server->requests().isEmpty() && server->requests()[0].clientClosedEarly, kLong);
}

void TestPageClient::drippingServerEndsAtDeadline_data()
{
    QTest::addColumn<bool>("afterRedirect");
    QTest::addColumn<bool>("quietly");
    QTest::newRow("Get") << false << false;
    QTest::newRow("GetQuietly") << false << true;
    QTest::newRow("the deadline spans redirects") << true << false;
}

// The row names go into the path, so each row has its own drip page. In the redirect row, Get
// starts at /to-drip and the drip page is the second request.
void TestPageClient::drippingServerEndsAtDeadline()
{
    // One byte a second keeps the idle time-out from ever running out; only the overall
    // deadline ends the Get. Should it fail to, the page would arrive after 100 s.
    QFETCH(bool, afterRedirect);
    QFETCH(bool, quietly);
    const QString drip = QStringLiteral("/drip/%1/%2").arg(afterRedirect).arg(quietly);
    // 100 bytes, one per step with 1000 ms pauses, would take about 100 s.
    server->serve(drip, HttpResponse::throttled(QByteArray(100, 'd'), 1, 1000, "text/html"));
    server->serve("/to-drip", HttpResponse::redirect(server->url(drip).toLatin1()));
    TPageClient client;
    // The idle time-out stays at its default. Only the 3000 ms deadline set next is meant to end
    // these Gets.
    QCOMPARE(client.transferTimeout(), TPageClient::DefaultTransferTimeoutMs);
    client.setDeadline(3000);
    const QString url = server->url(afterRedirect ? QStringLiteral("/to-drip") : drip);
    try {
        // GetQuietly must keep the same deadline as Get.
        const QString page = quietly ? client.GetQuietly(url) : client.Get(url);
        QFAIL(qPrintable("the dripping page was waited for to its end: " + page.left(20)));
    } catch (const HttpStatusError &e) {
        QFAIL(qPrintable("reported as a status error: " + e.message()));
    } catch (const ProgramError &e) {
        QVERIFY2(e.message().contains("took longer than 3 s"), qPrintable(e.message()));
        // The message names the address the caller passed, which in the redirect row is /to-drip
        // rather than the drip page.
        QVERIFY2(e.message().contains(url), qPrintable(e.message()));
    }
    // The connection was given up, not left dripping.
    QTRY_VERIFY_WITH_TIMEOUT(server->requests().constLast().clientClosedEarly, kLong);
    // Fewer than all 100 bytes were sent, so the client stopped reading before the page ended.
    QVERIFY(server->requests().constLast().answerBytesSent < 100);
}

// The 4096-byte limit is inclusive: 4096 bytes are accepted and 4097 refused, whether the length
// is announced or the body ends when the server closes.
void TestPageClient::pageAtTheSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("closeDelimited");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit, with length") << 4096 << false << true;
    QTest::newRow("at the limit, ended by close") << 4096 << true << true;
    QTest::newRow("one byte over, with length") << 4097 << false << false;
    QTest::newRow("one byte over, ended by close") << 4097 << true << false;
}

void TestPageClient::pageAtTheSizeLimit()
{
    QFETCH(int, size);
    QFETCH(bool, closeDelimited);
    QFETCH(bool, accepted);
    const QString path = QStringLiteral("/sized/%1/%2").arg(size).arg(closeDelimited);
    // With 512-byte steps and no pauses, 4096 bytes go out in 8 steps and 4097 in 9, the last step
    // holding one byte.
    const QByteArray body(size, 'p');
    // In small steps, so the limit is met while the body arrives rather than all at once.
    server->serve(path, HttpResponse::throttled(body, 512, 0, "text/html", closeDelimited));
    TPageClient client;
    client.setMaxPageBytes(4096);
    try {
        const QString page = client.Get(server->url(path));
        // Reached only when Get returned, so a row that expects refusal fails here.
        QVERIFY2(accepted, "a page over the limit was taken");
        QCOMPARE(page, QString::fromLatin1(body));
    } catch (const HttpStatusError &e) {
        QFAIL(qPrintable("reported as a status error: " + e.message()));
    } catch (const ProgramError &e) {
        QVERIFY2(!accepted, qPrintable("a page within the limit was refused: " + e.message()));
        QVERIFY2(e.message().contains("is larger than 4 KiB"), qPrintable(e.message()));
    }
}

namespace {
// The most memory the process has held at once (peak resident set), in bytes; -1 when
// the system does not say.
qint64 PeakResidentBytes()
{
    // Reads VmHWM from /proc/self/status. This is the process's peak resident size over its whole
    // life so far, in kB.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmHWM:   12345 kB", mid(6) and trimmed give "12345 kB". The first
        // field, 12345, times 1024 gives 12641280 bytes. A field that does not parse gives 0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
} // namespace

void TestPageClient::hugePageEndsAtLimitWithBoundedMemory_data()
{
    QTest::addColumn<bool>("closeDelimited");
    QTest::newRow("announced length") << false;
    QTest::newRow("ended by close") << true;
}

// The server produces the body as it sends it (generated), so the 1 GiB answer is never held in
// the server's memory as a whole.
void TestPageClient::hugePageEndsAtLimitWithBoundedMemory()
{
    // A 1 GiB answer, made by the server as it goes: the client stops at its default
    // limit and never holds more than that.
    QFETCH(bool, closeDelimited);
    // 1 << 30 bytes is 1 GiB, so sent < huge / 8 means fewer than 128 MiB were sent before the
    // client closed.
    constexpr qint64 huge = qint64(1) << 30;
    const QString path = QStringLiteral("/huge/%1").arg(closeDelimited);
    server->serve(path, HttpResponse::generated(huge, "text/html", closeDelimited));
    TPageClient client;
    // Confirms the default limit is in force. The message below must then name 8 MiB.
    QCOMPARE(client.maxPageBytes(), TPageClient::DefaultMaxPageBytes);
    try {
        client.Get(server->url(path));
        QFAIL("a 1 GiB page was taken");
    } catch (const HttpStatusError &e) {
        QFAIL(qPrintable("reported as a status error: " + e.message()));
    } catch (const ProgramError &e) {
        QVERIFY2(e.message().contains("is larger than 8 MiB"), qPrintable(e.message()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(server->requests().constLast().clientClosedEarly, kLong);
    const qint64 sent = server->requests().constLast().answerBytesSent;
    QVERIFY2(sent < huge / 8, qPrintable(QStringLiteral("%1 bytes were sent").arg(sent)));
    // The peak covers the whole process lifetime, including earlier tests, so 400 MiB bounds the
    // entire run. A reading of -1 or 0 fails the check as well.
    const qint64 peak = PeakResidentBytes();
    QVERIFY2(peak > 0 && peak < 400 * 1024 * 1024,
             qPrintable(QStringLiteral("the process held %1 MiB at its peak").arg(peak >> 20)));
}

// Rows: a port nothing listens on, a non-web scheme and an empty address. Each has to raise a
// ProgramError with some message rather than return or raise a status error.
void TestPageClient::failuresWithoutAnswerRaise_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/page").arg(ClosedPort());
    QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("no address") << QString();
}

void TestPageClient::failuresWithoutAnswerRaise()
{
    QFETCH(QString, url);
    TPageClient client;
    try {
        client.Get(url);
        QFAIL("Get returned");
    } catch (const HttpStatusError &e) {
        QFAIL(qPrintable("reported as a status error: " + e.message()));
    } catch (const ProgramError &e) {
        QVERIFY(!e.message().isEmpty());
    }
}

// Get inside onRedirect is refused with a ProgramError mentioning the redirect handler. Because
// the handler catches that error itself, the outer Get goes on and returns the final page.
void TestPageClient::getInsideRedirectHandlerIsRefused()
{
    serveRedirectChain(*server, "nested", 1);
    server->serve("/elsewhere", HttpResponse::text("elsewhere"));
    TPageClient client;
    QString refusal;
    client.onRedirect = [&](const QString &) {
        try {
            client.Get(server->url("/elsewhere"));
        } catch (const ProgramError &e) {
            refusal = e.message();
        }
    };
    QCOMPARE(client.Get(server->url("/nested/0")), QStringLiteral("final of nested"));
    QVERIFY2(refusal.contains("redirect handler"), qPrintable(refusal));
    // The refused Get sent no request.
    for (const RecordedRequest &r : server->requests())
        QVERIFY(r.path != "/elsewhere");
}

// An exception thrown by onRedirect leaves Get unchanged, with its own message. Since the handler
// runs before the destination is requested, the server sees only /failing/0.
void TestPageClient::handlerExceptionEndsGet()
{
    serveRedirectChain(*server, "failing", 1);
    TPageClient client;
    client.onRedirect = [](const QString &) { throw ProgramError("the handler failed"); };
    try {
        client.Get(server->url("/failing/0"));
        QFAIL("Get returned although its redirect handler failed");
    } catch (const ProgramError &e) {
        QCOMPARE(e.message(), QStringLiteral("the handler failed"));
    }
    QCOMPARE(server->requestCount(), 1);
}

// Timings: "queued fetch ends first" is 10 steps with 9 pauses of 200 ms (about 1.8 s) for the
// outer page and one immediate step for the queued one. "outer page ends first" is about 0.4 s for
// the outer page and 9 pauses of 250 ms (about 2.25 s) for the queued one.
void TestPageClient::workQueuedByHandlerMayFetch_data()
{
    // Steps of 100 bytes: count and pause of the outer page, then of the queued one.
    QTest::addColumn<int>("outerSteps");
    QTest::addColumn<int>("outerPauseMs");
    QTest::addColumn<int>("queuedSteps");
    QTest::addColumn<int>("queuedPauseMs");
    QTest::newRow("queued fetch ends first") << 10 << 200 << 1 << 0;
    QTest::newRow("outer page ends first") << 3 << 200 << 10 << 250;
}

void TestPageClient::workQueuedByHandlerMayFetch()
{
    // The outer page is slow enough for the queued fetch to start while the outer Get
    // waits. The time-out is shorter than either transfer but longer than any pause.
    QFETCH(int, outerSteps);
    QFETCH(int, outerPauseMs);
    QFETCH(int, queuedSteps);
    QFETCH(int, queuedPauseMs);
    const QByteArray outerBody(outerSteps * 100, 'o');
    const QByteArray queuedBody(queuedSteps * 100, 'q');
    // The data tag, with spaces made into dashes, keeps each row's three paths apart.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    server->serve("/queued/" + tag, HttpResponse::redirect(server->url("/queued/outer/" + tag).toLatin1()));
    server->serve("/queued/outer/" + tag, HttpResponse::throttled(outerBody, 100, outerPauseMs, "text/html"));
    server->serve("/queued/extra/" + tag, HttpResponse::throttled(queuedBody, 100, queuedPauseMs, "text/html"));

    TPageClient client;
    client.setTransferTimeout(1000);
    QString queuedResult;
    bool queuedRanDuringOuterGet = false;
    bool outerDone = false;
    client.onRedirect = [&](const QString &) {
        // Queued with a zero timer instead of calling Get directly, because a Get from inside the
        // handler is refused. The timer fires only when an event loop runs, and with client as its
        // context it is dropped if client is gone.
        QTimer::singleShot(0, &client, [&] {
            // outerDone is still false only if the timer fired while the outer Get was waiting,
            // which shows that Get's wait delivers timer events.
            queuedRanDuringOuterGet = !outerDone;
            queuedResult = client.Get(server->url("/queued/extra/" + tag));
        });
    };
    QCOMPARE(client.Get(server->url("/queued/" + tag)), QString::fromLatin1(outerBody));
    outerDone = true;
    // QTRY spins the event loop, letting a queued Get that is still running finish.
    QTRY_COMPARE_WITH_TIMEOUT(queuedResult, QString::fromLatin1(queuedBody), kLong);
    QVERIFY(queuedRanDuringOuterGet);
}

// Needs an X11 session with XTest so that real input goes through the window system, rather than
// events posted straight to the widget.
void TestPageClient::userInputWaitsUntilGetReturns()
{
#ifndef Q_OS_UNIX
    QSKIP("needs the X11 platform for real input");
#else
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs the X11 platform for real input");
    RealInput input;
    if (!input.available())
        QSKIP("XTest is not available");

    // The widget is shown, activated and waited for until exposed and active, so the injected
    // click and keystroke land on it.
    InputCounter widget;
    widget.resize(200, 200);
    widget.show();
    widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&widget, kLong));
    QVERIFY(QTest::qWaitForWindowActive(&widget, kLong));

    // About 2 s of body: time enough for the input to reach the program while Get waits.
    server->serve("/slow-page", HttpResponse::throttled(QByteArray(2000, 'x'), 50, 50, "text/html"));
    bool injectedWhileAnswering = false;
    // Runs once Get's wait spins the event loop. It records whether the page was still being
    // answered at the moment the input was injected at the widget's centre.
    QTimer::singleShot(0, &widget, [&] {
        const QList<RecordedRequest> seen = server->requests();
        injectedWhileAnswering = seen.isEmpty() || !seen[0].answerComplete;
        input.clickAndType(widget.mapToGlobal(QPoint(100, 100)));
    });

    TPageClient client;
    QCOMPARE(client.Get(server->url("/slow-page")), QString(2000, 'x'));
    const int pressesDuringGet = widget.mousePresses;
    const int keysDuringGet = widget.keyPresses;

    QVERIFY(injectedWhileAnswering);
    // No press reached the widget while Get was running, so Get's wait must hold back user input
    // events.
    QCOMPARE(pressesDuringGet, 0);
    QCOMPARE(keysDuringGet, 0);
    // The input was real and queued: it arrives once Get has returned.
    QTRY_COMPARE_WITH_TIMEOUT(widget.mousePresses, 1, kLong);
    QTRY_COMPARE_WITH_TIMEOUT(widget.keyPresses, 1, kLong);
#endif
}

// Paths are registered here because the rows need their server URLs. init clears only the request
// log, so these entries stay for the test.
void TestPageClient::linkCheckReturnsStatus_data()
{
    server->serve("/link/ok", HttpResponse::text("video bytes", "video/x-flv"));
    server->serve("/link/missing", HttpResponse::error(404));
    server->serve("/link/broken", HttpResponse::error(500));
    server->serve("/link/moved", HttpResponse::redirect(server->url("/link/ok").toLatin1(), 301));
    server->serve("/link/moved-to-missing", HttpResponse::redirect(server->url("/link/missing").toLatin1()));
    server->serve("/link/empty", HttpResponse::text(""));
    server->serve("/link/silent", HttpResponse::silent());
    serveRedirectChain(*server, "link-five", 5);
    serveRedirectChain(*server, "link-six", 6);

    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("status");
    QTest::newRow("200") << server->url("/link/ok") << kLong << 200;
    QTest::newRow("404") << server->url("/link/missing") << kLong << 404;
    QTest::newRow("500") << server->url("/link/broken") << kLong << 500;
    QTest::newRow("empty body") << server->url("/link/empty") << kLong << 200;
    QTest::newRow("redirect to 200") << server->url("/link/moved") << kLong << 200;
    // A redirect yields the status of the page it leads to, here 404.
    QTest::newRow("redirect to 404") << server->url("/link/moved-to-missing") << kLong << 404;
    QTest::newRow("five redirects") << server->url("/link-five/0") << kLong << 200;
    // The link check follows five redirects but not six. A status of 0 stands for any outcome
    // without a final status: too many redirects, no answer within the time-out, a refused
    // connection or a non-web address.
    QTest::newRow("six redirects") << server->url("/link-six/0") << kLong << 0;
    QTest::newRow("no answer") << server->url("/link/silent") << 500 << 0;
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()) << kLong << 0;
    QTest::newRow("not a web address") << QStringLiteral("file:///etc/hostname") << kLong << 0;
}

void TestPageClient::linkCheckReturnsStatus()
{
    QFETCH(QString, url);
    QFETCH(int, timeoutMs);
    QFETCH(int, status);
    QCOMPARE(CheckLinkStatus(url, timeoutMs), status);
}

// The link check returns once the status is known. It then closes the connection, so the server
// sends well under a quarter of the body.
void TestPageClient::linkCheckStopsAtHeaders()
{
    // 1 MB at 1 kB per 50 ms would take close to a minute.
    const QByteArray video(1024 * 1024, 'v');
    server->serve("/link/slow-video", HttpResponse::throttled(video, 1024, 50, "video/x-flv"));
    QCOMPARE(CheckLinkStatus(server->url("/link/slow-video"), kLong), 200);

    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount() == 1 && server->requests()[0].clientClosedEarly, kLong);
    const RecordedRequest seen = server->requests()[0];
    QVERIFY(!seen.answerComplete);
    QVERIFY2(seen.answerBytesSent < video.size() / 4, qPrintable(QString::number(seen.answerBytesSent)));
}

void TestPageClient::serverKeepsAliveReadsBodiesAndCloses()
{
    // The echo route answers with the method, a colon and the request body, so the three answers
    // differ in length and content.
    server->route("/echo", [](const RecordedRequest &r) { return HttpResponse::text(r.method + ":" + r.body); });
    // A raw socket sends hand-written HTTP to test the loopback server itself, without the page
    // client.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    QVERIFY(socket.waitForConnected(kLong));
    // Three requests in one write: a POST with a body and a HEAD on a kept-alive
    // connection, then an HTTP/1.0 request without keep-alive, after which the server closes.
    socket.write("POST /echo HTTP/1.1\r\nHost: a.test\r\nContent-Length: 5\r\n\r\nhello"
                 "HEAD /echo HTTP/1.1\r\nHost: a.test\r\n\r\n"
                 "GET /echo HTTP/1.0\r\nHost: a.test\r\n\r\n");
    QByteArray received;
    // Reads until the server closes or a wait times out. The readAll after the loop takes bytes
    // that were buffered when the close was noticed.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kLong))
        received += socket.readAll();
    received += socket.readAll();

    // The POST answer is "POST:hello", 10 bytes. The HEAD answer announces 5 bytes, the length of
    // "HEAD:", but carries no body. The HTTP/1.0 GET gets "GET:" with Connection: close.
    const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10\r\n"
                             "Connection: keep-alive\r\n\r\nPOST:hello";
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n"
                            "Connection: keep-alive\r\n\r\n";
    const QByteArray second = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4\r\n"
                              "Connection: close\r\n\r\nGET:";
    QCOMPARE(received, first + head + second);
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);

    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].body, QByteArray("hello"));
    QCOMPARE(seen[0].host, QStringLiteral("a.test"));
    // The request line carried only a path, so the request counts as direct and its host comes
    // from the Host header.
    QVERIFY(!seen[0].viaProxy);
    QCOMPARE(seen[1].method, QByteArray("HEAD"));
    QVERIFY(seen[2].body.isEmpty());
}

QTEST_MAIN(TestPageClient)
#include "tst_pageclient.moc"
