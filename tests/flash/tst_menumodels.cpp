// The menu's data side without a scene: reading the request service's answers, the feeds
// and the list files, and the navigator doing its requests against a loopback server and
// its reading of real files.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QQmlPropertyMap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "flash/MenuItemModel.h"
#include "flash/MenuNavigator.h"
#include "flash/MenuRecords.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"

#include <memory>

namespace {

// Upper bound in milliseconds for every QTRY wait below; QTRY returns as soon as its condition
// holds, so a generous value costs nothing when the navigator answers quickly.
constexpr int kLong = 30000;
// The request service's path on the loopback server; makeNavigator builds the requestUrl from it
// and requestsTo filters by it, so the two always agree.
const QString kRequestPath = QStringLiteral("/vistrella/backend/request_new.php");
using Command = QPair<QString, QString>;
using Commands = QList<Command>;

// Wraps records in the service's projects root behind an XML declaration; an empty argument gives
// a well-formed answer with no records, which the "no records" row reads as Nothing.
QByteArray projects(const QByteArray &records)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<projects>\n" + records + "</projects>\n";
}

// One full service record; the id is reused in the filename, the picture and the id field, so "78"
// gives the address ending in watch?v=78 and the picture 78.jpg that the featured test compares
// against. The default duration "205" reads as 3:25.
QByteArray video(const QByteArray &id, const QByteArray &title, const QByteArray &duration = "205",
                 const QByteArray &site = "youtube")
{
    return "  <project>\n    <filename>http://video.example/watch?v=" + id + "</filename>\n    <picture>http://img.example/"
           + id + ".jpg</picture>\n    <title>" + title + "</title>\n    <duration>" + duration
           + "</duration>\n    <rating>4</rating>\n    <id>" + id + "</id>\n    <site>" + site
           + "</site>\n  </project>\n";
}

// A record with only a title and an id and no filename; the navigator is expected to show such
// records as categories, with isCategory true and no picture.
QByteArray category(const QByteArray &id, const QByteArray &title)
{
    return "  <project><title>" + title + "</title><id>" + id + "</id></project>\n";
}

// The exact body the navigator is expected to post: no field gives "<request>\n</request>", one
// field becomes a single tab-indented line. Requests are compared byte for byte, so whitespace
// here matters.
QByteArray requestBody(const QByteArray &fieldLine = QByteArray())
{
    return fieldLine.isEmpty() ? QByteArray("<request>\n</request>") : "<request>\n\t" + fieldLine + "\n</request>";
}

// Flattens records to their titles in order, so one QCOMPARE checks both the count and the order.
QStringList titlesOf(const QList<MenuRecord> &records)
{
    QStringList titles;
    for (const MenuRecord &r : records)
        titles << r.title;
    return titles;
}

// Builds a list file in the Local Content shape, with CRLF line ends and an empty picture element.
// Titles go in unescaped, so callers write entities themselves, as in "Holiday &amp; friends.avi".
QByteArray localContent(const QList<QByteArray> &titles)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n";
    // Filenames follow position (/videos/0.avi, /videos/1.avi, ...), so rebuilding after a removal
    // renumbers every entry after it; the tests that do this compare titles only.
    int k = 0;
    for (const QByteArray &title : titles)
        text += "  <item>\r\n    <filename>/videos/" + QByteArray::number(k++) + ".avi</filename>\r\n    <picture />\r\n"
                "    <title>" + title + "</title>\r\n  </item>\r\n";
    return text + "</playlist>\r\n";
}

} // namespace

// Lets MenuAnswer::Outcome be used as a QTest data column through addColumn and QFETCH.
Q_DECLARE_METATYPE(MenuAnswer::Outcome)

class TestMenuModels : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row: a fresh server and a fresh temporary
    // folder, so no recorded request or written file carries over.
    void init();
    // Tears down in dependency order: the model tester watches the navigator's model, and the
    // navigator was handed host.get(), so both go before what they point at.
    void cleanup();

    // reading
    void serviceAnswers_data();
    void serviceAnswers();
    void serviceRecordFields();
    void feeds_data();
    void feeds();
    void feedDurations_data();
    void feedDurations();
    void listFiles_data();
    void listFiles();
    void durations_data();
    void durations();
    void valuesForTheView();
    void requestBodies();

    // the navigator
    void featuredContentAndCategories();
    void serviceTroubleEndsInAState_data();
    void serviceTroubleEndsInAState();
    void deadLinkReportIsSentOnce();
    void feedIsFetchedWithAnEmptyPost();
    void websitesOpenTheirListings();
    void userTvAndPlaylists();
    void localContentInALegacyEncoding();
    void lengthsShownOnlyWhereTheSourceGivesThem();
    void listFilesWithoutDataShowNoData_data();
    void listFilesWithoutDataShowNoData();
    void removingAnEntryReadsTheListAgainInPlace();
    void hostVariableReloadsLocalContentOnce();
    void highlightAndScrollingStayInTheList();
    void onlyOwnListsMayNameLocalFiles_data();
    void onlyOwnListsMayNameLocalFiles();

private:
    // Kept out of init so each test can write files and set server routes first; local lists are
    // read as soon as they are opened, so the files must already exist.
    void makeNavigator();
    // Files written here are the ones the navigator finds, since makeNavigator points its folder
    // at this directory.
    QString dataFile(const QString &name) const { return data->path() + QLatin1Char('/') + name; }
    // Keeps the server's order, so .last() is the newest request to that path and .size() counts
    // them.
    QList<RecordedRequest> requestsTo(const QString &path) const;
    // Reads one role by its name from the navigator's list model.
    QVariant role(int row, const QByteArray &name) const;

    // Created anew in init for each test.
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<TMovieBridge> host;
    std::unique_ptr<TMenuNavigator> nav;
    // Created on the navigator's model, so it must be released before the navigator.
    std::unique_ptr<QAbstractItemModelTester> modelTester;
    // Every host command in the order it was sent, as command and argument pairs.
    Commands commands;
    // Optional per-test hook run synchronously inside the command signal, for instance to rewrite
    // a list file before the navigator reads it again.
    std::function<void(const QString &, const QString &)> onCommand;
};

void TestMenuModels::init()
{
    server = std::make_unique<LoopbackHttpServer>();
    // A server that is not listening aborts the test here instead of causing timeouts later.
    QVERIFY(server->isListening());
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    commands.clear();
    // A hook from an earlier test may capture that test's locals by reference
    // (removingAnEntryReadsTheListAgainInPlace captures titles), so it is cleared before it could
    // run again.
    onCommand = nullptr;
}

void TestMenuModels::cleanup()
{
    // Model tester first, then navigator, then host, and only then the server and the files they
    // used.
    modelTester.reset();
    nav.reset();
    host.reset();
    server.reset();
    data.reset();
}

void TestMenuModels::makeNavigator()
{
    // A fresh host per navigator; its command signal is the only way the tests observe playing,
    // downloading and the add and remove buttons.
    host = std::make_unique<TMovieBridge>();
    // The command is recorded before the hook runs, so it shows up in commands even if the hook's
    // own checks fail; this as the context object disconnects the lambda when the test object
    // goes.
    connect(host.get(), &TMovieBridge::command, this, [this](const QString &command, const QString &argument) {
        commands.append({command, argument});
        if (onCommand)
            onCommand(command, argument);
    });
    nav = std::make_unique<TMenuNavigator>();
    // With QtTest reporting, any inconsistent model signal fails the running test; it is attached
    // before setHost and showHome so it sees every change from the start.
    modelTester = std::make_unique<QAbstractItemModelTester>(nav->items(),
                                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
    nav->setHost(host.get());
    // Every address points at the loopback server and the website homes use .example hosts, so
    // nothing leaves the machine. The 20000 ms request timeout stays below kLong, so a stuck
    // request should reach a state before a QTRY gives up; tests override single keys by reading
    // sites() back.
    nav->setSites({{"requestUrl", server->url(kRequestPath)},
                   {"logoUrl", server->url(QStringLiteral("/images/sitelogos/"))},
                   {"dailymotionFeedUrl", server->url(QStringLiteral("/dailymotion/rss"))},
                   {"youTubeFeedUrl", server->url(QStringLiteral("/youtube/rss/global/recently_featured.rss"))},
                   {"jooxLabel", "joox.example"},
                   {"jooxHome", "http://www.joox.example/"},
                   {"podnixHome", "http://www.podnix.example/"},
                   {"requestTimeoutMs", 20000}});
    // A file URL of the temporary folder with a trailing slash; the list files such as
    // harddisk.xml and usertv.xml are named relative to it.
    nav->setFolder(QUrl::fromLocalFile(data->path() + QLatin1Char('/')));
    // Shown last, once host, sites and folder are all set.
    nav->showHome();
}

// Collects every request the server recorded whose path matches.
QList<RecordedRequest> TestMenuModels::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : server->requests())
        if (request.path == path)
            found.append(request);
    return found;
}

