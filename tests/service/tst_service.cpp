// The web service as its clients meet it: the real vistrella-service process on a free
// loopback port with a private data folder, spoken to over real HTTP.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

#include "ServiceHarness.h"

namespace {

// The body the player's menu sends: one tab-indented line per field that is set.
QByteArray menuBody(const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    // Builds the body by plain concatenation, with no escaping, so a test can pass already-escaped
    // text such as "&lt;" straight through. With an empty list the body is only the opening and
    // closing tags. For example, {{"category","1"}} gives
    // "<request>\n\t<category>1</category>\n</request>".
    QByteArray body = "<request>\n";
    for (const auto &[name, value] : fields)
        body += '\t' + ('<' + name + '>') + value + ("</" + name + ">\n");
    return body + "</request>";
}

// One child of the answer's root, kept as a map from each field element's name to its text.
struct Record
{
    QMap<QString, QString> fields;
    // An absent title gives an empty string, because QMap::value returns a default-constructed
    // value.
    QString title() const { return fields.value(QStringLiteral("title")); }
    // A record counts as a category exactly when no filename element was present. An empty
    // filename element still makes it an item, because readAnswer stores empty fields too.
    bool isCategory() const { return !fields.contains(QStringLiteral("filename")); }
};

// The answer as the menu reads it: the root's name and one record per child.
QString readAnswer(const QByteArray &xmlText, QList<Record> &records)
{
    // Walks the tokens while tracking nesting: depth 1 is the root, each depth-2 element starts a
    // record, and each depth-3 element names a field. Records are appended to the caller's list
    // and never replaced, so callers clear it between answers or collect several answers on
    // purpose.
    QXmlStreamReader xml(xmlText);
    QString root;
    // Raised on every start tag and lowered on every end tag, so it always equals the nesting of
    // the current token.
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
                field = xml.name().toString();
            break;
        case QXmlStreamReader::Characters:
            // Non-whitespace text directly inside the root is appended after a colon. This is how
            // an error answer reads as a single string like "error:NO DATA", while whitespace
            // between records is ignored.
            if (depth == 1 && !xml.isWhitespace())
                root += QLatin1Char(':') + xml.text().toString();
            else if (depth == 3)
                records.last().fields[field] += xml.text().toString();
            break;
        case QXmlStreamReader::EndElement:
            // An empty element gives no Characters token, so the field is added here with an empty
            // value. Its presence still counts, which isCategory depends on.
            if (depth == 3 && !records.last().fields.contains(field))
                records.last().fields[field] = QString();
            --depth;
            break;
        default:
            break;
        }
    }
    // On a parse error the result starts with "unreadable: ", which never equals an expected root,
    // so the test's comparison fails and shows the reader's message. Records read before the error
    // stay in the list.
    return xml.hasError() ? QStringLiteral("unreadable: ") + xml.errorString() : root;
}

// Puts records in the form the expected lists use: categories as "[title]" and items as the bare
// title, in answer order.
QStringList describe(const QList<Record> &records)
{
    QStringList out;
    for (const Record &r : records)
        out << (r.isCategory() ? QStringLiteral("[%1]") : QStringLiteral("%1")).arg(r.title());
    return out;
}

} // namespace

// QtTest runs the private slots in declaration order. Most tests share the one service and data
// folder set up in initTestCase, and the last test stops that service and starts a new one on the
// same folder.
class TestService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void helpAndBadArguments();
    void refusesATakenPort();
    void refusesADatabaseItCannotOpen();
    void failedDemoLeavesNothingHalfMade();

    void healthAndVersion();
    void versionNumberIsASetting();

    void menuLists_data();
    void menuLists();
    void itemRecordsCarryEveryField();
    void thePlayersHttpClientReusesItsConnection();
    void recordsLeadToServedFiles();

    void deadLinkReportReachesTheDatabase();
    void unknownOrForgedDeadReportsRecordNothing();

    void badRequestsAreRefused_data();
    void badRequestsAreRefused();

    void oversizedBodiesAreRefusedBeforeTheyArrive_data();
    void oversizedBodiesAreRefusedBeforeTheyArrive();

    void ranges_data();
    void ranges();

    void nothingOutsideTheDataFolder_data();
    void nothingOutsideTheDataFolder();

    void logLinesNeverCarryTheQuery();
    void stopsOnSigtermAndKeepsItsCatalogue();

private:
    // Asks for one listing and returns the id of the first record with the given title, or 0 when
    // none matches.
    qint64 idOf(const QByteArray &request, const QString &title);

    // The shared service's data folder. Tests also read its database and media files directly to
    // compare with what is served.
    QTemporaryDir data_;
    // Held by pointer so stopsOnSigtermAndKeepsItsCatalogue can replace it with a fresh process on
    // the same folder.
    std::unique_ptr<ServiceProcess> service_;
};

void TestService::initTestCase()
{
    // A failure in initTestCase stops the whole run, so no test runs against a service that never
    // started.
    QVERIFY(data_.isValid());
    service_ = std::make_unique<ServiceProcess>();
    // On failure the message is what the process wrote to its error stream.
    QVERIFY2(service_->start(data_.path()), service_->errors().constData());
}

