// Site link resolution and the download client's form post, against site pages and a
// link service served on loopback under the sites' own host names.
#include <QTest>

#include "common/LoopbackHttpServer.h"
#include "platform/FormPost.h"
#include "platform/PageClient.h"
#include "platform/ProgramError.h"
#include "settings/SiteHosts.h"
#include "playback/SiteLinks.h"

#include <memory>

namespace {

// The parts of a multipart/form-data body: (name, value) in the order sent.
QList<QPair<QString, QString>> formFields(const RecordedRequest &request)
{
    // Walks a multipart body the way a client writes it. For boundary xyz, the body "--xyz CRLF
    // headers CRLF CRLF b CRLF --xyz--" gives one field whose value is b, and then the loop stops
    // at the closing delimiter.
    QList<QPair<QString, QString>> fields;
    const QByteArray type = request.header("Content-Type");
    // The boundary is whatever follows "boundary=", so a missing parameter or another content type
    // yields no fields rather than a guess.
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return fields;
    // The 9 skips the length of "boundary="; surrounding quotes are then dropped, because the
    // boundary may be sent quoted.
    QByteArray boundary = type.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    // From here on, from always points just past a delimiter, at the CRLF or the "--" that follows
    // it.
    qsizetype from = request.body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        if (request.body.mid(from, 2) == "--")
            break; // the closing delimiter
        // A part ends only at CRLF followed by the delimiter, so a value that itself holds CRLF,
        // such as "one\r\ntwo", is kept whole.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, from);
        if (next < 0)
            break;
        // The 2 skips the CRLF after the delimiter; the part runs up to, but not including, the
        // CRLF before the next delimiter.
        const QByteArray part = request.body.mid(from + 2, next - from - 2); // after the CRLF
        const qsizetype headersEnd = part.indexOf("\r\n\r\n");
        const QByteArray headers = part.left(headersEnd);
        // The value starts after the blank line that ends the part's headers; the 4 is the length
        // of that CRLF CRLF.
        const QByteArray value = part.mid(headersEnd + 4);
        const qsizetype nameAt = headers.indexOf("name=\"");
        // The 6 is the length of name=" and the name runs to the next quote; the part's other
        // headers are ignored.
        const qsizetype nameEnd = headers.indexOf('"', nameAt + 6);
        fields.append({QString::fromUtf8(headers.mid(nameAt + 6, nameEnd - nameAt - 6)), QString::fromUtf8(value)});
        // Steps over the CRLF, so the next search finds the same delimiter that ended this part
        // and the loop checks it for "--".
        from = next + 2;
    }
    return fields;
}

// Bytes that are not text: NUL, a byte invalid in UTF-8 and a control character around the
// given text.
QByteArray binary(const QByteArray &inside)
{
    // Wraps a marker so each site's cut must work on an answer that is not valid text. Both the
    // leading three bytes and the marker's offset affect the YouTube rows below.
    return QByteArray("\0\xff\x01", 3) + inside + QByteArray("\0\x80", 2);
}

// These site addresses are served on loopback under their real host names. The Google page itself
// is never served, because only the link service answers for it.
constexpr char YouTubeWatch[] = "http://www.youtube.com/watch?v=abcdefghijk";
constexpr char GoogleVideoPage[] = "http://video.google.com/videoplay?docid=-7133";
constexpr char GubaWatch[] = "http://www.guba.com/watch/3000123456";
constexpr char DailymotionVideo[] = "http://www.dailymotion.com/video/x1abc_clip";
constexpr char LinkService[] = "http://keepvid.com/keepvid.php";

} // namespace

