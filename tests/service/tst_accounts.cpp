// Accounts and shared playlists as their clients meet them: the player's login and upload
// requests, the account page a browser shows, and the shared lists the wizard fetches, all
// over real HTTP to the real vistrella-service on loopback.
#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

#include "ServiceHarness.h"

namespace {

// Every password these tests use; none may ever show up in the database file or the log.
const QByteArray kAlicePassword = "Alpha-Secret-7731";
// enc turns each blank into "+", and "+", "&", "=" and "%" into %2B, %26, %3D and %25, so the
// service only finds this account if it splits the query at "&" and "=" before it decodes each
// value.
const QByteArray kOddPassword = "p a+s&s=w%o\xc3\xbcrd";  // blanks, form delimiters, UTF-8
// Quotes and an SQL comment marker. sqlLikeTextIsHarmless makes an account with it and logs in
// with it, so it must be stored and compared as plain text.
const QByteArray kSqlPassword = "x'); DROP TABLE accounts; --";
// The shared lists in the upload tests belong to the "sharer" account that initTestCase makes with
// this password.
const QByteArray kSharedPassword = "Shared-Secret-4410";
const QByteArray kOtherPassword = "Other-Secret-5521";
// Several accounts share this password (slowpoke, victim, forgetful, patient, owner). The failure
// counts are kept per account and per address, so sharing a password does not join their counts.
const QByteArray kSlowPassword = "Slow-Secret-6632";
// No account has this password. Every deliberate miss uses it, and the last test also checks that
// it never shows up in the database or the log.
const QByteArray kWrongPassword = "Wrong-Guess-0000";

// The default body type of exchangeFrom. postsWantFormData shows that JSON and text/plain bodies
// get 415 instead.
const QByteArray kFormType = "application/x-www-form-urlencoded";

// The player's encoding of a query value: letters, digits and "_*-." as they are, a blank
// as "+", every other byte as %XX.
QByteArray enc(const QByteArray &text)
{
    // Example: "a b&" gives "a+b%26". The letters stay as they are, the blank becomes "+", and "&"
    // (0x26) becomes "26" in hex, padded and in upper case. A newline gives "a", padded to "0a",
    // then "%0A".
    QByteArray out;
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up compare and print as 128..255. The first byte of a
        // UTF-8 sequence, 0xC3, gives "%C3" and not a negative number.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '_' || c == '*'
            || c == '-' || c == '.')
            out += c;
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    // Every byte outside the kept set takes three bytes, so a file made mostly of such bytes is
    // nearly three times as long once encoded.
    return out;
}

// Joins the fields in the order given, as name=value pairs separated by "&". Only the values are
// encoded, since the names here are fixed ASCII words. Example: {{"user","a b"},{"password","x"}}
// gives "user=a+b&password=x".
QByteArray form(const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    QByteArrayList parts;
    for (const auto &[name, value] : fields)
        parts << name + '=' + enc(value);
    return parts.join('&');
}

// A playlist file line by line as the wizard writes it.
QByteArray playlist(const QList<std::pair<QByteArray, QByteArray>> &items)
{
    // CRLF line ends and an XML declaration with utf-8, byte for byte as the tests expect the
    // service to serve a list back. The served bodies are compared against this exact text.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n";
    // The first item's opening tag is indented four spaces and every later one two. The served
    // copies in uploadsAreKeptAsRead_data reproduce that quirk.
    bool first = true;
    for (const auto &[title, filename] : items) {
        text += first ? "    <item>\r\n" : "  <item>\r\n";
        first = false;
        // Title and filename go in without escaping. Callers pass text already escaped ("&amp;")
        // for a valid list, or a raw "&" when they want a list that is not well-formed.
        text += "    <title>" + title + "</title>\r\n    <filename>" + filename
                + "</filename>\r\n    <picture>-</picture>\r\n  </item>\r\n";
    }
    // With no items this is only the declaration and an empty playlist element, which the service
    // answers with "Empty".
    return text + "</playlist>\r\n";
}

// Each client address the tests speak from is new, so that failed logins counted against
// one test's address never reach another test. All of 127/8 is this machine.
QString freshAddress()
{
    static int next = 0;
    ++next;
    // With the default arguments of login and upload, each call without an explicit address takes
    // a new one.
    return QStringLiteral("127.0.%1.%2").arg(1 + next / 250).arg(1 + next % 250);
}

// One request from a chosen loopback address, answered as the harness reads answers.
HttpAnswer exchangeFrom(quint16 port, const QString &source, const QByteArray &method, const QByteArray &target,
                        const QByteArray &body = {}, const QByteArray &contentType = kFormType)
{
    // Connection: close lets rawExchange also stop when the service closes the socket, should an
    // answer have no Content-Length.
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    // Only POST gets Content-Type and Content-Length. The PUT requests in postsWantFormData
    // therefore carry no body at all.
    if (method == "POST")
        request += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    // The source address binds the socket before it connects, so the service sees that loopback
    // address as the client and counts failed logins against it.
    return rawExchange(port, request, nullptr, source);
}

// Gives an empty array when the file cannot be opened, so an unreadable file adds nothing to the
// scan for passwords.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One Playlist entry of a catalogue: the list's address and its title, each collected from
// character data.
struct CatalogueEntryRead
{
    QString filename;
    QString title;
};

// A User TV catalogue as the wizard reads it; false when it is not one.
bool readCatalogue(const QByteArray &text, QList<CatalogueEntryRead> &entries)
{
    // Depth counts open elements. The root must be "playlists", and every child must be "Playlist"
    // and starts a new entry. Text of a grandchild named filename or title is added to that entry.
    QXmlStreamReader xml(text);
    // Holds the name of the last start tag. Text is only used at depth 3, where it is the current
    // field's name.
    QString element;
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            element = xml.name().toString();
            // Any other root, for example the "playlist" of a single list, makes the text not a
            // catalogue.
            if (depth == 1 && element != QLatin1String("playlists"))
                return false;
            if (depth == 2) {
                if (element != QLatin1String("Playlist"))
                    return false;
                // Appended before any depth-3 text can arrive, so entries.last() below always has
                // an entry to write to.
                entries.append(CatalogueEntryRead());
            }
            break;
        case QXmlStreamReader::Characters:
            // Appended with += rather than assigned, because one field's text may be reported in
            // more than one Characters token.
            if (depth == 3 && element == QLatin1String("filename"))
                entries.last().filename += xml.text().toString();
            if (depth == 3 && element == QLatin1String("title"))
                entries.last().title += xml.text().toString();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // A well-formed catalogue with no Playlist at all also gives true, with no entries. That is
    // the answer for an unknown list id.
    return !xml.hasError();
}

} // namespace

// Every slot shares the one service and data folder that initTestCase starts. The slots run in the
// order declared, so accounts, failure counts and lists made by one slot are present in the later
// ones.
class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loginWaitOption();

    void loginAnswers_data();
    void loginAnswers();

    void accountFormFillsInTheNameOnly_data();
    void accountFormFillsInTheNameOnly();
    void accountCreation_data();
    void accountCreation();
    void postsWantFormData();
    void accountsFromOneAddressAreSlowed();

    void repeatedFailuresSlowAnAccount();
    void repeatedFailuresSlowAnAddress();
    void successStartsTheAccountsCountOver();
    void theWaitEnds();
    void anAccountWaitsAMinuteAtMost();

    void uploadAnswers_data();
    void uploadAnswers();
    void existsIsPerUser();
    void uploadedListsAreServedAndListedNewestFirst();
    void uploadsAreKeptAsRead_data();
    void uploadsAreKeptAsRead();
    void hostileFileNames_data();
    void hostileFileNames();
    void largePlaylistInTheQueryOrAForm();
    void sqlLikeTextIsHarmless();

    void passwordsNeverStoredOrLoggedInClear();

private:
    // Valid only after initTestCase has started service_. The second and third services in the
    // slow-login tests use their own ports.
    quint16 port() const { return service_->port(); }
    // The origin the service puts in front of every list address in the catalogue. Tests build the
    // expected filename lines from it.
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port()); }
    HttpAnswer createAccount(const QByteArray &name, const QByteArray &password, const QByteArray &again);
    // The default argument is evaluated at each call, so each login comes from a new address
    // unless the caller passes one. A series of misses then grows only the account's count.
    QByteArray login(const QByteArray &name, const QByteArray &password, const QString &from = freshAddress());
    QByteArray upload(const QByteArray &name, const QByteArray &password, const QByteArray &file,
                      const QByteArray &fileName, const QString &from = freshAddress());
    // Gives -1 when the database cannot be read and 0 when there is no row for the subject.
    int failuresOf(const QString &scope, const QString &subject);

    // One folder for the whole case. With PostgreSQL, its path is also the key that picks this
    // case's database.
    QTemporaryDir data_;
    // Failed logins wait ten minutes here, accounts too, so a refusal cannot run out while
    // a test looks.
    std::unique_ptr<ServiceProcess> service_;
};

