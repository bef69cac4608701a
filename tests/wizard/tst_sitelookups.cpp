// What the item editor knows about the video sites, without a window: the addresses it
// builds, the tab an address belongs to, and what it reads from the sites' video pages.
#include "wizard/SiteTestHosts.h"
#include "settings/SiteHosts.h"
#include "wizard/SiteLookups.h"

#include <QTest>

// Lets SiteTab values be stored in QtTest data columns and compared with QCOMPARE.
Q_DECLARE_METATYPE(SiteTab)

namespace {

// A run of n x characters, used to set exact distances between markers, as in the 100-character
// rows of stage6Cut.
QString filler(int n)
{
    return QString(n, QLatin1Char('x'));
}

} // namespace

// Every lookup here reads the site hosts set at the time of the call, so each test function starts
// from TestHosts, and the built-in hosts are put back once the class is done.
class SiteLookupsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, undoing what addressesFollowTheHostsInForce and
    // builtInPodnixTitleMarker change, so later functions see the test hosts again.
    void init() { SetSiteHosts(TestHosts()); }
    void cleanupTestCase() { ResetSiteHosts(); }

    void addressesFollowTheHostsInForce();
    void builtInPodnixTitleMarker();
    void tabForAddress_data();
    void tabForAddress();
    void stage6Cut_data();
    void stage6Cut();
    void podnixPage_data();
    void podnixPage();
    void podnixAddress_data();
    void podnixAddress();
    void jooxNumber_data();
    void jooxNumber();
    void textOrBinary_data();
    void textOrBinary();
};

void SiteLookupsTest::addressesFollowTheHostsInForce()
{
    // Each address is built from the hosts in force when it is asked for, as the moved media host
    // further down shows.
    QCOMPARE(Stage6SiteRoot(), QStringLiteral("http://stage6.site.test/"));
    QCOMPARE(Stage6VideoPageRoot(), QStringLiteral("http://stage6.site.test/video/"));
    QCOMPARE(Stage6MediaAddress(QStringLiteral("1234567")), QStringLiteral("http://video.stage6.test/1234567/.divx"));
    QCOMPARE(Stage6ThumbnailAddress(QStringLiteral("1234567")),
             QStringLiteral("http://images.stage6.test/video_images/1234567t.jpg"));
    QCOMPARE(PodnixPlayRoot(), QStringLiteral("http://www.podnix.test/en/videos/play/"));
    // The prefixes stripped from a page address are the beta download page and the show pages on
    // both hosts; a download page on the main host is not among them.
    QCOMPARE(PodnixStripPrefixes(), (QStringList{QStringLiteral("http://beta.podnix.test/en/videos/download/"),
                                                 QStringLiteral("http://www.podnix.test/en/videos/show/"),
                                                 QStringLiteral("http://beta.podnix.test/en/videos/show/")}));
    // The marker is <title>, then the Podnix domain with its first letter in capitals, then a
    // blank and a dash.
    QCOMPARE(PodnixTitleMarker(), QStringLiteral("<title>Podnix.test -"));
    QCOMPARE(PodnixExampleAddress(), QStringLiteral("http://www.podnix.test/en/videos/show/5243.html"));
    QCOMPARE(JooxExampleAddress(), QStringLiteral("http://joox.test/cat/244/id/1263283"));

    // Moving a host moves what is built from it.
    SiteHosts moved = TestHosts();
    // A host may carry a port; it goes into the address as it stands.
    moved.Stage6MediaHost = QStringLiteral("127.0.0.1:8080");
    SetSiteHosts(moved);
    QCOMPARE(Stage6MediaAddress(QStringLiteral("7")), QStringLiteral("http://127.0.0.1:8080/7/.divx"));
}

void SiteLookupsTest::builtInPodnixTitleMarker()
{
    // Puts back the built-in hosts for this function only; init installs the test hosts again
    // before the next one.
    ResetSiteHosts();
    // The built-in domain gives the 19-character marker the site's pages start their title with.
    QCOMPARE(PodnixTitleMarker(), QStringLiteral("<title>Podnix.com -"));
    // <title> is 7 characters, Podnix.com is 10, and the closing blank and dash are 2, making 19.
    QCOMPARE(PodnixTitleMarker().size(), 19);
    const PodnixPage page = ReadPodnixPage(QStringLiteral("<title>Podnix.com - Holiday</title>"));
    // The title is everything between the marker and </title>, including the blank that follows
    // the dash.
    QCOMPARE(page.title, QStringLiteral(" Holiday"));
    QVERIFY(page.problem.isEmpty());
}

