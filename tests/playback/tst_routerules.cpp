// Which player an item goes to, the links cut from tv-links and Veoh pages, the page
// client's redirect rules and the download command's address rewrites.
#include <QTest>

#include "common/LoopbackHttpServer.h"
#include "platform/FormPost.h"
#include "platform/PageClient.h"
#include "platform/ProgramError.h"
#include "settings/SiteHosts.h"
#include "playback/RouteRules.h"
#include "playback/SiteLinks.h"

#include <memory>

// QTest::addColumn and QFETCH can only carry types known to the meta-type system, so these three
// types are registered here to be usable as data columns.
Q_DECLARE_METATYPE(RoutePlayer)
Q_DECLARE_METATYPE(TvLinksAction)
Q_DECLARE_METATYPE(RedirectAction::Kind)

namespace {

// Bytes that are not text around the given text.
QByteArray binary(const QByteArray &inside)
{
    // The explicit sizes 3 and 2 keep the NUL bytes; without them the literals would stop at their
    // first "\0". The result is 3 bytes, then inside, then 2 bytes.
    return QByteArray("\0\xff\x01", 3) + inside + QByteArray("\0\x80", 2);
}

QString latin1(const QByteArray &bytes)
{
    // fromLatin1 turns each byte into the character with the same code, so every byte from 0x00 to
    // 0xff survives as one QChar; "\xfe\xfd" becomes the two characters U+00FE and U+00FD.
    return QString::fromLatin1(bytes);
}

} // namespace

// QTest runs initTestCase once, then init and cleanup around each test function, and around each
// of its data rows.
class TestRouteRules : public QObject
{
    Q_OBJECT

private slots:
    // Builds the state shared by the whole run: the site hosts are reset, then the loopback server
    // is started, then the application proxy is pointed at it.
    void initTestCase();
    // Runs before each row, so request counts and the page client start fresh every time.
    void init();
    // After this reset, requests.getPage must not be called until init makes a new client, because
    // the lambda reads client at call time.
    void cleanup();

    void routeByAddress_data();
    void routeByAddress();
    void tvLinksPage_data();
    void tvLinksPage();
    void veohPage_data();
    void veohPage();
    void redirectRules_data();
    void redirectRules();

    // The download rewrite tests come in four kinds: cases that must not fetch anything, cases
    // that fetch a site page, a tv-links page that keeps the thumbnail flag, and fetch failures.
    void downloadRewriteWithoutRequests_data();
    void downloadRewriteWithoutRequests();
    void downloadRewriteOfSitePages_data();
    void downloadRewriteOfSitePages();
    void downloadRewriteOfTvLinksKeepsThumbnail_data();
    void downloadRewriteOfTvLinksKeepsThumbnail();
    void downloadRewriteFetchFailureRaises();

private:
    // Lives for the whole run; only its recorded requests are cleared per row.
    std::unique_ptr<LoopbackHttpServer> server;
    // Declared after server, so it is destroyed first, and the proxy never outlives the server it
    // points at.
    std::unique_ptr<ScopedApplicationProxy> viaServer;
    std::unique_ptr<TPageClient> client;
    // The callbacks RewriteDownloadAddress uses to reach the network; init refills them for every
    // row.
    SiteRequests requests;
};

void TestRouteRules::initTestCase()
{
    ResetSiteHosts();
    server = std::make_unique<LoopbackHttpServer>();
    // A failure here in initTestCase stops the whole run, since no later test could reach the
    // server.
    QVERIFY(server->isListening());
    // From here on, requests made through the application proxy to the sites' host names reach the
    // loopback server, which records the host of each one.
    viaServer = std::make_unique<ScopedApplicationProxy>(server->proxy());
}

void TestRouteRules::init()
{
    // Without this, requestCount in a row would also count earlier rows' requests.
    server->clearRequests();
    client = std::make_unique<TPageClient>();
    // Captures this rather than the client pointer, so each call uses the client made for the
    // current row.
    requests.getPage = [this](const QString &url) { return client->Get(url); };
    // Form posts go straight to PostMultipartForm and do not use the page client.
    requests.postForm = [](const QString &url, const FormFields &fields) { return PostMultipartForm(url, fields); };
}