// A role name the model does not know gives a placeholder string instead of an invalid QVariant,
// so the comparison fails and shows the name rather than passing as false or empty.
QVariant TestMenuModels::role(int row, const QByteArray &name) const
{
    TMenuItemModel *model = nav->items();
    // roleNames maps role numbers to names; key() searches it by name and gives -1 when the name
    // is absent.
    const int key = model->roleNames().key(name, -1);
    return key < 0 ? QVariant(QStringLiteral("<no role %1>").arg(QString::fromLatin1(name)))
                   : model->data(model->index(row), key);
}

// ---------------------------------------------------------------- reading

void TestMenuModels::serviceAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<MenuAnswer::Outcome>("outcome");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("reason");

    using O = MenuAnswer::Outcome;
    // Categories and items are both listed, in document order.
    QTest::newRow("records and categories")
        << projects(category("12", "Music videos") + video("77", "Sunset")) << O::Records
        << QStringList{"Music videos", "Sunset"} << QString();
    // An error root gives Nothing, with the root's text as the reason.
    QTest::newRow("error root") << QByteArray("<?xml version=\"1.0\"?><error>NO DATA</error>") << O::Nothing
                                << QStringList() << "NO DATA";
    // The reason is expected as one line: "\n  NO\r\nDATA \n" comes out as "NO DATA", with the
    // line breaks and the runs of whitespace collapsed and the ends trimmed.
    QTest::newRow("error root, reason on two lines") << QByteArray("<error>\n  NO\r\nDATA \n</error>") << O::Nothing
                                                     << QStringList() << "NO DATA";
    // A projects root without records is also Nothing, but with an empty reason, which tells it
    // apart from an error answer.
    QTest::newRow("no records") << projects("") << O::Nothing << QStringList() << QString();
    // Well-formed XML under some other root is Foreign, not Unreadable.
    QTest::newRow("foreign root") << QByteArray("<html><body><p>Moved</p></body></html>") << O::Foreign
                                  << QStringList() << QString();
    // Bytes that are no XML at all are Unreadable.
    QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n<<< & >>>", 16) << O::Unreadable << QStringList()
                             << QString();
    // An empty answer counts as Unreadable, not as Nothing.
    QTest::newRow("empty") << QByteArray() << O::Unreadable << QStringList() << QString();
    // Cut off inside the first record; no partial records may come out, so the expected title list
    // is empty.
    QTest::newRow("cut short") << projects(video("1", "One")).left(60) << O::Unreadable << QStringList() << QString();
    // Tags that close out of order are Unreadable.
    QTest::newRow("mismatched tags") << QByteArray("<projects><project><title>x</project></title></projects>")
                                     << O::Unreadable << QStringList() << QString();
    // 100000 nested open elements that never close; the expected result is a plain Unreadable.
    QTest::newRow("deep and open") << QByteArray("<projects>") + QByteArray("<a>").repeated(100000)
                                   << O::Unreadable << QStringList() << QString();
    // The five predefined entities and character references decode, decimal 233 and hex E9 to the
    // same character.
    QTest::newRow("entities") << projects("<project><title>Tom &amp; Jerry &lt;3 &#233;&#xE9; &quot;&apos;</title>"
                                          "</project>")
                              << O::Records << QStringList{"Tom & Jerry <3 \u00e9\u00e9 \"'"} << QString();
    // Named entities XML does not define, a bare ampersand, and references to code point zero, to
    // a lone surrogate, to a value past the Unicode range, or with no digits all stay as written;
    // the record is still read rather than the whole answer failing.
    QTest::newRow("entities XML does not know stay as written")
        << projects("<project><title>a&nbsp;b &copy; c & d &#0; &#xD800; &#12345678; &#;</title></project>")
        << O::Records << QStringList{"a&nbsp;b &copy; c & d &#0; &#xD800; &#12345678; &#;"} << QString();
    // CDATA is taken literally and comments drop out, so "x & <y>" joins " z" to make "x & <y> z".
    QTest::newRow("cdata and comments") << projects("<project><title><![CDATA[x & <y>]]><!-- & no --> z</title>"
                                                    "</project>")
                                        << O::Records << QStringList{"x & <y> z"} << QString();
    // Text before the declaration and an element after the root are expected to be ignored, the
    // record in between is still read.
    QTest::newRow("text around the document") << "\r\n  PHP notice\n" + projects(video("1", "One")) + "<trailing>"
                                              << O::Records << QStringList{"One"} << QString();
}

void TestMenuModels::serviceAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(MenuAnswer::Outcome, outcome);
    QFETCH(QStringList, titles);
    QFETCH(QString, reason);
    // The reader takes a QString, so the test bytes are decoded as UTF-8 first.
    const MenuAnswer read = ReadServiceAnswer(QString::fromUtf8(answer));
    QCOMPARE(read.outcome, outcome);
    QCOMPARE(titlesOf(read.records), titles);
    QCOMPARE(read.reason, reason);
}

// Every field is the first child of its name, its own text untrimmed; a blank child is no
// field; unknown children are ignored.
void TestMenuModels::serviceRecordFields()
{
    // The first record holds one of each case; the empty second project checks that a record
    // without any field still counts.
    const MenuAnswer read = ReadServiceAnswer(QStringLiteral(
        "<projects><project>"
        "<filename> http://v.example/1?a=1&amp;b=2</filename><picture>   </picture><picture>late</picture>"
        "<title>First<b>bold</b> part</title><duration>3:25</duration><rating>4.6</rating><id>7</id>"
        "<site>podnix</site><cat>2</cat><subcat>9</subcat><extra>x</extra>"
        "</project><project/></projects>"));
    QCOMPARE(read.outcome, MenuAnswer::Outcome::Records);
    QCOMPARE(read.records.size(), 2);
    const MenuRecord &r = read.records.first();
    // The leading space is kept and &amp; is decoded.
    QCOMPARE(r.filename, QStringLiteral(" http://v.example/1?a=1&b=2"));
    // The first picture is blank, so there is no picture; the later "late" picture is not used in
    // its place.
    QCOMPARE(r.picture, QString());
    // Text inside child elements is left out: "First" joined with " part" gives "First part",
    // without "bold".
    QCOMPARE(r.title, QStringLiteral("First part"));
    QCOMPARE(r.duration, QStringLiteral("3:25"));
    QCOMPARE(r.rating, QStringLiteral("4.6"));
    QCOMPARE(r.id, QStringLiteral("7"));
    QCOMPARE(r.site, QStringLiteral("podnix"));
    QCOMPARE(r.cat, QStringLiteral("2"));
    QCOMPARE(r.subcat, QStringLiteral("9"));
    // Records from the service are never marked as coming from a feed.
    QVERIFY(!r.fromFeed);
    // The empty project still gives a record, with every field empty.
    QCOMPARE(read.records.last().filename, QString());
}

void TestMenuModels::feeds_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<MenuAnswer::Outcome>("outcome");
    QTest::addColumn<QStringList>("records");  // title|address|picture

    using O = MenuAnswer::Outcome;
    // Declares the media namespace; the undeclared-prefix row leaves it out to show the prefix is
    // matched as written.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
                            "xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>The feed</title>\n";
    const QByteArray tail = "</channel></rss>\n";
    // Five items: the first and the last are dropped; of the middle three the one without a title
    // is dropped too, which leaves two. The CDATA title is kept literally, the player URL inside
    // the group is trimmed and decoded, the thumbnail gives the picture, Third's title is trimmed
    // of its line breaks, and only its first player counts.
    QTest::newRow("first and last are not listed")
        << head + "<item><title>First</title><media:player url=\"http://v.example/1\"/></item>\n"
                  "<item><description>no title here</description><media:player url=\"http://v.example/x\"/></item>\n"
                  "<item><title><![CDATA[Second & \"best\" <3]]></title><media:group>"
                  "<media:player url=\" http://v.example/2?a=1&amp;b=2 \" /><media:thumbnail url=\"http://t.example/2\"/>"
                  "</media:group></item>\n"
                  "<item>\n  <title>\n    Third\n  </title>\n  <media:player url='http://v.example/3'/>"
                  "<media:player url='http://v.example/not-first'/></item>\n"
                  "<item><title>Last</title><media:player url=\"http://v.example/4\"/></item>\n" + tail
        << O::Records
        << QStringList{"Second & \"best\" <3|http://v.example/2?a=1&b=2|http://t.example/2", "Third|http://v.example/3|"};
    // Without a namespace declaration media:player is still found by its prefixed name; of three
    // items only the middle one is listed.
    QTest::newRow("undeclared prefix") << QByteArray("<rss><channel><item><title>a</title></item><item><title>b</title>"
                                                     "<media:player url=\"u\"/></item><item><title>c</title></item>"
                                                     "</channel></rss>")
                                       << O::Records << QStringList{"b|u|"};
    // With only two items both are first or last, so nothing is left.
    QTest::newRow("two items only") << head + "<item><title>a</title></item><item><title>b</title></item>" + tail
                                    << O::Nothing << QStringList();
    // No items at all is Nothing, not Unreadable.
    QTest::newRow("no items") << head + tail << O::Nothing << QStringList();
    // Open elements with no end are Unreadable.
    QTest::newRow("broken") << head + "<item><title>a</title>" << O::Unreadable << QStringList();
}