void TestAccounts::initTestCase()
{
    // Every later path, and the database key, depend on this folder existing.
    QVERIFY(data_.isValid());
    // The loopback addresses the tests speak from must be usable.
    QTcpSocket probe;
    QVERIFY2(probe.bind(QHostAddress(QStringLiteral("127.0.9.9"))), "cannot bind to 127.0.9.9");
    // Only a probe: the address is released before the tests use others.
    probe.close();

    service_ = std::make_unique<ServiceProcess>();
    // A 600000 ms login wait is 10 minutes, matching the "try again in 10 minutes" text the upload
    // tests expect. Any refusal also outlasts a slow test run. --no-demo skips the demo clips,
    // which would otherwise make the first start long.
    QVERIFY2(service_->start(data_.path(), {"--no-demo", "--login-wait-ms", "600000", "--account-wait-max-ms", "600000"}),
             service_->errors().constData());

    // Each account is made from a new address, so these four never count toward the limit on
    // accounts made from one address.
    QCOMPARE(createAccount("alice", kAlicePassword, kAlicePassword).status, 200);
    // The dots, underscore and dash show which characters a name may hold, and the same account
    // later owns the lists with hostile file names.
    QCOMPARE(createAccount("odd.name_1-x", kOddPassword, kOddPassword).status, 200);
    QCOMPARE(createAccount("sharer", kSharedPassword, kSharedPassword).status, 200);
    QCOMPARE(createAccount("other", kOtherPassword, kOtherPassword).status, 200);
}

// Destroying the ServiceProcess sends SIGTERM, and kills the process if it has not ended within
// the answer deadline.
void TestAccounts::cleanupTestCase()
{
    service_.reset();
}

// Needs no running service: it runs the program with --help, then with wait values it must refuse.
void TestAccounts::loginWaitOption()
{
    QProcess help;
    help.start(QStringLiteral(VISTRELLA_SERVICE_BIN), {"--help"});
    QVERIFY(help.waitForFinished(kAnswerDeadlineMs));
    // Only the option's line in the help text is checked, not the rest of the text.
    QVERIFY(help.readAllStandardOutput().contains("--login-wait-ms N"));
    // Zero, a negative number and a word. Each must end the program with exit code 2 and this
    // message, before it serves anything from the shared data folder.
    for (const QString &value : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("soon")}) {
        QProcess p;
        p.start(QStringLiteral(VISTRELLA_SERVICE_BIN), {"--data", data_.path(), "--login-wait-ms", value});
        QVERIFY(p.waitForFinished(kAnswerDeadlineMs));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(p.readAllStandardError().contains("--login-wait-ms wants a whole number"), qPrintable(value));
    }
}

HttpAnswer TestAccounts::createAccount(const QByteArray &name, const QByteArray &password, const QByteArray &again)
{
    // password2 is the confirmation field. A new source address each time keeps these calls under
    // the limit on accounts per address.
    return exchangeFrom(port(), freshAddress(), "POST", "/account.php",
                        form({{"user", name}, {"password", password}, {"password2", again}}));
}

QByteArray TestAccounts::login(const QByteArray &name, const QByteArray &password, const QString &from)
{
    // The player's path: both fields go in the query string, encoded by enc.
    const HttpAnswer a =
        exchangeFrom(port(), from, "GET", "/check.php?username=" + enc(name) + "&password=" + enc(password));
    // The player takes any error status for a failed connection: the answer is always 200.
    return a.status == 200 ? a.body : "status " + QByteArray::number(a.status);
}

QByteArray TestAccounts::upload(const QByteArray &name, const QByteArray &password, const QByteArray &file,
                                const QByteArray &fileName, const QString &from)
{
    // The whole playlist travels encoded in the query, as the player sends it. id=vslplayer is the
    // same id the catalogue is later fetched with.
    const HttpAnswer a = exchangeFrom(port(), from, "GET",
                                      "/backend/addlist.php?id=vslplayer&username=" + enc(name) + "&password="
                                          + enc(password) + "&file=" + enc(file) + "&filename=" + enc(fileName));
    // Same mapping as login: the body for 200, otherwise "status N".
    return a.status == 200 ? a.body : "status " + QByteArray::number(a.status);
}

int TestAccounts::failuresOf(const QString &scope, const QString &subject)
{
    // Doubles each single quote and wraps the text in quotes: it's becomes 'it''s'. The subjects
    // here are account names and dotted addresses.
    const auto quoted = [](QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
    QString why;
    const QVariantList rows = queryDatabase(
        data_.path(),
        QStringLiteral("SELECT failures FROM login_failures WHERE scope = %1 AND subject = %2").arg(quoted(scope), quoted(subject)),
        &why);
    // -1 on a database error makes a comparison with any expected count fail visibly, instead of
    // reading as zero failures.
    if (!why.isEmpty())
        return -1;
    // No row counts as zero failures. The check after a successful login therefore passes whether
    // the service clears the count or removes the row.
    return rows.isEmpty() ? 0 : rows.first().toInt();
}

// ---------------------------------------------------------------- login

void TestAccounts::loginAnswers_data()
{
    // Each row is tried twice, as a GET query and as a POST form, and both must give the same
    // body.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("right") << QByteArray("alice") << kAlicePassword << QByteArray("logged");
    // Names are matched without regard to case, but passwords (the next rows) are matched exactly.
    QTest::newRow("name in another case") << QByteArray("ALICE") << kAlicePassword << QByteArray("logged");
    QTest::newRow("blanks, delimiters and UTF-8 in the password")
        << QByteArray("odd.name_1-x") << kOddPassword << QByteArray("logged");
    QTest::newRow("wrong password") << QByteArray("alice") << kWrongPassword << QByteArray("failed");
    // Changing only the case of the password must fail.
    QTest::newRow("password in another case") << QByteArray("alice") << kAlicePassword.toLower() << QByteArray("failed");
    // A trailing CR LF is not trimmed away: the bytes must match exactly.
    QTest::newRow("password with a line break after it")
        << QByteArray("alice") << kAlicePassword + "\r\n" << QByteArray("failed");
    // An empty password fails, even for an existing account.
    QTest::newRow("empty password") << QByteArray("alice") << QByteArray() << QByteArray("failed");
    QTest::newRow("unknown user") << QByteArray("nobody") << kAlicePassword << QByteArray("failed");
    QTest::newRow("empty name") << QByteArray() << kAlicePassword << QByteArray("failed");
    // A name that the account rules would refuse simply fails, like an unknown user.
    QTest::newRow("name no account can have") << QByteArray("../alice") << kAlicePassword << QByteArray("failed");
    // A password is valid only for its own account.
    QTest::newRow("another user's password") << QByteArray("other") << kAlicePassword << QByteArray("failed");
}

// Failed rows add misses to alice or other. The logins at the end keep either account under its
// limit for the next row.
void TestAccounts::loginAnswers()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, answer);
    // Sent from a new address, so no address reaches its own limit across the rows.
    QCOMPARE(login(name, password), answer);

    // The same as a form body.
    const HttpAnswer posted = exchangeFrom(port(), freshAddress(), "POST", "/check.php",
                                           form({{"username", name}, {"password", password}}));
    // The POST form must give 200 and the same word, since the player treats any other status as a
    // failed connection.
    QCOMPARE(posted.status, 200);
    QCOMPARE(posted.body, answer);

    // Two misses stay under an account's limit, and a success clears them again, so
    // that the accounts stay usable for the rows after this one.
    QCOMPARE(login("alice", kAlicePassword), QByteArray("logged"));
    QCOMPARE(login("other", kOtherPassword), QByteArray("logged"));
}

// ---------------------------------------------------------------- the account page