void TestService::cleanupTestCase()
{
    // Releases the last service object before the test object and its data folder go away.
    service_.reset();
}

qint64 TestService::idOf(const QByteArray &request, const QString &title)
{
    QList<Record> records;
    // The root is ignored: an error answer simply yields no records and so returns 0, which
    // callers reject with id > 0. A non-numeric id also gives 0, because toLongLong returns 0 on
    // failure.
    readAnswer(exchange(service_->port(), "POST", kRequestPath, request).body, records);
    for (const Record &r : records) {
        if (r.title() == title)
            return r.fields.value(QStringLiteral("id")).toLongLong();
    }
    return 0;
}

// ---------------------------------------------------------------- the program

void TestService::helpAndBadArguments()
{
    QProcess help;
    help.start(QStringLiteral(VISTRELLA_SERVICE_BIN), {"--help"});
    QVERIFY(help.waitForFinished(kAnswerDeadlineMs));
    QCOMPARE(help.exitCode(), 0);
    const QByteArray usage = help.readAllStandardOutput();
    // Only the option spellings are checked, not the layout of the usage text.
    QVERIFY(usage.contains("--listen ADDRESS:PORT"));
    QVERIFY(usage.contains("--data FOLDER"));
    QVERIFY(usage.contains("--database ADDRESS"));
    QVERIFY(usage.contains("--database-password-file FILE"));

    // Each argument list must end the process with a non-zero code and a prefixed message on
    // stderr. 70000 is above the largest port number, 65535.
    const QList<QStringList> wrong = {
        {},                                                    // no data folder
        {"--data", data_.path(), "--listen", "127.0.0.1"},     // no port
        {"--data", data_.path(), "--listen", "nowhere:80"},    // not an address
        {"--data", data_.path(), "--listen", "127.0.0.1:70000"},
        {"--data", data_.path(), "--bogus"},
    };
    for (const QStringList &arguments : wrong) {
        QProcess p;
        p.start(QStringLiteral(VISTRELLA_SERVICE_BIN), arguments);
        QVERIFY(p.waitForFinished(kAnswerDeadlineMs));
        // The arguments are joined into the failure message so a failing case can be identified.
        QVERIFY2(p.exitCode() != 0, qPrintable(arguments.join(' ')));
        QVERIFY2(p.readAllStandardError().startsWith("vistrella-service: "), qPrintable(arguments.join(' ')));
    }
}

