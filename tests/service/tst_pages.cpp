// The service's web pages, its website listings and its feeds, as the player's menu, its
// new-version window and a web browser meet them: the real vistrella-service process on a
// free loopback port, spoken to over real HTTP.
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <memory>

#include "ServiceHarness.h"

namespace {

// Builds the XML body the menu posts: each name/value pair becomes one tab-indented element on its
// own line inside <request>, in the order given. Values go in as they are, without escaping. For
// example {{"site", "x"}} gives "<request>\n\t<site>x</site>\n</request>", and an empty list gives
// just the two request lines.
QByteArray menuBody(const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    QByteArray body = "<request>\n";
    for (const auto &[name, value] : fields)
        body += '\t' + ('<' + name + '>') + value + ("</" + name + ">\n");
    return body + "</request>";
}

using Record = QMap<QString, QString>;

// A request-service answer as the menu reads it: the root (with its text for an error) and
// one record per child.
QString readProjects(const QByteArray &xmlText, QList<Record> &records)
{
    // Reads by nesting depth: depth 1 is the root, each depth-2 element starts a new record, and
    // each depth-3 element names a field of the newest record. Deeper elements and text at depth 2
    // are ignored.
    QXmlStreamReader xml(xmlText);
    QString root;
    // The depth rises on every start tag and falls on every end tag, so depth 0 is outside the
    // document.
    int depth = 0;
    QString field;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1)
                root = xml.name().toString();
            else if (depth == 2)
                records.append(Record());
            else if (depth == 3)
                records.last()[field = xml.name().toString()];
            break;
        case QXmlStreamReader::Characters:
            // Text directly in the root is kept after a colon, so an answer "<error>NO
            // DATA</error>" returns "error:NO DATA". Whitespace between the child records is
            // skipped.
            if (depth == 1 && !xml.isWhitespace())
                root += QLatin1Char(':') + xml.text().toString();
            else if (depth == 3)
                records.last()[field] += xml.text().toString();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // Records are appended to the caller's list, never cleared, so repeated calls accumulate. On a
    // parse error the root name is replaced by "unreadable: " and the reader's message, so any
    // comparison with "projects" fails.
    return xml.hasError() ? QStringLiteral("unreadable: ") + xml.errorString() : root;
}

// Turns records into the strings the tests compare: an item (a record with a filename field) by
// its bare title, and a category by its title in brackets. For example {title: "Automata"} with no
// filename gives "[Automata]".
QStringList describe(const QList<Record> &records)
{
    QStringList out;
    for (const Record &r : records)
        out << (r.contains(QStringLiteral("filename")) ? r.value(QStringLiteral("title"))
                                                       : QLatin1Char('[') + r.value(QStringLiteral("title")) + QLatin1Char(']'));
    return out;
}

// One feed item as the menu sees it. Empty strings mean the element was absent.
struct FeedItem
{
    // The text of the item's direct title child only.
    QString title;
    // The url attribute of the first media:player inside the item, trimmed.
    QString player;
    // The url attribute of the first media:thumbnail inside the item, trimmed.
    QString thumbnail;
};

// A feed read the way the menu reads it: per item its own title, the url of its first
// media:player and of its first media:thumbnail; items without a title do not count. The
// media elements must be in the media namespace.
bool readFeed(const QByteArray &text, QList<FeedItem> &items, QString &problem)
{
    // The Media RSS namespace URI. Elements must be bound to exactly this URI, not just written
    // with the media: prefix.
    static const QString media = QStringLiteral("http://search.yahoo.com/mrss/");
    QXmlStreamReader xml(text);
    int depth = 0;
    // The depth of the item being read, or 0 outside any item. It keeps titles and media elements
    // of the channel from being taken as an item's.
    int itemDepth = 0;
    bool inTitle = false;
    QString rootName;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth == 1)
                rootName = xml.qualifiedName().toString();
            // Matching is on the qualified name, so a media element written with another prefix is
            // not recognised at all.
            const QStringView name = xml.qualifiedName();
            if (name == QLatin1StringView("item")) {
                itemDepth = depth;
                items.append(FeedItem());
            } else if (itemDepth > 0 && depth == itemDepth + 1 && name == QLatin1StringView("title")) {
                inTitle = true;
            } else if (itemDepth > 0 && (name == QLatin1StringView("media:player") || name == QLatin1StringView("media:thumbnail"))) {
                // The prefix matched, but the whole feed is refused when it is bound to another
                // URI.
                if (xml.namespaceUri() != media) {
                    problem = QStringLiteral("%1 is not in the media namespace").arg(name);
                    return false;
                }
                // items.last() exists here because itemDepth > 0 means an item was appended when
                // its start tag was seen.
                QString &url = name == QLatin1StringView("media:player") ? items.last().player : items.last().thumbnail;
                // Only the first player or thumbnail of an item counts. Later ones are ignored.
                if (url.isEmpty())
                    url = xml.attributes().value(QStringLiteral("url")).toString().trimmed();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inTitle)
                items.last().title += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // The checks run before the decrement, so depth is still the depth of the element
            // being closed.
            if (inTitle && depth == itemDepth + 1)
                inTitle = false;
            if (depth == itemDepth)
                itemDepth = 0;
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        problem = xml.errorString();
        return false;
    }
    // The root check runs only after the whole text parsed, so a well-formed document with another
    // root is reported by its root's name.
    if (rootName != QLatin1String("rss")) {
        problem = QStringLiteral("the root is %1").arg(rootName);
        return false;
    }
    // Untitled items are dropped last, including titles that are only whitespace. That is why
    // callers' counts include only titled items.
    items.removeIf([](const FeedItem &i) { return i.title.trimmed().isEmpty(); });
    return true;
}