void TestRouteRules::cleanup()
{
    client.reset();
}

void TestRouteRules::routeByAddress_data()
{
    QTest::addColumn<QString>("address");
    // rule is the number of the rule in DecideRoute that made the decision, and handedOn is the
    // address given to the chosen player.
    QTest::addColumn<int>("rule");
    QTest::addColumn<RoutePlayer>("player");
    QTest::addColumn<QString>("handedOn");

    using P = RoutePlayer;
    // Rule 1 appends the text after "download/" plus ".divx" to this play address, so 1234 gives
    // podnixPlay + "1234.divx". A query after the number stays in the name, and an address without
    // "download/" is appended whole.
    const QString podnixPlay = QStringLiteral("http://www.podnix.com/en/videos/play/");
    QTest::newRow("1 Podnix beta download page")
        << "http://beta.podnix.com/en/videos/download/1234" << 1 << P::Engine << podnixPlay + "1234.divx";
    QTest::newRow("1 Podnix beta before any extension")
        << "http://beta.podnix.com/en/videos/download/55?f=a.flv" << 1 << P::Engine << podnixPlay + "55?f=a.flv.divx";
    QTest::newRow("1 Podnix beta other page kept whole")
        << "http://beta.podnix.com/en/videos/watch/9" << 1 << P::Engine
        << podnixPlay + "http://beta.podnix.com/en/videos/watch/9.divx";
    // Streams are checked as rule 2, before the ".flv" test of rule 4, so an mms address ending in
    // .flv still goes to the engine.
    QTest::newRow("2 stream") << "mms://media.example.test/live" << 2 << P::Engine << "mms://media.example.test/live";
    QTest::newRow("2 before .flv") << "mms://media.example.test/a.flv" << 2 << P::Engine << "mms://media.example.test/a.flv";
    // The extension tests match anywhere in the address: ".asf" here sits before a query string.
    QTest::newRow("3 asf") << "http://media.example.test/show.asf?x=1" << 3 << P::Engine << "http://media.example.test/show.asf?x=1";
    QTest::newRow("4 flv") << "http://media.example.test/clip.flv" << 4 << P::FlashVideo << "http://media.example.test/clip.flv";
    // A Windows path is tested just like a web address.
    QTest::newRow("4 local flv") << "c:\\videos\\clip.flv" << 4 << P::FlashVideo << "c:\\videos\\clip.flv";
    // The .flv rule comes before the .avi rule, so an address holding both goes to the Flash video
    // player.
    QTest::newRow("4 before avi") << "http://m.example.test/clip.flv?alt=clip.avi" << 4 << P::FlashVideo
                                  << "http://m.example.test/clip.flv?alt=clip.avi";
    QTest::newRow("5 avi in a query") << "http://m.example.test/get?name=clip.avi&id=3" << 5 << P::Engine
                                      << "http://m.example.test/get?name=clip.avi&id=3";
    QTest::newRow("6 divx") << "http://m.example.test/movie.divx" << 6 << P::Engine << "http://m.example.test/movie.divx";
    QTest::newRow("7 mpg") << "/home/user/films/holiday.mpg" << 7 << P::Engine << "/home/user/films/holiday.mpg";
    QTest::newRow("8 mp4") << "http://m.example.test/clip.mp4" << 8 << P::Engine << "http://m.example.test/clip.mp4";
    // Rule 9 accepts both separator styles. It comes after the extension rules: the .avi row below
    // stops at rule 5 even inside the downloads folder.
    QTest::newRow("9 downloaded file")
        << "C:\\Program Files\\output\\data\\downloads\\Cats.wmv" << 9 << P::Downloaded
        << "C:\\Program Files\\output\\data\\downloads\\Cats.wmv";
    QTest::newRow("9 downloaded file, this platform's separators")
        << "/opt/output/data/downloads/Cats.wmv" << 9 << P::Downloaded << "/opt/output/data/downloads/Cats.wmv";
    QTest::newRow("5 downloaded avi goes by its extension")
        << "/opt/output/data/downloads/Cats.avi" << 5 << P::Engine << "/opt/output/data/downloads/Cats.avi";
    // The Google player goes to no player at all, with its address unchanged.
    QTest::newRow("10 Google player") << "http://video.google.com/googleplayer.swf?docId=-7133" << 10 << P::Nothing
                                      << "http://video.google.com/googleplayer.swf?docId=-7133";
    // Rules 11 and 14 hand on the page address unchanged for a later page fetch, which
    // DecideTvLinks or VeohMovieAddress then reads.
    QTest::newRow("11 tv-links") << "http://www.tv-links.co.uk/show/1234" << 11 << P::TvLinksPage
                                 << "http://www.tv-links.co.uk/show/1234";
    QTest::newRow("12 Stage6 media") << "http://video.stage6.com/1234567/" << 12 << P::EngineDivx
                                     << "http://video.stage6.com/1234567/";
    QTest::newRow("13 Guba upload server") << "http://free.guba.com/uploaditem/3000/original" << 13 << P::EngineDivx
                                           << "http://free.guba.com/uploaditem/3000/original";
    QTest::newRow("14 Veoh") << "http://www.veoh.com/videos/v123abc" << 14 << P::VeohPage
                             << "http://www.veoh.com/videos/v123abc";
    QTest::newRow("15 YouTube page") << "http://www.youtube.com/watch?v=abcdefghijk" << 15 << P::FlashVideo
                                     << "http://www.youtube.com/watch?v=abcdefghijk";
    QTest::newRow("15 upper-case extension") << "http://m.example.test/CLIP.AVI" << 15 << P::FlashVideo
                                             << "http://m.example.test/CLIP.AVI";
    QTest::newRow("15 upper-case stream") << "MMS://m.example.test/live" << 15 << P::FlashVideo << "MMS://m.example.test/live";
    QTest::newRow("15 quotes and blanks") << "http://m.example.test/\"a b\" c" << 15 << P::FlashVideo
                                          << "http://m.example.test/\"a b\" c";
    // An empty address matches no rule and lands on the fallback with an empty address.
    QTest::newRow("15 empty") << "" << 15 << P::FlashVideo << "";
}