void TestService::refusesATakenPort()
{
    // Port 0 lets the system pick a free port, and holder keeps it open so the service finds it
    // taken.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    // A separate folder and --no-demo keep the shared catalogue untouched and leave listening as
    // the only possible failure.
    QTemporaryDir other;
    QProcess p;
    p.start(QStringLiteral(VISTRELLA_SERVICE_BIN),
            {"--data", other.path(), "--no-demo", "--listen", QStringLiteral("127.0.0.1:%1").arg(holder.serverPort())});
    QVERIFY(p.waitForFinished(kAnswerDeadlineMs));
    // The exit code must be exactly 1, not just non-zero.
    QCOMPARE(p.exitCode(), 1);
    const QByteArray error = p.readAllStandardError();
    QVERIFY2(error.contains("cannot listen on 127.0.0.1:" + QByteArray::number(holder.serverPort())),
             error.constData());
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestService::refusesADatabaseItCannotOpen()
{
    QTemporaryDir other;
    // A file named like the service's database and filled with 4096 'x' bytes.
    QFile bad(QDir(other.path()).filePath(QStringLiteral("vistrella-service.sqlite")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));  // not a database
    bad.close();
    QProcess p;
    // Port 0 ensures that listening cannot be what fails.
    p.start(QStringLiteral(VISTRELLA_SERVICE_BIN), {"--data", other.path(), "--no-demo", "--listen", "127.0.0.1:0"});
    QVERIFY(p.waitForFinished(kAnswerDeadlineMs));
    QCOMPARE(p.exitCode(), 1);
    const QByteArray error = p.readAllStandardError();
    QVERIFY2(error.contains("cannot open the database"), error.constData());
    // The file is left as it was for its owner to look at.
    QVERIFY(bad.open(QIODevice::ReadOnly));
    QCOMPARE(bad.readAll(), QByteArray(4096, 'x'));
}

void TestService::failedDemoLeavesNothingHalfMade()
{
    QTemporaryDir other;
    QStringList database;
    // Fills database with extra arguments for this folder; the test stops if that fails.
    QVERIFY(databaseArguments(other.path(), database));
    QProcess p;
    // No --no-demo here, so the service tries to make the demo catalogue, and the --ffmpeg path
    // points at a file that does not exist.
    p.start(QStringLiteral(VISTRELLA_SERVICE_BIN),
            QStringList{"--data", other.path(), "--listen", "127.0.0.1:0", "--ffmpeg", other.filePath("no-such-ffmpeg")}
                + database);
    QVERIFY(p.waitForFinished(kAnswerDeadlineMs));
    QCOMPARE(p.exitCode(), 1);
    const QByteArray error = p.readAllStandardError();
    QVERIFY2(error.contains("cannot make the demo catalogue"), error.constData());
    QVERIFY(p.readAllStandardOutput().isEmpty());

    // No catalogue was recorded, so the next start makes it again instead of listing
    // clips that do not exist.
    ServiceProcess next;
    // With --no-demo the second start makes nothing itself, so the empty catalogue answer shows
    // the failed first start recorded nothing.
    QVERIFY(next.start(other.path(), {"--no-demo"}));
    QList<Record> records;
    QCOMPARE(readAnswer(exchange(next.port(), "POST", kRequestPath, menuBody({})).body, records),
             QStringLiteral("error:NO DATA"));
}

// ---------------------------------------------------------------- simple paths

void TestService::healthAndVersion()
{
    const HttpAnswer health = exchange(service_->port(), "GET", "/health");
    QCOMPARE(health.status, 200);
    QCOMPARE(health.body, QByteArray("ok\n"));

    // The player takes the whole body as one number: nothing may follow it.
    const HttpAnswer version = exchange(service_->port(), "GET", "/version.txt");
    QCOMPARE(version.status, 200);
    // The body must match exactly, with no trailing newline.
    QCOMPARE(version.body, QByteArray("1700"));

    // An unknown path gives 404, while a known path used with the wrong method gives 405.
    QCOMPARE(exchange(service_->port(), "GET", "/nothing-here").status, 404);
    QCOMPARE(exchange(service_->port(), "POST", "/version.txt", "x").status, 405);
}

void TestService::versionNumberIsASetting()
{
    QTemporaryDir other;
    ServiceProcess newer;
    // --latest-version sets the number /version.txt serves, in place of the default checked above.
    QVERIFY(newer.start(other.path(), {"--no-demo", "--latest-version", "1800"}));
    QCOMPARE(exchange(newer.port(), "GET", "/version.txt").body, QByteArray("1800"));
    // Without a catalogue the menu gets the service's "nothing" answer, not a failure.
    const HttpAnswer top = exchange(newer.port(), "POST", kRequestPath, menuBody({}));
    QCOMPARE(top.status, 200);
    QList<Record> records;
    QCOMPARE(readAnswer(top.body, records), QStringLiteral("error:NO DATA"));
}

// ---------------------------------------------------------------- the request service

void TestService::menuLists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("entries");  // categories in brackets

    // The featured top level in the order the menu shows it.
    const QStringList top = {"[Test Patterns]", "[Fractals]", "[Automata]"};
    const QStringList patterns = {"[Classic Cards]", "Test Card", "Test Pattern Two"};
    // An empty request lists the featured top level.
    QTest::newRow("featured top") << menuBody({}) << "projects" << top;
    QTest::newRow("category") << menuBody({{"category", "1"}}) << "projects" << patterns;
    // Category 2 is the "Classic Cards" sub-category inside category 1, and it holds one item.
    QTest::newRow("sub-category") << menuBody({{"category", "2"}}) << "projects" << QStringList{"Colour Bars"};
    QTest::newRow("category with both") << menuBody({{"category", "4"}}) << "projects"
                                        << QStringList{"[One Dimension]", "Game of Life"};
    // "parent" names an entry and lists the level that holds it. Category 2 sits inside category
    // 1, so the answer is category 1's list; category 3 sits at the top, so that answer is the top
    // list.
    QTest::newRow("back from a sub-category") << menuBody({{"parent", "2"}}) << "projects" << patterns;
    QTest::newRow("back from a top category") << menuBody({{"parent", "3"}}) << "projects" << top;
    // A site value is an address: the site's root lists its categories, and a category address
    // lists its items.
    QTest::newRow("site listing") << menuBody({{"site", "http://www.joox.net/"}}) << "projects"
                                  << QStringList{"[Fractals and Life]", "[Test Cards]"};
    QTest::newRow("site category") << menuBody({{"site", "http://www.joox.net/cat/1/"}}) << "projects"
                                   << QStringList{"Game of Life", "Mandelbrot Zoom"};
    // Each expected list holds the same title twice, because the answer carries two records with
    // that title.
    QTest::newRow("search") << menuBody({{"search", "mandel"}}) << "projects"
                            << QStringList{"Mandelbrot Zoom", "Mandelbrot Zoom"};
    // The search ignores case.
    QTest::newRow("search in any case") << menuBody({{"search", "GAME OF"}}) << "projects"
                                        << QStringList{"Game of Life", "Game of Life"};

    const QStringList none;
    // Every unmatched or malformed selector must give the error root with no records, never an
    // empty projects list.
    QTest::newRow("unknown category") << menuBody({{"category", "999"}}) << "error:NO DATA" << none;
    QTest::newRow("category not a number") << menuBody({{"category", "abc"}}) << "error:NO DATA" << none;
    // Zero is a number, but it names no category.
    QTest::newRow("category zero") << menuBody({{"category", "0"}}) << "error:NO DATA" << none;
    QTest::newRow("unknown parent") << menuBody({{"parent", "-1"}}) << "error:NO DATA" << none;
    QTest::newRow("unknown site") << menuBody({{"site", "http://nowhere.invalid/"}}) << "error:NO DATA" << none;
    QTest::newRow("search finds nothing") << menuBody({{"search", "zebra"}}) << "error:NO DATA" << none;
    // Text that means something to SQL is only text.
    QTest::newRow("sql in category") << menuBody({{"category", "1 OR 1=1"}}) << "error:NO DATA" << none;
    QTest::newRow("sql in site") << menuBody({{"site", "x' OR '1'='1"}}) << "error:NO DATA" << none;
    QTest::newRow("sql in search") << menuBody({{"search", "' OR 1=1 --"}}) << "error:NO DATA" << none;
    // "%" and "_" would match any text if treated as patterns, so a NO DATA answer shows they are
    // matched as literal characters.
    QTest::newRow("wildcard in search") << menuBody({{"search", "%"}}) << "error:NO DATA" << none;
    QTest::newRow("underscore in search") << menuBody({{"search", "_"}}) << "error:NO DATA" << none;
    // The reader unescapes the value to a<b&c, and that text matches no title.
    QTest::newRow("escaped markup in search") << menuBody({{"search", "a&lt;b&amp;c"}}) << "error:NO DATA" << none;
    QTest::newRow("non-ASCII search") << menuBody({{"search", "\xc3\xa9t\xc3\xa9"}}) << "error:NO DATA" << none;
}