// Every address a page refers to: href, src, action, and url(...) in its styles.
QStringList referencesIn(const QByteArray &html)
{
    // Captures the value after href=, src=, action= or background=, with or without quotes, up to
    // the next quote, blank or '>'. For example `<a href="/newversion/">` yields "/newversion/".
    static const QRegularExpression attribute(QStringLiteral("\\b(?:href|src|action|background)\\s*=\\s*[\"']?([^\"'\\s>]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Captures what follows "url(", skipping blanks and an opening quote, up to a quote or the
    // closing parenthesis.
    static const QRegularExpression styleUrl(QStringLiteral("url\\(\\s*[\"']?([^\"')]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    const QString text = QString::fromUtf8(html);
    // All attribute matches are listed first, then all style urls.
    for (const QRegularExpression *re : {&attribute, &styleUrl}) {
        for (auto it = re->globalMatch(text); it.hasNext();)
            found << it.next().captured(1);
    }
    return found;
}

// Pages stand alone: no scripts, no style sheets or pictures from elsewhere, links only
// within the service.
QString outsideReference(const QByteArray &html)
{
    // Lowercasing makes the checks below case-blind, so "<SCRIPT" is caught as well.
    const QByteArray lower = html.toLower();
    // The first banned token in this list's order is returned, not the first one in the page.
    for (const char *banned : {"<script", "<link", "<iframe", "<object", "<embed", "@import", "javascript:"}) {
        if (lower.contains(banned))
            return QString::fromLatin1(banned);
    }
    for (const QString &reference : referencesIn(html)) {
        if (!reference.startsWith(QLatin1Char('/')) || reference.startsWith(QLatin1String("//")))
            return reference;
    }
    // An empty result means the page passed, which is what the callers compare against.
    return {};
}

// Searches the executable path. An empty result makes the playback test skip rather than fail.
QString mplayerProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("mplayer"));
}

// The catalogue of an earlier version of the service, written as that version left it:
// the first schema step, a featured category, and (when placeholder is set) the website
// listing it made at the address "demo-listing" with one category of two clips, one of
// them reported dead.
bool writeOldCatalogue(const QString &folder, bool placeholder, QString *error)
{
    // A connection name of its own per placeholder value, so this connection does not clash with
    // the process's default connection or with the other data row's.
    const QString name = QStringLiteral("fixture-%1").arg(placeholder);
    bool ok = false;
    {
        // The inner scope ends the QSqlDatabase handle before removeDatabase() runs. Qt warns when
        // a connection is removed while a handle to it is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The SQLite file is written in the folder the service is then started on.
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("vistrella-service.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            // Schema version 1 with its tables and one featured category holding two clips. The
            // second clip has markup characters and non-ASCII text in its title and a blank in its
            // file names, for feedsCarryTextAsItIs.
            QStringList statements = {
                "CREATE TABLE schema_version (version INTEGER NOT NULL)",
                "INSERT INTO schema_version (version) VALUES (1)",
                "CREATE TABLE categories (id INTEGER PRIMARY KEY, parent_id BIGINT REFERENCES categories(id),"
                " title TEXT NOT NULL, picture TEXT NOT NULL DEFAULT '', address TEXT UNIQUE)",
                "CREATE TABLE items (id INTEGER PRIMARY KEY, category_id BIGINT NOT NULL REFERENCES categories(id),"
                " filename TEXT NOT NULL, picture TEXT NOT NULL DEFAULT '', title TEXT NOT NULL,"
                " duration INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT NULL DEFAULT 0, site TEXT NOT NULL DEFAULT '')",
                "CREATE TABLE dead_reports (id INTEGER PRIMARY KEY, item_id BIGINT NOT NULL REFERENCES items(id),"
                " client TEXT NOT NULL, reported_at TEXT NOT NULL)",
                "INSERT INTO categories (id, parent_id, title, picture, address) VALUES (1, NULL, 'Test Patterns', 'testcard.jpg', NULL)",
                "INSERT INTO items (id, category_id, filename, picture, title, duration, rating, site)"
                " VALUES (1, 1, 'testcard.flv', 'testcard.jpg', 'Test Card', 3, 4, 'vistrella')",
                // Text that must come out of a feed as it went in.
                "INSERT INTO items (id, category_id, filename, picture, title, duration, rating, site)"
                " VALUES (2, 1, 'odd name.avi', 'odd name.jpg', 'Cats & Dogs <live> \"quoted\" caf\xc3\xa9', 3, 4, 'vistrella')",
            };
            // A top category at the address "demo-listing", one child category under it, two clips
            // in the child, and one dead report on clip 3. olderCatalogues checks that ids 3 and 4
            // and that report survive.
            if (placeholder) {
                statements += {
                    "INSERT INTO categories (id, parent_id, title, picture, address) VALUES (2, NULL, 'Demo Listing', '', 'demo-listing')",
                    "INSERT INTO categories (id, parent_id, title, picture, address)"
                    " VALUES (3, 2, 'Moving Pictures', 'life.jpg', 'demo-listing/moving')",
                    "INSERT INTO items (id, category_id, filename, picture, title, duration, rating, site)"
                    " VALUES (3, 3, 'life.avi', 'life.jpg', 'Game of Life', 3, 4, 'demo')",
                    "INSERT INTO items (id, category_id, filename, picture, title, duration, rating, site)"
                    " VALUES (4, 3, 'mandelbrot.mp4', 'mandelbrot.jpg', 'Mandelbrot Zoom', 3, 5, 'demo')",
                    "INSERT INTO dead_reports (item_id, client, reported_at) VALUES (3, '10.0.0.1', '2026-01-01T00:00:00Z')",
                };
            }
            // ok becomes true only once the file opened. The statements run in order, and the
            // first failure stops the rest and reports that statement with the driver's message.
            ok = true;
            for (const QString &s : std::as_const(statements)) {
                if (!q.exec(s)) {
                    *error = s + QStringLiteral(": ") + q.lastError().text();
                    ok = false;
                    break;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Returns the first value of the query's result, or -1 when the query failed or returned nothing.
// A failure therefore never matches an expected count.
int countRows(const QString &folder, const QString &sql)
{
    QString why;
    const QVariantList rows = queryDatabase(folder, sql, &why);
    return why.isEmpty() && !rows.isEmpty() ? rows.first().toInt() : -1;
}

} // namespace

// Most tests share one service started by initTestCase. Tests that need particular command-line
// arguments or a prepared catalogue start their own process on a temporary folder.
class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void webSiteAndNewVersionPage_data();
    void webSiteAndNewVersionPage();
    void newVersionPageFitsTheNoticeWindow();
    void pagesAndFeedsRefuseOtherMethods_data();
    void pagesAndFeedsRefuseOtherMethods();

    void listings_data();
    void listings();
    void listedClipsAndLogosAreServed();
    void listingsFollowTheirAddresses();
    void badListingAddressesAreRefused_data();
    void badListingAddressesAreRefused();

    void feeds_data();
    void feeds();
    void feedsCarryTextAsItIs();

    void olderCatalogues_data();
    void olderCatalogues();

    void connectionEndsWhenTheClientAsks();
    void mplayerPlaysFeedClipsToTheEnd_data();
    void mplayerPlaysFeedClipsToTheEnd();

private:
    // The prefix the service puts on absolute addresses in its answers. Tests cut it off with
    // mid(base().size()) to get the path to request.
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(service_->port()); }
    // Posts a menu request built from fields to the shared service.
    HttpAnswer post(const QList<std::pair<QByteArray, QByteArray>> &fields)
    {
        return exchange(service_->port(), "POST", kRequestPath, menuBody(fields));
    }

    // Declared before service_, so it is destroyed after it, and the folder outlives the process
    // using it.
    QTemporaryDir data_;
    std::unique_ptr<ServiceProcess> service_;
};

void TestPages::initTestCase()
{
    // All later tests depend on this folder and process. A failure here fails the whole run early.
    QVERIFY(data_.isValid());
    service_ = std::make_unique<ServiceProcess>();
    QVERIFY2(service_->start(data_.path()), service_->errors().constData());
}

void TestPages::cleanupTestCase()
{
    // Stops the shared service explicitly, before the test object and its data folder go away.
    service_.reset();
}

// ---------------------------------------------------------------- pages

void TestPages::webSiteAndNewVersionPage_data()
{
    // number is passed as --latest-version, and text is how the pages must print it. The last two
    // digits follow the second dot, the digit before them goes in the middle, and the rest leads.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    // Without the option, version.txt reads 1700, shown as 1.7.00.
    QTest::newRow("default") << QString() << "1.7.00";
    QTest::newRow("1800") << "1800" << "1.8.00";
    QTest::newRow("two digits last") << "2105" << "2.1.05";
    QTest::newRow("hundreds") << "1990" << "1.9.90";
    // 12345 splits as 12, 3 and 45.
    QTest::newRow("five digits") << "12345" << "12.3.45";
    // Missing digits count as zeros: 7 becomes 0.0.07.
    QTest::newRow("below one thousand") << "7" << "0.0.07";
}

void TestPages::webSiteAndNewVersionPage()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QTemporaryDir folder;
    ServiceProcess service;
    // Each row needs its own process because the version is fixed at start.
    QStringList arguments = {"--no-demo"};
    if (!number.isEmpty())
        arguments << "--latest-version" << number;
    QVERIFY2(service.start(folder.path(), arguments), service.errors().constData());

    const HttpAnswer site = exchange(service.port(), "GET", "/");
    QCOMPARE(site.status, 200);
    QCOMPARE(site.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
    QVERIFY2(site.body.contains("The latest version is " + text.toUtf8() + '.'), site.body.constData());
    // The site page must link to the account page, the player's list and the new-version page by
    // these exact root-relative addresses.
    for (const char *link : {"href=\"/account.php\"", "href=\"/lists.php?id=vslplayer\"", "href=\"/newversion/\""})
        QVERIFY2(site.body.contains(link), link);
    // Also proves that the three links above stay within the service.
    QCOMPARE(outsideReference(site.body), QString());

    // The version file and the pages tell the same number.
    QCOMPARE(exchange(service.port(), "GET", "/version.txt").body, number.isEmpty() ? QByteArray("1700") : number.toUtf8());

    // The address with and without its trailing slash, and with a query string, all give the same
    // page.
    for (const QByteArray path : {"/newversion/", "/newversion", "/newversion/?from=player"}) {
        const HttpAnswer page = exchange(service.port(), "GET", path);
        QCOMPARE(page.status, 200);
        QCOMPARE(page.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY2(page.body.contains("Version " + text.toUtf8() + " is available"), page.body.constData());
        QVERIFY(page.body.contains("href=\"/\""));
        QCOMPARE(outsideReference(page.body), QString());
    }
}

void TestPages::newVersionPageFitsTheNoticeWindow()
{
    // The notice window shows the page in a 364 x 237 browser of which only the part from
    // (2,10) to (346,227) is visible: the rest is cropped away.
    const QRect visible(2, 10, 344, 217);
    const HttpAnswer page = exchange(service_->port(), "GET", "/newversion/");
    QCOMPARE(page.status, 200);

    QTextBrowser browser;
    // Without a frame, no border shifts the text away from the window coordinates checked below.
    browser.setFrameShape(QFrame::NoFrame);
    browser.resize(364, 237);
    browser.setHtml(QString::fromUtf8(page.body));
    // The widget must be shown and exposed so the document is laid out at its real size before it
    // is measured.
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    // A maximum of 0 means the whole page fits vertically without scrolling.
    QCOMPARE(browser.verticalScrollBar()->maximum(), 0);

    QTextDocument *document = browser.document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QRectF text;  // what the lines of text cover, in the browser's coordinates
    int lines = 0;
    // Collects the union of every non-empty text line. Each line's x and y are relative to its
    // block, so the block's top-left corner is added.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        QTextLayout *blockLayout = block.layout();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            // Empty lines take up height but show nothing, so they do not count toward the covered
            // area.
            if (line.naturalTextWidth() <= 0)
                continue;
            ++lines;
            // Uniting with the initially null rectangle yields the first line's rectangle.
            text |= QRectF(origin + QPointF(line.x(), line.y()), QSizeF(line.naturalTextWidth(), line.height()));
        }
    }
    // At least four drawn lines, so a nearly empty page cannot pass the fit check.
    QVERIFY(lines >= 4);
    // toAlignedRect rounds outward to whole pixels, so a part of a pixel past the edge already
    // fails.
    QVERIFY2(visible.contains(text.toAlignedRect()),
             qPrintable(QStringLiteral("text covers %1,%2 %3x%4").arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())));
    // The shared service was started without --latest-version, so it reports the default.
    QVERIFY(browser.toPlainText().contains(QStringLiteral("Version 1.7.00 is available")));
}

void TestPages::pagesAndFeedsRefuseOtherMethods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    // Five paths times four methods gives twenty rows.
    for (const QByteArray path : {"/", "/newversion/", "/rss", "/rss/global/recently_featured.rss", "/rss_feed/rss.xml"}) {
        for (const QByteArray method : {"HEAD", "PUT", "DELETE", "OPTIONS"})
            QTest::addRow("%s %s", method.constData(), path.constData()) << method << path;
    }
    // The pages are read, never sent to.
    QTest::newRow("POST /") << QByteArray("POST") << QByteArray("/");
    QTest::newRow("POST /newversion/") << QByteArray("POST") << QByteArray("/newversion/");
}

void TestPages::pagesAndFeedsRefuseOtherMethods()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    // 405 is the HTTP status for a method that is not allowed on an existing resource.
    QCOMPARE(exchange(service_->port(), method, path).status, 405);
}

// ---------------------------------------------------------------- listings

void TestPages::listings_data()
{
    QTest::addColumn<QByteArray>("site");
    // describe() output: categories in brackets, items bare.
    QTest::addColumn<QStringList>("entries");  // categories in brackets
    // Empty for top-level rows, which list only categories.
    QTest::addColumn<QString>("itemSite");     // the site field of every item
    QTest::addColumn<QString>("cat");
    QTest::addColumn<QString>("subcat");

    // A site's top address lists only its categories.
    QTest::newRow("joox") << QByteArray("http://www.joox.net/") << QStringList{"[Fractals and Life]", "[Test Cards]"}
                          << QString() << QString() << QString();
    QTest::newRow("joox category") << QByteArray("http://www.joox.net/cat/1/")
                                   << QStringList{"Game of Life", "Mandelbrot Zoom"} << "joox" << "Joox"
                                   << "Fractals and Life";
    QTest::newRow("joox second category") << QByteArray("http://www.joox.net/cat/2/")
                                          << QStringList{"Test Card", "Colour Bars"} << "joox" << "Joox"
                                          << "Test Cards";
    QTest::newRow("podnix") << QByteArray("http://www.podnix.com/") << QStringList{"[Automata]"} << QString()
                            << QString() << QString();
    QTest::newRow("podnix category") << QByteArray("http://www.podnix.com/en/videos/cat/automata/")
                                     << QStringList{"Cellular Automaton", "Test Pattern Two"} << "podnix" << "Podnix"
                                     << "Automata";
}

void TestPages::listings()
{
    QFETCH(QByteArray, site);
    QFETCH(QStringList, entries);
    QFETCH(QString, itemSite);
    QFETCH(QString, cat);
    QFETCH(QString, subcat);

    // Posts the site address the way the menu asks for a listing.
    const HttpAnswer answer = post({{"site", site}});
    QCOMPARE(answer.status, 200);
    QList<Record> records;
    // An error answer would return "error:..." here, and an unparseable one "unreadable: ...".
    QCOMPARE(readProjects(answer.body, records), QStringLiteral("projects"));
    QCOMPARE(describe(records), entries);
    for (const Record &r : std::as_const(records)) {
        const QString title = r.value("title");
        // Pictures of both categories and items must be served by this service under /media/.
        QVERIFY2(r.value("picture").startsWith(QString::fromUtf8(base() + "/media/")), qPrintable(title));
        if (!r.contains("filename")) {
            // A category inside a listing is asked for by its own address, under the site's.
            QVERIFY2(r.value("id").startsWith(QString::fromUtf8(site)) && r.value("id").size() > site.size(),
                     qPrintable(r.value("id")));
            QList<Record> inside;
            // Following that id must itself give a non-empty listing.
            QCOMPARE(readProjects(post({{"site", r.value("id").toUtf8()}}).body, inside), QStringLiteral("projects"));
            QVERIFY(!inside.isEmpty());
            continue;
        }
        QVERIFY2(r.value("filename").startsWith(QString::fromUtf8(base() + "/media/")), qPrintable(title));
        QCOMPARE(r.value("site"), itemSite);
        QCOMPARE(r.value("cat"), cat);
        QCOMPARE(r.value("subcat"), subcat);
        // Every listed clip in these fixtures is three long.
        QCOMPARE(r.value("duration"), QStringLiteral("3"));
        QVERIFY(r.value("rating").toInt() > 0);
        QVERIFY(r.value("id").toLongLong() > 0);
    }
}

void TestPages::listedClipsAndLogosAreServed()
{
    QList<Record> items;
    // Two categories of one site and one of the other. readProjects appends, so items collects all
    // of them: 2 + 2 + 2 = 6.
    for (const QByteArray site : {"http://www.joox.net/cat/1/", "http://www.joox.net/cat/2/",
                                  "http://www.podnix.com/en/videos/cat/automata/"})
        readProjects(post({{"site", site}}).body, items);
    QCOMPARE(items.size(), 6);
    QSet<QString> kinds;
    QSet<QString> sites;
    for (const Record &r : std::as_const(items)) {
        // Cuts the base prefix off the filename so only the path is requested, for example
        // "/media/life.avi".
        const HttpAnswer clip = exchange(service_->port(), "GET", r.value("filename").mid(base().size()).toUtf8());
        QCOMPARE(clip.status, 200);
        // More than 1000 bytes, so a real clip is served rather than a short placeholder.
        QVERIFY(clip.body.size() > 1000);
        // The text after the last dot is the file kind.
        kinds << r.value("filename").section(QLatin1Char('.'), -1);
        const HttpAnswer thumbnail = exchange(service_->port(), "GET", r.value("picture").mid(base().size()).toUtf8());
        QCOMPARE(thumbnail.status, 200);
        // The thumbnail must begin with the bytes the test expects of its picture format.
        QVERIFY(thumbnail.body.startsWith("\xff\xd8\xff"));
        sites << r.value("site");
    }
    QCOMPARE(kinds, (QSet<QString>{"flv", "avi", "mp4"}));
    // The menu shows an item's site logo as the site's name + ".png".
    for (const QString &site : std::as_const(sites)) {
        // Each distinct site field must have its logo under /images/sitelogos/ as a PNG.
        const HttpAnswer logo = exchange(service_->port(), "GET", "/images/sitelogos/" + site.toUtf8() + ".png");
        QCOMPARE(logo.status, 200);
        QVERIFY2(logo.body.startsWith("\x89PNG"), qPrintable(site));
    }
    // The listings are not featured content.
    QList<Record> top;
    // An empty request gives the top featured categories, and the listing categories must not
    // appear among them.
    readProjects(post({}).body, top);
    QCOMPARE(describe(top), (QStringList{"[Test Patterns]", "[Fractals]", "[Automata]"}));
}

void TestPages::listingsFollowTheirAddresses()
{
    QTemporaryDir folder;
    {
        // The first run uses the default addresses and answers one listing request, so the
        // listings exist in the catalogue before the addresses change.
        ServiceProcess first;
        QVERIFY2(first.start(folder.path()), first.errors().constData());
        QList<Record> records;
        QCOMPARE(readProjects(exchange(first.port(), "POST", kRequestPath, menuBody({{"site", "http://www.joox.net/"}})).body,
                              records),
                 QStringLiteral("projects"));
        // The process must stop before the next one opens the same folder.
        QVERIFY(first.stop());
    }
    // The player's hosts were changed: the listings answer at the new home addresses, their
    // categories under them, and no longer at the old ones.
    const QStringList moved = {"--listing-address", "joox=http://www.joox.localhost:8081/",
                               "--listing-address", "podnix=http://podnix.localhost:8082/"};
    for (int start = 0; start < 2; ++start) {  // a second start with the same addresses changes nothing
        ServiceProcess service;
        QVERIFY2(service.start(folder.path(), moved), service.errors().constData());
        // Returns describe() output, or the root in a one-element list when the answer is not
        // "projects", such as {"error:NO DATA"}.
        const auto list = [&](const QByteArray &site) {
            QList<Record> records;
            const QString root =
                readProjects(exchange(service.port(), "POST", kRequestPath, menuBody({{"site", site}})).body, records);
            return root == QLatin1String("projects") ? describe(records) : QStringList{root};
        };
        QCOMPARE(list("http://www.joox.localhost:8081/"), (QStringList{"[Fractals and Life]", "[Test Cards]"}));
        QCOMPARE(list("http://www.joox.localhost:8081/cat/2/"), (QStringList{"Test Card", "Colour Bars"}));
        QCOMPARE(list("http://podnix.localhost:8082/en/videos/cat/automata/"),
                 (QStringList{"Cellular Automaton", "Test Pattern Two"}));
        // The old addresses answer with the service's error root, not with an empty listing.
        QCOMPARE(list("http://www.joox.net/"), QStringList{"error:NO DATA"});
        QCOMPARE(list("http://www.joox.net/cat/1/"), QStringList{"error:NO DATA"});
        QCOMPARE(list("http://www.podnix.com/"), QStringList{"error:NO DATA"});
        QVERIFY(service.stop());
    }
    // Two site tops and three categories make five addressed categories. Two starts with the new
    // addresses have not duplicated any of them.
    QCOMPARE(countRows(folder.path(), "SELECT COUNT(*) FROM categories WHERE address IS NOT NULL"), 5);
    // The six clips the feeds carry plus the six listed clips, still not doubled by the repeated
    // starts.
    QCOMPARE(countRows(folder.path(), "SELECT COUNT(*) FROM items"), 6 + 6);
}

void TestPages::badListingAddressesAreRefused_data()
{
    QTest::addColumn<QString>("value");
    // No "name=" part.
    QTest::newRow("no site") << "http://www.joox.net/";
    QTest::newRow("unknown site") << "veoh=http://www.veoh.com/";
    // A name with an empty address.
    QTest::newRow("no address") << "joox=";
    // The second site given the first site's default address, so two listings would share one
    // address.
    QTest::newRow("both at one address") << "podnix=http://www.joox.net/";
}

void TestPages::badListingAddressesAreRefused()
{
    QFETCH(QString, value);
    QTemporaryDir folder;
    QProcess p;
    // Run directly through QProcess rather than the harness, because the process is expected to
    // exit at once instead of listening.
    p.start(QStringLiteral(VISTRELLA_SERVICE_BIN),
            {"--data", folder.path(), "--listen", "127.0.0.1:0", "--no-demo", "--listing-address", value});
    // If it is still running at the deadline, the wait returns false and the test fails.
    QVERIFY(p.waitForFinished(kAnswerDeadlineMs));
    // Exit code 2, with stderr naming the option that was refused.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(p.readAllStandardError().contains("--listing-address"), qPrintable(value));
}

// ---------------------------------------------------------------- feeds

void TestPages::feeds_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    // Three feed addresses. The long query string is sent as it is, and its values are not
    // checked.
    for (const QByteArray target : {"/rss", "/rss/global/recently_featured.rss",
                                    "/rss_feed/rss.xml?type=rss&pp=100&duration_step=0&fields=8&&query=-264677763&sb=7&set=5&sf=0&size_step=0"}) {
        // The menu sends an empty POST; feed readers GET.
        QTest::addRow("POST %s", target.left(40).constData()) << QByteArray("POST") << target;
        QTest::addRow("GET %s", target.left(40).constData()) << QByteArray("GET") << target;
    }
}