void SiteLookupsTest::tabForAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<SiteTab>("tab");

    QTest::newRow("stage6 media") << "http://video.stage6.test/1234567/.divx" << SiteTab::Stage6;
    QTest::newRow("youtube") << "http://www.youtube.test/watch?v=abc" << SiteTab::Youtube;
    QTest::newRow("google video") << "http://video.google.test/videoplay?docid=-42" << SiteTab::GoogleVideo;
    QTest::newRow("dailymotion") << "http://www.dailymotion.test/video/x1" << SiteTab::Dailymotion;
    QTest::newRow("guba") << "http://www.guba.test/watch/3000" << SiteTab::Guba;
    QTest::newRow("podnix play") << "http://www.podnix.test/en/videos/play/5243.divx" << SiteTab::Podnix;
    QTest::newRow("podnix beta") << "http://beta.podnix.test/en/videos/show/5243.html" << SiteTab::Podnix;
    QTest::newRow("joox") << "http://www.joox.test/cat/244/id/1263283" << SiteTab::Joox;

    // The first marker in order wins when two occur.
    QTest::newRow("stage6 before youtube")
        << "http://www.youtube.test/watch?next=http://video.stage6.test/1/.divx" << SiteTab::Stage6;
    QTest::newRow("youtube before podnix") << "http://www.youtube.test/watch?from=podnix.test/" << SiteTab::Youtube;
    QTest::newRow("guba before joox") << "http://www.guba.test/watch?ref=joox.test/5" << SiteTab::Guba;
    QTest::newRow("podnix before joox") << "http://www.podnix.test/x?ref=joox.test/5" << SiteTab::Podnix;

    // The markers are whole and case-sensitive.
    QTest::newRow("youtube without slash") << "http://www.youtube.test" << SiteTab::Other;
    QTest::newRow("youtube over https") << "https://www.youtube.test/watch?v=abc" << SiteTab::Other;
    QTest::newRow("youtube in capitals") << "http://WWW.YOUTUBE.TEST/watch?v=abc" << SiteTab::Other;
    // Only the Stage6 media host picks the Stage6 tab; an address on the Stage6 site host, even a
    // video page, gives Other.
    QTest::newRow("stage6 site page") << "http://stage6.site.test/video/1234567" << SiteTab::Other;
    QTest::newRow("local file") << "/home/user/videos/clip.avi" << SiteTab::Other;
    QTest::newRow("empty") << "" << SiteTab::Other;
}

void SiteLookupsTest::tabForAddress()
{
    QFETCH(QString, address);
    QFETCH(SiteTab, tab);
    QCOMPARE(SiteTabForAddress(address), tab);
}