void TestRouteRules::routeByAddress()
{
    QFETCH(QString, address);
    QFETCH(int, rule);
    QFETCH(RoutePlayer, player);
    QFETCH(QString, handedOn);

    // DecideRoute works on the text alone, so these rows need no server.
    const RouteDecision decision = DecideRoute(address);
    QCOMPARE(decision.rule, rule);
    QCOMPARE(decision.player, player);
    QCOMPARE(decision.address, handedOn);
}

void TestRouteRules::tvLinksPage_data()
{
    QTest::addColumn<QString>("page");
    // Rules here are letters a to e rather than numbers, checked in that order.
    QTest::addColumn<char>("rule");
    QTest::addColumn<TvLinksAction>("action");
    QTest::addColumn<QString>("link");

    using A = TvLinksAction;
    // Rule a takes the first value="..." text, up to its closing quote.
    QTest::newRow("a Google Video player")
        << "<object width=\"400\"><param name=\"movie\" value=\"http://video.google.com/googleplayer.swf?"
           "docId=-4093&hl=en\"></param><embed src=\"http://video.google.com/googleplayer.swf\"></object>"
        << 'a' << A::GoogleVideoPlayer << "http://video.google.com/googleplayer.swf?docId=-4093&hl=en";
    // Rule a is checked before rule b, so a page holding both a Google player and a go.divx source
    // is decided by rule a.
    QTest::newRow("a wins over go.divx")
        << "<param value=\"http://video.google.com/p.swf\"> <param name=\"src\" value=\"http://t/1/go.divx\">"
        << 'a' << A::GoogleVideoPlayer << "http://video.google.com/p.swf";
    // Rule b takes the value of the src parameter.
    QTest::newRow("b DivX go-link")
        << "<object classid=\"clsid:67DABFBF\"><param name=\"custommode\" value=\"Stage6\" />"
           "<param name=\"src\" value=\"http://www.tv-links.co.uk/divx/87213/go.divx\"><embed type=\"video/divx\">"
        << 'b' << A::EngineDivx << "http://www.tv-links.co.uk/divx/87213/go.divx";
    // Rule b is checked before the videoFile rule c.
    QTest::newRow("b wins over videoFile")
        << "videoFile: x, <param name=\"src\" value=\"http://t/9/go.divx\">" << 'b' << A::EngineDivx << "http://t/9/go.divx";
    // The text between "videoFile:" (with its blanks and an optional quote) and the comma.
    QTest::newRow("c videoFile in double quotes")
        << "<script>player({ videoFile: \"http://tv.example.test/clip.flv\", autoStart: true });</script>"
        << 'c' << A::FlashVideo << "http://tv.example.test/clip.flv";
    // Single quotes are stripped like double quotes, and the query's "&" is kept.
    QTest::newRow("c videoFile in single quotes")
        << "so.addVariable({videoFile: 'http://tv.example.test/a.flv?x=1&y=2', width: 400});"
        << 'c' << A::FlashVideo << "http://tv.example.test/a.flv?x=1&y=2";
    // Without quotes, the link runs up to the comma.
    QTest::newRow("c videoFile without quotes")
        << "var cfg = { videoFile: http://tv.example.test/b.flv, autoStart: true };"
        << 'c' << A::FlashVideo << "http://tv.example.test/b.flv";
    // Inside quotes, the link ends at the closing quote, so a comma within it is kept.
    QTest::newRow("c comma inside the quotes")
        << "videoFile:  \"http://tv.example.test/c,d.flv\",x" << 'c' << A::FlashVideo << "http://tv.example.test/c,d.flv";
    // An unquoted link with no comma after it still gives rule c, but with an empty link.
    QTest::newRow("c no comma after an unquoted link")
        << "videoFile: http://tv.example.test/e.flv }" << 'c' << A::FlashVideo << "";
    // Rule d takes the flashvars value of a Guba page, not its embed src.
    QTest::newRow("d Guba movie")
        << "<embed src=\"http://www.guba.com/f/root.swf\"><param name=\"flashvars\" "
           "value=\"http://www.guba.com/playerlink?bid=3000123456\"><param name=\"q\" value=\"high\">"
        << 'd' << A::GubaMovie << "http://www.guba.com/playerlink?bid=3000123456";
    // Rule e is the fallback: the link is the src text up to the quote before border.
    QTest::newRow("e linked image")
        << "<p><a href=\"/out\"><img src=\"http://www.tv-links.co.uk/go/77123\" border=\"0\" alt=\"play\"></a></p>"
        << 'e' << A::FollowRedirects << "http://www.tv-links.co.uk/go/77123";

    // Pages without the markers: the arithmetic runs on position 0.
    QTest::newRow("a without value marker")
        << "see http://video.google.com/x \"q\"" << 'a' << A::GoogleVideoPlayer << "tp://video.google.com/x ";
    // Without name="src" the cut still yields text, here just "go.divx".
    QTest::newRow("b without source-name marker")
        << "<a href=\"http://t/go.divx\">" << 'b' << A::EngineDivx << "go.divx";
    // No closing quote after value=" gives an empty link.
    QTest::newRow("d without value end") << "guba.com value=\"abc" << 'd' << A::GubaMovie << "";
    // An img without border, or an empty page, gives rule e with an empty link.
    QTest::newRow("e without border") << "<img src=\"a.gif\">" << 'e' << A::FollowRedirects << "";
    QTest::newRow("e empty page") << "" << 'e' << A::FollowRedirects << "";
    // Non-text bytes around the markers do not stop the cut, and the high bytes come back
    // unchanged as Latin-1 characters.
    QTest::newRow("e binary page")
        << latin1(binary("src=\"\xfe\xfd\" border=\"0\"")) << 'e' << A::FollowRedirects << latin1("\xfe\xfd");
}