void TestMenuModels::feeds()
{
    QFETCH(QByteArray, feed);
    QFETCH(MenuAnswer::Outcome, outcome);
    QFETCH(QStringList, records);
    const MenuAnswer read = ReadFeed(QString::fromUtf8(feed));
    QCOMPARE(read.outcome, outcome);
    QStringList got;
    for (const MenuRecord &r : read.records) {
        // Feed records always carry the fromFeed mark, unlike service records.
        QVERIFY(r.fromFeed);
        got << r.title + QLatin1Char('|') + r.filename + QLatin1Char('|') + r.picture;
    }
    QCOMPARE(got, records);
}

void TestMenuModels::feedDurations_data()
{
    QTest::addColumn<QByteArray>("item");     // the inside of the one listed item
    QTest::addColumn<QString>("duration");    // as read
    QTest::addColumn<QString>("text");        // as the menu shows it

    // A duration attribute on media:content is a count of seconds: 205 is 3:25.
    QTest::newRow("media:content, seconds")
        << QByteArray("<media:content url=\"http://v/c.mp4\" duration=\"205\"/>") << "205" << "3:25";
    // The attribute is trimmed, " 61 " becomes "61", and the group around the content is looked
    // into.
    QTest::newRow("media:content inside a group")
        << QByteArray("<media:group><media:content url=\"http://v/c.mp4\" duration=\" 61 \"/></media:group>") << "61"
        << "1:01";
    // A clock value is kept as written; 1:02:03 is 3723 seconds and the menu shows minutes, not
    // hours: 62:03.
    QTest::newRow("itunes:duration, a clock") << QByteArray("<itunes:duration>1:02:03</itunes:duration>") << "1:02:03"
                                              << "62:03";
    // The seconds attribute of yt:duration inside a group: 7 shows as 0:07.
    QTest::newRow("yt:duration") << QByteArray("<media:group><yt:duration seconds=\"7\"/></media:group>") << "7"
                                 << "0:07";
    // Of several lengths in one item the first in document order wins, here 30 ahead of 90 and
    // 5:00.
    QTest::newRow("the first length given counts")
        << QByteArray("<media:content duration=\"30\"/><media:content duration=\"90\"/>"
                      "<itunes:duration>5:00</itunes:duration>")
        << "30" << "0:30";
    // A content element without a duration attribute gives no length and no text.
    QTest::newRow("a content without a length") << QByteArray("<media:content url=\"http://v/c.mp4\"/>") << ""
                                                << "";
    // RSS's enclosure length is the size in bytes, not a time.
    QTest::newRow("enclosure size is no length")
        << QByteArray("<enclosure url=\"http://v/c.avi\" length=\"1048576\" type=\"video/x-msvideo\"/>") << "" << "";
    // An item with neither gives an empty duration and an empty text.
    QTest::newRow("no length at all") << QByteArray() << "" << "";
}

// A feed's length of an item, where it gives one, reaches the menu's list; an item
// without one shows no time.
void TestMenuModels::feedDurations()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, duration);
    QFETCH(QString, text);
    // The channel-level content and the first and last items carry lengths of their own (999, 11,
    // 22), so any of them leaking into the one listed item would change the result.
    const QByteArray feed = "<rss xmlns:media=\"http://search.yahoo.com/mrss/\" "
                            "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>"
                            "<media:content duration=\"999\"/>"  // the channel's, no item's
                            "<item><title>first</title><media:content duration=\"11\"/></item>"
                            "<item><title>listed</title><media:player url=\"http://v/p\"/>" + item + "</item>"
                            "<item><title>last</title><media:content duration=\"22\"/></item></channel></rss>";
    const MenuAnswer read = ReadFeed(QString::fromUtf8(feed));
    QCOMPARE(read.outcome, MenuAnswer::Outcome::Records);
    QCOMPARE(read.records.size(), 1);
    QCOMPARE(read.records.first().duration, duration);
    // Read through both helpers as the menu does: "61" becomes 61 seconds and then "1:01".
    QCOMPARE(DurationText(DurationSeconds(read.records.first().duration)), text);
}

void TestMenuModels::listFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("root");
    QTest::addColumn<MenuAnswer::Outcome>("outcome");
    QTest::addColumn<QStringList>("records");  // title|filename|picture

    using O = MenuAnswer::Outcome;
    // The Local Content shape with the "playlist" root; entities in titles decode, and empty
    // picture elements give empty pictures.
    QTest::newRow("local content") << localContent({"Holiday &amp; friends.avi", "b.avi"}) << "playlist" << O::Records
                                   << QStringList{"Holiday & friends.avi|/videos/0.avi|", "b.avi|/videos/1.avi|"};
    // The catalogue shape: a "playlists" root with capitalised Playlist entries; both the filename
    // and the title are decoded.
    QTest::newRow("catalogue") << QByteArray("<?xml version=\"1.0\"?>\r\n<playlists>\r\n  <Playlist>\r\n    <filename>"
                                             "/lists/a &amp; b.vsl</filename>\r\n    <title>A &lt;list&gt;</title>\r\n"
                                             "  </Playlist>\r\n</playlists>\r\n")
                               << "playlists" << O::Records << QStringList{"A <list>|/lists/a & b.vsl|"};
    // A "-" picture is kept as written in the record; only LocalOrWebUrl turns it into no picture.
    QTest::newRow("playlist with pictures") << QByteArray("<playlist><item><title>x</title><filename>http://v/1</filename>"
                                                          "<picture>-</picture></item></playlist>")
                                            << "playlist" << O::Records << QStringList{"x|http://v/1|-"};
    // A root other than the one asked for is Nothing, where the service reader gives Foreign.
    QTest::newRow("wrong root") << localContent({"a"}) << "playlists" << O::Nothing << QStringList();
    QTest::newRow("error root") << QByteArray("<error>NO DATA</error>") << "playlist" << O::Nothing << QStringList();
    // The right root with no entries is Nothing as well.
    QTest::newRow("no entries") << localContent({}) << "playlist" << O::Nothing << QStringList();
    // chopped(40) removes the last 40 bytes, taking the closing tags with them, so the file is
    // Unreadable.
    QTest::newRow("cut off") << localContent({"a", "b"}).chopped(40) << "playlist" << O::Unreadable << QStringList();
    QTest::newRow("not xml") << QByteArray("just & text <<") << "playlist" << O::Unreadable << QStringList();
}

void TestMenuModels::listFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, root);
    QFETCH(MenuAnswer::Outcome, outcome);
    QFETCH(QStringList, records);
    // The caller names the root it expects; the same content read with another root gives Nothing.
    const MenuAnswer read = ReadListFile(QString::fromUtf8(file), root);
    QCOMPARE(read.outcome, outcome);
    QStringList got;
    for (const MenuRecord &r : read.records)
        got << r.title + QLatin1Char('|') + r.filename + QLatin1Char('|') + r.picture;
    QCOMPARE(got, records);
}

void TestMenuModels::durations_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    // Each row gives the input, the text the menu shows, and the value passed to the host as
    // playDuration.
    QTest::newRow("seconds") << "205" << "3:25" << "205";
    // The input is trimmed and 59.5 rounds up to 60, which shows as 1:00, not 0:60.
    QTest::newRow("fraction rounds half up") << " 59.5 " << "1:00" << "60";
    QTest::newRow("minutes and seconds") << "3:25" << "3:25" << "205";
    // 1 hour, 2 minutes and 3 seconds: 3600 + 120 + 3 = 3723, shown as 62:03.
    QTest::newRow("hours") << "1:02:03" << "62:03" << "3723";
    QTest::newRow("short") << "7" << "0:07" << "7";
    // With no length the text is empty and the value is the string "NaN", which is what the host
    // receives as playDuration.
    QTest::newRow("missing") << "" << "" << "NaN";
    QTest::newRow("not a time") << "soon" << "" << "NaN";
    // More than three colon-separated parts is no time.
    QTest::newRow("too many parts") << "1:2:3:4" << "" << "NaN";
    // A negative count is refused rather than shown.
    QTest::newRow("negative") << "-5" << "" << "NaN";
}