void SiteLookupsTest::stage6Cut_data()
{
    // Columns: the page text, the video number and title read from it, and whether the cut
    // reported no problem.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("usable");

    // Laid out like the site's video pages: the player's parameters, then the heading.
    const QString head = QStringLiteral("<html><head><title>Stage6</title></head><body>") + filler(300)
                         + QStringLiteral("<param name=\"flashvars\" value=\"video_id=1263283&amp;autoplay=0\">")
                         + filler(300);
    // The number is the digits after the first video_id=, and the title is the text between
    // </span> and the </h1> after it.
    QTest::newRow("found") << head + "<div class=\"v\"><h1><span class=\"l\">Video:</span>Clip name</h1></div>"
                           << "1263283" << "Clip name" << true;
    QTest::newRow("first video_id wins")
        << "video_id=1111111 video_id=2222222 <h1><span>V:</span>Two</h1>" << "1111111" << "Two" << true;
    // The number has no fixed length: it stops at the ampersand, giving 12345.
    QTest::newRow("shorter number ends at the first non-digit")
        << "a video_id=12345&x=1 <h1><span>V:</span>Short id</h1>" << "12345" << "Short id" << true;
    // The two parts are read independently, so the heading may come before the number in the page.
    QTest::newRow("h1 within the first 100 characters")
        << "<h1><span>V:</span>Early</h1>" + filler(500) + "video_id=7654321" << "7654321" << "Early" << true;
    // From the start of </span> to </h1> there may be at most 100 characters: 7 for </span> plus
    // 93 of filler makes exactly 100.
    QTest::newRow("span exactly 100 characters before h1")
        << "video_id=1234567 </span>" + filler(93) + "</h1>" << "1234567" << filler(93) << true;
    QTest::newRow("entity references stay as the page has them")
        << head + "<h1><span>V:</span>Tom &amp; Jerry &lt;3</h1>" << "1263283" << "Tom &amp; Jerry &lt;3" << true;
    // CR and LF are deleted, not turned into blanks, so the words join as Clipname.
    QTest::newRow("line breaks removed")
        << head + "<h1><span>V:</span>\r\nClip\nname\r\n</h1>" << "1263283" << "Clipname" << true;
    QTest::newRow("blank after span kept") << head + "<h1><span>V:</span> Clip </h1>" << "1263283" << " Clip " << true;

    QTest::newRow("no h1") << head + "<h2><span>V:</span>Clip name</h2>" << "1263283" << "" << false;
    QTest::newRow("no span") << head + "<h1>Clip name</h1>" << "1263283" << "" << false;
    // One more filler character puts </span> 101 characters before </h1>, so no title is read.
    QTest::newRow("span more than 100 characters before h1")
        << "video_id=1234567 </span>" + filler(94) + "</h1>" << "1234567" << "" << false;
    QTest::newRow("span after h1") << head + "<h1>Clip name</h1><span>V:</span>" << "1263283" << "" << false;
    QTest::newRow("empty title") << head + "<h1><span>V:</span></h1>" << "1263283" << "" << false;
    // Once the line breaks are gone, two blanks are left. The title keeps them, but a title of
    // nothing but blanks is reported as a problem.
    QTest::newRow("blank title") << head + "<h1><span>V:</span> \r\n </h1>" << "1263283" << "  " << false;
    // Without video_id the title is still read; a failure of either part is enough for a problem.
    QTest::newRow("no video_id") << "<h1><span>V:</span>Clip name</h1>" << "" << "Clip name" << false;
    QTest::newRow("video_id without digits")
        << "video_id=&amp; <h1><span>V:</span>Clip name</h1>" << "" << "Clip name" << false;
    QTest::newRow("video_id at the very end") << "<h1><span>V:</span>Clip name</h1>video_id=" << "" << "Clip name"
                                              << false;
    QTest::newRow("empty page") << "" << "" << "" << false;
    QString binary = head + "<h1><span>V:</span>Clip name</h1>";
    binary += QChar(0);
    binary += QStringLiteral("\x01\x02\x03");
    // The heading and the number are both present, yet a NUL and control characters in the page
    // leave both empty and give a problem.
    QTest::newRow("binary with the markers") << binary << "" << "" << false;
}

void SiteLookupsTest::stage6Cut()
{
    QFETCH(QString, page);
    QFETCH(QString, number);
    QFETCH(QString, title);
    QFETCH(bool, usable);

    const Stage6Page cut = CutStage6Page(page);
    // A cut counts as usable exactly when its problem text is empty; number and title are compared
    // even when it is not.
    QCOMPARE(cut.problem.isEmpty(), usable);
    QCOMPARE(cut.videoNumber, number);
    QCOMPARE(cut.title, title);
}

void SiteLookupsTest::podnixPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("usable");

    const QString tail = QStringLiteral("</head><body>") + filler(200) + QStringLiteral("</body></html>");
    // The marker follows the Podnix domain in force, so with the test hosts the page must name
    // Podnix.test.
    QTest::newRow("found, blank after the marker kept")
        << "<html><head><title>Podnix.test - My holiday</title>" + tail << " My holiday" << true;
    QTest::newRow("title without a blank") << "<title>Podnix.test -Clip</title>" << "Clip" << true;
    QTest::newRow("entities kept") << "<title>Podnix.test - A &amp; B</title>" << " A &amp; B" << true;
    QTest::newRow("line breaks removed") << "<title>Podnix.test - My\r\nholiday\n</title>" << " Myholiday" << true;

    QTest::newRow("other site's title") << "<title>Videos.test - My holiday</title>" + tail << "" << false;
    QTest::newRow("marker in lower case") << "<title>podnix.test - My holiday</title>" << "" << false;
    QTest::newRow("empty title") << "<title>Podnix.test -</title>" << "" << false;
    // Line breaks go first, leaving two blanks: the title is returned but flagged as blank.
    QTest::newRow("blank title") << "<title>Podnix.test - \n </title>" << "  " << false;
    QTest::newRow("no end of title") << "<title>Podnix.test - My holiday" + filler(50) << "" << false;
    // Only the first </title> in the page can end the title. It lies before the marker here, so
    // the later </title> after the marker is not used and nothing is read.
    QTest::newRow("end of title before the marker")
        << "<title>x</title><h1><title>Podnix.test - late</title>" << "" << false;
    QTest::newRow("empty page") << "" << "" << false;
    QString binary = QStringLiteral("<title>Podnix.test - Clip</title>");
    binary += QString(40, QChar(0x01));
    // 40 of the page's 73 characters are controls, so its title is not read even though the marker
    // and the end are whole.
    QTest::newRow("binary with the marker") << binary << "" << false;
}