void TestRouteRules::tvLinksPage()
{
    QFETCH(QString, page);
    QFETCH(char, rule);
    QFETCH(TvLinksAction, action);
    QFETCH(QString, link);

    // DecideTvLinks reads only the page text and makes no request.
    const TvLinksDecision decision = DecideTvLinks(page);
    QCOMPARE(decision.rule, rule);
    QCOMPARE(decision.action, action);
    QCOMPARE(decision.link, link);
}

void TestRouteRules::veohPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("movie");
    // The movie address is the href text after the video_src marker, up to the closing quote and
    // "/>".
    QTest::newRow("video source link")
        << "<head><link rel=\"video_src\" href=\"http://www.veoh.com/videodetails2.swf?permalinkId=v123abc&id=anonymous\"/>"
           "<link rel=\"image_src\" href=\"http://img.veoh.com/v123abc.jpg\"/></head>"
        << "http://www.veoh.com/videodetails2.swf?permalinkId=v123abc&id=anonymous";
    // Without the marker the cut starts at the page's 18th character.
    QTest::newRow("no marker") << "<html><head><link href=\"style.css\"/></head>" << " href=\"style.css";
    // Without a closing "/>" after the href, the result is empty.
    QTest::newRow("no tag end") << "<link rel=\"video_src\" href=\"http://x/y.swf\">" << "";
    QTest::newRow("empty page") << "" << "";
    // As with tv-links pages, high bytes in the cut come back as Latin-1 characters.
    QTest::newRow("binary page") << latin1(binary("\"video_src\" href=\"\xc3(\"/>")) << latin1("\xc3(");
}