void TestAccounts::accountFormFillsInTheNameOnly_data()
{
    // query is added to /account.php as it stands; value is the attribute expected right after the
    // name input's id and name.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("value");

    // With no query the name field is present but empty.
    QTest::newRow("no query") << QByteArray() << QByteArray("value=\"\"");
    // "pass" holds a password as the player sends it. Only the name may come back in the page.
    QTest::newRow("name and password as the player sends them")
        << QByteArray("?user=bob&pass=" + enc(kAlicePassword)) << QByteArray("value=\"bob\"");
    // Quote, less-than and greater-than must come back as entities, so the markup cannot close the
    // attribute.
    QTest::newRow("markup in the name") << QByteArray("?user=" + enc("\"><script>alert(1)</script>") + "&pass=x")
                                        << QByteArray("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"");
    // The ampersand is escaped, and "%2 %1" must come back literally, not replaced by other text.
    QTest::newRow("ampersand and place holders") << QByteArray("?user=" + enc("a&b %2 %1"))
                                                 << QByteArray("value=\"a&amp;b %2 %1\"");
    // user is found among other parameters, and the rest of the query is ignored.
    QTest::newRow("more in the query") << QByteArray("?lang=en&user=carol&pass=" + enc(kAlicePassword) + "&x=1")
                                       << QByteArray("value=\"carol\"");
}

// The same checks for every row: the page is HTML, is not cached, posts to itself, and offers two
// password fields.
void TestAccounts::accountFormFillsInTheNameOnly()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, value);
    const HttpAnswer page = exchangeFrom(port(), freshAddress(), "GET", "/account.php" + query);
    QCOMPARE(page.status, 200);
    QVERIFY(page.header("Content-Type").startsWith("text/html"));
    // no-store is checked because these pages can be reached with a password in the query.
    QCOMPARE(page.header("Cache-Control"), QByteArray("no-store"));
    QVERIFY(page.body.contains("<form method=\"post\" action=\"/account.php\""));
    QVERIFY(page.body.contains("name=\"user\""));
    QVERIFY(page.body.contains("name=\"password\" type=\"password\""));
    QVERIFY(page.body.contains("name=\"password2\" type=\"password\""));
    // The failure message prints the whole page, to show what the field holds instead.
    QVERIFY2(page.body.contains("<input id=\"user\" name=\"user\" " + value), page.body.constData());
    // No raw script tag may come back, whatever the query holds.
    QVERIFY(!page.body.contains("<script>"));
    // The password from the query must appear neither decoded nor in its encoded form.
    QVERIFY(!page.body.contains(kAlicePassword));
    QVERIFY(!page.body.contains(enc(kAlicePassword)));
}

void TestAccounts::accountCreation_data()
{
    // status and says describe the answer to the form post. says is any part of its text.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("again");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("says");

    // A valid password shared by the rows that test something else.
    const QByteArray pw = "Fresh-Secret-1234";
    QTest::newRow("made") << QByteArray("newcomer") << pw << pw << 200 << QByteArray("Account created");
    // 32 characters is accepted and 33 (the "name too long" row) is refused.
    QTest::newRow("longest name") << QByteArray(32, 'n') << pw << pw << 200 << QByteArray("Account created");
    // Eight characters is the shortest password accepted. The seven-character row below is
    // refused.
    QTest::newRow("shortest password") << QByteArray("eight") << QByteArray("12345678") << QByteArray("12345678")
                                       << 200 << QByteArray("Account created");
    // 409 for a taken name, and the message repeats the name as it was typed.
    QTest::newRow("name taken") << QByteArray("alice") << pw << pw << 409 << QByteArray("The user name alice is taken");
    // Taken even in another case, which agrees with logins ignoring the case of names.
    QTest::newRow("name taken in another case")
        << QByteArray("Alice") << pw << pw << 409 << QByteArray("The user name Alice is taken");
    QTest::newRow("empty name") << QByteArray() << pw << pw << 400 << QByteArray("Please choose a user name.");
    QTest::newRow("name too long") << QByteArray(33, 'n') << pw << pw << 400 << QByteArray("at most 32 characters");
    QTest::newRow("blank in the name") << QByteArray("a b") << pw << pw << 400 << QByteArray("may hold only");
    QTest::newRow("path in the name") << QByteArray("../x") << pw << pw << 400 << QByteArray("may hold only");
    // A leading dot is refused, though dots inside a name are allowed, as in odd.name_1-x.
    QTest::newRow("leading dot") << QByteArray(".hidden") << pw << pw << 400 << QByteArray("may hold only");
    QTest::newRow("markup in the name") << QByteArray("<b>x</b>") << pw << pw << 400 << QByteArray("may hold only");
    // The confirmation differs by one trailing byte.
    QTest::newRow("passwords differ") << QByteArray("differ") << pw << pw + "x" << 400
                                      << QByteArray("The two passwords differ.");
    QTest::newRow("password too short") << QByteArray("short") << QByteArray("1234567") << QByteArray("1234567")
                                        << 400 << QByteArray("at least 8 characters");
    // A password of 300 bytes is refused as too long.
    QTest::newRow("password too long") << QByteArray("long") << QByteArray(300, 'p') << QByteArray(300, 'p') << 400
                                       << QByteArray("too long");
}

// Every answer is a page that never repeats the password.
void TestAccounts::accountCreation()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, again);
    QFETCH(int, status);
    QFETCH(QByteArray, says);

    const HttpAnswer page = createAccount(name, password, again);
    QCOMPARE(page.status, status);
    QVERIFY2(page.body.contains(says), page.body.constData());
    QVERIFY(!page.body.contains(password));
    // A made account must log in, and the same name in upper case must then be refused as taken.
    if (status == 200) {
        QCOMPARE(login(name, password), QByteArray("logged"));
        QCOMPARE(createAccount(name.toUpper(), password, password).status, 409);
    } else {
        // The form again, with the name as it was typed.
        QVERIFY(page.body.contains("<form method=\"post\" action=\"/account.php\""));
        // The name is put back HTML-escaped; "<b>x</b>" shows as "&lt;b&gt;x&lt;/b&gt;".
        QVERIFY2(page.body.contains("name=\"user\" value=\"" + QString::fromUtf8(name).toHtmlEscaped().toUtf8() + "\""),
                 page.body.constData());
        // Only the 400 rows check that no account was made. In the 409 rows the name already
        // belongs to another account.
        if (status == 400)
            QCOMPARE(login(name, password), QByteArray("failed"));
    }
}

// Only form-encoded bodies are taken. A known type with a charset parameter is still accepted, and
// any other method than those the paths serve gets 405.
void TestAccounts::postsWantFormData()
{
    const HttpAnswer json = exchangeFrom(port(), freshAddress(), "POST", "/account.php",
                                         "{\"user\":\"jason\",\"password\":\"12345678\",\"password2\":\"12345678\"}",
                                         "application/json");
    // 415 for a JSON body, and no account comes of it.
    QCOMPARE(json.status, 415);
    QCOMPARE(login("jason", "12345678"), QByteArray("failed"));
    // A complete, valid upload, so that only the body type decides whether it is refused.
    const QByteArray upload = form({{"id", "vslplayer"}, {"username", "alice"}, {"password", kAlicePassword},
                                    {"file", playlist({{"t", "http://x/1"}})}, {"filename", "typed.vsl"}});
    // The same form, labelled text/plain, is refused, and no typed.xml appears under alice.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "POST", "/backend/addlist.php", upload, "text/plain").status, 415);
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/alice/typed.xml").status, 404);
    // With its type the same body is taken.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "POST", "/backend/addlist.php", upload,
                          "application/x-www-form-urlencoded; charset=UTF-8")
                 .body,
             QByteArray("Ok"));
    // PUT goes out without a body. Each of the four paths must answer 405.
    for (const QByteArray path : {"/account.php", "/check.php", "/backend/addlist.php", "/lists.php"})
        QCOMPARE(exchangeFrom(port(), freshAddress(), "PUT", path).status, 405);
}

