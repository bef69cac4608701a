// The wizard's account box in the real window: login and logout against a service on
// loopback, the account stored in the settings file, the account page, the help text and
// the upload of a playlist, and once against the real web service.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "platform/PageClient.h"
#include "platform/ProgramFolder.h"
#include "platform/SecretProtection.h"
#include "service/ServiceHarness.h"
#include "settings/ListFiles.h"
#include "settings/SettingsFile.h"
#include "settings/SiteHosts.h"
#include "shell/AppForms.h"
#include "wizard/WizardForm.h"

namespace {

constexpr int kLong = 30000;  // generous: the machine is shared

const QString kNotLoggedIn = QStringLiteral(" User Options - not logged in! ");
const QString kLoggedIn = QStringLiteral(" User Options - Logged in ");
const QString kLoginFailure = QStringLiteral(" User Options - Login Failure!");
const QString kNotLoggedInMessage = QStringLiteral("You are not logged in! Please log in below or create an account.");
const QString kSelectFirst = QStringLiteral("Please select a playlist first!");

// A name and a password with blanks, form delimiters and bytes above 127.
const QString kName = QStringLiteral("Jo Doe&Co");
const QString kPassword = QStringLiteral("p@ss w\u00f6rd<1>");
const QString kNameEncoded = QStringLiteral("Jo+Doe%26Co");
const QString kPasswordEncoded = QStringLiteral("p%40ss+w%C3%B6rd%3C1%3E");

// Whether a message shows the password or a part of it, plain or encoded in any way.
bool revealsPassword(const QString &message)
{
    for (const char *part : {"password=", "p@ss", "p%40ss", "w%C3%B6rd", "w\xc3\xb6rd"})
        if (message.contains(QString::fromUtf8(part), Qt::CaseInsensitive))
            return true;
    return false;
}

// The fields of a form-encoded query, decoded as a server decodes them.
QMap<QString, QByteArray> queryFields(const QString &path)
{
    QMap<QString, QByteArray> fields;
    const qsizetype question = path.indexOf(QLatin1Char('?'));
    if (question < 0)
        return fields;
    for (QByteArray pair : path.mid(question + 1).toLatin1().split('&')) {
        pair.replace('+', ' ');
        const qsizetype equals = pair.indexOf('=');
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(equals))),
                      QByteArray::fromPercentEncoding(pair.mid(equals + 1)));
    }
    return fields;
}

// The path of a request without its query.
QString pathOnly(const QString &path)
{
    return path.section(QLatin1Char('?'), 0, 0);
}

// A playlist file as the wizard writes it, with values that need escaping and encoding.
QByteArray playlistText()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n    <item>\r\n"
           "    <title>Tom &amp; Jerry &lt;1&gt; caf\xc3\xa9</title>\r\n"
           "    <filename>http://www.example.test/watch?v=1&amp;x=2 3</filename>\r\n"
           "    <picture>-</picture>\r\n  </item>\r\n</playlist>\r\n";
}

// A form POSTed to the service as a browser sends it.
HttpAnswer postForm(quint16 port, const QByteArray &path, const QByteArray &form)
{
    return rawExchange(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                 + QByteArray::number(form.size()) + "\r\n\r\n" + form);
}

// The wizard window in a program folder of its own, its service on loopback.
struct WizardSetup {
    // captureBrowser: the account page is recorded instead of handed to the desktop.
    explicit WizardSetup(bool captureBrowser = true)
    {
        PrepareProgramFolder(folder.path(), false);
        SetProgramFolderForTesting(folder.path());
        pointServiceAt(server.url(QString()));
        wizard = std::make_unique<Twizzard>();
        wizard->SetPageClient(&client);
        if (captureBrowser)
            wizard->openInBrowser = [this](const QString &address) {
                opened.append(address);
                return true;
            };
        wizard->show();
        if (!QTest::qWaitForWindowExposed(wizard.get(), kLong))
            qWarning("the wizard window was not exposed");
    }
    ~WizardSetup()
    {
        wizard.reset();
        ResetSiteHosts();
        SetProgramFolderForTesting(QString());
    }

    static void pointServiceAt(const QString &root)
    {
        SiteHosts hosts = DefaultSiteHosts();
        hosts.serviceRoot = root;
        SetSiteHosts(hosts);
    }