void TestRouteRules::veohPage()
{
    QFETCH(QString, page);
    QFETCH(QString, movie);
    QCOMPARE(VeohMovieAddress(page), movie);
}

void TestRouteRules::redirectRules_data()
{
    QTest::addColumn<QString>("destination");
    // rule is the number of the redirect rule that decided, and address is the address to play.
    QTest::addColumn<int>("rule");
    QTest::addColumn<RedirectAction::Kind>("kind");
    QTest::addColumn<QString>("address");

    using K = RedirectAction::Kind;
    // Rule 1 takes everything after "file=".
    QTest::newRow("1 old player")
        << "http://www.tv-links.co.uk/oldplayer.swf?file=http://media.example.test/v/88.flv" << 1 << K::PlayFlashVideo
        << "http://media.example.test/v/88.flv";
    // Without "file=", the cut begins at index 4, so only the leading "http" is lost.
    QTest::newRow("1 old player without file=")
        << "http://x.example.test/oldplayer" << 1 << K::PlayFlashVideo << "://x.example.test/oldplayer";
    // The oldplayer rule comes before the tudu rule 4.
    QTest::newRow("1 wins over tudu")
        << "http://tudu.example.test/oldplayer?file=a.flv" << 1 << K::PlayFlashVideo << "a.flv";
    // Rule 2 moves the bid value onto the Guba watch address: bid=3000123456 gives
    // .../watch/3000123456.
    QTest::newRow("2 Guba root movie")
        << "http://www.guba.com/f/root.swf?bid=3000123456" << 2 << K::PlayMedia << "http://www.guba.com/watch/3000123456";
    // Rule 3 plays the file address with "&.flv" appended.
    QTest::newRow("3 flv player")
        << "http://www.tv-links.co.uk/flvplayer.swf?file=http://media.example.test/clip.flv" << 3
        << K::PlayFlashVideo << "http://media.example.test/clip.flv&.flv";
    // A file ending in .rar plays nothing, and its address is empty.
    QTest::newRow("3 rar file plays nothing")
        << "http://www.tv-links.co.uk/flvplayer.swf?file=http://media.example.test/clip.rar" << 3 << K::Nothing << "";
    // Only a ".rar" after "file=" counts; one in the host name is ignored.
    QTest::newRow("3 rar before the file does not count")
        << "http://files.rar.example.test/flvplayer.swf?file=http://m.example.test/c.flv" << 3 << K::PlayFlashVideo
        << "http://m.example.test/c.flv&.flv";
    // A tudu destination plays as Flash video with its address unchanged.
    QTest::newRow("4 tudu") << "http://www.tudu.example.test/v/1" << 4 << K::PlayFlashVideo << "http://www.tudu.example.test/v/1";
    QTest::newRow("5 anything else") << "http://www.example.test/next" << 5 << K::Nothing << "";
    // A Guba address without root.swf is not rule 2 and falls to the fallback.
    QTest::newRow("5 Guba without root") << "http://www.guba.com/watch/1" << 5 << K::Nothing << "";
    QTest::newRow("5 empty") << "" << 5 << K::Nothing << "";
}

