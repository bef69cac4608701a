// End to end: the real vistrella-service with its demo catalogue on a free loopback port, and
// the real program window pointed at it the way the run command points it, driven through its
// menu with the mouse; the media play in the real player scene and the real MPlayer.
#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "common/MenuDriver.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "service/ServiceHarness.h"
#include "settings/SettingsFile.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "windows/NewVersionForm.h"

#include <memory>

namespace {

constexpr int kLong = 60000;  // generous: the machine is shared and the media come over HTTP

const QStringList kTopCategories{"Test Patterns", "Fractals", "Automata"};

using Command = QPair<QString, QString>;

QList<Command> commandsOf(const QSignalSpy &spy)
{
    QList<Command> commands;
    for (const QList<QVariant> &call : spy)
        commands.append({call.at(0).toString(), call.at(1).toString()});
    return commands;
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void featuredScreenListsTheDemoCategories();
    void flvItemPlaysInThePlayerScene();
    void aviItemPlaysInTheEngine();
    void deadLinkReportReachesTheDatabase();
    void versionCheckSeesTheNewerVersion();

private:
    // Starts the program in a new program folder whose settings point at the service at
    // root, as the run command points them; main holds the lines of section [main].
    ProgramFixture *startProgram(quint16 port, const QByteArray &main = {});
    QString root(quint16 port) const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    // Opens FEATURED CONTENT and waits for the demo's categories.
    bool openFeatured(const MenuDriver &menu);
    bool openCategory(const MenuDriver &menu, const QString &title, const QString &entry);
    // The service's request log so far.
    QString serviceLog() { return QString::fromUtf8(service_.errors()); }

    QTemporaryDir serviceData_;
    ServiceProcess service_;
    std::unique_ptr<BoxRecorder> boxes_;  // outlives the program: closing may ask too
    std::unique_ptr<QTemporaryDir> programFolder_;
    std::unique_ptr<ProgramFixture> program_;
};

void EndToEndTest::initTestCase()
{
    QVERIFY(serviceData_.isValid());
    // The first start makes the demo catalogue's clips with ffmpeg.
    QVERIFY2(service_.start(serviceData_.path()), service_.errors().constData());
}

void EndToEndTest::init()
{
    boxes_ = std::make_unique<BoxRecorder>();
}

void EndToEndTest::cleanup()
{
    program_.reset();
    programFolder_.reset();
    boxes_.reset();
}

ProgramFixture *EndToEndTest::startProgram(quint16 port, const QByteArray &main)
{
    programFolder_ = std::make_unique<QTemporaryDir>();
    const QString ini = programFolder_->filePath(QStringLiteral("vistrella.ini"));
    if (!main.isEmpty() && !WriteFile(ini, "[main]\n" + main))
        return nullptr;
    QProcess pointing;
    pointing.start(QStringLiteral(VISTRELLA_HOSTS_BIN),
                   {"--ini", ini, "--state", programFolder_->filePath(QStringLiteral("hosts-written.ini")), "--root",
                    root(port)});
    if (!pointing.waitForFinished(kLong) || pointing.exitCode() != 0) {
        qWarning("pointing the settings failed: %s", pointing.readAllStandardError().constData());
        return nullptr;
    }
    program_ = std::make_unique<ProgramFixture>(StartOptions{true, programFolder_->path(), QString()});
    return program_.get();
}

bool EndToEndTest::openFeatured(const MenuDriver &menu)
{
    if (!QTest::qWaitFor([&] { return menu.text("view") == QLatin1String("home"); }, kLong))
        return false;
    if (!menu.click(menu.need(QStringLiteral("home_0"))))  // FEATURED CONTENT
        return false;
    return QTest::qWaitFor([&] { return menu.text("screen") == QLatin1String("featured") && menu.titles() == kTopCategories; },
                           kLong);
}

bool EndToEndTest::openCategory(const MenuDriver &menu, const QString &title, const QString &entry)
{
    if (!menu.click(menu.card(title)))
        return false;
    return QTest::qWaitFor([&] { return menu.text("title") == title && menu.titles().contains(entry); }, kLong);
}

void EndToEndTest::featuredScreenListsTheDemoCategories()
{
    ProgramFixture *program = startProgram(service_.port());
    QVERIFY(program);
    MenuDriver menu(program->main()->Player);
    QVERIFY(openFeatured(menu));
    QCOMPARE(menu.titles(), kTopCategories);

    // A category holds its sub-category first, then its clips.
    QVERIFY(openCategory(menu, QStringLiteral("Test Patterns"), QStringLiteral("Test Card")));
    QCOMPARE(menu.titles(), (QStringList{"Classic Cards", "Test Card", "Test Pattern Two"}));
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('\n'))));
}