void TestPages::feeds()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    // Both methods carry an empty text/plain body with a zero length, as the menu's request does.
    const HttpAnswer answer = exchange(service_->port(), method, target, {},
                                       {"Content-Type: text/plain;charset=UTF-8", "Content-Length: 0"});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.header("Content-Type"), QByteArray("application/rss+xml; charset=utf-8"));
    // The namespace declaration is checked literally, in addition to the per-element check in
    // readFeed.
    QVERIFY(answer.body.contains("xmlns:media=\"http://search.yahoo.com/mrss/\""));

    QList<FeedItem> items;
    QString problem;
    QVERIFY2(readFeed(answer.body, items, problem), qPrintable(problem));
    // The menu lists all but the first and the last: those two name no clip, and every one
    // of the six demo clips lies between them.
    QCOMPARE(items.size(), 6 + 2);
    // takeFirst and takeLast remove the two bookends, leaving only the six clip items for the loop
    // below.
    for (const FeedItem &bookend : {items.takeFirst(), items.takeLast()}) {
        QVERIFY2(bookend.player.isEmpty() && bookend.thumbnail.isEmpty(), qPrintable(bookend.title));
        QVERIFY(!bookend.title.trimmed().isEmpty());
    }
    QSet<QString> titles;
    QSet<QString> kinds;
    for (const FeedItem &item : std::as_const(items)) {
        // Titles must be unique among the clips, not just non-empty.
        QVERIFY2(!titles.contains(item.title), qPrintable(item.title));
        titles << item.title;
        QVERIFY2(item.player.startsWith(QString::fromUtf8(base() + "/media/")), qPrintable(item.player));
        QVERIFY2(item.thumbnail.startsWith(QString::fromUtf8(base() + "/media/")), qPrintable(item.thumbnail));
        const HttpAnswer clip = exchange(service_->port(), "GET", item.player.mid(base().size()).toUtf8());
        QCOMPARE(clip.status, 200);
        const QString kind = item.player.section(QLatin1Char('.'), -1);
        kinds << kind;
        // The body must begin with the signature of its kind: "FLV" for flv and "RIFF" for avi.
        // Otherwise it is mp4, whose bytes 4 to 7 read "ftyp".
        if (kind == QLatin1String("flv"))
            QVERIFY(clip.body.startsWith("FLV"));
        else if (kind == QLatin1String("avi"))
            QVERIFY(clip.body.startsWith("RIFF"));
        else
            QCOMPARE(clip.body.mid(4, 4), QByteArray("ftyp"));
        const HttpAnswer thumbnail = exchange(service_->port(), "GET", item.thumbnail.mid(base().size()).toUtf8());
        QCOMPARE(thumbnail.status, 200);
        QVERIFY(thumbnail.body.startsWith("\xff\xd8\xff"));
    }
    // Between them, the six clips cover all three kinds.
    QCOMPARE(kinds, (QSet<QString>{"flv", "avi", "mp4"}));
}