// Runs each resolver against one loopback server that stands in as the proxy for the sites' host
// names. Every test starts with no recorded requests and a fresh page client.
class TestSiteLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decodesEachEscapeOfTheTable_data();
    void decodesEachEscapeOfTheTable();
    void decodesTextsInTableOrder_data();
    void decodesTextsInTableOrder();

    void youTubePage_data();
    void youTubePage();
    void googleVideoAsksTheLinkService_data();
    void googleVideoAsksTheLinkService();
    void gubaPage_data();
    void gubaPage();
    void dailymotionPage_data();
    void dailymotionPage();
    void addressOfNoSiteIsOnlyDecoded_data();
    void addressOfNoSiteIsOnlyDecoded();
    void failedFetchEndsResolution_data();
    void failedFetchEndsResolution();

    void formPostSendsFieldsInOrderWithProgramHeaders();
    void formPostFollowsRedirect();
    void formPostFailures_data();
    void formPostFailures();
    void formPostGivesUpOnSilentServer();

private:
    QString resolve(const QString &address);

    // The server is created once for the whole case and outlives every test; its recorded requests
    // are cleared in init.
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<ScopedApplicationProxy> viaServer;
    std::unique_ptr<TPageClient> client;
    // The resolver's ways of fetching: GET through the current page client, and POST through the
    // form poster.
    SiteRequests requests;
};

void TestSiteLinks::initTestCase()
{
    ResetSiteHosts(); // the sites' own host names, reached through the loopback proxy
    server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server->isListening());
    // Routing through the server's proxy is what lets a site address reach loopback, as
    // youTubePage checks with viaProxy.
    viaServer = std::make_unique<ScopedApplicationProxy>(server->proxy());
}

void TestSiteLinks::init()
{
    // Clearing first means each test's request counts cover only its own fetches.
    server->clearRequests();
    client = std::make_unique<TPageClient>();
    // The lambda captures this rather than the client, so it always uses the client that the
    // current init made.
    requests.getPage = [this](const QString &url) { return client->Get(url); };
    requests.postForm = [](const QString &url, const FormFields &fields) { return PostMultipartForm(url, fields); };
}

void TestSiteLinks::cleanup()
{
    // The client goes after every test, and the next init builds a new one.
    client.reset();
}

QString TestSiteLinks::resolve(const QString &address)
{
    // Any site fetch or post goes through requests, so the server records it.
    return ResolveSiteLink(address, requests);
}

void TestSiteLinks::decodesEachEscapeOfTheTable_data()
{
    QTest::addColumn<QString>("escape");
    QTest::addColumn<QString>("character");
    // One row per escape the decoder is expected to know. Each row is also checked where it occurs
    // several times in a string.
    const char *const rows[][2] = {
        {"%20", " "}, {"%23", "#"}, {"%24", "$"}, {"%25", "%"}, {"%26", "&"}, {"%2B", "+"},
        {"%2C", ","}, {"%2D", "-"}, {"%2E", "."}, {"%2F", "/"}, {"%3A", ":"}, {"%3B", ";"},
        {"%3C", "<"}, {"%3D", "="}, {"%3E", ">"}, {"%3F", "?"}, {"%40", "@"}, {"%5B", "["},
        {"%5C", "\\"}, {"%5D", "]"}, {"%5E", "^"}, {"%5F", "_"}, {"%60", "`"}, {"%7B", "{"},
        {"%7C", "|"}, {"%7D", "}"}, {"%7E", "~"},
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
}

void TestSiteLinks::decodesEachEscapeOfTheTable()
{
    QFETCH(QString, escape);
    QFETCH(QString, character);
    // Every occurrence, wherever it stands.
    QCOMPARE(DecodePercentEscapes(escape + "a" + escape + escape), character + "a" + character + character);
}

// The rows expect the escapes to be replaced one table row at a time, each in a single pass over
// the text.
void TestSiteLinks::decodesTextsInTableOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("path and query") << "%2Fvideos%2Fclip%2Eflv%3Fstart%3D10" << "/videos/clip.flv?start=10";
    // %25 is replaced before %2F, so %252F first becomes %2F and then becomes /.
    QTest::newRow("escaped percent before a later row") << "%252F" << "/";
    // %20 was already replaced before %25 turned %2520 into %20, so that %20 stays.
    QTest::newRow("escaped percent before an earlier row") << "%2520" << "%20";
    // One pass over %25 turns %2525 into %25 and does not look again at what it produced.
    QTest::newRow("escaped percent before itself") << "%2525" << "%25";
    // Only the upper-case spellings in the table count as escapes.
    QTest::newRow("lower-case hex stays") << "%2f%3a%2e" << "%2f%3a%2e";
    QTest::newRow("escapes not in the table stay") << "%41%0A%22%27%7F" << "%41%0A%22%27%7F";
    QTest::newRow("incomplete escape") << "clip%2" << "clip%2";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("plain text") << "http://www.example.test/a b" << "http://www.example.test/a b";
}