    QString iniPath() const { return folder.path() + QStringLiteral("/vistrella.ini"); }
    QString catalogue() const { return folder.path() + QStringLiteral("/data/usertv.xml"); }

    // Adds catalogue entries for the given addresses (files or web addresses) and shows them.
    void listPlaylists(const QStringList &addresses)
    {
        QCOMPARE(CreateCatalogueIfMissing(catalogue()), ListFileResult::Saved);
        for (const QString &address : addresses)
            QCOMPARE(AppendCatalogueEntry(catalogue(), address, QStringLiteral("A list"), FirstEntryIndent::Wizard),
                     ListFileResult::Saved);
        wizard->loadPlaylists();
        QCOMPARE(wizard->PlaylistPaths(), addresses);
    }

    void select(int row)
    {
        wizard->playlists->setCurrentRow(row);
        QVERIFY(wizard->playlists->currentItem()->isSelected());
    }

    void typeAccount(const QString &name, const QString &password, bool remember)
    {
        wizard->Edit1->setText(name);
        wizard->Edit2->setText(password);
        wizard->CheckBox1->setChecked(remember);
    }

    // Clicks a button and waits until the request it started, if any, has its answer.
    void click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->RequestUnderWay(), kLong);
    }

    // Logs in against the loopback service answering "logged".
    void logIn()
    {
        server.serve(QStringLiteral("/check.php"), HttpResponse::text("logged"));
        click(wizard->Button7);
        QVERIFY(wizard->LoggedIn());
        server.clearRequests();
    }

    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &r : server.requests())
            if (pathOnly(r.path) == path)
                found.append(r);
        return found;
    }

    void verifyState(bool loggedIn, const QString &caption) const
    {
        QCOMPARE(wizard->LoggedIn(), loggedIn);
        QCOMPARE(wizard->GroupBox5->title(), caption);
        QCOMPARE(wizard->Button7->text(), loggedIn ? QStringLiteral("Log out") : QStringLiteral("Login"));
        QCOMPARE(wizard->Edit1->isEnabled(), !loggedIn);
        QCOMPARE(wizard->Edit2->isEnabled(), !loggedIn);
        QCOMPARE(wizard->CheckBox1->isEnabled(), !loggedIn);
        QVERIFY(wizard->Button7->isEnabled());
    }

    BoxRecorder boxes;
    QTemporaryDir folder;
    LoopbackHttpServer server;
    TPageClient client;
    QStringList opened;
    std::unique_ptr<Twizzard> wizard;
};

} // namespace

class WizardAccountTest : public QObject
{
    Q_OBJECT
private slots:
    void startsLoggedOut();
    void login_data();
    void login();
    void failedRequestKeepsState_data();
    void failedRequestKeepsState();
    void logoutSendsNothing();
    void rememberAccount_data();
    void rememberAccount();
    void unwritableSettingsAreReported();
    void accountPageCarriesNoPassword();
    void accountPageWithoutABrowser();
    void helpText();
    void uploadRefusals_data();
    void uploadRefusals();
    void uploadAnswers_data();
    void uploadAnswers();
    void uploadRequestFails();
    void accountSurvivesRestart();
    void passwordOnlyWhileShown_data();
    void passwordOnlyWhileShown();
    void realService();
};

void WizardAccountTest::startsLoggedOut()
{
    WizardSetup s;
    s.verifyState(false, kNotLoggedIn);
    QCOMPARE(s.wizard->CheckBox1->text(), QStringLiteral("Remember account information"));
    QCOMPARE(s.wizard->Button6->text(), QStringLiteral("Create Account"));
    QCOMPARE(s.wizard->Button8->text(), QStringLiteral("?"));
    QCOMPARE(s.wizard->Button5->text(), QStringLiteral("Upload Selected List"));
    QCOMPARE(s.wizard->Edit2->echoMode(), QLineEdit::Password);
}