void TestPages::feedsCarryTextAsItIs()
{
    // The fixture is written with the SQLite driver, so the test only applies when the service
    // runs on SQLite.
    if (usingPostgres())
        QSKIP("The catalogue written here is one an earlier version left in SQLite, the only database it knew.");
    // A catalogue with a title full of markup characters and a file name with a blank.
    QTemporaryDir folder;
    QString error;
    // Without the listing rows: only the featured category and its two clips.
    QVERIFY2(writeOldCatalogue(folder.path(), false, &error), qPrintable(error));
    ServiceProcess service;
    QVERIFY2(service.start(folder.path(), {"--no-demo"}), service.errors().constData());
    const HttpAnswer answer = exchange(service.port(), "GET", "/rss");
    QCOMPARE(answer.status, 200);
    QList<FeedItem> items;
    QString problem;
    QVERIFY2(readFeed(answer.body, items, problem), qPrintable(problem));
    // The bookends are still in the list here, so index 2 is the second clip.
    QCOMPARE(items.size(), 2 + 2);  // the two clips between the feed's leading and trailing item
    // The reader decodes the feed's escapes. Equality therefore shows that the markup characters
    // and the accented letter went through neither lost nor escaped twice.
    QCOMPARE(items.at(2).title, QStringLiteral("Cats & Dogs <live> \"quoted\" caf\u00e9"));
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(service.port());
    // The blank in the file name is percent-encoded as %20 in the address.
    QCOMPARE(items.at(2).player, QString::fromUtf8(base + "/media/odd%20name.avi"));
    QCOMPARE(items.at(2).thumbnail, QString::fromUtf8(base + "/media/odd%20name.jpg"));
}