void TestSiteLinks::decodesTextsInTableOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DecodePercentEscapes(text), expected);
}

void TestSiteLinks::youTubePage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("expected");
    // Every expected result is this prefix, then the key, then "&t=" and the t value, then
    // "&.flv".
    const QString get = QStringLiteral("http://www.youtube.com/get_video.php?video_id=");

    // The key is the 15 characters after the marker: the 11-character id, "&t=" and the
    // first character of the t value; the t value follows whole.
    QTest::newRow("watch page")
        << QByteArray("<html><script>var swfArgs = {hl:'en'};\n"
                      "var fullscreenUrl = '/watch_fullscreen?fs=1&video_id=abcdefghijk"
                      "&t=OEgsToPDskJ8vQ&hl=en&title=Cats';</script></html>")
        << get + "abcdefghijk&t=O&t=OEgsToPDskJ8vQ&.flv";
    // As these rows show, a marker fewer than 15 characters from the page's start shortens the key
    // to that many characters. At offset 1 the key is "a", at offset 0 it is empty, and after the
    // three binary bytes it is "ABC".
    QTest::newRow("marker within the first 15 characters")
        << QByteArray("x&video_id=abcdefghijk&t=tok&") << get + "a&t=tok&.flv";
    QTest::newRow("marker at the very start")
        << QByteArray("&video_id=abcdefghijk&t=tok&") << get + "&t=tok&.flv";
    // The key still takes 15 characters, "abcdefghijk&t=t". Because no & follows, the t value
    // comes out empty.
    QTest::newRow("t value without a following &")
        << QByteArray("<p>some text first</p>&video_id=abcdefghijk&t=tok") << get + "abcdefghijk&t=t&t=&.flv";
    // An escape counts as three characters of the key.
    QTest::newRow("escapes in the page are decoded")
        << QByteArray("<p>some text first</p>&video_id=abc%2Edefghij&t=a%2Fb&") << get + "abc.defghij&t&t=a/b&.flv";
    // Without any marker, the key and the t value are both empty, but the fixed parts are still
    // joined.
    QTest::newRow("no markers") << QByteArray("<html>gone</html>") << get + "&t=&.flv";
    // Without "&t=" the token is the page from its third character to the first "&".
    QTest::newRow("only an ampersand") << QByteArray("ab<c&d") << get + "&t=<c&.flv";
    QTest::newRow("empty page") << QByteArray() << get + "&t=&.flv";
    QTest::newRow("binary answer")
        << binary("&video_id=ABCDEFGHIJKLMNOP&t=T1&") << get + "ABC&t=T1&.flv";
}

// Resolving must cost exactly one proxied GET of the watch page, sent to the site's host with the
// path and query as given.
void TestSiteLinks::youTubePage()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, expected);
    server->serve(YouTubeWatch, HttpResponse::text(page));

    QCOMPARE(resolve(YouTubeWatch), expected);

    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QByteArray("GET"));
    QVERIFY(seen[0].viaProxy);
    QCOMPARE(seen[0].host, QStringLiteral("www.youtube.com"));
    QCOMPARE(seen[0].path, QStringLiteral("/watch?v=abcdefghijk"));
}