void TestService::menuLists()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, root);
    QFETCH(QStringList, entries);
    const HttpAnswer answer = exchange(service_->port(), "POST", kRequestPath, body);
    QCOMPARE(answer.status, 200);
    // The Content-Type must begin with text/xml; the whole head is printed if it does not.
    QVERIFY2(answer.header("Content-Type").startsWith("text/xml"), answer.head.constData());
    QList<Record> records;
    QCOMPARE(readAnswer(answer.body, records), root);
    QCOMPARE(describe(records), entries);
}

void TestService::itemRecordsCarryEveryField()
{
    // Item addresses must name the service's own loopback address and port.
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(service_->port()) + "/media/";
    QList<Record> records;
    readAnswer(exchange(service_->port(), "POST", kRequestPath, menuBody({{"category", "2"}})).body, records);
    // Category 2 holds exactly one item.
    QCOMPARE(records.size(), 1);
    const Record &item = records.first();
    QCOMPARE(item.fields.value("filename"), QString::fromUtf8(base + "colourbars.avi"));
    QCOMPARE(item.fields.value("picture"), QString::fromUtf8(base + "colourbars.jpg"));
    QCOMPARE(item.fields.value("title"), QStringLiteral("Colour Bars"));
    // Numbers such as duration and rating arrive as text.
    QCOMPARE(item.fields.value("duration"), QStringLiteral("3"));
    QCOMPARE(item.fields.value("rating"), QStringLiteral("5"));
    QCOMPARE(item.fields.value("site"), QStringLiteral("vistrella"));
    // An item of a sub-category names its category and sub-category.
    QCOMPARE(item.fields.value("cat"), QStringLiteral("Test Patterns"));
    QCOMPARE(item.fields.value("subcat"), QStringLiteral("Classic Cards"));
    QVERIFY(item.fields.value("id").toLongLong() > 0);

    // A category carries no filename, so that the menu opens it instead of playing it.
    records.clear();
    readAnswer(exchange(service_->port(), "POST", kRequestPath, menuBody({})).body, records);
    // The first top-level record is category 1, carrying its picture but no filename.
    QCOMPARE(records.first().fields.value("id"), QStringLiteral("1"));
    QVERIFY(!records.first().fields.contains("filename"));
    QCOMPARE(records.first().fields.value("picture"), QString::fromUtf8(base + "testcard.jpg"));

    // In a website listing a category is opened by its address.
    records.clear();
    readAnswer(exchange(service_->port(), "POST", kRequestPath, menuBody({{"site", "http://www.joox.net/"}})).body, records);
    // Here the id is the category's address, which a later site request passes back.
    QCOMPARE(records.first().fields.value("id"), QStringLiteral("http://www.joox.net/cat/1/"));
}