void TestRouteRules::redirectRules()
{
    QFETCH(QString, destination);
    QFETCH(int, rule);
    QFETCH(RedirectAction::Kind, kind);
    QFETCH(QString, address);

    const RedirectAction action = ClassifyRedirect(destination);
    QCOMPARE(action.rule, rule);
    QCOMPARE(action.kind, kind);
    QCOMPARE(action.address, address);
}

void TestRouteRules::downloadRewriteWithoutRequests_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("thumbnailBefore");
    QTest::addColumn<QString>("rewritten");
    // thumbnail is the flag the rewrite returns; thumbnailBefore is the flag passed in.
    QTest::addColumn<bool>("thumbnail");

    const QString podnixPlay = QStringLiteral("http://www.podnix.com/en/videos/play/");
    // Every Podnix host form rewrites to the play address and clears the thumbnail flag, even when
    // it was set.
    QTest::newRow("Podnix beta") << "http://beta.podnix.com/en/videos/download/1234" << true << podnixPlay + "1234.divx" << false;
    QTest::newRow("Podnix domain") << "http://podnix.com/en/videos/download/55" << true << podnixPlay + "55.divx" << false;
    QTest::newRow("Podnix www") << "http://www.podnix.com/en/videos/download/77" << false << podnixPlay + "77.divx" << false;
    QTest::newRow("Podnix other page")
        << "http://www.podnix.com/en/videos/watch/8" << false << podnixPlay + "http://www.podnix.com/en/videos/watch/8.divx" << false;
    // A Stage6 page keeps its address but sets the thumbnail flag, even when it was off.
    QTest::newRow("Stage6 page") << "http://stage6.divx.com/user/ann/video/1234/clip" << false
                                 << "http://stage6.divx.com/user/ann/video/1234/clip" << true;
    // Any other address keeps both its text and the flag it came with.
    QTest::newRow("other, flag off stays") << "http://media.example.test/file.avi" << false << "http://media.example.test/file.avi" << false;
    QTest::newRow("other, flag on stays") << "http://media.example.test/file.avi" << true << "http://media.example.test/file.avi" << true;
    QTest::newRow("quotes and blanks") << "http://m.example.test/\"a b\".avi" << true << "http://m.example.test/\"a b\".avi" << true;
}

void TestRouteRules::downloadRewriteWithoutRequests()
{
    QFETCH(QString, address);
    QFETCH(bool, thumbnailBefore);
    QFETCH(QString, rewritten);
    QFETCH(bool, thumbnail);

    const DownloadRewrite result = RewriteDownloadAddress(address, requests, thumbnailBefore);
    QCOMPARE(result.address, rewritten);
    QCOMPARE(result.thumbnail, thumbnail);
    // Proves these rewrites work on the text alone, without fetching a page.
    QCOMPARE(server->requestCount(), 0);
}