void TestMenuModels::durations()
{
    QFETCH(QString, duration);
    QFETCH(QString, text);
    QFETCH(QString, value);
    // An empty optional drives both the empty text and "NaN".
    const std::optional<qint64> seconds = DurationSeconds(duration);
    QCOMPARE(DurationText(seconds), text);
    QCOMPARE(DurationValue(seconds), value);
}

void TestMenuModels::valuesForTheView()
{
    // Always five characters, so each expected string is some filled stars followed by empty ones:
    // "4" gives four filled and one empty.
    QCOMPARE(RatingStars(QStringLiteral("4")), QStringLiteral("\u2605\u2605\u2605\u2605\u2606"));
    // Half a star rounds up: 2.5 gives three filled and two empty.
    QCOMPARE(RatingStars(QStringLiteral("2.5")), QStringLiteral("\u2605\u2605\u2605\u2606\u2606"));
    // Values outside the range are clamped: 9 gives five filled, -1 none.
    QCOMPARE(RatingStars(QStringLiteral("9")), QStringLiteral("\u2605\u2605\u2605\u2605\u2605"));
    QCOMPARE(RatingStars(QStringLiteral("-1")), QStringLiteral("\u2606\u2606\u2606\u2606\u2606"));
    // An empty or non-numeric rating gives an empty string, with no row of empty stars.
    QCOMPARE(RatingStars(QStringLiteral("")), QString());
    QCOMPARE(RatingStars(QStringLiteral("good")), QString());

    // Each run of line breaks and tabs becomes a single space: "a\r\n\tb\nc" becomes "a b c".
    QCOMPARE(OneLine(QStringLiteral("a\r\n\tb\nc")), QStringLiteral("a b c"));
    // Text longer than 300 characters is cut to 300 and one closing character is added, so 301
    // characters come out as 300 plus that one.
    QCOMPARE(OneLine(QString(301, QLatin1Char('x'))), QString(300, QLatin1Char('x')) + QChar(0x2026));

    // A web address passes through as a URL, with its space as written.
    QCOMPARE(LocalOrWebUrl(QStringLiteral("http://img.example/a b.jpg")), QUrl(QStringLiteral("http://img.example/a b.jpg")));
    // An absolute path becomes a file URL; & and # stay part of the path instead of starting a
    // query or fragment.
    QCOMPARE(LocalOrWebUrl(QStringLiteral("/home/u/Clip & more #1.jpg")),
             QUrl::fromLocalFile(QStringLiteral("/home/u/Clip & more #1.jpg")));
    // A drive path with backslashes becomes the file URL of "/C:/data/t.jpg".
    QCOMPARE(LocalOrWebUrl(QStringLiteral("C:\\data\\t.jpg")), QUrl::fromLocalFile(QStringLiteral("/C:/data/t.jpg")));
    // "-" and a bare relative name give no URL, so the view shows no picture for them.
    QCOMPARE(LocalOrWebUrl(QStringLiteral("-")), QUrl());
    QCOMPARE(LocalOrWebUrl(QStringLiteral("thumb.jpg")), QUrl());

    // The logo address is the base, the site name and ".png".
    QCOMPARE(SiteLogoUrl(QStringLiteral("http://logos.example/l/"), QStringLiteral("podnix")),
             QUrl(QStringLiteral("http://logos.example/l/podnix.png")));
    // A site name that could leave the base folder, such as "../x", gives no URL, and so does an
    // empty name.
    QCOMPARE(SiteLogoUrl(QStringLiteral("http://logos.example/l/"), QStringLiteral("../x")), QUrl());
    QCOMPARE(SiteLogoUrl(QStringLiteral("http://logos.example/l/"), QString()), QUrl());
}

void TestMenuModels::requestBodies()
{
    // With no fields the body is only the request element.
    QCOMPARE(MenuRequestBody({}), QStringLiteral("<request>\n</request>"));
    MenuRequestFields fields;
    fields.site = QStringLiteral("http://www.podnix.example/list?c=1&p=<2>");
    fields.dead = QStringLiteral("78");
    // Fields come out in a fixed order, dead before site, whatever order they were set in, and &,
    // < and > in values are escaped.
    QCOMPARE(MenuRequestBody(fields), QStringLiteral("<request>\n\t<dead>78</dead>\n"
                                                     "\t<site>http://www.podnix.example/list?c=1&amp;p=&lt;2&gt;</site>\n"
                                                     "</request>"));
}

// ---------------------------------------------------------------- the navigator

void TestMenuModels::featuredContentAndCategories()
{
    // Two categories and then two items; the last item has a clock length and a different site, so
    // the logo and duration roles have something to show.
    const QByteArray top = projects(category("12", "Music videos") + category("13", "Comedy") + video("77", "Sunset")
                                    + video("78", "Street food", "1:02:03", "podnix"));
    // Six records for category 12, so the count after opening it differs from the four on the top
    // level.
    QByteArray insideRecords;
    for (int k = 0; k < 6; ++k)
        insideRecords += video(QByteArray::number(80 + k), "Concert " + QByteArray::number(k));
    const QByteArray inside = projects(insideRecords);
    // The answer is chosen from the request body: only a body naming category 12 gets the inside
    // list, and every other request, including the later "<parent>12</parent>", gets the top
    // level.
    server->route(kRequestPath, [=](const RecordedRequest &request) {
        return HttpResponse::text(request.body.contains("<category>12</category>") ? inside : top, "text/html");
    });
    makeNavigator();
    // makeNavigator ended on showHome, so the home screen is shown.
    QCOMPARE(nav->view(), QStringLiteral("home"));

    // The screen changes at once, while the list stays loading until the answer arrives, so only
    // the later check waits.
    nav->openHomeEntry(0);
    QCOMPARE(nav->screen(), QStringLiteral("featured"));
    QCOMPARE(nav->view(), QStringLiteral("loading"));
    QTRY_COMPARE_WITH_TIMEOUT(nav->view(), QStringLiteral("list"), kLong);
    QCOMPARE(nav->titles(), (QStringList{"Music videos", "Comedy", "Sunset", "Street food"}));
    QCOMPARE(nav->counterText(), QStringLiteral("1 of 4"));  // the highlighted row's place
    // The request carries a POST with the empty request element and a UTF-8 XML content type.
    const RecordedRequest first = requestsTo(kRequestPath).last();
    QCOMPARE(first.method, QByteArray("POST"));
    QCOMPARE(first.body, requestBody());
    QCOMPARE(first.header("Content-Type"), QByteArray("text/xml; charset=UTF-8"));

    // Categories have no address, no picture and no logo; items are ready to show.
    QCOMPARE(role(0, "isCategory").toBool(), true);
    // No address and no picture, and nothing to report for a category.
    QCOMPARE(role(0, "pictureUrl").toUrl(), QUrl());
    QCOMPARE(role(0, "canReport").toBool(), false);
    // "normal" is the kind of playable rows on the featured screen.
    QCOMPARE(role(3, "kind").toString(), QStringLiteral("normal"));
    QCOMPARE(role(3, "isCategory").toBool(), false);
    QCOMPARE(role(3, "canReport").toBool(), true);
    // The clock "1:02:03" of record 78 shows as 62:03 with 3723 as its value, as in durations().
    QCOMPARE(role(3, "durationText").toString(), QStringLiteral("62:03"));
    QCOMPARE(role(3, "durationValue").toString(), QStringLiteral("3723"));
    QCOMPARE(role(3, "stars").toString(), QStringLiteral("\u2605\u2605\u2605\u2605\u2606"));
    QCOMPARE(role(3, "pictureUrl").toUrl(), QUrl(QStringLiteral("http://img.example/78.jpg")));
    // The logo comes from logoUrl and the record's site, the same construction SiteLogoUrl shows.
    QCOMPARE(role(3, "logoUrl").toUrl(), QUrl(server->url(QStringLiteral("/images/sitelogos/podnix.png"))));

    // Playing sends the three commands; the highlight is kept when going deeper and back.
    nav->activate(3);
    // Three commands in this order: the address, the shown length, then the value in seconds.
    QCOMPARE(commands, (Commands{{"playItem", "http://video.example/watch?v=78"},
                                 {"playDurationString", "62:03"},
                                 {"playDuration", "3723"}}));
    commands.clear();
    QCOMPARE(nav->highlight(), 3);  // the played row is the lit one
    // A relative move: from 3 one row up is 2, and the list does not need to scroll.
    nav->moveHighlight(-1);
    QCOMPARE(nav->highlight(), 2);
    QCOMPARE(nav->topIndex(), 0);
    // Activating a category loads a new list instead of playing.
    nav->activate(0);
    // Six rows show that the inside answer arrived; the highlight starts at the top of the new
    // list.
    QTRY_COMPARE_WITH_TIMEOUT(nav->count(), 6, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, requestBody("<category>12</category>"));
    QCOMPARE(nav->title(), QStringLiteral("Music videos"));
    QCOMPARE(nav->highlight(), 0);
    QVERIFY(commands.isEmpty());

    // Going back is not served from memory: the parent level is asked for again.
    nav->back();
    QTRY_COMPARE_WITH_TIMEOUT(nav->view(), QStringLiteral("list"), kLong);
    // The way back asks with a parent field naming the category that was left.
    QCOMPARE(requestsTo(kRequestPath).last().body, requestBody("<parent>12</parent>"));
    QCOMPARE(nav->count(), 4);
    // The highlight returns to row 2, where it was when the category was opened.
    QCOMPARE(nav->highlight(), 2);
    QCOMPARE(nav->screen(), QStringLiteral("featured"));

    // Back from the first level is home, and the list is emptied.
    nav->back();
    QCOMPARE(nav->screen(), QStringLiteral("home"));
    QCOMPARE(nav->count(), 0);
    nav->back();  // nothing behind home
    QCOMPARE(nav->screen(), QStringLiteral("home"));
}