void TestService::thePlayersHttpClientReusesItsConnection()
{
    // Qt's own client, as the player uses it: requests one after another on a kept-alive
    // connection, answers read whole.
    QNetworkAccessManager network;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service_->port());
    // Waits for each reply with a running event loop. On timeout it returns "no answer", which
    // readAnswer reports as unreadable, so the comparison fails. The unique_ptr deletes each reply
    // when the call ends.
    const auto post = [&](const QByteArray &body) {
        QNetworkRequest request(QUrl(base + QString::fromLatin1(kRequestPath)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml"));
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kAnswerDeadlineMs))
            return QByteArray("no answer");
        return reply->readAll();
    };
    // Three rounds of two different requests, all sent one after another through the same manager.
    for (int round = 0; round < 3; ++round) {
        QList<Record> records;
        QCOMPARE(readAnswer(post(menuBody({})), records), QStringLiteral("projects"));
        QCOMPARE(records.size(), 3);
        records.clear();
        QCOMPARE(readAnswer(post(menuBody({{"category", "4"}})), records), QStringLiteral("projects"));
        QCOMPARE(describe(records), (QStringList{"[One Dimension]", "Game of Life"}));
    }
    // A ranged media request on the same manager after the XML posts. Here bytes=0-11 asks for 12
    // bytes.
    QNetworkRequest ranged(QUrl(base + QStringLiteral("/media/life.avi")));
    ranged.setRawHeader("Range", "bytes=0-11");
    std::unique_ptr<QNetworkReply> reply(network.get(ranged));
    QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, kAnswerDeadlineMs));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    const QByteArray head = reply->readAll();
    QCOMPARE(head.size(), 12);
    // RIFF is the first four bytes of an AVI file.
    QVERIFY(head.startsWith("RIFF"));
}

void TestService::recordsLeadToServedFiles()
{
    // Every clip and picture the catalogue names is served, and is what its name says.
    QList<Record> records;
    // Collects the records of categories 1 to 5 into one list, relying on readAnswer appending.
    for (const char *category : {"1", "2", "3", "4", "5"})
        readAnswer(exchange(service_->port(), "POST", kRequestPath, menuBody({{"category", category}})).body, records);
    // The scheme, host and port. Cutting its length off an address leaves the path to request.
    const QByteArray prefix = "http://127.0.0.1:" + QByteArray::number(service_->port());
    QSet<QString> kinds;
    int items = 0;
    for (const Record &r : std::as_const(records)) {
        if (r.isCategory())
            continue;
        ++items;
        const QString filename = r.fields.value("filename");
        QVERIFY2(filename.startsWith(QString::fromUtf8(prefix)), qPrintable(filename));
        const HttpAnswer media = exchange(service_->port(), "GET", filename.mid(prefix.size()).toUtf8());
        QCOMPARE(media.status, 200);
        // More than 1000 bytes, so the file is more than a stub.
        QVERIFY(media.body.size() > 1000);
        // The text after the last dot picks which content check applies.
        const QString suffix = filename.section(QLatin1Char('.'), -1);
        kinds << suffix;
        if (suffix == QLatin1String("flv")) {
            QVERIFY(media.body.startsWith("FLV"));
            QCOMPARE(media.header("Content-Type"), QByteArray("video/x-flv"));
        } else if (suffix == QLatin1String("avi")) {
            // In a RIFF file the form type sits at byte 8, after the four-byte id and the
            // four-byte size.
            QVERIFY(media.body.startsWith("RIFF") && media.body.mid(8, 3) == "AVI");
        } else {
            // Any other suffix must be mp4, whose first box type sits at byte 4, after the
            // four-byte box size.
            QCOMPARE(suffix, QStringLiteral("mp4"));
            QCOMPARE(media.body.mid(4, 4), QByteArray("ftyp"));
        }
        const HttpAnswer picture =
            exchange(service_->port(), "GET", r.fields.value("picture").mid(prefix.size()).toUtf8());
        QCOMPARE(picture.status, 200);
        // Every picture must start with the same three bytes the logo checks below use, and must
        // be served as image/jpeg.
        QVERIFY(picture.body.startsWith("\xff\xd8\xff"));
        QCOMPARE(picture.header("Content-Type"), QByteArray("image/jpeg"));
    }
    // Six items across the five categories, with all three container kinds among them.
    QCOMPARE(items, 6);
    QCOMPARE(kinds, (QSet<QString>{"flv", "avi", "mp4"}));

    // The logos the menu asks for by name.
    for (const char *logo : {"joox.jpg", "podnix.jpg", "dailymotion.jpg", "youtube.jpg"}) {
        const HttpAnswer a = exchange(service_->port(), "GET", QByteArray("/images/sitelogos/") + logo);
        QCOMPARE(a.status, 200);
        QVERIFY2(a.body.startsWith("\xff\xd8\xff"), logo);
    }
    // The service's own logo is a PNG.
    const HttpAnswer siteLogo = exchange(service_->port(), "GET", "/images/sitelogos/vistrella.png");
    QCOMPARE(siteLogo.status, 200);
    QVERIFY(siteLogo.body.startsWith("\x89PNG"));
}

// ---------------------------------------------------------------- dead links

namespace {

// Counts dead-link rows for an item from the loopback client by querying the database directly. It
// returns -1 and warns when the query does not give exactly one row. The id is a qint64, so it is
// formatted into the SQL only as digits.
int deadReports(const QString &dataFolder, qint64 itemId)
{
    QString why;
    const QVariantList rows = queryDatabase(
        dataFolder,
        QStringLiteral("SELECT COUNT(*) FROM dead_reports WHERE item_id = %1 AND client = '127.0.0.1'").arg(itemId),
        &why);
    if (rows.size() != 1)
        qWarning("cannot count the dead-link reports: %s", qPrintable(why));
    return rows.size() == 1 ? rows.first().toInt() : -1;
}

} // namespace