// Five new accounts from one address are made; the sixth gets 429, and only until another address
// tries. The long account wait set in initTestCase keeps the refusal in force while the test
// looks.
void TestAccounts::accountsFromOneAddressAreSlowed()
{
    // Comes from freshAddress, so no account has been made from it before.
    const QString maker = freshAddress();
    // Every account gets the same valid password, so only the address can be the cause of the
    // refusal.
    const auto make = [&](const QByteArray &name, const QString &from) {
        return exchangeFrom(port(), from, "POST", "/account.php",
                            form({{"user", name}, {"password", kOtherPassword}, {"password2", kOtherPassword}}));
    };
    // batch0 to batch4 all succeed.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(make("batch" + QByteArray::number(i), maker).status, 200);
    // The sixth try from the same address.
    const HttpAnswer refused = make("batch5", maker);
    QCOMPARE(refused.status, 429);
    QVERIFY2(refused.body.contains("Please try again later."), refused.body.constData());
    // The refused page offers the form again with the name filled in.
    QVERIFY(refused.body.contains("value=\"batch5\""));
    // No account was made, so its login fails.
    QCOMPARE(login("batch5", kOtherPassword), QByteArray("failed"));
    // Another address makes it.
    QCOMPARE(make("batch5", freshAddress()).status, 200);
    QCOMPARE(login("batch5", kOtherPassword), QByteArray("logged"));
}

// ---------------------------------------------------------------- slowed failures

void TestAccounts::repeatedFailuresSlowAnAccount()
{
    // slowpoke is new, so its count starts at zero.
    QCOMPARE(createAccount("slowpoke", kSlowPassword, kSlowPassword).status, 200);
    // Five wrong guesses, each from another address: only the account's count grows.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(login("slowpoke", kWrongPassword), QByteArray("failed"));
    // Exactly five: one per miss, and none from the successful account creation.
    QCOMPARE(failuresOf(QStringLiteral("account"), QStringLiteral("slowpoke")), 5);

    // Now even the right password is refused, from any address, on either path.
    const QString address = freshAddress();
    // The right password from a new address now fails too: the block is on the account, not on the
    // address.
    QCOMPARE(login("slowpoke", kSlowPassword, address), QByteArray("failed"));
    // The name in another case reaches the same blocked account.
    QCOMPARE(login("SlowPoke", kSlowPassword), QByteArray("failed"));
    // The upload says why, and for how long, in words the player shows as they are.
    QCOMPARE(upload("slowpoke", kSlowPassword, playlist({{"t", "http://x/1"}}), "slow.vsl"),
             QByteArray("Too many failed logins; try again in 10 minutes."));
    // Other accounts, from the same address, are not held up.
    QCOMPARE(login("alice", kAlicePassword, address), QByteArray("logged"));

    // Refused tries are not checked, so they do not count either.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(login("slowpoke", kWrongPassword), QByteArray("failed"));
    // Still five after three more refused misses.
    QCOMPARE(failuresOf(QStringLiteral("account"), QStringLiteral("slowpoke")), 5);

    // The count is in the database: a second service on it refuses as well.
    ServiceProcess second;
    // Same data folder, so the same SQLite file, or under PostgreSQL the same database, since
    // databaseFor keys on the folder path. The count therefore reaches it.
    QVERIFY2(second.start(data_.path(), {"--no-demo", "--login-wait-ms", "600000"}), second.errors().constData());
    // Talks to the second service on its own port, from a new address each time.
    const auto checkAtSecond = [&](const QByteArray &name, const QByteArray &password) {
        return exchangeFrom(second.port(), freshAddress(), "GET",
                            "/check.php?username=" + enc(name) + "&password=" + enc(password))
            .body;
    };
    // Refused by the second service too, so the count lives in the database and not in the memory
    // of one process.
    QCOMPARE(checkAtSecond("slowpoke", kSlowPassword), QByteArray("failed"));
    // The second service still accepts other accounts.
    QCOMPARE(checkAtSecond("alice", kAlicePassword), QByteArray("logged"));
}

void TestAccounts::repeatedFailuresSlowAnAddress()
{
    // victim is new. Its only misses come from other tests' names, so its own count stays at zero.
    QCOMPARE(createAccount("victim", kSlowPassword, kSlowPassword).status, 200);
    // One address for every guess in this test.
    const QString guesser = freshAddress();
    // Ten guesses at ten names: no account reaches its limit, the address does.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(login("guess" + QByteArray::number(i), kWrongPassword, guesser), QByteArray("failed"));
    // The names guess0 to guess9 have no accounts, yet the misses still add up against the
    // address: ten here.
    QCOMPARE(failuresOf(QStringLiteral("address"), guesser), 10);

    // The right password for an unblocked account is refused from the blocked address.
    QCOMPARE(login("victim", kSlowPassword, guesser), QByteArray("failed"));
    // The upload from the blocked address gives the same 10-minute message as a blocked account.
    QCOMPARE(upload("victim", kSlowPassword, playlist({{"t", "http://x/1"}}), "v.vsl", guesser),
             QByteArray("Too many failed logins; try again in 10 minutes."));
    // Still ten: refused tries from the address are not counted either.
    QCOMPARE(failuresOf(QStringLiteral("address"), guesser), 10);
    // The account itself is fine from elsewhere.
    QCOMPARE(login("victim", kSlowPassword), QByteArray("logged"));
}

// Three rounds of four misses would add up to twelve if a success did not reset the count.
void TestAccounts::successStartsTheAccountsCountOver()
{
    QCOMPARE(createAccount("forgetful", kSlowPassword, kSlowPassword).status, 200);
    // Each round starts from zero only if the previous success cleared the count.
    for (int round = 0; round < 3; ++round) {
        // Four misses stay under the limit of five; the success clears them.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(login("forgetful", kWrongPassword), QByteArray("failed"));
        QCOMPARE(login("forgetful", kSlowPassword), QByteArray("logged"));
        // After each success the account's count reads 0.
        QCOMPARE(failuresOf(QStringLiteral("account"), QStringLiteral("forgetful")), 0);
    }
}

// A separate service with a 3000 ms wait, on its own folder, so that its block runs out within the
// test and touches no other account.
void TestAccounts::theWaitEnds()
{
    QTemporaryDir folder;
    ServiceProcess quick;
    // 3000 ms is short enough to wait for, and long enough that a fast machine sees the refusal
    // first.
    constexpr qint64 waitMs = 3000;
    QVERIFY2(quick.start(folder.path(), {"--no-demo", "--login-wait-ms", QString::number(waitMs)}),
             quick.errors().constData());
    // Each check comes from a new address, so only the account's count moves, and refused checks
    // do not add to it.
    const auto check = [&](const QByteArray &password) {
        return exchangeFrom(quick.port(), freshAddress(), "GET",
                            "/check.php?username=patient&password=" + enc(password))
            .body;
    };
    // The account is made on the quick service, not on the shared one.
    QCOMPARE(exchangeFrom(quick.port(), freshAddress(), "POST", "/account.php",
                          form({{"user", "patient"}, {"password", kSlowPassword}, {"password2", kSlowPassword}}))
                 .status,
             200);
    // Four misses leave the account just under its limit.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(check(kWrongPassword), QByteArray("failed"));
    QElapsedTimer sinceFifth;
    sinceFifth.start();
    // The fifth miss reaches the limit of five and starts the wait.
    QCOMPARE(check(kWrongPassword), QByteArray("failed"));
    // The right password, tried at once after the fifth miss.
    const QByteArray first = check(kSlowPassword);
    // The wait began after the timer started; while less than that has passed, the right
    // password must still be refused (on a slow machine there may be no such moment).
    if (sinceFifth.elapsed() < waitMs)
        QCOMPARE(first, QByteArray("failed"));
    // Polls for up to 120 s until the right password is accepted. Refused polls are not counted,
    // so polling does not make the wait longer.
    QTRY_COMPARE_WITH_TIMEOUT(check(kSlowPassword), QByteArray("logged"), 120000);
}