void TestMenuModels::serviceTroubleEndsInAState_data()
{
    QTest::addColumn<int>("status");  // 0: unreachable, -1: silent
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detailPart");

    // A service error becomes the nodata view, not error, with its reason in the detail.
    QTest::newRow("NO DATA") << 200 << QByteArray("<error>NO DATA</error>") << "nodata" << "Nothing to show here"
                             << "(NO DATA)";
    // A well-formed answer under an unexpected root.
    QTest::newRow("foreign root") << 200 << QByteArray("<html/>") << "error" << "Could not read the answer"
                                  << "does not know";
    // Open elements that never close.
    QTest::newRow("malformed") << 200 << QByteArray("<projects><project>") << "error" << "Could not read the answer"
                               << "not a list";
    // A well-formed body padded with about nine million bytes inside a comment; it is expected to
    // be turned away for its size, not read.
    QTest::newRow("too large") << 200 << QByteArray("<projects><!--") + QByteArray(9000000, 'x') + "--></projects>"
                               << "error" << "The answer is too large" << "";
    // The body of a failed status is not read, only the status counts.
    QTest::newRow("server error") << 500 << QByteArray("oops") << "error" << "The server turned the request down" << "";
    // No server route; the test points the request address at a closed port.
    QTest::newRow("unreachable") << 0 << QByteArray() << "error" << "Could not connect" << "";
    // The server accepts the request and never answers.
    QTest::newRow("no answer") << -1 << QByteArray() << "error" << "No answer in time" << "";
}

void TestMenuModels::serviceTroubleEndsInAState()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, view);
    QFETCH(QString, message);
    QFETCH(QString, detailPart);

    // Status 200 serves the answer, a positive status serves an error carrying the body, a
    // negative status serves silence, and 0 serves nothing.
    if (status == 200) {
        server->serve(kRequestPath, HttpResponse::text(answer, "text/xml"));
    } else if (status > 0) {
        HttpResponse failing = HttpResponse::error(status);
        failing.body = answer;
        server->serve(kRequestPath, failing);
    } else if (status < 0) {
        server->serve(kRequestPath, HttpResponse::silent());
    }
    makeNavigator();
    // Read back and set again after makeNavigator, changing only the key the row needs and keeping
    // the rest.
    QVariantMap sites = nav->sites();
    // The closed port replaces the loopback request address.
    if (status == 0)
        sites.insert(QStringLiteral("requestUrl"), QStringLiteral("http://127.0.0.1:%1%2").arg(ClosedPort()).arg(kRequestPath));
    // A short timeout so the silent server ends in the error state well inside kLong.
    if (status < 0)
        sites.insert(QStringLiteral("requestTimeoutMs"), 1500);
    nav->setSites(sites);

    nav->openHomeEntry(0);
    // Every row must end in its view and never stay loading.
    QTRY_COMPARE_WITH_TIMEOUT(nav->view(), view, kLong);
    QCOMPARE(nav->message(), message);
    // contains() with an empty detailPart always holds, so those rows check only the view and the
    // message.
    QVERIFY2(nav->detail().contains(detailPart), qPrintable(nav->detail()));
    QCOMPARE(nav->count(), 0);

    // Only error views retry; with the closed port no request reaches the server to be counted.
    if (view == QStringLiteral("error") && status != 0) {
        // Trying again asks again (Enter does the same on an error).
        const int asked = requestsTo(kRequestPath).size();
        // On an error view, select with -1 asks again; the view shows loading right away.
        nav->select(-1);
        QCOMPARE(nav->view(), QStringLiteral("loading"));
        // One more request reaches the server, and the same trouble gives the same view again.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), asked + 1, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(nav->view(), view, kLong);
    }
}

void TestMenuModels::deadLinkReportIsSentOnce()
{
    // Two items from the service with ids 77 and 78.
    server->serve(kRequestPath, HttpResponse::text(projects(video("77", "Gone") + video("78", "Fine"))));
    makeNavigator();
    nav->openHomeEntry(0);
    // The first request is the one that loads the list.
    QTRY_COMPARE_WITH_TIMEOUT(nav->count(), 2, kLong);
    // Attached after loading, so only changes made by reports are counted.
    QSignalSpy changed(nav->items(), &QAbstractItemModel::dataChanged);

    // Enter with the pointer on the dead-link spot of the second item reports it.
    nav->select(1);
    // The second request is the report, naming the id of row 1.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), 2, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, requestBody("<dead>78</dead>"));
    QCOMPARE(requestsTo(kRequestPath).last().header("Content-Type"), QByteArray("text/xml; charset=UTF-8"));
    // Only the reported row is marked thanked, with one dataChanged for it.
    QCOMPARE(role(1, "thanked").toBool(), true);
    QCOMPARE(role(0, "thanked").toBool(), false);
    QCOMPARE(changed.count(), 1);
    // Reporting plays nothing and leaves the list on show.
    QVERIFY(commands.isEmpty());
    QCOMPARE(nav->view(), QStringLiteral("list"));

    // Reporting row 1 again sends nothing; row 0 is sent, so three requests in all, the last
    // naming 77.
    nav->reportDead(1);  // once per item
    nav->reportDead(0);
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), 3, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, requestBody("<dead>77</dead>"));
    // A second change only, for row 0.
    QCOMPARE(changed.count(), 2);
}

void TestMenuModels::feedIsFetchedWithAnEmptyPost()
{
    // Of three items only the middle one is listed; its player and thumbnail give the download's
    // address and picture.
    const QByteArray feed = "<rss xmlns:media=\"m\"><channel>"
                            "<item><title>a</title></item><item><title>b</title><media:player url=\"http://v/b\"/>"
                            "<media:thumbnail url=\"http://t/b.jpg\"/></item><item><title>c</title></item>"
                            "</channel></rss>";
    server->serve(QStringLiteral("/youtube/rss/global/recently_featured.rss"),
                  HttpResponse::text(feed, "application/rss+xml"));
    makeNavigator();
    // The website list is a fixed list: it shows at once, and the server has received no request
    // yet.
    nav->openHomeEntry(1);
    // The first title comes from the jooxLabel setting, the others are fixed.
    QCOMPARE(nav->titles(), (QStringList{"joox.example", "Podnix", "Dailymotion Rss", "Youtube Rss"}));
    QCOMPARE(role(3, "kind").toString(), QStringLiteral("online"));
    // The feed entries take their picture from logoUrl with a ".jpg" name.
    QCOMPARE(role(3, "pictureUrl").toUrl(), QUrl(server->url(QStringLiteral("/images/sitelogos/youtube.jpg"))));
    QCOMPARE(role(3, "note").toString(), QStringLiteral("RSS feed"));
    QCOMPARE(server->requestCount(), 0);

    // Only activating the feed fetches it.
    nav->activate(3);
    QTRY_COMPARE_WITH_TIMEOUT(nav->view(), QStringLiteral("list"), kLong);
    QCOMPARE(nav->screen(), QStringLiteral("rss"));
    QCOMPARE(nav->title(), QStringLiteral("Youtube Rss"));
    QCOMPARE(nav->titles(), QStringList{"b"});
    // Feeds are fetched by POST with no body, Content-Length 0 and a plain text content type,
    // unlike requests to the service.
    const RecordedRequest request = requestsTo(QStringLiteral("/youtube/rss/global/recently_featured.rss")).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, QByteArray());
    QCOMPARE(request.header("Content-Length"), QByteArray("0"));
    QCOMPARE(request.header("Content-Type"), QByteArray("text/plain;charset=UTF-8"));
    QCOMPARE(role(0, "isCategory").toBool(), false);
    // Feed items are not categories and cannot be reported.
    QCOMPARE(role(0, "canReport").toBool(), false);  // nothing to report a feed's items to

    // download sends one command whose argument joins the address, the picture and the title with
    // "||".
    nav->download(0);
    QCOMPARE(commands, (Commands{{"download", "http://v/b||http://t/b.jpg||b"}}));
}