void WizardAccountTest::login_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("loggedIn");

    QTest::newRow("logged") << QByteArray("logged") << true;
    QTest::newRow("logged with a line break") << QByteArray("logged\n") << false;
    QTest::newRow("upper case") << QByteArray("LOGGED") << false;
    QTest::newRow("blank before") << QByteArray(" logged") << false;
    QTest::newRow("failed") << QByteArray("failed") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void WizardAccountTest::login()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, loggedIn);

    WizardSetup s;
    s.server.serve(QStringLiteral("/check.php"), HttpResponse::text(answer));
    s.typeAccount(kName, kPassword, false);
    s.click(s.wizard->Button7);

    s.verifyState(loggedIn, loggedIn ? kLoggedIn : kLoginFailure);
    const QList<RecordedRequest> requests = s.server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(requests.first().path,
             QStringLiteral("/check.php?username=") + kNameEncoded + QStringLiteral("&password=") + kPasswordEncoded);
    QVERIFY2(s.boxes.texts.isEmpty(), qPrintable(s.boxes.texts.join(QLatin1Char('|'))));

    // After a failure the box takes a new try; after a success the fields stay as typed.
    QCOMPARE(s.wizard->Edit1->text(), kName);
    QCOMPARE(s.wizard->Edit2->text(), kPassword);
    if (!loggedIn) {
        s.server.serve(QStringLiteral("/check.php"), HttpResponse::text("logged"));
        s.click(s.wizard->Button7);
        s.verifyState(true, kLoggedIn);
        QCOMPARE(s.server.requestCount(), 2);
    }
}

// A login whose request fails ends with the failure shown, without the password, and the
// state as it was; the account remembered before stays, though the box is ticked.
void WizardAccountTest::failedRequestKeepsState_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("startCaption");

    QTest::newRow("server error, not logged in") << true << kNotLoggedIn;
    QTest::newRow("server error, after a failed login") << true << kLoginFailure;
    QTest::newRow("unreachable, not logged in") << false << kNotLoggedIn;
    QTest::newRow("unreachable, after a failed login") << false << kLoginFailure;
}

void WizardAccountTest::failedRequestKeepsState()
{
    QFETCH(bool, reachable);
    QFETCH(QString, startCaption);

    WizardSetup s;
    {
        TIniFile older(s.iniPath());
        QVERIFY(older.WriteString(QStringLiteral("login"), QStringLiteral("username"), QStringLiteral("old name")));
        QVERIFY(WritePassword(older, QStringLiteral("older secret")));
    }
    s.typeAccount(kName, kPassword, true);
    if (startCaption == kLoginFailure) {
        s.server.serve(QStringLiteral("/check.php"), HttpResponse::text("failed"));
        s.click(s.wizard->Button7);
        s.verifyState(false, kLoginFailure);
    }
    s.server.serve(QStringLiteral("/check.php"), HttpResponse::error(500));
    if (!reachable)
        WizardSetup::pointServiceAt(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()));
    s.click(s.wizard->Button7);

    QCOMPARE(s.boxes.texts.size(), 1);
    QCOMPARE(s.boxes.captions.first(), QStringLiteral("Vistrella"));
    const QString shown = s.boxes.texts.first();
    QVERIFY(!shown.isEmpty());
    if (reachable)
        QVERIFY2(shown.contains(QStringLiteral("500")), qPrintable(shown));
    QVERIFY2(!revealsPassword(shown), qPrintable(shown));
    if (!reachable)
        QVERIFY2(shown.contains(QStringLiteral("/check.php")), qPrintable(shown));
    s.verifyState(false, startCaption);

    const TIniFile ini(s.iniPath());
    QCOMPARE(ini.ReadString(QStringLiteral("login"), QStringLiteral("username"), QString()), QStringLiteral("old name"));
    QCOMPARE(ReadPassword(ini), QStringLiteral("older secret"));
}

// "Log out" sends no request and returns to not logged in; the settings are written on
// that press too (here: the box is unticked, so both keys are emptied).
void WizardAccountTest::logoutSendsNothing()
{
    WizardSetup s;
    s.typeAccount(kName, kPassword, false);
    s.logIn();
    s.verifyState(true, kLoggedIn);

    TIniFile ini(s.iniPath());
    QVERIFY(ini.WriteString(QStringLiteral("login"), QStringLiteral("username"), QStringLiteral("someone")));
    QVERIFY(WritePassword(ini, QStringLiteral("older secret")));

    s.click(s.wizard->Button7);
    s.verifyState(false, kNotLoggedIn);
    QCOMPARE(s.server.requestCount(), 0);
    QVERIFY(s.boxes.texts.isEmpty());
    QVERIFY(ini.ValueExists(QStringLiteral("login"), QStringLiteral("username")));
    QCOMPARE(ini.ReadString(QStringLiteral("login"), QStringLiteral("username"), QStringLiteral("x")), QString());
    QCOMPARE(ini.ReadString(QStringLiteral("login"), QStringLiteral("password"), QStringLiteral("x")), QString());

    // Logged out, the upload is refused again.
    s.click(s.wizard->Button5);
    QCOMPARE(s.boxes.texts, QStringList{kNotLoggedInMessage});
}