// A service started without wait options: after 40 earlier failures, one more still blocks the
// account for no more than 60000 ms.
void TestAccounts::anAccountWaitsAMinuteAtMost()
{
    // The service as it is started by default.
    QTemporaryDir folder;
    // Own folder, so the row inserted below cannot affect the shared service.
    ServiceProcess standard;
    QVERIFY2(standard.start(folder.path(), {"--no-demo"}), standard.errors().constData());
    // Every request from a new address, so only the account's row takes part.
    const auto from = [&](const QByteArray &method, const QByteArray &target) {
        return exchangeFrom(standard.port(), freshAddress(), method, target).body;
    };
    // The account must exist before its failure row is inserted.
    QCOMPARE(exchangeFrom(standard.port(), freshAddress(), "POST", "/account.php",
                          form({{"user", "owner"}, {"password", kSlowPassword}, {"password2", kSlowPassword}}))
                 .status,
             200);
    // Someone has tried the account often, from address after address, each time the
    // wait ran out: the doubled waits are far past any cap by now.
    QString why;
    // write=true opens the SQLite file writable, with a longer busy timeout, while the running
    // service also has it open. blocked_until 0 means any earlier block has ended, so the next try
    // is checked.
    queryDatabase(folder.path(),
                  QStringLiteral("INSERT INTO login_failures (scope, subject, failures, last_failure, blocked_until)"
                                 " VALUES ('account', 'owner', 40, %1, 0)")
                      .arg(QDateTime::currentMSecsSinceEpoch()),
                  &why, true);
    // Without the inserted row, the test below would measure the wait after a first failure
    // instead.
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // One more wrong try, from yet another address.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The 41st failure, which sets a new blocked_until.
    QCOMPARE(from("GET", "/check.php?username=owner&password=" + enc(kWrongPassword)), QByteArray("failed"));
    // before and after bound the moment of that failure, so the block must end between
    // before+60000 and after+60000 ms.
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // Read directly from the database in milliseconds since the epoch, as the insert wrote it.
    const QVariantList until = queryDatabase(
        folder.path(), QStringLiteral("SELECT blocked_until FROM login_failures WHERE scope = 'account' AND subject = 'owner'"),
        &why);
    // Exactly one row: the failure updated the inserted row and added no second one.
    QVERIFY2(why.isEmpty() && until.size() == 1, qPrintable(why));
    // It keeps the owner out for a minute, not for a quarter of an hour.
    QVERIFY2(until.first().toLongLong() >= before + 60000 && until.first().toLongLong() <= after + 60000,
             qPrintable(QStringLiteral("the account waits %1 ms").arg(until.first().toLongLong() - after)));

    // Meanwhile the owner's upload is told why, in words the player shows; the login fails.
    const QByteArray list = playlist({{"t", "http://x/1"}});
    // A 60000 ms wait reads as "1 minute", in the singular.
    QCOMPARE(from("GET", "/backend/addlist.php?id=vslplayer&username=owner&password=" + enc(kSlowPassword)
                             + "&file=" + enc(list) + "&filename=mine.vsl"),
             QByteArray("Too many failed logins; try again in 1 minute."));
    // The login is refused too, with only "failed".
    QCOMPARE(from("GET", "/check.php?username=owner&password=" + enc(kSlowPassword)), QByteArray("failed"));
}

// ---------------------------------------------------------------- uploads

void TestAccounts::uploadAnswers_data()
{
    // answer is the upload's exact body, and file is the playlist exactly as sent.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QByteArray>("answer");

    // "&amp;" inside the address stays well-formed, and the second filename is a local Windows
    // path, which is also allowed.
    const QByteArray good = playlist({{"Clip one", "http://example.invalid/watch?v=1&amp;t=2"}, {"Two", "c:/v.avi"}});
    // One message for every file that is not an acceptable playlist.
    const QByteArray notPlaylist = "The file is not a playlist.";
    // first.vsl is kept as first.xml, which uploadAnswers looks for in the catalogue.
    QTest::newRow("stored") << QByteArray("alice") << kAlicePassword << good << QByteArray("first.vsl")
                            << QByteArray("Ok");
    // A wrong password, an unknown user and no login at all all get the bare word Error.
    QTest::newRow("wrong password") << QByteArray("alice") << kWrongPassword << good << QByteArray("wrong.vsl")
                                    << QByteArray("Error");
    QTest::newRow("unknown user") << QByteArray("nobody") << kAlicePassword << good << QByteArray("nobody.vsl")
                                  << QByteArray("Error");
    QTest::newRow("no login at all") << QByteArray() << QByteArray() << good << QByteArray("anon.vsl")
                                     << QByteArray("Error");
    // An empty file, an empty file name and a playlist without items all answer Empty.
    QTest::newRow("empty file") << QByteArray("alice") << kAlicePassword << QByteArray() << QByteArray("e.vsl")
                                << QByteArray("Empty");
    QTest::newRow("empty file name") << QByteArray("alice") << kAlicePassword << good << QByteArray()
                                     << QByteArray("Empty");
    QTest::newRow("playlist without items")
        << QByteArray("alice") << kAlicePassword
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n</playlist>\r\n")
        << QByteArray("none.vsl") << QByteArray("Empty");
    // Text that is not XML at all.
    QTest::newRow("plain text") << QByteArray("alice") << kAlicePassword << QByteArray("hello there")
                                << QByteArray("t.vsl") << notPlaylist;
    // Well-formed XML of the wrong kind: a catalogue of lists rather than a list.
    QTest::newRow("a User TV catalogue")
        << QByteArray("alice") << kAlicePassword
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n  <Playlist>\r\n"
                      "    <filename>http://x/l.xml</filename>\r\n    <title>l</title>\r\n  </Playlist>\r\n"
                      "</playlists>\r\n")
        << QByteArray("cat.vsl") << notPlaylist;
    // Every item needs a filename, and it may have only one (the next row).
    QTest::newRow("item without a filename")
        << QByteArray("alice") << kAlicePassword
        << QByteArray("<playlist><item><title>t</title><picture>-</picture></item></playlist>")
        << QByteArray("nofile.vsl") << notPlaylist;
    QTest::newRow("a field twice")
        << QByteArray("alice") << kAlicePassword
        << QByteArray("<playlist><item><filename>a</filename><filename>b</filename></item></playlist>")
        << QByteArray("twice.vsl") << notPlaylist;
    // A field holds text only: a child element makes the file refused.
    QTest::newRow("markup inside a field")
        << QByteArray("alice") << kAlicePassword
        << QByteArray("<playlist><item><title><b>t</b></title><filename>a</filename></item></playlist>")
        << QByteArray("nested.vsl") << notPlaylist;
    // playlist() leaves "Tom & Jerry" unescaped, so the bare "&" breaks well-formedness.
    QTest::newRow("not well-formed") << QByteArray("alice") << kAlicePassword
                                     << playlist({{"Tom & Jerry", "http://x/1"}}) << QByteArray("amp.vsl")
                                     << notPlaylist;
    // The file is tiny and b expands to only 100 characters (ten times ten), so the refusal comes
    // from the entity declarations themselves and not from their size.
    QTest::newRow("entity expansion")
        << QByteArray("alice") << kAlicePassword
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                      "<playlist><item><title>&b;</title><filename>x</filename></item></playlist>")
        << QByteArray("bomb.vsl") << notPlaylist;
    // A list an earlier player wrote in its 8-bit code page is a list the player reads.
    QTest::newRow("a Windows-1252 byte") << QByteArray("alice") << kAlicePassword
                                         << playlist({{"caf\xe9", "http://x/1"}}) << QByteArray("latin.vsl")
                                         << QByteArray("Ok");
    // The title alone is 262144 bytes (256 × 1024), so with the markup around it the file is over
    // 256 KB.
    QTest::newRow("too large") << QByteArray("alice") << kAlicePassword
                               << playlist({{QByteArray(256 * 1024, 't'), "http://x/1"}}) << QByteArray("big.vsl")
                               << QByteArray("The file is too large (at most 256 KB).");
    // ".." leaves nothing usable once dots and path parts are taken away.
    QTest::newRow("file name with nothing usable")
        << QByteArray("alice") << kAlicePassword << good << QByteArray("..") << QByteArray("The file name is not usable.");
    // Dots and an extension alone leave no name either.
    QTest::newRow("file name of dots and extension only")
        << QByteArray("alice") << kAlicePassword << good << QByteArray("...vsl")
        << QByteArray("The file name is not usable.");
}

// After each upload the catalogue must list the kept name exactly when the answer was Ok.
void TestAccounts::uploadAnswers()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, fileName);
    QFETCH(QByteArray, answer);
    // From a new address, so that rows with a wrong password do not block alice's later rows.
    QCOMPARE(upload(name, password, file, fileName), answer);

    // Only a stored list is listed.
    if (fileName.endsWith(".vsl") && fileName.size() > 4) {
        // The .vsl extension becomes .xml: first.vsl is looked for as an address ending in
        // /first.xml.
        const QString kept = QLatin1Char('/') + QString::fromUtf8(fileName.chopped(4)) + QStringLiteral(".xml");
        QList<CatalogueEntryRead> entries;
        // The catalogue must parse on every row, whether or not the upload was stored.
        QVERIFY(readCatalogue(exchangeFrom(port(), freshAddress(), "GET", "/lists.php?id=vslplayer").body, entries));
        bool listed = false;
        for (const CatalogueEntryRead &e : entries)
            listed = listed || e.filename.endsWith(kept);
        // Listed exactly when the answer was Ok.
        QCOMPARE(listed, answer == "Ok");
    }
}