void TestSiteLinks::googleVideoAsksTheLinkService_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    // Every expected result is this prefix followed by whatever stands between "secureurl=" and
    // "&sigh=", decoded.
    const QString download = QStringLiteral("http://vp.video.google.com/videodownload?version=0&secureurl=");

    // Only the secure url is taken; the signature and the fields after it are dropped.
    QTest::newRow("secure url then signature")
        << QByteArray("<html><a href=\"http://vp.video.google.com/videodownload?version=0"
                      "&secureurl=uQAAAHxM7k-pd9F&sigh=Wq8bU2r1hN&begin=0&len=92&docid=-7133\">"
                      "Download</a></html>")
        << download + "uQAAAHxM7k-pd9F";
    QTest::newRow("escaped secure url")
        << QByteArray("secureurl=uQ%2FAA%3D%3D&sigh=x") << download + "uQ/AA==";
    QTest::newRow("no markers") << QByteArray("Sorry, nothing found.") << download;
    // Without "&sigh=" the count is negative: nothing.
    QTest::newRow("no signature") << QByteArray("secureurl=uQAAA and more") << download;
    QTest::newRow("empty answer") << QByteArray() << download;
    QTest::newRow("binary answer")
        << binary("secureurl=AB\x01" "CD&sigh=") << download + "AB\x01" "CD";
}

// The link service must get one POST with exactly two form fields, in order: the page address
// under url, and site set to aa.
void TestSiteLinks::googleVideoAsksTheLinkService()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    server->serve(LinkService, HttpResponse::text(answer));

    QCOMPARE(resolve(GoogleVideoPage), expected);

    // The service is asked, the site itself is not.
    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QByteArray("POST"));
    QCOMPARE(seen[0].host, QStringLiteral("keepvid.com"));
    QCOMPARE(seen[0].path, QStringLiteral("/keepvid.php"));
    const QList<QPair<QString, QString>> expectedFields{{"url", GoogleVideoPage}, {"site", "aa"}};
    QCOMPARE(formFields(seen[0]), expectedFields);
}

void TestSiteLinks::gubaPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("expected");
    // The cut runs from the upload address up to the next quote, and it is then rewritten.
    const QByteArray before = "<html><embed type=\"application/x-shockwave-flash\" flashvars=\"url=";

    // Every "original" becomes "flash", and every ".avi?mt=video/x-msvideo" becomes ".flv".
    // "&.flv" is always appended.
    QTest::newRow("original becomes flash")
        << before + "http://free.guba.com/uploaditem/3000123456/original\" width=\"375\"></html>"
        << "http://free.guba.com/uploaditem/3000123456/flash&.flv";
    QTest::newRow("avi query becomes flv")
        << before + "http://free.guba.com/uploaditem/3000123456/clip.avi?mt=video/x-msvideo&h=9f3\"></html>"
        << "http://free.guba.com/uploaditem/3000123456/clip.flv&h=9f3&.flv";
    // Both rewrites apply to every occurrence, not just the first one.
    QTest::newRow("every occurrence of both")
        << before + "http://free.guba.com/uploaditem/1/original/original/a.avi?mt=video/x-msvideo&"
                    "b.avi?mt=video/x-msvideo&\""
        << "http://free.guba.com/uploaditem/1/flash/flash/a.flv&b.flv&&.flv";
    QTest::newRow("escapes decoded")
        << before + "http://free.guba.com/uploaditem/1/my%20clip.flv\""
        << "http://free.guba.com/uploaditem/1/my clip.flv&.flv";
    // Without the upload address the cut starts at the page's start.
    QTest::newRow("no upload address") << QByteArray("<a href=\"x\">") << "<a href=&.flv";
    // With no quote either, the cut is empty, and only "&.flv" is left.
    QTest::newRow("no marker and no quote") << QByteArray("plain text") << "&.flv";
    QTest::newRow("empty page") << QByteArray() << "&.flv";
    QTest::newRow("binary answer")
        << binary("http://free.guba.com/uploaditem/7/original\"")
        << "http://free.guba.com/uploaditem/7/flash&.flv";
}