void TestMenuModels::websitesOpenTheirListings()
{
    // The category's address holds an &, so it has to be escaped both in the answer and in the
    // request.
    const QString categoryAddress = QStringLiteral("http://www.podnix.example/list?c=1&p=2");
    // Any body naming "list?c=1" gets the category's own listing; all others get the website's
    // first level, which holds one category whose id is that address.
    server->route(kRequestPath, [=](const RecordedRequest &request) {
        if (request.body.contains("list?c=1"))
            return HttpResponse::text(projects(video("p2", "Drama clip", "30", "podnix")));
        // &amp; keeps the answer's XML well-formed; the reader decodes it back into the address.
        return HttpResponse::text(projects("<project><title>Drama</title><id>" + categoryAddress.toUtf8().replace("&", "&amp;")
                                           + "</id></project>" + video("p1", "Podnix clip", "65", "podnix")));
    });
    makeNavigator();
    // Home entry 1 is the website list; entry 1 in it is the second website.
    nav->openHomeEntry(1);
    nav->activate(1);
    QTRY_COMPARE_WITH_TIMEOUT(nav->titles(), (QStringList{"Drama", "Podnix clip"}), kLong);
    // A website is asked for by its home address in a site field.
    QCOMPARE(requestsTo(kRequestPath).last().body, requestBody("<site>http://www.podnix.example/</site>"));
    QCOMPARE(nav->screen(), QStringLiteral("site"));
    QCOMPARE(role(1, "kind").toString(), QStringLiteral("site"));
    QCOMPARE(role(0, "isCategory").toBool(), true);

    // Opening the category sends its id as the site, with the & escaped in the body.
    nav->activate(0);
    QTRY_COMPARE_WITH_TIMEOUT(nav->titles(), QStringList{"Drama clip"}, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body,
             requestBody("<site>http://www.podnix.example/list?c=1&amp;p=2</site>"));
    // The crumbs show the screens above the current one, joined by a separator with two spaces on
    // each side.
    QCOMPARE(nav->crumbs(), QStringLiteral("Browse Websites  \u203a  Podnix"));

    // Back from a website's category asks for the listing it came from again.
    nav->back();
    // The website's first level comes back with the same request as before.
    QTRY_COMPARE_WITH_TIMEOUT(nav->titles(), (QStringList{"Drama", "Podnix clip"}), kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, requestBody("<site>http://www.podnix.example/</site>"));
    // From the website back to the list of websites needs no request.
    nav->back();
    QCOMPARE(nav->screen(), QStringLiteral("websites"));
    // The first website is asked for by its own home address, making four requests in all.
    nav->activate(0);
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), 4, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, requestBody("<site>http://www.joox.example/</site>"));
    QCOMPARE(nav->title(), QStringLiteral("joox.example"));
}

void TestMenuModels::userTvAndPlaylists()
{
    // A local list whose name holds a space and an &, in a subfolder of the data folder.
    const QString localList = dataFile(QStringLiteral("playlists/Road trip & more.vsl"));
    // WriteFile must succeed before the test goes on.
    QVERIFY(WriteFile(localList, "<playlist><item><title>Leaving town</title><filename>http://v/r1</filename>"
                                 "<picture>-</picture></item></playlist>"));
    server->serve(QStringLiteral("/lists/shared.vsl"),
                  HttpResponse::text("<playlist><item><title>Shared one</title><filename>http://v/s1</filename>"
                                     "</item></playlist>",
                                     "text/plain"));
    // The catalogue names one local list, with its & escaped, and one list on the server.
    QVERIFY(WriteFile(dataFile(QStringLiteral("usertv.xml")),
                      "<playlists><Playlist><filename>" + localList.toUtf8().replace("&", "&amp;")
                          + "</filename><title>Road trip &amp; more</title></Playlist>"
                            "<Playlist><filename>" + server->url(QStringLiteral("/lists/shared.vsl")).toUtf8()
                          + "</filename><title>Shared</title></Playlist></playlists>"));
    makeNavigator();
    nav->openHomeEntry(2);
    QCOMPARE(nav->view(), QStringLiteral("list"));  // a local list is read at once
    QCOMPARE(nav->titles(), (QStringList{"Road trip & more", "Shared"}));
    QCOMPARE(role(0, "kind").toString(), QStringLiteral("usertv"));
    QCOMPARE(role(0, "isCategory").toBool(), false);
    // The row shows the path as written in the file, decoded.
    QCOMPARE(role(0, "filenameLine").toString(), localList);

    // A local list is read at once: the screen changes without any wait.
    nav->activate(0);
    QCOMPARE(nav->screen(), QStringLiteral("playlist"));
    QCOMPARE(nav->title(), QStringLiteral("Road trip & more"));
    QCOMPARE(nav->titles(), QStringList{"Leaving town"});
    // A "-" picture gives no picture URL.
    QCOMPARE(role(0, "pictureUrl").toUrl(), QUrl());
    nav->addEntry();
    QCOMPARE(commands, (Commands{{"addlocal", ""}}));  // only the two list screens have a button
    commands.clear();

    // The previous screen shows the catalogue again.
    nav->back();
    QCOMPARE(nav->screen(), QStringLiteral("usertv"));
    nav->addEntry();
    // On the catalogue screen the button asks the host for the URL wizard.
    QCOMPARE(commands, (Commands{{"urlwizard", ""}}));
    // A list on the server is fetched while a loading note is shown.
    nav->activate(1);
    QCOMPARE(nav->loadingNote(), QStringLiteral("Fetching the playlist"));
    QTRY_COMPARE_WITH_TIMEOUT(nav->titles(), QStringList{"Shared one"}, kLong);
    // Online lists are fetched with GET, unlike service requests and feeds.
    QCOMPARE(requestsTo(QStringLiteral("/lists/shared.vsl")).first().method, QByteArray("GET"));
}

// The earlier Windows program wrote its lists in Windows-1252; lines this program added
// are UTF-8. Both read right.
void TestMenuModels::localContentInALegacyEncoding()
{
    // The first title is written as single bytes of the legacy encoding, the second as UTF-8
    // bytes; both have to read as the titles compared below.
    QByteArray file = localContent({"Caf\xe9 \x93quoted\x94.avi", "Caf\xc3\xa9 new.avi"});
    // Only the declaration is changed, so the reader sees a file that claims the legacy encoding
    // but holds both kinds of bytes.
    file.replace("encoding=\"utf-8\"", "encoding=\"windows-1252\"");
    // Local Content is read from harddisk.xml.
    QVERIFY(WriteFile(dataFile(QStringLiteral("harddisk.xml")), file));
    makeNavigator();
    nav->openHomeEntry(3);
    QCOMPARE(nav->view(), QStringLiteral("list"));
    QCOMPARE(nav->titles(), (QStringList{QStringLiteral("Caf\u00e9 \u201cquoted\u201d.avi"), QStringLiteral("Caf\u00e9 new.avi")}));
    QCOMPARE(role(0, "kind").toString(), QStringLiteral("hd"));
    // A local file plays by its path; with no length the host gets an empty text and "NaN".
    nav->activate(1);
    QCOMPARE(commands, (Commands{{"playItem", "/videos/1.avi"}, {"playDurationString", ""}, {"playDuration", "NaN"}}));
}