void TestService::deadLinkReportReachesTheDatabase()
{
    // Mandelbrot Zoom is an item in category 3.
    const qint64 id = idOf(menuBody({{"category", "3"}}), QStringLiteral("Mandelbrot Zoom"));
    QVERIFY(id > 0);
    // Counts are compared with this starting value, so reports made earlier in the run do not
    // matter.
    const int before = deadReports(data_.path(), id);
    QVERIFY(before >= 0);

    const HttpAnswer answer =
        exchange(service_->port(), "POST", kRequestPath, menuBody({{"dead", QByteArray::number(id)}}));
    QCOMPARE(answer.status, 200);
    QList<Record> records;
    QCOMPARE(readAnswer(answer.body, records), QStringLiteral("projects"));
    // Exactly one new row for this item from this client.
    QCOMPARE(deadReports(data_.path(), id), before + 1);
}

void TestService::unknownOrForgedDeadReportsRecordNothing()
{
    // The forged values are: an id that does not exist, a real id followed by SQL text, a word,
    // and a negative number.
    const qint64 id = idOf(menuBody({{"category", "1"}}), QStringLiteral("Test Card"));
    QVERIFY(id > 0);
    const int before = deadReports(data_.path(), id);
    for (const QByteArray &forged :
         {QByteArray("99999"), QByteArray::number(id) + "; DROP TABLE items", QByteArray("abc"), QByteArray("-1")}) {
        QList<Record> records;
        const HttpAnswer answer = exchange(service_->port(), "POST", kRequestPath, menuBody({{"dead", forged}}));
        QCOMPARE(answer.status, 200);
        // Each one is refused within the protocol: status 200 with the NO DATA root.
        QCOMPARE(readAnswer(answer.body, records), QStringLiteral("error:NO DATA"));
    }
    // The second forged value starts with this item's real id, so an unchanged count shows it was
    // not read as that id.
    QCOMPARE(deadReports(data_.path(), id), before);
    QCOMPARE(idOf(menuBody({{"category", "1"}}), QStringLiteral("Test Card")), id);  // the table is intact
}

// ---------------------------------------------------------------- bad input

void TestService::badRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // A form-encoded body instead of XML.
    QTest::newRow("not XML") << QByteArray("POST") << QByteArray("category=1") << 400;
    QTest::newRow("unclosed") << QByteArray("POST") << QByteArray("<request>\n\t<category>1</category>\n") << 400;
    QTest::newRow("other root") << QByteArray("POST") << QByteArray("<projects></projects>") << 400;
    // A field must hold text only, with no nested element.
    QTest::newRow("markup in a field")
        << QByteArray("POST") << QByteArray("<request><category><b>1</b></category></request>") << 400;
    QTest::newRow("empty body") << QByteArray("POST") << QByteArray() << 400;
    // Bytes that are not valid UTF-8 inside a field.
    QTest::newRow("invalid UTF-8")
        << QByteArray("POST") << QByteArray("<request><search>\xff\xfe\xc3</search></request>") << 400;
    // Entity a is ten characters, and each of entities b to j is ten references to the one before
    // it. So j would expand to 10^10 characters: 10, 100, and so on up to j.
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE request [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    for (char c = 'b'; c <= 'j'; ++c)
        bomb += QByteArray("<!ENTITY ") + c + " \"" + QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">\n";
    bomb += "]>\n<request><search>&j;</search></request>";
    QTest::newRow("entity bomb") << QByteArray("POST") << bomb << 400;
    // An external entity that names a file on the service's machine.
    QTest::newRow("external entity")
        << QByteArray("POST")
        << QByteArray("<!DOCTYPE request [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><request><search>&x;</search></request>")
        << 400;
    // A 70 KiB search value, so the size limit the 413 shows lies below that.
    QTest::newRow("too large") << QByteArray("POST")
                               << "<request><search>" + QByteArray(70 * 1024, 'a') + "</search></request>" << 413;
    // The request path only accepts POST.
    QTest::newRow("GET") << QByteArray("GET") << QByteArray() << 405;
}

void TestService::badRequestsAreRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const HttpAnswer answer = exchange(service_->port(), method, kRequestPath, body);
    QCOMPARE(answer.status, status);
    // Twenty 'a's in a row would appear in any expanded bomb, and "root:" begins the well-known
    // system user file. The error body must contain neither.
    QVERIFY(!answer.body.contains("aaaaaaaaaaaaaaaaaaaa"));
    QVERIFY(!answer.body.contains("root:"));
    // The service goes on answering.
    QCOMPARE(exchange(service_->port(), "GET", "/health").status, 200);
}