// Exists is decided per owner by the kept name. The spelling of the file name, and the case of the
// user's name, do not matter.
void TestAccounts::existsIsPerUser()
{
    // Its content does not affect the Exists answer.
    const QByteArray list = playlist({{"x", "http://x/1"}});
    // sharer's first a.xml is stored.
    QCOMPARE(upload("sharer", kSharedPassword, list, "a.xml"), QByteArray("Ok"));
    // The same name again answers Exists and does not replace the stored list.
    QCOMPARE(upload("sharer", kSharedPassword, list, "a.xml"), QByteArray("Exists"));
    // The same kept name from another spelling of it.
    QCOMPARE(upload("sharer", kSharedPassword, list, "a.vsl"), QByteArray("Exists"));
    // The Windows path is cut down to its last part, a.vsl, kept as a.xml. The upper-case user
    // name reaches sharer's account.
    QCOMPARE(upload("SHARER", kSharedPassword, list, "C:\\lists\\a.vsl"), QByteArray("Exists"));
    // Another user may have an a.xml of its own.
    QCOMPARE(upload("other", kOtherPassword, list, "a.xml"), QByteArray("Ok"));
    // other's own a.xml is now taken too.
    QCOMPARE(upload("other", kOtherPassword, list, "a.xml"), QByteArray("Exists"));
    // Exists is only said to the list's owner: a wrong password still hears Error.
    QCOMPARE(upload("other", kWrongPassword, list, "a.xml"), QByteArray("Error"));
}

// Lists are served as downloads under /lists/<user>/<kept name>, and the catalogue gives the most
// recent upload first.
void TestAccounts::uploadedListsAreServedAndListedNewestFirst()
{
    // The title and the address hold "&amp;", which must come back unchanged.
    const QByteArray older = playlist({{"Old &amp; gold", "http://example.invalid/watch?v=1&amp;list=2"}});
    const QByteArray newer = playlist({{"New", "c:\\videos\\new.avi"}, {"Newer", "http://x/2"}});
    // The blank in "older list.vsl" becomes "_" in the kept name older_list.xml.
    QCOMPARE(upload("sharer", kSharedPassword, older, "older list.vsl"), QByteArray("Ok"));
    // Uploaded after older, so it is the newer of the two and comes first in the catalogue.
    QCOMPARE(upload("other", kOtherPassword, newer, "newer.vsl"), QByteArray("Ok"));

    // The user name as stored, and the kept name.
    const HttpAnswer served = exchangeFrom(port(), freshAddress(), "GET", "/lists/sharer/older_list.xml");
    QCOMPARE(served.status, 200);
    // Saved as a file by a browser, never shown as a page of the service's origin.
    QCOMPARE(served.header("Content-Type"), QByteArray("application/octet-stream"));
    // The file name in the header is the kept name.
    QCOMPARE(served.header("Content-Disposition"), QByteArray("attachment; filename=\"older_list.xml\""));
    QCOMPARE(served.header("X-Content-Type-Options"), QByteArray("nosniff"));
    // Served exactly as the test's own playlist() wrote it.
    QCOMPARE(served.body, older);
    // The user's name in any case finds the list; the file name is exact.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/Sharer/older_list.xml").body, older);
    // other's list under its own name.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/other/newer.xml").body, newer);
    // The file name is matched exactly, case included.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/sharer/OLDER_LIST.xml").status, 404);
    // A list is found only under its own owner's name.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/sharer/newer.xml").status, 404);
    // An unknown user gives 404.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/nobody/newer.xml").status, 404);
    // An encoded ".." in the path gives 404 and does not reach a list outside the user's folder.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/other/%2e%2e/newer.xml").status, 404);
    // Lists can only be read: POST gets 405.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "POST", "/lists/other/newer.xml", "x").status, 405);

    // id=vslplayer is the id the uploads are made with.
    const HttpAnswer catalogue = exchangeFrom(port(), freshAddress(), "GET", "/lists.php?id=vslplayer");
    QCOMPARE(catalogue.status, 200);
    QVERIFY(catalogue.header("Content-Type").startsWith("text/xml"));
    QCOMPARE(catalogue.header("X-Content-Type-Options"), QByteArray("nosniff"));
    // The catalogue's own lines, as the player writes a catalogue.
    const QByteArrayList lines = catalogue.body.split('\n');
    // The body is split at LF, so each line keeps the CR of its CR LF ending.
    QCOMPARE(lines.value(0), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"));
    QCOMPARE(lines.value(1), QByteArray("<playlists>\r"));
    QCOMPARE(lines.value(2), QByteArray("  <Playlist>\r"));
    // The first entry is other's newer.xml, since it is the latest upload of any test so far.
    QCOMPARE(lines.value(3), "    <filename>" + base() + "/lists/other/newer.xml</filename>\r");
    // The title is the kept name without .xml, followed by the owner in brackets.
    QCOMPARE(lines.value(4), QByteArray("    <title>newer (other)</title>\r"));
    QCOMPARE(lines.value(5), QByteArray("  </Playlist>\r"));
    QCOMPARE(lines.value(6), QByteArray("  <Playlist>\r"));
    // sharer's older list comes second.
    QCOMPARE(lines.value(7), "    <filename>" + base() + "/lists/sharer/older_list.xml</filename>\r");
    // The catalogue closes with the last entry and the root element, both ended with CR LF.
    QVERIFY(catalogue.body.endsWith("  </Playlist>\r\n</playlists>\r\n"));

    // Every address the catalogue gives serves a list.
    QList<CatalogueEntryRead> entries;
    // The same parser as the wizard's reading must accept the catalogue.
    QVERIFY(readCatalogue(catalogue.body, entries));
    // At least the two lists just uploaded; earlier tests may have added more.
    QVERIFY(entries.size() >= 2);
    for (const CatalogueEntryRead &e : entries) {
        // Each address is absolute, on this service's origin.
        QVERIFY2(e.filename.startsWith(QString::fromUtf8(base()) + "/lists/"), qPrintable(e.filename));
        const HttpAnswer list =
            exchangeFrom(port(), freshAddress(), "GET", e.filename.mid(base().size()).toUtf8());
        // Every listed address must answer 200 with a playlist.
        QCOMPARE(list.status, 200);
        QVERIFY(list.body.contains("<playlist>"));
    }

    // Any other list id has nothing in it.
    const QByteArray empty = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n</playlists>\r\n";
    // An unknown id gives the empty catalogue, not an error.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists.php?id=rezuzeraz").body, empty);
    // No id at all gives the empty catalogue as well.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists.php").body, empty);
}

void TestAccounts::uploadsAreKeptAsRead_data()
{
    // file is uploaded, answer is the upload's reply, and served is the body expected at the
    // list's address.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("served");  // for "Ok"

    const QByteArray notPlaylist = "The file is not a playlist.";
    // What a one-item list is kept as once anything that is not the list's own is taken out.
    const QByteArray plain = playlist({{"t", "http://x/1"}});
    // The same item as plain, on one line, to build the other rows around it.
    const QByteArray item = "<item><title>t</title><filename>http://x/1</filename><picture>-</picture></item>";
    // Markup a browser would act on, were the list shown as a page.
    QTest::newRow("XHTML namespace and an event attribute")
        << QByteArray("<playlist xmlns=\"http://www.w3.org/1999/xhtml\"><item onmouseover=\"alert(1)\">"
                      "<title>t</title><filename>f</filename></item></playlist>")
        << notPlaylist << QByteArray();
    // A namespace on the root alone is enough for a refusal.
    QTest::newRow("XHTML namespace") << "<playlist xmlns=\"http://www.w3.org/1999/xhtml\">" + item + "</playlist>"
                                     << notPlaylist << QByteArray();
    // A prefixed field in that namespace is refused as well.
    QTest::newRow("namespaced field") << QByteArray("<playlist xmlns:h=\"http://www.w3.org/1999/xhtml\"><item>"
                                                    "<h:title>t</h:title><filename>f</filename></item></playlist>")
                                      << notPlaylist << QByteArray();
    // Any attribute, not only event handlers, makes the file refused.
    QTest::newRow("attribute on an item")
        << QByteArray("<playlist><item onclick=\"alert(1)\"><filename>f</filename></item></playlist>")
                                          << notPlaylist << QByteArray();
    // The attributes alone take 230890 bytes: ten of 7 bytes, ninety of 8, nine hundred of 9, nine
    // thousand of 10 and twelve thousand of 11. That keeps the file under 256 KB, so the refusal
    // is for the attributes and not for the size.
    QByteArray many;
    for (int i = 0; i < 22000; ++i)
        many += " a" + QByteArray::number(i) + "=\"1\"";
    QTest::newRow("22,000 attributes") << "<playlist><item" + many + "><filename>f</filename></item></playlist>"
                                       << notPlaylist << QByteArray();
    // Attributes in single quotes on a field are refused too.
    QTest::newRow("attribute on a field, single quotes")
        << QByteArray("<playlist><item><filename style='x'>f</filename></item></playlist>") << notPlaylist << QByteArray();
    // Accepted, and kept without what is not the list's.
    QTest::newRow("stylesheet processing instruction")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"data:,x\"?>\r\n"
           "<playlist>" + item + "</playlist>"
        << QByteArray("Ok") << plain;
    // Comments and processing instructions are dropped. The item itself is kept as in plain.
    QTest::newRow("comments and an instruction inside")
        << "<!-- a=b <script>x</script> --><playlist><?php echo 1; ?>" + item + "<!-- c --></playlist>"
        << QByteArray("Ok") << plain;
    // The CDATA content becomes ordinary escaped text in the kept title.
    QTest::newRow("markup in a CDATA section")
        << QByteArray("<playlist><item><title><![CDATA[<script>alert(1)</script> a=b]]></title>"
                      "<filename>http://x/1</filename><picture>-</picture></item></playlist>")
        << QByteArray("Ok") << playlist({{"&lt;script&gt;alert(1)&lt;/script&gt; a=b", "http://x/1"}});
    // The fields stay in the order given, no picture is added, and the list is written again with
    // the CR LF lines and indentation of playlist().
    QTest::newRow("one line, fields in another order, no picture")
        << QByteArray("<playlist><item><filename>http://x/1?a=1&amp;b=2</filename><title>A &amp; B</title></item>"
                      "<item><filename>c:\\v.avi</filename></item></playlist>")
        << QByteArray("Ok")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n    <item>\r\n"
                      "    <filename>http://x/1?a=1&amp;b=2</filename>\r\n    <title>A &amp; B</title>\r\n  </item>\r\n"
                      "  <item>\r\n    <filename>c:\\v.avi</filename>\r\n  </item>\r\n</playlist>\r\n");
    // Read as the player reads its lists, kept and served as UTF-8: Windows-1252 (its
    // typographic marks too), also in a list whose other lines are UTF-8.
    QTest::newRow("Windows-1252 title and address")
        << playlist({{"Caf\xe9 \x93" "Cr\xe8" "me\x94 \x80 5", "http://x/\xe9t\xe9.avi"}}) << QByteArray("Ok")
        << playlist({{"Caf\xc3\xa9 \xe2\x80\x9c" "Cr\xc3\xa8" "me\xe2\x80\x9d \xe2\x82\xac 5",
                      "http://x/\xc3\xa9t\xc3\xa9.avi"}});
    // The UTF-8 line stays unchanged while the line with a single high byte is turned into UTF-8.
    QTest::newRow("UTF-8 lines and a Windows-1252 line")
        << playlist({{"\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9", "http://x/1"}, {"na\xef" "ve", "http://x/2"}})
        << QByteArray("Ok")
        << playlist({{"\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9", "http://x/1"}, {"na\xc3\xaf" "ve", "http://x/2"}});
    // The CR LF inside the title is dropped: "two\r\nlines" is kept as "twolines".
    QTest::newRow("line breaks inside a title")
        << QByteArray("<playlist><item><title>two\r\nlines</title><filename>http://x/1</filename>"
                      "<picture>-</picture></item></playlist>")
        << QByteArray("Ok") << playlist({{"twolines", "http://x/1"}});
}