// Every list the menu shows, read from real files and a feed served on loopback: the
// length shows where the source gives one and nothing where it does not, never "0:00".
void TestMenuModels::lengthsShownOnlyWhereTheSourceGivesThem()
{
    // One entry without a duration and one with 95 seconds, so each list checks both cases.
    QVERIFY(WriteFile(dataFile(QStringLiteral("harddisk.xml")),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n"
                      "  <item>\r\n    <filename>/videos/a.avi</filename>\r\n    <picture />\r\n"
                      "    <title>Downloaded</title>\r\n  </item>\r\n"
                      "  <item>\r\n    <filename>/videos/b.avi</filename>\r\n    <picture />\r\n"
                      "    <title>With a length</title>\r\n    <duration>95</duration>\r\n  </item>\r\n</playlist>\r\n"));
    // A playlist file with a "-" picture and no length, as the wizard writes it.
    const QString playlist = dataFile(QStringLiteral("trip.vsl"));
    QVERIFY(WriteFile(playlist, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n  <item>\r\n"
                                "    <title>From the wizard</title>\r\n    <filename>http://v/w1</filename>\r\n"
                                "    <picture>-</picture>\r\n  </item>\r\n</playlist>\r\n"));
    // The catalogue names that file, so home entry 2 and then row 0 opens it.
    QVERIFY(WriteFile(dataFile(QStringLiteral("usertv.xml")),
                      "<playlists><Playlist><filename>" + playlist.toUtf8() + "</filename><title>Trip</title>"
                      "</Playlist></playlists>"));
    // Four items: the first and last are dropped; "timed" carries 125 seconds and "untimed" has
    // none.
    server->serve(QStringLiteral("/youtube/rss/global/recently_featured.rss"),
                  HttpResponse::text("<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><channel>"
                                     "<item><title>a</title></item>"
                                     "<item><title>timed</title><media:player url=\"http://v/t\"/>"
                                     "<media:content url=\"http://v/t.mp4\" duration=\"125\"/></item>"
                                     "<item><title>untimed</title><media:player url=\"http://v/u\"/></item>"
                                     "<item><title>z</title></item></channel></rss>",
                                     "application/rss+xml"));
    makeNavigator();

    // Local Content is read at once, so titles are checked without waiting.
    nav->openHomeEntry(3);
    QCOMPARE(nav->titles(), (QStringList{"Downloaded", "With a length"}));
    // No length means no text, never "0:00".
    QCOMPARE(role(0, "durationText").toString(), QString());
    QCOMPARE(role(1, "durationText").toString(), QStringLiteral("1:35"));
    nav->activate(1);
    // mid(1) skips playItem; 95 seconds is sent as "1:35" and "95".
    QCOMPARE(commands.mid(1), (Commands{{"playDurationString", "1:35"}, {"playDuration", "95"}}));
    commands.clear();

    // showHome between lists, so each home entry is opened from home.
    nav->showHome();
    nav->openHomeEntry(2);
    // Opens the playlist file; the next activation plays its only item.
    nav->activate(0);
    QCOMPARE(nav->titles(), QStringList{"From the wizard"});
    QCOMPARE(role(0, "durationText").toString(), QString());
    nav->activate(0);
    QCOMPARE(commands, (Commands{{"playItem", "http://v/w1"}, {"playDurationString", ""}, {"playDuration", "NaN"}}));

    nav->showHome();
    nav->openHomeEntry(1);
    nav->activate(3);
    // The feed arrives over the network, so this one is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(nav->titles(), (QStringList{"timed", "untimed"}), kLong);
    QCOMPARE(role(0, "durationText").toString(), QStringLiteral("2:05"));
    QCOMPARE(role(1, "durationText").toString(), QString());
}

void TestMenuModels::listFilesWithoutDataShowNoData_data()
{
    QTest::addColumn<int>("homeEntry");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("message");

    // A missing file, a file with the wrong root and a broken file are all nodata, never error,
    // unlike service answers.
    QTest::newRow("local: missing") << 3 << "harddisk.xml" << QByteArray() << "No videos yet";
    QTest::newRow("local: wrong root") << 3 << "harddisk.xml" << QByteArray("<playlists><P><title>a</title></P></playlists>")
                                       << "No videos yet";
    QTest::newRow("local: broken") << 3 << "harddisk.xml" << QByteArray("just & text <<") << "No videos yet";
    // The catalogue gives its own message.
    QTest::newRow("user tv: error root") << 2 << "usertv.xml" << QByteArray("<error>NO DATA</error>")
                                         << "No playlists yet";
    QTest::newRow("user tv: no entries") << 2 << "usertv.xml" << QByteArray("<playlists>\r\n</playlists>")
                                         << "No playlists yet";
}

void TestMenuModels::listFilesWithoutDataShowNoData()
{
    QFETCH(int, homeEntry);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // An empty content row writes no file at all.
    if (!content.isEmpty())
        QVERIFY(WriteFile(dataFile(file), content));
    makeNavigator();
    nav->openHomeEntry(homeEntry);
    // List files are read at once, so the state is checked without waiting.
    QCOMPARE(nav->view(), QStringLiteral("nodata"));
    QCOMPARE(nav->message(), message);
    QCOMPARE(nav->count(), 0);
}

void TestMenuModels::removingAnEntryReadsTheListAgainInPlace()
{
    // Ten entries, more than fit on screen, so the view scrolls.
    QList<QByteArray> titles;
    for (int k = 0; k < 10; ++k)
        titles << "Video " + QByteArray::number(k);
    QVERIFY(WriteFile(dataFile(QStringLiteral("harddisk.xml")), localContent(titles)));
    // The host removes the entry before the menu reads its list again.
    onCommand = [&](const QString &command, const QString &argument) {
        // The argument is the row as a decimal string; the hook rewrites the file synchronously
        // inside the command signal, before the navigator reads again.
        if (command == QLatin1String("delharddisk")) {
            titles.removeAt(argument.toInt());
            QVERIFY(WriteFile(dataFile(QStringLiteral("harddisk.xml")), localContent(titles)));
        }
    };
    makeNavigator();
    nav->openHomeEntry(3);
    QCOMPARE(nav->count(), 10);
    // From row 0 eight down is row 8; with the top at 6 this fits three rows on show, 6 to 8,
    // matching the other scrolling numbers.
    nav->moveHighlight(8);
    QCOMPARE(nav->highlight(), 8);
    QCOMPARE(nav->topIndex(), 6);
    // Counts list reads, proving that a removal reads the file exactly once.
    const int loads = nav->loadSerial();

    // Row 8 is named to the host, then the list is read again: nine rows, the last one now Video
    // 9.
    nav->removeEntry(8);
    QCOMPARE(commands, (Commands{{"delharddisk", "8"}}));
    QCOMPARE(nav->loadSerial(), loads + 1);
    QCOMPARE(nav->count(), 9);
    QCOMPARE(nav->titles().last(), QStringLiteral("Video 9"));
    // Row 8 still exists, so the top and the highlight stay where they were.
    QCOMPARE(nav->topIndex(), 6);
    QCOMPARE(nav->highlight(), 8);

    // Removing the last one pulls the view back within the shorter list.
    nav->removeEntry(8);
    // Now row 8 is gone: the highlight moves to the last row, 7, and the top to 5, so rows 5 to 7
    // are still a full screen.
    QCOMPARE(nav->count(), 8);
    QCOMPARE(nav->topIndex(), 5);
    QCOMPARE(nav->highlight(), 7);
    nav->removeEntry(99);  // names no entry: nothing is sent
    // Still only the two commands from the valid removals.
    QCOMPARE(commands.size(), 2);
}

void TestMenuModels::hostVariableReloadsLocalContentOnce()
{
    // A remote list on screen, so the switch to Local Content is visible as a change of screen.
    server->serve(kRequestPath, HttpResponse::text(projects(video("1", "Remote clip"))));
    QVERIFY(WriteFile(dataFile(QStringLiteral("harddisk.xml")), localContent({"new.avi"})));
    makeNavigator();
    nav->openHomeEntry(0);
    QTRY_COMPARE_WITH_TIMEOUT(nav->titles(), QStringList{"Remote clip"}, kLong);
    // Load count before the host's variable is looked at.
    const int loads = nav->loadSerial();

    nav->takeHostCommand();  // nothing set
    QCOMPARE(nav->screen(), QStringLiteral("featured"));
    // Setting CMDLoadHD to "1" makes the next poll switch to Local Content and read the file.
    host->variables()->insert(QStringLiteral("CMDLoadHD"), QStringLiteral("1"));
    nav->takeHostCommand();
    QCOMPARE(nav->screen(), QStringLiteral("local"));
    QCOMPARE(nav->titles(), QStringList{"new.avi"});
    // The navigator puts the variable back to "0", so later polls see nothing.
    QCOMPARE(host->variables()->value(QStringLiteral("CMDLoadHD")).toString(), QStringLiteral("0"));
    // Five more polls add no read: one load in all.
    for (int k = 0; k < 5; ++k)
        nav->takeHostCommand();
    QCOMPARE(nav->loadSerial(), loads + 1);
    // From the screen opened by the host, back leads home, not to the featured screen that was
    // shown before.
    nav->back();
    QCOMPARE(nav->screen(), QStringLiteral("home"));
}