void TestService::oversizedBodiesAreRefusedBeforeTheyArrive_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("bodyStart");
    QTest::addColumn<int>("status");
    // The request line and headers without a length header or the closing blank line; each row
    // adds both.
    const QByteArray start = "POST " + kRequestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    // Announces 100 MiB but sends only a few bytes.
    QTest::newRow("100 MB announced") << start + "Content-Length: 104857600\r\n\r\n"
                                      << QByteArray("<request><search>aaaa") << 413;
    // A lowercase header name with a number beyond any 64-bit integer must still be refused with
    // 413.
    QTest::newRow("length past any number") << start + "content-length: 99999999999999999999999\r\n\r\n"
                                            << QByteArray("<request>") << 413;
    // A chunked body without a length is refused with 411.
    QTest::newRow("chunked") << start + "Transfer-Encoding: chunked\r\n\r\n" << QByteArray("9\r\n<request>\r\n")
                             << 411;
    // Even a path that takes no body refuses an announced body that is too large.
    QTest::newRow("on a page without a body")
        << QByteArray("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5000000\r\n\r\n")
        << QByteArray("x") << 413;
}

void TestService::oversizedBodiesAreRefusedBeforeTheyArrive()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, bodyStart);
    QFETCH(int, status);
    // Only the start of the body is sent: the answer must come without waiting for the rest.
    bool closed = false;
    const HttpAnswer answer = rawExchange(service_->port(), head + bodyStart, &closed);
    QCOMPARE(answer.status, status);
    // The service must close the connection after refusing, rather than wait for the announced
    // bytes.
    QVERIFY(closed);
    QCOMPARE(exchange(service_->port(), "GET", "/health").status, 200);
    // The log must show the method and path from the request line followed by the status, such as
    // "GET /health 413 ". The check is polled because the log line can be written after the
    // answer.
    QTRY_VERIFY_WITH_TIMEOUT(service_->errors().contains(head.left(head.indexOf(" HTTP/")) + ' '
                                                         + QByteArray::number(status) + ' '),
                             kAnswerDeadlineMs);
}

// ---------------------------------------------------------------- media

void TestService::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("first");  // -1: from the end
    QTest::addColumn<qint64>("length"); // -1: to the end

    // With no Range header the whole file comes back with status 200.
    QTest::newRow("whole") << QByteArray() << 200 << qint64(0) << qint64(-1);
    QTest::newRow("first bytes") << QByteArray("bytes=0-9") << 206 << qint64(0) << qint64(10);
    QTest::newRow("middle") << QByteArray("bytes=100-199") << 206 << qint64(100) << qint64(100);
    QTest::newRow("open end") << QByteArray("bytes=1000-") << 206 << qint64(1000) << qint64(-1);
    // first -16 resolves to size - 16, giving the last 16 bytes.
    QTest::newRow("suffix") << QByteArray("bytes=-16") << 206 << qint64(-16) << qint64(16);
    // An end past the file is cut to the last byte.
    QTest::newRow("end past the file") << QByteArray("bytes=10-99999999") << 206 << qint64(10) << qint64(-1);
    // A start past the file gives 416; first and length are unused for this row.
    QTest::newRow("start past the file") << QByteArray("bytes=99999999-") << 416 << qint64(0) << qint64(0);
    // A unit other than bytes is ignored and the whole file is served.
    QTest::newRow("not bytes") << QByteArray("lines=1-2") << 200 << qint64(0) << qint64(-1);
    // Several ranges are not served as parts; the whole file comes back with 200.
    QTest::newRow("several ranges") << QByteArray("bytes=0-1,5-6") << 200 << qint64(0) << qint64(-1);
}