// ---------------------------------------------------------------- older databases

void TestPages::olderCatalogues_data()
{
    QTest::addColumn<bool>("placeholder");
    // The catalogue holds the old listing placeholder with its categories, clips and dead report.
    QTest::newRow("made by the demo") << true;
    QTest::newRow("not made by the demo") << false;
}

void TestPages::olderCatalogues()
{
    if (usingPostgres())
        QSKIP("The catalogue written here is one an earlier version left in SQLite, the only database it knew.");
    QFETCH(bool, placeholder);
    QTemporaryDir folder;
    QString error;
    QVERIFY2(writeOldCatalogue(folder.path(), placeholder, &error), qPrintable(error));

    // Two starts on the same folder. The counts checked after the loop show that the second start
    // added nothing.
    for (int start = 0; start < 2; ++start) {  // the second start finds nothing more to do
        ServiceProcess service;
        QVERIFY2(service.start(folder.path()), service.errors().constData());
        // Like the lambda in listingsFollowTheirAddresses, but it can also hand back the raw
        // records so their fields can be checked.
        const auto list = [&](const QByteArray &site, QList<Record> *out = nullptr) {
            QList<Record> records;
            const QString root =
                readProjects(exchange(service.port(), "POST", kRequestPath, menuBody({{"site", site}})).body, records);
            if (out)
                *out = records;
            return root == QLatin1String("projects") ? describe(records) : QStringList{root};
        };
        if (!placeholder) {
            // Somebody's own catalogue: left as it is.
            QCOMPARE(list("http://www.joox.net/"), QStringList{"error:NO DATA"});
            QCOMPARE(list("http://www.podnix.com/"), QStringList{"error:NO DATA"});
            QVERIFY(service.stop());
            continue;
        }
        // The old placeholder address no longer answers. The listing is at the site's address now.
        QCOMPARE(list("demo-listing"), QStringList{"error:NO DATA"});
        QCOMPARE(list("http://www.joox.net/"), (QStringList{"[Fractals and Life]", "[Test Cards]"}));
        QList<Record> items;
        QCOMPARE(list("http://www.joox.net/cat/1/", &items), (QStringList{"Game of Life", "Mandelbrot Zoom"}));
        // The old clips keep their ids, and with them their dead-link reports.
        QCOMPARE(items.at(0).value("id"), QStringLiteral("3"));
        QCOMPARE(items.at(1).value("id"), QStringLiteral("4"));
        QCOMPARE(items.at(0).value("site"), QStringLiteral("joox"));
        QCOMPARE(list("http://www.joox.net/cat/2/"), (QStringList{"Test Card", "Colour Bars"}));
        QCOMPARE(list("http://www.podnix.com/"), QStringList{"[Automata]"});
        // The logo of the site the old clips were moved to is served.
        const HttpAnswer logo = exchange(service.port(), "GET", "/images/sitelogos/joox.png");
        QCOMPARE(logo.status, 200);
        QVERIFY(logo.body.startsWith("\x89PNG"));
        QVERIFY(service.stop());
    }
    // The single dead report on item 3 survives both starts.
    QCOMPARE(countRows(folder.path(), "SELECT COUNT(*) FROM dead_reports WHERE item_id = 3"), placeholder ? 1 : 0);
    // One featured category plus the five listing categories, or the featured one alone.
    QCOMPARE(countRows(folder.path(), "SELECT COUNT(*) FROM categories"), placeholder ? 1 + 5 : 1);
    // The two fixture clips plus six listed ones, or the two alone.
    QCOMPARE(countRows(folder.path(), "SELECT COUNT(*) FROM items"), placeholder ? 2 + 6 : 2);
}