// With the box ticked only a login the service takes is remembered: a refused one leaves
// the account stored before as it was, byte for byte. Unticked, both keys are emptied on
// the press, whatever the answer.
void WizardAccountTest::rememberAccount_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("storedBefore");  // an older account is remembered
    QTest::addColumn<QString>("password");

    QTest::newRow("on, logged, no file") << true << QByteArray("logged") << false << kPassword;
    QTest::newRow("on, logged, older account") << true << QByteArray("logged") << true << kPassword;
    QTest::newRow("on, logged, empty password") << true << QByteArray("logged") << true << QString();
    QTest::newRow("on, refused, older account") << true << QByteArray("failed") << true << kPassword;
    QTest::newRow("on, refused, empty password") << true << QByteArray("failed") << true << QString();
    QTest::newRow("on, refused, no file") << true << QByteArray("failed") << false << kPassword;
    QTest::newRow("on, answer with a line break") << true << QByteArray("logged\n") << true << kPassword;
    QTest::newRow("off, logged, no file") << false << QByteArray("logged") << false << kPassword;
    QTest::newRow("off, refused, older account") << false << QByteArray("failed") << true << kPassword;
}

void WizardAccountTest::rememberAccount()
{
    QFETCH(bool, remember);
    QFETCH(QByteArray, answer);
    QFETCH(bool, storedBefore);
    QFETCH(QString, password);

    WizardSetup s;
    const QString section = QStringLiteral("login");
    const QString olderPassword = QStringLiteral("older secret");
    if (storedBefore) {
        QVERIFY(WriteFile(s.iniPath(), "[main]\r\nwidth=600\r\n"));
        TIniFile older(s.iniPath());
        QVERIFY(older.WriteString(section, QStringLiteral("username"), QStringLiteral("old name")));
        QVERIFY(WritePassword(older, olderPassword));
    }
    const QByteArray before = ReadFile(s.iniPath());
    s.server.serve(QStringLiteral("/check.php"), HttpResponse::text(answer));
    s.typeAccount(kName, password, remember);
    s.click(s.wizard->Button7);
    QVERIFY2(s.boxes.texts.isEmpty(), qPrintable(s.boxes.texts.join(QLatin1Char('|'))));
    const bool taken = answer == "logged";
    QCOMPARE(s.wizard->LoggedIn(), taken);

    const QByteArray bytes = ReadFile(s.iniPath());
    const TIniFile ini(s.iniPath());
    if (remember && !taken) {
        // The wrong password replaces nothing: the file is as it was.
        QCOMPARE(bytes, before);
        if (storedBefore) {
            QCOMPARE(ini.ReadString(section, QStringLiteral("username"), QString()), QStringLiteral("old name"));
            QCOMPARE(ReadPassword(ini), olderPassword);
        }
        return;
    }
    QVERIFY(ini.ValueExists(section, QStringLiteral("username")));
    QVERIFY(ini.ValueExists(section, QStringLiteral("password")));
    const QString storedPassword = ini.ReadString(section, QStringLiteral("password"), QStringLiteral("x"));
    if (remember) {
        QCOMPARE(ini.ReadString(section, QStringLiteral("username"), QString()), kName);
        QCOMPARE(ReadPassword(ini), password);
        if (password.isEmpty()) {
            QCOMPARE(storedPassword, QString());
        } else {
            QVERIFY2(storedPassword.startsWith(QLatin1String(SecretMarker)), qPrintable(storedPassword));
            QVERIFY2(!bytes.contains(password.toUtf8()), bytes.constData());
            QVERIFY(!bytes.contains("p@ss"));
        }
    } else {
        QCOMPARE(ini.ReadString(section, QStringLiteral("username"), QStringLiteral("x")), QString());
        QCOMPARE(storedPassword, QString());
    }
    // The rest of the file stays.
    if (storedBefore)
        QCOMPARE(ini.ReadInteger(QStringLiteral("main"), QStringLiteral("width"), 0), 600);
}