void TestService::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, length);
    // The file on disk is the reference for every expected body.
    QFile file(QDir(data_.path()).filePath(QStringLiteral("media/testcard.flv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    const qint64 size = whole.size();

    // The Range header is sent only when the row names one.
    const HttpAnswer answer = exchange(service_->port(), "GET", "/media/testcard.flv",
                                       {}, range.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{"Range: " + range});
    QCOMPARE(answer.status, status);
    if (status == 416) {
        QCOMPARE(answer.header("Content-Range"), "bytes */" + QByteArray::number(size));
        return;
    }
    // Accept-Ranges must be present on both the 200 and the 206 answers.
    QCOMPARE(answer.header("Accept-Ranges"), QByteArray("bytes"));
    // For example, with a 5000-byte file the suffix row gives from = 4984 and count = 16, so
    // Content-Range must read "bytes 4984-4999/5000". The open-end row gives from = 1000 and count
    // = size - 1000.
    const qint64 from = first < 0 ? size + first : first;
    const qint64 count = length < 0 ? size - from : length;
    QCOMPARE(answer.body, whole.mid(from, count));
    if (status == 206) {
        QCOMPARE(answer.header("Content-Range"), "bytes " + QByteArray::number(from) + '-'
                                                     + QByteArray::number(from + count - 1) + '/'
                                                     + QByteArray::number(size));
    }
}

void TestService::nothingOutsideTheDataFolder_data()
{
    QTest::addColumn<QByteArray>("target");
    // Each target tries to reach something outside the served folders, or something inside them
    // that must not be served.
    QTest::newRow("dot dot") << QByteArray("/media/../vistrella-service.sqlite");
    QTest::newRow("encoded dots") << QByteArray("/media/%2e%2e/vistrella-service.sqlite");
    QTest::newRow("encoded slash") << QByteArray("/media/..%2fvistrella-service.sqlite");
    QTest::newRow("encoded backslash") << QByteArray("/media/..%5cvistrella-service.sqlite");
    QTest::newRow("absolute") << QByteArray("/media/%2fetc%2fpasswd");
    QTest::newRow("logo dot dot") << QByteArray("/images/sitelogos/..%2F..%2F..%2F..%2Fetc%2Fpasswd");
    // This one climbs out of the logo folder to a picture that really exists under media.
    QTest::newRow("logo into media") << QByteArray("/images/sitelogos/..%2Fmedia%2Ftestcard.jpg");
    QTest::newRow("nul byte") << QByteArray("/media/testcard.jpg%00.png");
    QTest::newRow("folder itself") << QByteArray("/media/");
    QTest::newRow("hidden file") << QByteArray("/media/.hidden");
    // escape.jpg is a symbolic link, made below, that points at the database.
    QTest::newRow("link out of the folder") << QByteArray("/media/escape.jpg");
}

void TestService::nothingOutsideTheDataFolder()
{
    QFETCH(QByteArray, target);
    const QString media = QDir(data_.path()).filePath(QStringLiteral("media"));
    // The link and hidden file are made for every row. The link's result is not checked, so a link
    // left by an earlier row stays in place.
    QFile::link(QDir(data_.path()).filePath(QStringLiteral("vistrella-service.sqlite")),
                QDir(media).filePath(QStringLiteral("escape.jpg")));
    QFile hidden(QDir(media).filePath(QStringLiteral(".hidden")));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.write("secret");
    hidden.close();

    const HttpAnswer answer = exchange(service_->port(), "GET", target);
    // Either refusal status passes.
    QVERIFY2(answer.status == 400 || answer.status == 404, answer.head.constData());
    // An SQLite database file begins with this text.
    QVERIFY(!answer.body.contains("SQLite format"));
    QVERIFY(!answer.body.contains("root:"));
    QVERIFY(!answer.body.contains("secret"));
    // The answer must not begin with the picture bytes the "logo into media" row would return if
    // it got through.
    QVERIFY(!answer.body.startsWith("\xff\xd8\xff"));
}

// ---------------------------------------------------------------- operation

void TestService::logLinesNeverCarryTheQuery()
{
    // A query string on a known page does not change how it is routed.
    QCOMPARE(exchange(service_->port(), "GET", "/version.txt?user=ann&password=hunter2").status, 200);
    QCOMPARE(exchange(service_->port(), "GET", "/no-such-page?pw=hunter2").status, 404);
    // Polled, because the log line is written after the answer has been sent.
    QTRY_VERIFY_WITH_TIMEOUT(service_->errors().contains("GET /no-such-page 404 "), kAnswerDeadlineMs);
    const QByteArray log = service_->errors();
    QVERIFY(log.contains("127.0.0.1 GET /version.txt 200 "));
    // This line comes from the menu requests earlier in the run, which relies on the declared test
    // order.
    QVERIFY(log.contains("127.0.0.1 POST /vistrella/backend/request_new.php 200 "));
    QVERIFY(!log.contains("hunter2"));
    static const QRegularExpression line(
        QStringLiteral("^\\S+Z 127\\.0\\.0\\.1 GET /no-such-page 404 \\d+\\.\\d\\dms$"), QRegularExpression::MultilineOption);
    // On a mismatch the last 500 bytes of the log are shown.
    QVERIFY2(line.match(QString::fromUtf8(log)).hasMatch(), log.right(500).constData());
}

void TestService::stopsOnSigtermAndKeepsItsCatalogue()
{
    // The listing and the clip's modification time are captured before stopping, to compare after
    // the restart.
    const QByteArray before = exchange(service_->port(), "POST", kRequestPath, menuBody({{"category", "1"}})).body;
    const QDateTime clipTime =
        QFileInfo(QDir(data_.path()).filePath(QStringLiteral("media/testcard.flv"))).lastModified();

    QVERIFY(service_->stop());
    // A normal exit with code 0, not a crash or a signal death, followed by the stopped line in
    // the log.
    QCOMPARE(service_->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(service_->process().exitCode(), 0);
    QVERIFY(service_->errors().contains("vistrella-service: stopped"));

    // A second start finds the catalogue made: the same lists, the clips not made again.
    service_ = std::make_unique<ServiceProcess>();
    QVERIFY(service_->start(data_.path()));
    QByteArray after = exchange(service_->port(), "POST", kRequestPath, menuBody({{"category", "1"}})).body;
    QList<Record> a, b;
    readAnswer(before, a);
    readAnswer(after, b);
    QCOMPARE(describe(b), describe(a));
    // Index 1 is Test Card, per the category 1 list, and its id must survive the restart. at(1)
    // also requires at least two records.
    QCOMPARE(b.at(1).fields.value("id"), a.at(1).fields.value("id"));
    // An unchanged modification time shows the clip was not made again.
    QCOMPARE(QFileInfo(QDir(data_.path()).filePath(QStringLiteral("media/testcard.flv"))).lastModified(), clipTime);
}

// A core application without a GUI still gives the event loop that QNetworkAccessManager and
// qWaitFor need.
QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