// Each row is uploaded as sharer under a name of its own. Refused rows must leave nothing to
// serve, and accepted rows must be served and stored as served.
void TestAccounts::uploadsAreKeptAsRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, served);
    // kept1, kept2 and so on across the rows, so no row runs into Exists from an earlier one.
    static int n = 0;
    const QByteArray name = "kept" + QByteArray::number(++n);
    // The answer must match the row's exactly.
    QCOMPARE(upload("sharer", kSharedPassword, file, name + ".vsl"), answer);
    const HttpAnswer list = exchangeFrom(port(), freshAddress(), "GET", "/lists/sharer/" + name + ".xml");
    // Nothing is stored for a refused file, so its address gives 404.
    if (answer != "Ok") {
        QCOMPARE(list.status, 404);
        return;
    }
    QCOMPARE(list.status, 200);
    // The served body must equal the row's expected text.
    QCOMPARE(list.body, served);
    // What the database keeps is what is served.
    QString why;
    // The name is "kept" and digits, so it needs no quoting in the statement.
    const QVariantList kept = queryDatabase(
        data_.path(), QStringLiteral("SELECT content FROM shared_lists WHERE filename = '%1.xml'").arg(QString::fromLatin1(name)),
        &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Exactly one stored row, with the same text as the served body.
    QCOMPARE(kept, QVariantList{QString::fromUtf8(served)});
}

void TestAccounts::hostileFileNames_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QString>("kept");

    // Only the last part of a path is kept.
    QTest::newRow("parent folder") << QByteArray("../x.xml") << QStringLiteral("x.xml");
    QTest::newRow("sub-folder") << QByteArray("a/b.xml") << QStringLiteral("b.xml");
    // Its extension is neither .xml nor .vsl, so .xml is added after it.
    QTest::newRow("Windows path") << QByteArray("..\\..\\windows\\win.ini") << QStringLiteral("win.ini.xml");
    // The drive prefix is dropped, and .vsl becomes .xml.
    QTest::newRow("drive") << QByteArray("d:list.vsl") << QStringLiteral("list.xml");
    // Twelve bytes, with the NUL in the middle. Only the NUL is dropped.
    QTest::newRow("NUL") << QByteArray("nul\0byte.xml", 12) << QStringLiteral("nulbyte.xml");
    // CR, LF and tab are dropped, not replaced.
    QTest::newRow("line break and tab") << QByteArray("line\r\nbreak\t.vsl") << QStringLiteral("linebreak.xml");
    // The blanks and brackets each become "_".
    QTest::newRow("blanks and brackets") << QByteArray("my list (1).vsl") << QStringLiteral("my_list__1_.xml");
    // The leading dot is dropped.
    QTest::newRow("hidden") << QByteArray(".hidden.vsl") << QStringLiteral("hidden.xml");
    // "%" is not decoded: each one becomes "_".
    QTest::newRow("encoded traversal") << QByteArray("%2e%2e%2fz.xml") << QStringLiteral("_2e_2e_2fz.xml");
    // "<", ">", "&" and ";" each become "_".
    QTest::newRow("markup") << QByteArray("<b>&amp;.xml") << QStringLiteral("_b__amp_.xml");
    // Two UTF-8 bytes give a single "_": one character, one replacement.
    QTest::newRow("non-ASCII") << QByteArray("\xc3\x9c" "ber.vsl") << QStringLiteral("_ber.xml");
    // With no extension at all, .xml is added.
    QTest::newRow("no extension") << QByteArray("plain") << QStringLiteral("plain.xml");
    // Cut to 64 characters before .xml is added.
    QTest::newRow("long") << QByteArray(200, 'l') + ".vsl" << QString(64, QLatin1Char('l')) + ".xml";
}