void EndToEndTest::flvItemPlaysInThePlayerScene()
{
    ProgramFixture *program = startProgram(service_.port());
    QVERIFY(program);
    TMainForm *main = program->main();
    MenuDriver menu(main->Player);
    QVERIFY(openFeatured(menu));
    QVERIFY(openCategory(menu, QStringLiteral("Test Patterns"), QStringLiteral("Test Card")));

    QSignalSpy menuCommands(main->Player, &TShockwaveFlashEx::fsCommand);
    QSignalSpy sceneCommands(main->flvplayer, &TShockwaveFlashEx::fsCommand);
    QVERIFY(menu.click(menu.card(QStringLiteral("Test Card"))));
    const QString address = root(service_.port()) + QStringLiteral("/media/testcard.flv");
    QTRY_VERIFY_WITH_TIMEOUT(commandsOf(menuCommands).contains(Command("playItem", address)), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(main->flvplayer->isVisible(), kLong);
    QVERIFY(!program->core()->EngineRunning());
    // The scene reports the end only of a video that played.
    QTRY_VERIFY_WITH_TIMEOUT(commandsOf(sceneCommands).contains(Command("end", "true")), kLong);
    QTRY_VERIFY2_WITH_TIMEOUT(serviceLog().contains(QStringLiteral("GET /media/testcard.flv 20")), qPrintable(serviceLog()),
                              kLong);
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('\n'))));
}

void EndToEndTest::aviItemPlaysInTheEngine()
{
    ProgramFixture *program = startProgram(service_.port());
    QVERIFY(program);
    TMainForm *main = program->main();
    MenuDriver menu(main->Player);
    QVERIFY(openFeatured(menu));
    QVERIFY(openCategory(menu, QStringLiteral("Automata"), QStringLiteral("Game of Life")));
    QCOMPARE(menu.titles(), (QStringList{"One Dimension", "Game of Life"}));

    QSignalSpy menuCommands(main->Player, &TShockwaveFlashEx::fsCommand);
    QVERIFY(menu.click(menu.card(QStringLiteral("Game of Life"))));
    const QString address = root(service_.port()) + QStringLiteral("/media/life.avi");
    QTRY_VERIFY_WITH_TIMEOUT(commandsOf(menuCommands).contains(Command("playItem", address)), kLong);
    // MPlayer fetches the clip from the service and shows its 160 x 120 picture.
    QTRY_COMPARE_WITH_TIMEOUT(program->core()->engineState, esPlaying, kLong);
    QCOMPARE(program->core()->videoWidth, 160);
    QVERIFY(!main->flvplayer->isVisible());
    QVERIFY2(program->logText().contains(address), qPrintable(program->logText()));
    QTRY_VERIFY2_WITH_TIMEOUT(serviceLog().contains(QStringLiteral("GET /media/life.avi 20")), qPrintable(serviceLog()),
                              kLong);
    main->Button2Click();
    QTRY_VERIFY_WITH_TIMEOUT(!program->core()->EngineRunning(), kLong);
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('\n'))));
}

void EndToEndTest::deadLinkReportReachesTheDatabase()
{
    ProgramFixture *program = startProgram(service_.port());
    QVERIFY(program);
    MenuDriver menu(program->main()->Player);
    QVERIFY(openFeatured(menu));
    QVERIFY(openCategory(menu, QStringLiteral("Test Patterns"), QStringLiteral("Test Pattern Two")));

    QQuickItem *card = menu.card(QStringLiteral("Test Pattern Two"));
    QVERIFY(card);
    QVERIFY(menu.click(menu.need(QStringLiteral("deadSpot"), card)));
    QVERIFY(menu.need(QStringLiteral("thankYou"), card));

    // The service's own database file, read beside the running service.
    const auto reportedTitles = [&] {
        QStringList titles;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-reader"));
            db.setDatabaseName(serviceData_.filePath(QStringLiteral("vistrella-service.sqlite")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
            if (db.open()) {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("SELECT items.title FROM dead_reports"
                                           " JOIN items ON items.id = dead_reports.item_id ORDER BY dead_reports.id")))
                    qWarning("%s", qPrintable(q.lastError().text()));
                while (q.next())
                    titles << q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("e2e-reader"));
        return titles;
    };
    QTRY_COMPARE_WITH_TIMEOUT(reportedTitles(), QStringList{"Test Pattern Two"}, kLong);
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('\n'))));
}

void EndToEndTest::versionCheckSeesTheNewerVersion()
{
    // A second instance on the same database that announces a newer version.
    ServiceProcess newer;
    QVERIFY2(newer.start(serviceData_.path(), {"--latest-version", "1800"}), newer.errors().constData());
    // The fifth start asks the service for its version.
    ProgramFixture *program = startProgram(newer.port(), "iniversion=4\n");
    QVERIFY(program);
    TMainForm *main = program->main();
    // Asked once the window is drawn.
    QTRY_COMPARE_WITH_TIMEOUT(main->ServerVersion, 1800, kLong);
    QVERIFY(main->ServerVersion > TMainForm::OwnVersionNumber);
    QCOMPARE(TIniFile(program->programFolder() + QStringLiteral("vistrella.ini"))
                 .ReadInteger(QStringLiteral("main"), QStringLiteral("iniversion"), -1),
             0);
    // The notice comes up once, with the next tick of the mouse timer.
    QTRY_VERIFY_WITH_TIMEOUT(Forms().newversion->isVisible(), kLong);
    QVERIFY(!main->UpdateAvailable);
    QVERIFY2(boxes_->texts.isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('\n'))));
    QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(newer.errors()).contains(QStringLiteral("GET /version.txt 200")),
                              newer.errors().constData(), kLong);
}

QTEST_MAIN(EndToEndTest)
#include "tst_e2e.moc"