// ---------------------------------------------------------------- playing the clips

void TestPages::connectionEndsWhenTheClientAsks()
{
    // A streaming client reads a clip up to the end of the connection, so the service ends
    // it after the answer when the client asks; others keep it for the next request.
    const auto endsAfterAnswer = [&](const QList<QByteArray> &parts) {
        // A raw socket rather than the exchange helper, so the test controls how the request is
        // split and can see whether the service closes the connection.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), service_->port());
        if (!socket.waitForConnected(kAnswerDeadlineMs))
            return QStringLiteral("no connection");
        // Each part is flushed before the next is written, so the service may receive the request
        // in pieces.
        for (const QByteArray &part : parts) {  // each part sent on its own
            socket.write(part);
            socket.waitForBytesWritten(kAnswerDeadlineMs);
        }
        QByteArray received;
        // One timer bounds both waiting loops together, not each loop separately.
        QElapsedTimer timer;
        timer.start();
        // Reads until the end of the answer's headers arrives, the connection drops, or the
        // deadline passes.
        while (timer.elapsed() < kAnswerDeadlineMs && socket.state() == QAbstractSocket::ConnectedState
               && !received.contains("\r\n\r\n"))
            if (socket.waitForReadyRead(500))
                received += socket.readAll();
        // Then waits for the service to close. A connection still up at the deadline is reported
        // as " open".
        while (timer.elapsed() < kAnswerDeadlineMs && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForDisconnected(500);
        received += socket.readAll();
        // The first 12 characters are the status line's start, for example "HTTP/1.1 200",
        // followed by " closed" or " open".
        return QString::fromLatin1(received.left(12)) + (socket.state() == QAbstractSocket::UnconnectedState
                                                              ? QStringLiteral(" closed") : QStringLiteral(" open"));
    };
    // An HTTP/1.0 request without keep-alive ends its connection.
    QCOMPARE(endsAfterAnswer({"GET /media/testcard.flv HTTP/1.0\r\nHost: x\r\n\r\n"}),
             QStringLiteral("HTTP/1.1 200 closed"));
    // An HTTP/1.1 request with Connection: close ends its connection.
    QCOMPARE(endsAfterAnswer({"GET /media/testcard.flv HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"}),
             QStringLiteral("HTTP/1.1 200 closed"));
    // The three-byte body is read before the connection is closed.
    QCOMPARE(endsAfterAnswer({"POST /rss HTTP/1.0\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"}),
             QStringLiteral("HTTP/1.1 200 closed"));
    // A request in pieces is answered whole before its connection ends.
    QCOMPARE(endsAfterAnswer({"POST /rss HTTP/1.0\r\nHost: x\r\nConte", "nt-Length: 3\r\n\r\n", "ab", "c"}),
             QStringLiteral("HTTP/1.1 200 closed"));
    // After a kept-alive request, one that asks for the end.
    QCOMPARE(endsAfterAnswer({"GET /health HTTP/1.1\r\nHost: x\r\n\r\nGET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"}),
             QStringLiteral("HTTP/1.1 200 closed"));

    // Kept alive: a second request on the same connection is answered.
    for (const QByteArray &first : {QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"),
                                   QByteArray("GET /health HTTP/1.0\r\nHost: x\r\nConnection: keep-alive\r\n\r\n")}) {
        // Each of the two first requests asks to keep the connection: HTTP/1.1 by default, and
        // HTTP/1.0 through its header.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), service_->port());
        QVERIFY(socket.waitForConnected(kAnswerDeadlineMs));
        QByteArray received;
        // Counts status lines, so each complete answer adds one.
        const auto answers = [&] { return received.count("HTTP/1.1 200"); };
        socket.write(first);
        // Waits for the first answer to end with the health body, so the second request is not
        // sent while the first is still arriving.
        QVERIFY(QTest::qWaitFor([&] { received += socket.readAll(); return answers() == 1 && received.endsWith("ok\n"); },
                                kAnswerDeadlineMs));
        socket.write("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        // A second answer on the same socket proves the connection stayed open.
        QVERIFY2(QTest::qWaitFor([&] { received += socket.readAll(); return answers() == 2; }, kAnswerDeadlineMs),
                 received.constData());
    }
}

void TestPages::mplayerPlaysFeedClipsToTheEnd_data()
{
    QTest::addColumn<QString>("kind");
    // Only avi and mp4 are played. The flv clip is not among these rows.
    QTest::newRow("avi") << "avi";
    QTest::newRow("mp4") << "mp4";
}

void TestPages::mplayerPlaysFeedClipsToTheEnd()
{
    QFETCH(QString, kind);
    const QString mplayer = mplayerProgram();
    if (mplayer.isEmpty())
        QSKIP("MPlayer is not installed");
    QList<FeedItem> items;
    QString problem;
    // The feed is fetched with the menu's POST.
    QVERIFY2(readFeed(exchange(service_->port(), "POST", "/rss").body, items, problem), qPrintable(problem));
    // The middle items are the ones the menu lists.
    QString address;
    // Starts at 1 and stops before the last item, skipping both bookends, and takes the first clip
    // of the wanted kind.
    for (qsizetype i = 1; i + 1 < items.size() && address.isEmpty(); ++i) {
        if (items.at(i).player.endsWith(QLatin1Char('.') + kind))
            address = items.at(i).player;
    }
    QVERIFY2(!address.isEmpty(), qPrintable(kind));

    // With the player's cache settings: a clip smaller than the cache's low mark plays once
    // the stream has ended.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Video and audio go to null outputs, so nothing is shown or heard. -identify prints the ID_
    // lines checked below, and "--" keeps the address from being read as an option.
    p.start(mplayer, {"-really-quiet", "-msglevel", "global=6", "-vo", "null", "-ao", "null", "-nolirc", "-cache", "1024",
                      "-cache-min", "14", "-identify", "--", address});
    QVERIFY(p.waitForStarted(kAnswerDeadlineMs));
    // Two minutes at most. On timeout the process is killed and reaped before its output is read.
    const bool ended = p.waitForFinished(120000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    // Read before the checks, so a failure can show the output.
    const QByteArray output = p.readAll();
    QVERIFY2(ended, "MPlayer did not finish the clip");
    // ID_EXIT=EOF means the clip played to its end rather than stopping on an error. On failure
    // the last 2000 bytes of output are shown.
    QVERIFY2(output.contains("ID_EXIT=EOF"), output.right(2000).constData());
    // The length MPlayer finds agrees with the duration of 3 the listings report for their clips.
    QVERIFY(output.contains("ID_LENGTH=3"));
}

// QTEST_MAIN rather than the GUI-less variant, because newVersionPageFitsTheNoticeWindow shows a
// QTextBrowser widget, which needs a QApplication.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