void SiteLookupsTest::podnixPage()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(bool, usable);

    const PodnixPage read = ReadPodnixPage(page);
    QCOMPARE(read.problem.isEmpty(), usable);
    QCOMPARE(read.title, title);
}

void SiteLookupsTest::podnixAddress_data()
{
    QTest::addColumn<QString>("pageAddress");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("videoPage");

    // The key is what is left once a known prefix and the .html ending are removed: 5243 here.
    QTest::newRow("show page") << "http://www.podnix.test/en/videos/show/5243.html" << "5243" << true;
    QTest::newRow("beta show page") << "http://beta.podnix.test/en/videos/show/77.html" << "77" << true;
    QTest::newRow("beta download page") << "http://beta.podnix.test/en/videos/download/88.html" << "88" << true;
    QTest::newRow("without .html") << "http://www.podnix.test/en/videos/show/5243" << "5243" << true;
    // With nothing between the prefix and .html, the key is empty and the address is no video
    // page. A media address ending in /play/.divx is still built.
    QTest::newRow("no key") << "http://www.podnix.test/en/videos/show/.html" << "" << false;
    // Any other address keeps its host and path inside the key.
    QTest::newRow("without www") << "http://podnix.test/en/videos/show/5243.html"
                                 << "http://podnix.test/en/videos/show/5243" << false;
    QTest::newRow("download page on the main host") << "http://www.podnix.test/en/videos/download/9.html"
                                                    << "http://www.podnix.test/en/videos/download/9" << false;
    // The prefix is removed even from the middle of the text, so the key keeps the words before
    // it; such an address is not counted as a video page.
    QTest::newRow("prefix not at the start") << "see http://www.podnix.test/en/videos/show/5.html"
                                             << "see 5" << false;
}

void SiteLookupsTest::podnixAddress()
{
    QFETCH(QString, pageAddress);
    QFETCH(QString, key);
    QFETCH(bool, videoPage);

    QCOMPARE(PodnixVideoKey(pageAddress), key);
    // The media address is the play root, then the key, then .divx. It is built whatever the key
    // holds, as the rows with whole addresses for keys show.
    QCOMPARE(PodnixMediaAddress(pageAddress), "http://www.podnix.test/en/videos/play/" + key + ".divx");
    QCOMPARE(IsPodnixPageAddress(pageAddress), videoPage);
}

void SiteLookupsTest::jooxNumber_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("number");

    // The number is the last seven characters: x1263283 loses its first character, and anything of
    // seven or fewer comes back whole.
    QTest::newRow("joox address") << "http://joox.test/cat/244/id/1263283" << "1263283";
    QTest::newRow("exactly seven") << "1263283" << "1263283";
    QTest::newRow("eight") << "x1263283" << "1263283";
    QTest::newRow("shorter") << "id/12" << "id/12";
    QTest::newRow("empty") << "" << "";
}

void SiteLookupsTest::jooxNumber()
{
    QFETCH(QString, address);
    QFETCH(QString, number);
    QCOMPARE(JooxVideoNumber(address), number);
}

void SiteLookupsTest::textOrBinary_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("text");

    // Tab, CR, LF, form feed and letters beyond ASCII all count as text.
    QTest::newRow("html") << "<html>\r\n\t<body>\fé ü €</body></html>" << true;
    QTest::newRow("empty") << "" << true;
    // One control among 100 characters is tolerated; a second in the same 100 makes the page
    // binary.
    QTest::newRow("one stray control in a hundred") << QString(99, QLatin1Char('a')) + QChar(0x1b) << true;
    QTest::newRow("two controls in a hundred") << QString(98, QLatin1Char('a')) + QChar(0x1b) + QChar(0x02) << false;
    // A single NUL makes the page binary, however long the text around it.
    QTest::newRow("a NUL") << QString(1000, QLatin1Char('a')) + QChar(0) << false;
    QString noise;
    // 37 shares no factor with 256, so each run of 256 values of i hits every value from 0 to 255
    // once, and the 4096 characters hold each value 16 times.
    for (int i = 0; i < 4096; ++i)
        noise += QChar(char16_t((i * 37 + 11) % 256));
    QTest::newRow("bytes of every value") << noise << false;
}

void SiteLookupsTest::textOrBinary()
{
    QFETCH(QString, page);
    QFETCH(bool, text);
    QCOMPARE(LooksLikeText(page), text);
}

// QTEST_GUILESS_MAIN gives the tests a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(SiteLookupsTest)
#include "tst_sitelookups.moc"