void TestRouteRules::downloadRewriteOfSitePages_data()
{
    QTest::addColumn<QString>("address");
    // serveAt is the page the rewrite fetches; for Google Video it is a keepvid.com page rather
    // than the item's own address.
    QTest::addColumn<QString>("serveAt");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("rewritten");

    // The url variable is percent-decoded and "&.flv" is appended.
    QTest::newRow("dailymotion")
        << "http://www.dailymotion.com/video/x1abc" << "http://www.dailymotion.com/video/x1abc"
        << QByteArray("so.addVariable(\"url\", \"http%3A%2F%2Fwww.dailymotion.com%2Fget%2F1.flv\");")
        << "http://www.dailymotion.com/get/1.flv&.flv";
    QTest::newRow("youtube")
        << "http://www.youtube.com/watch?v=abcdefghijk" << "http://www.youtube.com/watch?v=abcdefghijk"
        << QByteArray("<script>var u='/watch_fullscreen?fs=1&video_id=abcdefghijk&t=TOKEN7&hl=en';</script>")
        << "http://www.youtube.com/get_video.php?video_id=abcdefghijk&t=T&t=TOKEN7&.flv";
    // In the Guba link, "original" becomes "flash", and "&.flv" is appended.
    QTest::newRow("guba")
        << "http://www.guba.com/watch/3000123456" << "http://www.guba.com/watch/3000123456"
        << QByteArray("<embed flashvars=\"url=http://free.guba.com/uploaditem/3000123456/original\">")
        << "http://free.guba.com/uploaditem/3000123456/flash&.flv";
    // The link is cut before "&sigh=".
    QTest::newRow("Google Video")
        << "http://video.google.com/videoplay?docid=-7133" << "http://keepvid.com/keepvid.php"
        << QByteArray("<a href=\"http://vp.video.google.com/videodownload?version=0&secureurl=uQAAAHx&sigh=S1\">")
        << "http://vp.video.google.com/videodownload?version=0&secureurl=uQAAAHx";
}

void TestRouteRules::downloadRewriteOfSitePages()
{
    QFETCH(QString, address);
    QFETCH(QString, serveAt);
    QFETCH(QByteArray, answer);
    QFETCH(QString, rewritten);
    server->serve(serveAt, HttpResponse::text(answer));

    // Each pass fetches the page again, which is why two requests are expected. The thumbnail flag
    // comes out false whether it went in on or off.
    for (const bool before : {false, true}) {
        const DownloadRewrite result = RewriteDownloadAddress(address, requests, before);
        QCOMPARE(result.address, rewritten);
        QCOMPARE(result.thumbnail, false);
    }
    QCOMPARE(server->requestCount(), 2);
    // The first request went to the serveAt host, so the Google Video rewrite asks keepvid.com.
    QCOMPARE(server->requests()[0].host, QUrl(serveAt).host());
}

void TestRouteRules::downloadRewriteOfTvLinksKeepsThumbnail_data()
{
    QTest::addColumn<bool>("thumbnailBefore");
    QTest::newRow("flag off") << false;
    QTest::newRow("flag on") << true;
}

void TestRouteRules::downloadRewriteOfTvLinksKeepsThumbnail()
{
    QFETCH(bool, thumbnailBefore);
    // The page has a src parameter with a go.divx link, so rule b of DecideTvLinks applies.
    server->serve("http://www.tv-links.co.uk/show/55",
                  HttpResponse::text("<object><param name=\"src\" value=\"http://www.tv-links.co.uk/divx/55/go.divx\">"
                                     "</object>"));

    const DownloadRewrite result =
        RewriteDownloadAddress("http://www.tv-links.co.uk/show/55", requests, thumbnailBefore);
    QCOMPARE(result.address, QStringLiteral("http://www.tv-links.co.uk/divx/55/go.divx"));
    // Unlike the Podnix and Stage6 cases, a tv-links rewrite leaves the flag as it was passed in.
    QCOMPARE(result.thumbnail, thumbnailBefore);
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(server->requests()[0].host, QStringLiteral("www.tv-links.co.uk"));
}

void TestRouteRules::downloadRewriteFetchFailureRaises()
{
    // A 500 answer must surface as a thrown HttpStatusError, not as a rewritten address.
    server->serve("http://www.tv-links.co.uk/show/gone", HttpResponse::error(500));
    QVERIFY_THROWS_EXCEPTION(HttpStatusError,
                             RewriteDownloadAddress("http://www.tv-links.co.uk/show/gone", requests, true));
    // The YouTube path raises in the same way on a 404.
    server->serve("http://www.youtube.com/watch?v=gone", HttpResponse::error(404));
    QVERIFY_THROWS_EXCEPTION(HttpStatusError,
                             RewriteDownloadAddress("http://www.youtube.com/watch?v=gone", requests, true));
}

// QTEST_MAIN provides main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestRouteRules)
#include "tst_routerules.moc"