// A settings file that cannot be written is reported, and the login still goes out.
void WizardAccountTest::unwritableSettingsAreReported()
{
    WizardSetup s;
    QVERIFY(QDir().mkpath(s.iniPath()));  // a folder where the file belongs
    s.server.serve(QStringLiteral("/check.php"), HttpResponse::text("logged"));
    s.typeAccount(kName, kPassword, true);
    s.click(s.wizard->Button7);

    QCOMPARE(s.boxes.texts.size(), 1);
    QVERIFY2(s.boxes.texts.first().startsWith(QStringLiteral("Unable to write to ")), qPrintable(s.boxes.texts.first()));
    QVERIFY(s.boxes.texts.first().contains(QStringLiteral("vistrella.ini")));
    QVERIFY(!s.boxes.texts.first().contains(kPassword));
    QCOMPARE(s.server.requestCount(), 1);
    s.verifyState(true, kLoggedIn);
}

void WizardAccountTest::accountPageCarriesNoPassword()
{
    WizardSetup s;
    s.typeAccount(kName, kPassword, false);
    s.click(s.wizard->Button6);

    QCOMPARE(s.opened, QStringList{s.server.url(QStringLiteral("/account.php?user=")) + kNameEncoded});
    QVERIFY(!s.opened.first().contains(QStringLiteral("pass")));
    QVERIFY(!s.opened.first().contains(kPasswordEncoded));
    QCOMPARE(s.server.requestCount(), 0);
    QVERIFY(s.boxes.texts.isEmpty());
    s.verifyState(false, kNotLoggedIn);
}

// No web browser can be started (none on the search path, none named in the
// environment): the user is told so, with the address to open by hand.
void WizardAccountTest::accountPageWithoutABrowser()
{
    QTemporaryDir emptyPath;
    QVERIFY(emptyPath.isValid());
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        for (const auto &[name, value] : {std::pair{"BROWSER", browser}, std::pair{"DEFAULT_BROWSER", defaultBrowser}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");

    WizardSetup s(false);
    s.typeAccount(kName, kPassword, false);
    s.click(s.wizard->Button6);

    const QString address = s.server.url(QStringLiteral("/account.php?user=")) + kNameEncoded;
    QCOMPARE(s.boxes.texts, QStringList{QStringLiteral("Vistrella could not start a web browser. To create an "
                                                       "account, open this address in your web browser:\n")
                                        + address});
    QVERIFY(!s.boxes.texts.first().contains(kPasswordEncoded));
    QCOMPARE(s.server.requestCount(), 0);
}

void WizardAccountTest::helpText()
{
    WizardSetup s;
    s.click(s.wizard->Button8);
    QCOMPARE(s.boxes.texts,
             QStringList{QStringLiteral("You can use this login data to upload a playlist you made to the vistrella "
                                        "website. If you do this, other people can download it. You have to create "
                                        "an account first.")});
    QCOMPARE(s.server.requestCount(), 0);
}

// Uploads that are refused before anything is sent.
void WizardAccountTest::uploadRefusals_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("selected");  // row of the catalogue, -1 for none
    QTest::addColumn<QString>("expected");  // the message, or a part of it

    // Rows of the catalogue: 0 a playlist file, 1 an online list, 2 a missing file, 3 a folder.
    QTest::newRow("logged out, nothing selected") << false << -1 << kNotLoggedInMessage;
    QTest::newRow("logged out, a file selected") << false << 0 << kNotLoggedInMessage;
    QTest::newRow("nothing selected") << true << -1 << kSelectFirst;
    QTest::newRow("online list") << true << 1 << QStringLiteral("is an online list");
    QTest::newRow("missing file") << true << 2 << QStringLiteral("missing.vsl");
    QTest::newRow("folder") << true << 3 << QStringLiteral("is a folder");
}

void WizardAccountTest::uploadRefusals()
{
    QFETCH(bool, loggedIn);
    QFETCH(int, selected);
    QFETCH(QString, expected);

    WizardSetup s;
    const QString file = s.folder.path() + QStringLiteral("/lists/mine.vsl");
    QVERIFY(WriteFile(file, playlistText()));
    const QString folderList = s.folder.path() + QStringLiteral("/lists/folder.vsl");
    QVERIFY(QDir().mkpath(folderList));
    s.listPlaylists({file, s.server.url(QStringLiteral("/shared/list.vsl")),
                     s.folder.path() + QStringLiteral("/lists/missing.vsl"), folderList});
    s.typeAccount(kName, kPassword, false);
    if (loggedIn)
        s.logIn();
    if (selected >= 0)
        s.select(selected);

    s.click(s.wizard->Button5);
    QCOMPARE(s.boxes.texts.size(), 1);
    QVERIFY2(s.boxes.texts.first().contains(expected), qPrintable(s.boxes.texts.first()));
    QCOMPARE(s.server.requestCount(), 0);
    QCOMPARE(s.wizard->LoggedIn(), loggedIn);
}

void WizardAccountTest::uploadAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("Ok") << QByteArray("Ok")
                        << QStringLiteral("Upload Complete! The file is now available on our website!");
    QTest::newRow("Error") << QByteArray("Error") << QStringLiteral("Upload Failed! An Error Occured!");
    QTest::newRow("Empty") << QByteArray("Empty") << QStringLiteral("Upload Failed! The playlist is empty!");
    QTest::newRow("Exists") << QByteArray("Exists") << QStringLiteral("Upload Failed! This filename already exists!");
    QTest::newRow("lower case") << QByteArray("ok") << QStringLiteral("ok");
    QTest::newRow("line break after") << QByteArray("Ok\n") << QStringLiteral("Ok\n");
    QTest::newRow("server text") << QByteArray("The file is not a playlist.")
                                 << QStringLiteral("The file is not a playlist.");
}