// Each hostile name must still store a list, at the given kept name. The data folder must hold
// only the database's own files.
void TestAccounts::hostileFileNames()
{
    QFETCH(QByteArray, given);
    QFETCH(QString, kept);
    // Hex of the name in the title and address gives every row a different list, made of plain
    // characters only.
    const QByteArray list = playlist({{given.toHex(), "http://x/" + given.toHex()}});
    // odd.name_1-x owns the lists from every row.
    QCOMPARE(upload("odd.name_1-x", kOddPassword, list, given), QByteArray("Ok"));
    // The kept name is part of the address path as it stands.
    const QByteArray address = "/lists/odd.name_1-x/" + kept.toUtf8();
    // The list must be served at that address.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", address).body, list);
    // The catalogue must list the same address.
    QVERIFY(exchangeFrom(port(), freshAddress(), "GET", "/lists.php?id=vslplayer")
                .body.contains("<filename>" + base() + address + "</filename>"));

    // Lists live in the database: nothing but it is in the data folder.
    QDirIterator it(data_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    // Every file found, including hidden ones, in every subfolder.
    while (it.hasNext()) {
        const QString file = QFileInfo(it.next()).fileName();
        // Only files whose name starts with the SQLite file's name, such as the database and a
        // journal next to it, may be in the folder.
        QVERIFY2(file.startsWith(QStringLiteral("vistrella-service.sqlite")), qPrintable(file));
    }
    // The parent-folder row wrote nothing next to the data folder.
    QVERIFY(!QFileInfo::exists(QDir(data_.path()).filePath(QStringLiteral("../x.xml"))));
}

// A list just under 256 KB, sent once as a GET query of over 650 KB and once as a POST form. Both
// ways it must be stored and served byte for byte.
void TestAccounts::largePlaylistInTheQueryOrAForm()
{
    // Titles of bytes the player sends as %XX: the query is nearly three times the file.
    QList<std::pair<QByteArray, QByteArray>> items;
    // The largest list found so far that is still no larger than 256 KB.
    QByteArray list;
    // Items are added one at a time until the next list would be too large.
    for (int i = 0;; ++i) {
        // "/" is not in enc's kept set, so each of the 400 becomes %2F: three bytes per byte of
        // the title.
        items.append({QByteArray(400, '/'), "http://x/" + QByteArray::number(i)});
        const QByteArray next = playlist(items);
        // Stops before taking the list that is too large, so list stays within the limit.
        if (next.size() > 256 * 1024)
            break;
        list = next;
    }
    // Checks that the list is close to the limit, not only under it.
    QVERIFY(list.size() > 250 * 1024);
    // Checks that the query really is large.
    QVERIFY(enc(list).size() > 650 * 1024);
    // The upload as a GET query.
    QCOMPARE(upload("sharer", kSharedPassword, list, "big-get.vsl"), QByteArray("Ok"));
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/sharer/big-get.xml").body, list);

    // The same list as a form body on POST.
    const HttpAnswer posted = exchangeFrom(port(), freshAddress(), "POST", "/backend/addlist.php",
                                           form({{"id", "vslplayer"}, {"username", "sharer"},
                                                 {"password", kSharedPassword}, {"file", list},
                                                 {"filename", "big-post.vsl"}}));
    QCOMPARE(posted.status, 200);
    QCOMPARE(posted.body, QByteArray("Ok"));
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/sharer/big-post.xml").body, list);
}

void TestAccounts::sqlLikeTextIsHarmless()
{
    // The password with quotes and comment marks is accepted and, in the next line, matched
    // exactly.
    QCOMPARE(createAccount("sqlfan", kSqlPassword, kSqlPassword).status, 200);
    QCOMPARE(login("sqlfan", kSqlPassword), QByteArray("logged"));
    // The classic always-true condition, in the name and in the password, logs nobody in.
    QCOMPARE(login("' OR '1'='1", "' OR '1'='1"), QByteArray("failed"));
    QCOMPARE(login("sqlfan", "' OR '1'='1"), QByteArray("failed"));
    // A name with a quote is refused by the name rules, so it never reaches the database.
    QCOMPARE(createAccount("x'; DROP TABLE accounts; --", kSqlPassword, kSqlPassword).status, 400);

    // SQL-like text in the title and the filename is kept as content.
    const QByteArray list = playlist({{"'); DROP TABLE shared_lists; --", "x' OR 1=1 --"}});
    // The kept name is x___DELETE_FROM_accounts__--.xml: the quote, the semicolons and the blanks
    // each become "_", the dashes stay, and .vsl becomes .xml.
    QCOMPARE(upload("sqlfan", kSqlPassword, list, "x'; DELETE FROM accounts; --.vsl"), QByteArray("Ok"));
    // The list is served back unchanged under that name.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists/sqlfan/x___DELETE_FROM_accounts__--.xml").body, list);
    // An id with a quote matches nothing and gives the empty catalogue.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/lists.php?id=" + enc("vslplayer' OR '1'='1")).body,
             QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n</playlists>\r\n"));
    // The quote in the name on the account page still gives a normal page.
    const HttpAnswer page = exchangeFrom(port(), freshAddress(), "GET", "/account.php?user=" + enc("'; --"));
    QCOMPARE(page.status, 200);

    // Everything is still there.
    QCOMPARE(login("alice", kAlicePassword), QByteArray("logged"));
    // sharer's lists are still listed, so no table lost its rows.
    QVERIFY(exchangeFrom(port(), freshAddress(), "GET", "/lists.php?id=vslplayer").body.contains("/lists/sharer/"));
}

// ---------------------------------------------------------------- secrets

void TestAccounts::passwordsNeverStoredOrLoggedInClear()
{
    // Every password the tests have sent, including those of accounts that were refused or
    // blocked.
    const QList<QByteArray> passwords = {kAlicePassword, kOddPassword, kSqlPassword, kSharedPassword,
                                         kOtherPassword, kSlowPassword, kWrongPassword};

    // Every file the service keeps, the database and any journal beside it.
    QByteArray stored;
    // Reads every file in the data folder, hidden ones included, as raw bytes.
    QDirIterator it(data_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Under PostgreSQL the folder may hold no file at all. The queries below cover the database
    // there.
    while (it.hasNext())
        stored += readAll(it.next());
    // And every text the database holds for accounts, failed logins and lists, wherever it lives.
    for (const QString &sql : {QStringLiteral("SELECT name || ' ' || name_key || ' ' || password_hash FROM accounts"),
                               QStringLiteral("SELECT scope || ' ' || subject FROM login_failures"),
                               QStringLiteral("SELECT filename || ' ' || content FROM shared_lists")}) {
        // Set when a query fails, to stop the test with the reason.
        QString failed;
        // "||" joins text in both SQLite and PostgreSQL, so the same statements work with either
        // database.
        for (const QVariant &v : queryDatabase(data_.path(), sql, &failed))
            stored += v.toString().toUtf8() + '\n';
        // Each table must be readable. Otherwise its text was never searched.
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    // At least something was read, so the checks below do not pass on empty input.
    QVERIFY(stored.size() > 0);
    for (const QByteArray &p : passwords) {
        // Neither the password itself nor its form-encoded form may be stored.
        QVERIFY2(!stored.contains(p), p.constData());
        QVERIFY2(!stored.contains(enc(p)), p.constData());
    }

    // What is kept is an Argon2id hash per account.
    QString why;
    // One row per account in the whole case.
    const QVariantList hashes = queryDatabase(data_.path(), QStringLiteral("SELECT password_hash FROM accounts"), &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // At least eight: the four from initTestCase and those made by the account and slow-login
    // tests.
    QVERIFY(hashes.size() >= 8);
    for (const QVariant &hash : hashes)
        QVERIFY2(hash.toString().startsWith(QStringLiteral("$argon2id$v=19$")), qPrintable(hash.toString()));

    // The log has a line for each path, none with a password or a query.
    const auto logged = [this](const QByteArray &line) { return service_->errors().contains(line); };
    // The service writes its log to stderr, which errors() collects. Each line is waited for,
    // since a line may arrive after its answer.
    QTRY_VERIFY_WITH_TIMEOUT(logged(" GET /check.php 200 "), kAnswerDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(logged(" POST /account.php 200 "), kAnswerDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(logged(" GET /backend/addlist.php 200 "), kAnswerDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(logged(" POST /backend/addlist.php 200 "), kAnswerDeadlineMs);
    // Lines come in order: once this last one is in, every line before it is.
    QCOMPARE(exchangeFrom(port(), freshAddress(), "GET", "/health?last=1").status, 200);
    // Once the /health line is in, every earlier line has arrived, and the log can be checked as a
    // whole.
    QTRY_VERIFY_WITH_TIMEOUT(logged(" GET /health 200 "), kAnswerDeadlineMs);
    // The log collected so far, now including every request the case has made.
    const QByteArray log = service_->errors();
    // No "?" anywhere: the query of /health?last=1, and those of the player's logins and uploads,
    // are never logged.
    QVERIFY(!log.contains("?"));
    for (const QByteArray &p : passwords) {
        // Neither raw nor encoded passwords appear in the log.
        QVERIFY2(!log.contains(p), p.constData());
        QVERIFY2(!log.contains(enc(p)), p.constData());
    }
}

// QTEST_GUILESS_MAIN: the test runs without a GUI application, since it only uses processes,
// sockets and SQL.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