// Resolving must fetch the watch page once from the site's host and path.
void TestSiteLinks::gubaPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, expected);
    server->serve(GubaWatch, HttpResponse::text(page));

    QCOMPARE(resolve(GubaWatch), expected);

    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].host, QStringLiteral("www.guba.com"));
    QCOMPARE(seen[0].path, QStringLiteral("/watch/3000123456"));
}

void TestSiteLinks::dailymotionPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("expected");

    // The value between addVariable("url", " and the closing "); is taken and decoded, followed by
    // "&.flv".
    QTest::newRow("player variable")
        << QByteArray("<script>var so = new SWFObject(\"/flash/flvplayer.swf\", \"player\", \"420\", \"336\");\n"
                      "so.addVariable(\"url\", \"http%3A%2F%2Fwww.dailymotion.com%2Fget%2F14%2F320x240%2Fflv%2F"
                      "8716.flv%3Fkey%3Dc0ffee\");\nso.addVariable(\"duration\", \"93\");</script>")
        << "http://www.dailymotion.com/get/14/320x240/flv/8716.flv?key=c0ffee&.flv";
    QTest::newRow("no marker") << QByteArray("<html>This video has been removed.</html>") << "&.flv";
    // If the call's end is missing, nothing is taken at all, not even up to the page's end.
    QTest::newRow("marker without call end") << QByteArray("addVariable(\"url\", \"http://x/a.flv") << "&.flv";
    QTest::newRow("empty page") << QByteArray() << "&.flv";
    QTest::newRow("binary answer")
        << binary("addVariable(\"url\", \"AB\x01\");") << "AB\x01&.flv";
}

void TestSiteLinks::dailymotionPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, expected);
    server->serve(DailymotionVideo, HttpResponse::text(page));

    QCOMPARE(resolve(DailymotionVideo), expected);
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(server->requests()[0].host, QStringLiteral("www.dailymotion.com"));
}

// Addresses of no known site are decoded and never fetched. Site names match only in the case
// shown in the site constants.
void TestSiteLinks::addressOfNoSiteIsOnlyDecoded_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("escaped media address")
        << "http://media.example.test/my%20clip%2Eflv?a%3D1" << "http://media.example.test/my clip.flv?a=1";
    QTest::newRow("quotes and blanks") << "http://media.example.test/\"a b\"%20c" << "http://media.example.test/\"a b\" c";
    QTest::newRow("other case of a site name") << "http://www.YouTube.com/watch?v=1" << "http://www.YouTube.com/watch?v=1";
    QTest::newRow("empty") << "" << "";
}

void TestSiteLinks::addressOfNoSiteIsOnlyDecoded()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    // A request count of 0 proves that matching the address involved no fetch at all.
    QCOMPARE(resolve(address), expected);
    QCOMPARE(server->requestCount(), 0);
}

// For Google Video, the failing address is the link service, because the page itself is never
// requested.
void TestSiteLinks::failedFetchEndsResolution_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("failingUrl");
    QTest::addColumn<int>("status");
    QTest::newRow("YouTube page 404") << YouTubeWatch << YouTubeWatch << 404;
    QTest::newRow("Guba page 500") << GubaWatch << GubaWatch << 500;
    QTest::newRow("Dailymotion page 403") << DailymotionVideo << DailymotionVideo << 403;
    QTest::newRow("link service 503") << GoogleVideoPage << LinkService << 503;
}

void TestSiteLinks::failedFetchEndsResolution()
{
    QFETCH(QString, address);
    QFETCH(QString, failingUrl);
    QFETCH(int, status);
    server->serve(failingUrl, HttpResponse::error(status));
    // Success is a failure here, and the message shows what was resolved. Only an HttpStatusError
    // with the served status passes.
    try {
        const QString result = resolve(address);
        QFAIL(qPrintable("resolved to " + result));
    } catch (const HttpStatusError &error) {
        QCOMPARE(error.status(), status);
    }
}