void WizardAccountTest::uploadAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);

    WizardSetup s;
    const QString file = s.folder.path() + QStringLiteral("/my lists/Best of & more.vsl");
    QVERIFY(WriteFile(file, playlistText()));
    s.listPlaylists({s.server.url(QStringLiteral("/shared/list.vsl")), file});
    s.typeAccount(kName, kPassword, false);
    s.logIn();
    s.server.serve(QStringLiteral("/backend/addlist.php"), HttpResponse::text(answer));
    s.select(1);

    s.click(s.wizard->Button5);
    QCOMPARE(s.boxes.texts, QStringList{message});
    QCOMPARE(s.boxes.captions, QStringList{QStringLiteral("Vistrella")});

    const QList<RecordedRequest> requests = s.server.requests();
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &upload = requests.first();
    QCOMPARE(upload.method, QByteArray("GET"));
    QVERIFY2(upload.path.startsWith(QStringLiteral("/backend/addlist.php?id=vslplayer&username=") + kNameEncoded
                                    + QStringLiteral("&password=") + kPasswordEncoded + QStringLiteral("&file=")),
             qPrintable(upload.path));
    const QMap<QString, QByteArray> fields = queryFields(upload.path);
    QCOMPARE(fields.keys(), (QStringList{QStringLiteral("file"), QStringLiteral("filename"), QStringLiteral("id"),
                                         QStringLiteral("password"), QStringLiteral("username")}));
    QCOMPARE(fields.value(QStringLiteral("file")), playlistText());
    QCOMPARE(fields.value(QStringLiteral("filename")), QByteArray("Best of & more.vsl"));
    QCOMPARE(fields.value(QStringLiteral("username")), kName.toUtf8());
    QCOMPARE(fields.value(QStringLiteral("password")), kPassword.toUtf8());
    // The file is not changed by the upload, and the state stays.
    QCOMPARE(ReadFile(file), playlistText());
    s.verifyState(true, kLoggedIn);
}

// An upload whose request fails shows the failure, without the password, and none of the
// answer messages.
void WizardAccountTest::uploadRequestFails()
{
    WizardSetup s;
    const QString file = s.folder.path() + QStringLiteral("/mine.vsl");
    QVERIFY(WriteFile(file, playlistText()));
    s.listPlaylists({file});
    s.typeAccount(kName, kPassword, false);
    s.logIn();
    s.select(0);

    for (bool reachable : {true, false}) {
        s.boxes.texts.clear();
        s.server.serve(QStringLiteral("/backend/addlist.php"), HttpResponse::error(500));
        if (!reachable)
            WizardSetup::pointServiceAt(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()));
        s.click(s.wizard->Button5);
        QCOMPARE(s.boxes.texts.size(), 1);
        const QString shown = s.boxes.texts.first();
        QVERIFY2(!shown.startsWith(QStringLiteral("Upload")), qPrintable(shown));
        if (reachable)
            QVERIFY2(shown.contains(QStringLiteral("500")), qPrintable(shown));
        QVERIFY2(!revealsPassword(shown), qPrintable(shown));
        if (!reachable)
            QVERIFY2(shown.contains(QStringLiteral("/backend/addlist.php")), qPrintable(shown));
        s.verifyState(true, kLoggedIn);
    }
}