void TestMenuModels::highlightAndScrollingStayInTheList()
{
    // Five entries: with three rows on show the top can be 0, 1 or 2.
    QList<QByteArray> titles;
    for (int k = 0; k < 5; ++k)
        titles << "v" + QByteArray::number(k);
    QVERIFY(WriteFile(dataFile(QStringLiteral("harddisk.xml")), localContent(titles)));
    makeNavigator();
    // Each signal's first argument tells whether the move scrolls step by step; a fresh list sends
    // false.
    QSignalSpy scrolled(nav.get(), &TMenuNavigator::scrolled);

    // Moves are clamped to the list's ends: 7 from 0 stops at 4, then -9 stops at 0.
    nav->moveHighlight(7);  // home has five entries
    QCOMPARE(nav->highlight(), 4);
    nav->moveHighlight(-9);
    QCOMPARE(nav->highlight(), 0);

    nav->openHomeEntry(3);
    // Opening a list scrolls exactly once.
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(scrolled.last().first().toBool(), false);  // a fresh list is shown at once
    // Row 3 is below the three rows on show, so the top moves to 1 and the scroll is a step.
    nav->moveHighlight(3);
    QCOMPARE(nav->highlight(), 3);
    QCOMPARE(nav->topIndex(), 1);
    QCOMPARE(scrolled.last().first().toBool(), true);
    // Clamped to row 4, with the top at 2, the last full screen.
    nav->moveHighlight(100);
    QCOMPARE(nav->highlight(), 4);
    QCOMPARE(nav->topIndex(), 2);
    nav->scrollTo(0);  // the highlight follows onto the items on show
    // With the top at 0 the highlight moves from 4 to 2, the lowest row on show.
    QCOMPARE(nav->highlight(), 2);

    // The wheel: a notch an item, parts of notches add up, never past the ends.
    nav->wheel(-60);
    // A full notch is 120; half a notch (-60) does not move, but two halves add up to one row
    // down.
    QCOMPARE(nav->topIndex(), 0);
    nav->wheel(-60);
    QCOMPARE(nav->topIndex(), 1);
    // Ten notches down stop at the last top, 2.
    nav->wheel(-1200);
    QCOMPARE(nav->topIndex(), 2);
    // Seven notches up stop at the first top, 0.
    nav->wheel(120 * 7);
    QCOMPARE(nav->topIndex(), 0);
}


// Lists from the network (the service's answers, feeds, online playlists) may only send
// the player to the internet: an item of theirs naming a file of this computer is refused
// with a message and not played. The user's own lists (Local Content, a playlist file on
// this computer) still play local files.
void TestMenuModels::onlyOwnListsMayNameLocalFiles_data()
{
    QTest::addColumn<QString>("list");     // service, feed, online, local, own
    QTest::addColumn<QString>("address");  // the item's address
    QTest::addColumn<bool>("plays");
    // A local path or file address from the service is refused.
    QTest::newRow("service answer, a path") << "service" << "/etc/passwd" << false;
    QTest::newRow("service answer, a file address") << "service" << "file:///etc/passwd" << false;
    // A stream address is not a file of this computer, so it plays.
    QTest::newRow("service answer, a stream") << "service" << "mms://stream.example/live" << true;
    QTest::newRow("feed item, a file address") << "feed" << "file:///etc/passwd" << false;
    // A bare relative name from a feed is refused too.
    QTest::newRow("feed item, a relative name") << "feed" << "passwd" << false;
    QTest::newRow("online playlist, a path") << "online" << "/etc/passwd" << false;
    // A drive path is refused like a path.
    QTest::newRow("online playlist, a drive path") << "online" << "C:\\Windows\\win.ini" << false;
    QTest::newRow("online playlist, a web address") << "online" << "https://v.example/s1" << true;
    // The "local" row's address is the one localContent writes for the first entry, whatever
    // address the row gives.
    QTest::newRow("Local Content, a path") << "local" << "/videos/0.avi" << true;
    // Paths and file addresses both play from the user's own playlist file.
    QTest::newRow("own playlist file, a path") << "own" << "/home/me/clips/a.avi" << true;
    QTest::newRow("own playlist file, a file address") << "own" << "file:///home/me/clips/b.avi" << true;
}

void TestMenuModels::onlyOwnListsMayNameLocalFiles()
{
    QFETCH(QString, list);
    QFETCH(QString, address);
    QFETCH(bool, plays);
    // Collects every message box the navigator raises.
    QList<Dialogs::Request> boxes;
    // Each box is recorded and answered Ok at once, so no real dialog blocks the test.
    Dialogs::SetHandlerForTesting([&](const Dialogs::Request &request) {
        boxes.append(request);
        return Dialogs::Answer::Ok;
    });
    // A failed QCOMPARE returns early, so the guard puts the default handler back on every way
    // out.
    const auto restoreBoxes = qScopeGuard([] { Dialogs::SetHandlerForTesting({}); });

    // Only & is escaped, since no row's address holds other markup characters.
    QByteArray escaped = address.toUtf8();
    escaped.replace("&", "&amp;");
    // Every source gives its item a picture naming a local file, so the network lists can be
    // checked for dropping it.
    const QByteArray localPicture = "<picture>file:///etc/hostname</picture>";
    // The same item goes into the own list, the online list, the service answer and the feed, so a
    // row only chooses which list to open.
    const QByteArray item = "<item><title>The item</title><filename>" + escaped + "</filename>" + localPicture + "</item>";
    const QString ownList = dataFile(QStringLiteral("playlists/own.vsl"));
    QVERIFY(WriteFile(ownList, "<playlist>" + item + "</playlist>"));
    server->serve(QStringLiteral("/lists/shared.vsl"), HttpResponse::text("<playlist>" + item + "</playlist>", "text/plain"));
    QVERIFY(WriteFile(dataFile(QStringLiteral("usertv.xml")),
                      "<playlists><Playlist><filename>" + ownList.toUtf8() + "</filename><title>Own</title></Playlist>"
                      "<Playlist><filename>" + server->url(QStringLiteral("/lists/shared.vsl")).toUtf8()
                          + "</filename><title>Shared</title></Playlist></playlists>"));
    // Local Content uses its own file names, not the row's address.
    QVERIFY(WriteFile(dataFile(QStringLiteral("harddisk.xml")), localContent({"The item"})));
    // The service version of the item, with an id.
    server->serve(kRequestPath, HttpResponse::text(projects("<project><title>The item</title><filename>" + escaped
                                                            + "</filename>" + localPicture + "<id>5</id></project>")));
    // The feed version, with the address as the player URL.
    server->serve(QStringLiteral("/youtube/rss/global/recently_featured.rss"),
                  HttpResponse::text("<rss xmlns:media=\"m\"><channel><item><title>first</title></item>"
                                     "<item><title>The item</title><media:player url=\""
                                         + escaped + "\"/><media:thumbnail url=\"file:///etc/hostname\"/></item>"
                                                     "<item><title>last</title></item></channel></rss>",
                                     "application/rss+xml"));  // a feed's first and last items are not listed

    makeNavigator();
    // The service opens from home entry 0, the feed from the website list, and Local Content
    // directly.
    if (list == QLatin1String("service")) {
        nav->openHomeEntry(0);
    } else if (list == QLatin1String("feed")) {
        nav->openHomeEntry(1);
        nav->activate(3);
    } else if (list == QLatin1String("local")) {
        nav->openHomeEntry(3);
    } else {
        // The catalogue is read at once; row 0 is the own file, row 1 the list on the server.
        nav->openHomeEntry(2);
        QCOMPARE(nav->view(), QStringLiteral("list"));
        nav->activate(list == QLatin1String("own") ? 0 : 1);
    }
    // Lists from the network arrive later; local ones are already there.
    QTRY_COMPARE_WITH_TIMEOUT(nav->view(), QStringLiteral("list"), kLong);
    QCOMPARE(nav->titles(), QStringList{"The item"});
    // The three sources that come from the network.
    const bool fromOutside = list == QLatin1String("service") || list == QLatin1String("feed")
                             || list == QLatin1String("online");
    if (fromOutside) // a picture from the network is never read from this computer
        QCOMPARE(role(0, "pictureUrl").toUrl(), QUrl());

    // Activating the item either plays it or raises a box.
    nav->activate(0);
    if (plays) {
        QVERIFY(boxes.isEmpty());
        // The address reaches the host exactly as written, file addresses included.
        QCOMPARE(commands.value(0), (Command{"playItem", address}));
        return;
    }
    // A refused item sends nothing and raises exactly one box, which quotes the address and says
    // why it was not opened.
    QCOMPARE(commands, Commands());
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.contains(QStringLiteral("\"%1\" was not opened").arg(address)),
             qPrintable(boxes.first().text));
    QVERIFY2(boxes.first().text.contains(QStringLiteral("never a file of this computer")), qPrintable(boxes.first().text));
    // The list stays as it was.
    QCOMPARE(nav->view(), QStringLiteral("list"));
}

// Runs with a core application only; none of these tests needs a window.
QTEST_GUILESS_MAIN(TestMenuModels)
#include "tst_menumodels.moc"