// The values hold a quote, an ampersand, nothing, and a CRLF. formFields must get each one back
// byte for byte and in the order sent.
void TestSiteLinks::formPostSendsFieldsInOrderWithProgramHeaders()
{
    server->serve("http://forms.example.test/post.php", HttpResponse::text("thanks"));
    const FormFields fields{{"url", "http://a.example.test/x?y=1&z=\"2\""}, {"site", "aa"}, {"empty", ""},
                            {"lines", "one\r\ntwo"}};

    QCOMPARE(PostMultipartForm("http://forms.example.test/post.php", fields), QStringLiteral("thanks"));

    const QList<RecordedRequest> seen = server->requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QByteArray("POST"));
    QCOMPARE(seen[0].host, QStringLiteral("forms.example.test"));
    QVERIFY2(seen[0].header("Content-Type").startsWith("multipart/form-data"), seen[0].header("Content-Type"));
    // The post must send these exact User-Agent and Accept header values.
    QCOMPARE(seen[0].header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
    QCOMPARE(seen[0].header("Accept"), QByteArray("text/html, */*"));
    QCOMPARE(formFields(seen[0]), fields);
}

// A 302 is followed: the answer comes from the new address, and each address is requested once.
void TestSiteLinks::formPostFollowsRedirect()
{
    server->serve("http://forms.example.test/old.php", HttpResponse::redirect("http://forms.example.test/new.php", 302));
    server->serve("http://forms.example.test/new.php", HttpResponse::text("moved answer"));
    QCOMPARE(PostMultipartForm("http://forms.example.test/old.php", {{"a", "b"}}), QStringLiteral("moved answer"));
    QCOMPARE(server->requestCount(), 2);
}

void TestSiteLinks::formPostFailures_data()
{
    QTest::addColumn<QString>("url");
    // The missing.php row relies on the server answering 404 for a path it was not told to serve.
    QTest::addColumn<int>("status"); // 0: no status, a plain ProgramError
    QTest::newRow("not found") << "http://forms.example.test/missing.php" << 404;
    QTest::newRow("server error") << "http://forms.example.test/broken.php" << 500;
    QTest::newRow("not a web address") << "file:///etc/hostname" << 0;
    QTest::newRow("no host") << "http://" << 0;
}

void TestSiteLinks::formPostFailures()
{
    QFETCH(QString, url);
    QFETCH(int, status);
    server->serve("http://forms.example.test/broken.php", HttpResponse::error(500));
    // The HttpStatusError handler comes first, so a status failure lands there even if it is also
    // a ProgramError. Rows with status 0 must end in the second handler with a non-empty message.
    try {
        PostMultipartForm(url, {{"url", "x"}});
        QFAIL("the post did not fail");
    } catch (const HttpStatusError &error) {
        QCOMPARE(error.status(), status);
    } catch (const ProgramError &error) {
        QCOMPARE(status, 0);
        QVERIFY(!error.message().isEmpty());
    }
}

// The server takes the request and never answers. With the extra 500 argument, the post must end
// by itself in a plain ProgramError that says it gave up, after exactly one request.
void TestSiteLinks::formPostGivesUpOnSilentServer()
{
    server->serve("http://forms.example.test/silent.php", HttpResponse::silent());
    try {
        PostMultipartForm("http://forms.example.test/silent.php", {{"url", "x"}}, 500);
        QFAIL("the post did not fail");
    } catch (const HttpStatusError &) {
        QFAIL("a silent server gave a status");
    } catch (const ProgramError &error) {
        QVERIFY2(error.message().contains("given up"), qPrintable(error.message()));
    }
    QCOMPARE(server->requestCount(), 1);
}

// Builds the test executable's main, which runs every private slot above, each data-driven one
// once per row.
QTEST_MAIN(TestSiteLinks)
#include "tst_sitelinks.moc"