// The account remembered at login fills the box at the next start of the program, which
// starts logged out.
void WizardAccountTest::accountSurvivesRestart()
{
    BoxRecorder boxes;
    const auto restoreHosts = qScopeGuard([] { ResetSiteHosts(); });
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/check.php"), HttpResponse::text("logged"));
    QTemporaryDir folder;
    QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                      "[hosts]\r\nserviceRoot=" + server.url(QString()).toUtf8() + "\r\n"));

    {
        ProgramFixture program(StartOptions{false, folder.path(), QString()});
        Twizzard *wizard = Forms().wizzard;
        QVERIFY(wizard);
        QCOMPARE(wizard->Edit1->text(), QString());
        QVERIFY(!wizard->CheckBox1->isChecked());
        wizard->Edit1->setText(kName);
        wizard->Edit2->setText(kPassword);
        wizard->CheckBox1->setChecked(true);
        wizard->Button7Click();
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->RequestUnderWay(), kLong);
        QVERIFY(wizard->LoggedIn());
    }
    QVERIFY(!ReadFile(folder.path() + QStringLiteral("/vistrella.ini")).contains(kPassword.toUtf8()));

    ProgramFixture program(StartOptions{false, folder.path(), QString()});
    Twizzard *wizard = Forms().wizzard;
    QCOMPARE(wizard->Edit1->text(), kName);
    QVERIFY(wizard->CheckBox1->isChecked());
    QVERIFY(!wizard->LoggedIn());
    QCOMPARE(wizard->GroupBox5->title(), kNotLoggedIn);
    int logins = 0;
    for (const RecordedRequest &r : server.requests())
        logins += pathOnly(r.path) == QLatin1String("/check.php") ? 1 : 0;
    QCOMPARE(logins, 1);

    // The password comes into the box only with the wizard's window, and the login then
    // sends the stored one.
    QCOMPARE(wizard->Edit2->text(), QString());
    wizard->show();
    QCOMPARE(wizard->Edit2->text(), kPassword);
    server.clearRequests();
    QTest::mouseClick(wizard->Button7, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->RequestUnderWay(), kLong);
    QVERIFY(wizard->LoggedIn());
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.requests().first().path,
             QStringLiteral("/check.php?username=") + kNameEncoded + QStringLiteral("&password=") + kPasswordEncoded);
    wizard->hide();
    QCOMPARE(wizard->Edit2->text(), QString());
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
}

// The box holds the clear text only while the window is shown; what was typed (stored or
// not) is back when it is shown again, and the login and the upload send it.
void WizardAccountTest::passwordOnlyWhileShown_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("keyAvailable");

    QTest::newRow("remembered") << true << true;
    QTest::newRow("not remembered") << false << true;
    QTest::newRow("remembered, no key to protect it") << true << false;
}

void WizardAccountTest::passwordOnlyWhileShown()
{
    QFETCH(bool, remember);
    QFETCH(bool, keyAvailable);

    WizardSetup s;
    const QString file = s.folder.path() + QStringLiteral("/mine.vsl");
    QVERIFY(WriteFile(file, playlistText()));
    s.listPlaylists({file});
    s.typeAccount(kName, kPassword, remember);
    s.logIn();

    const auto restoreKey = qScopeGuard([] { SetSecretKeyFileForTesting(QString()); });
    if (!keyAvailable) {
        // A key file that cannot be read or made: nothing can be protected from now on.
        QVERIFY(WriteFile(s.folder.path() + QStringLiteral("/blocker"), "x"));
        SetSecretKeyFileForTesting(s.folder.path() + QStringLiteral("/blocker/key"));
        QCOMPARE(ProtectSecret(QStringLiteral("x")), QString());
    }

    s.wizard->hide();
    QCOMPARE(s.wizard->Edit2->text(), QString());
    s.wizard->show();
    // Without a key nothing could be kept, and the stored password cannot be read either.
    QCOMPARE(s.wizard->Edit2->text(), keyAvailable ? kPassword : QString());
    if (!keyAvailable)
        return;

    s.select(0);
    s.server.serve(QStringLiteral("/backend/addlist.php"), HttpResponse::text("Ok"));
    s.click(s.wizard->Button5);
    QCOMPARE(s.server.requestCount(), 1);
    QCOMPARE(queryFields(s.server.requests().first().path).value(QStringLiteral("password")), kPassword.toUtf8());

    // A change typed while shown is what comes back, not the stored password.
    s.click(s.wizard->Button7); // log out
    s.wizard->Edit2->setText(QStringLiteral("changed"));
    s.wizard->hide();
    QCOMPARE(s.wizard->Edit2->text(), QString());
    s.wizard->show();
    QCOMPARE(s.wizard->Edit2->text(), QStringLiteral("changed"));
}

// Against the real web service: an account made on its account page, a login from the
// wizard, an upload, and the list in the service's shared catalogue.
void WizardAccountTest::realService()
{
    QTemporaryDir serviceData;
    ServiceProcess service;
    QVERIFY2(service.start(serviceData.path(), {QStringLiteral("--no-demo")}), service.errors().constData());
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(service.port());

    const QByteArray name = "wizard_user";
    const QByteArray password = "Wiz ard&Pass=42\xc3\xa9";
    const HttpAnswer created = postForm(service.port(), "/account.php",
                                        "user=" + QUrl::toPercentEncoding(name) + "&password="
                                            + QUrl::toPercentEncoding(password) + "&password2="
                                            + QUrl::toPercentEncoding(password));
    QVERIFY2(created.status == 200, created.head.constData());

    WizardSetup s;
    WizardSetup::pointServiceAt(root);
    QVERIFY(QDir().mkpath(s.folder.path() + QStringLiteral("/lists")));
    QCOMPARE(CreateCatalogueIfMissing(s.catalogue()), ListFileResult::Saved);
    const QString list = s.folder.path() + QStringLiteral("/lists/Road Trip.vsl");
    QCOMPARE(AddPlaylistFileToCatalogue(s.catalogue(), list, true), ListFileResult::Saved);
    QCOMPARE(AppendPlaylistItem(list, QStringLiteral("Tom & Jerry <1>"), QStringLiteral("http://www.example.test/v?a=1&b=2"),
                                QString()),
             ListFileResult::Saved);
    s.wizard->loadPlaylists();
    QCOMPARE(s.wizard->PlaylistPaths(), QStringList{list});

    s.typeAccount(QString::fromUtf8(name), QString::fromUtf8(password), true);
    s.click(s.wizard->Button7);
    QVERIFY2(s.boxes.texts.isEmpty(), qPrintable(s.boxes.texts.join(QLatin1Char('|'))));
    s.verifyState(true, kLoggedIn);

    s.select(0);
    s.click(s.wizard->Button5);
    QCOMPARE(s.boxes.texts, QStringList{QStringLiteral("Upload Complete! The file is now available on our website!")});

    const HttpAnswer catalogue = exchange(service.port(), "GET", "/lists.php?id=vslplayer");
    QCOMPARE(catalogue.status, 200);
    const QByteArray sharedPath = "/lists/" + name + "/Road_Trip.xml";
    QVERIFY2(catalogue.body.contains(sharedPath), catalogue.body.constData());
    QVERIFY(catalogue.body.contains("<title>Road_Trip (" + name + ")</title>"));
    QCOMPARE(exchange(service.port(), "GET", sharedPath).body, ReadFile(list));

    // The same name again is refused, as the service says.
    s.click(s.wizard->Button5);
    QCOMPARE(s.boxes.texts.size(), 2);
    QCOMPARE(s.boxes.texts.last(), QStringLiteral("Upload Failed! This filename already exists!"));

    // Logged out and in again with a wrong password: the service refuses.
    s.click(s.wizard->Button7);
    s.verifyState(false, kNotLoggedIn);
    s.wizard->Edit2->setText(QStringLiteral("not the password"));
    s.click(s.wizard->Button7);
    s.verifyState(false, kLoginFailure);
    QCOMPARE(s.boxes.texts.size(), 2);
}

QTEST_MAIN(WizardAccountTest)
#include "tst_wizardaccount.moc"
