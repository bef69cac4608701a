// The service on a PostgreSQL server: database addresses, passwords that never show, a
// server that cannot be reached, and a server restarted under a running service. Runs in
// the PostgreSQL variant (tst_database_postgresql), against the test's own server.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "ServiceHarness.h"

namespace {

// The password of kPasswordRole, set in initTestCase; every test that reads the service's standard
// error checks that this text never appears in it.
const QString kSecret = QStringLiteral("s3cret-Pass-4711");
const QString kPasswordRole = QStringLiteral("vistrella_password");  // signs in with kSecret
// A database created in initTestCase and owned by kPasswordRole, so the service signing in as that
// role can make its schema there.
const QString kPasswordDatabase = QStringLiteral("guarded");

// A request with no fields. Here its answer is the default list, which reads NO DATA on an empty
// catalogue and holds projects on a filled one.
QByteArray featuredRequest()
{
    return "<request></request>";
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void addressesThatAreRefused_data();
    void addressesThatAreRefused();
    void signsInWithAPasswordItNeverShows_data();
    void signsInWithAPasswordItNeverShows();
    void aRestartedServerIsMetWith503ThenServedAgain();
    void aFailedStatementIsNotAnsweredAsAnEmptyList();

private:
    QString socketFolder_;
    // Holds the password files and the empty socket folder for the whole test case, so the data
    // rows can name paths before any row runs.
    QTemporaryDir scratch_;
};

void TestDatabase::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so none of them runs without the
    // server.
    if (!usingPostgres())
        QSKIP("the PostgreSQL connection is tested in tst_database_postgresql");
    QString why;
    // ensureRunning fills why on failure, and that reason becomes the skip message.
    if (!PostgresCluster::shared().ensureRunning(&why))
        QSKIP(qPrintable(QStringLiteral("PostgreSQL variant skipped: ") + why));
    socketFolder_ = PostgresCluster::shared().socketFolder();
    QVERIFY(scratch_.isValid());
    // Both statements run in the postgres database. The role is made first, because CREATE
    // DATABASE ... OWNER needs it to exist.
    QVERIFY2(PostgresCluster::shared().execute(
                 QStringLiteral("postgres"),
                 QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(kPasswordRole, kSecret), &why),
             qPrintable(why));
    QVERIFY2(PostgresCluster::shared().execute(
                 QStringLiteral("postgres"),
                 QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(kPasswordDatabase, kPasswordRole), &why),
             qPrintable(why));
}

void TestDatabase::addressesThatAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environmentPassword");
    QTest::addColumn<QString>("filePassword");  // written to a file given with --database-password-file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString socket = PostgresCluster::shared().socketFolder();
    // The first arg fills %1 to %3 with strings, and the chained arg(int) then fills %4 with the
    // port. The address names the user and the socket folder, but no password.
    const QString guarded =
        QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(kPasswordRole, kPasswordDatabase, socket).arg(PostgresCluster::kPort);
    // A folder with no server socket in it: connecting through it fails at once rather than
    // waiting.
    const QString empty = scratch_.filePath(QStringLiteral("no-server"));
    QDir().mkpath(empty);
    // Binding port 0 lets the system choose a free port. The probe closes when its block ends,
    // leaving a port that refuses connections.
    quint16 closedPort = 0;
    {
        QTcpServer probe;  // a port nobody listens on once it is closed again
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }

    // Mistakes in the address are told before anything is tried.
    QTest::newRow("password in the address")
        << QStringList{"--database", QStringLiteral("postgresql://%1:%2@/%3?host=%4").arg(kPasswordRole, kSecret, kPasswordDatabase, socket)}
        << QString() << QString() << 2 << "give the password in PGPASSWORD or with --database-password-file";
    QTest::newRow("password in the query")
        << QStringList{"--database", guarded + QStringLiteral("&password=") + kSecret} << QString() << QString() << 2
        << "give the password in PGPASSWORD or with --database-password-file";
    QTest::newRow("not a PostgreSQL address")
        << QStringList{"--database", "mysql://db.example/catalogue"} << QString() << QString() << 2
        << "--database wants postgresql://";
    QTest::newRow("no database name")
        << QStringList{"--database", "postgresql://db.example/"} << QString() << QString() << 2 << "name one database";
    QTest::newRow("unknown setting")
        << QStringList{"--database", guarded + QStringLiteral("&colour=blue")} << QString() << QString() << 2
        << "unknown setting \"colour\"";
    // The row writes kSecret to the pw file but gives no --database, so it expects exit code 2,
    // like the other address mistakes above.
    QTest::newRow("password file without an address")
        << QStringList{"--database-password-file", scratch_.filePath(QStringLiteral("pw"))} << QString() << kSecret << 2
        << "--database-password-file is for a --database address";

    // A database that cannot be had ends the start, naming it and its host.
    QTest::newRow("no server at the socket")
        << QStringList{"--database", QStringLiteral("postgresql:///catalogue?host=%1&port=5432").arg(empty)} << kSecret
        << QString() << 1 << QStringLiteral("cannot open the database catalogue on %1:5432").arg(empty);
    // No PGPASSWORD rule depends on this row; it only checks that a refused TCP port is named as
    // host:port in the message.
    QTest::newRow("no server on the port")
        << QStringList{"--database", QStringLiteral("postgresql://someone@127.0.0.1:%1/catalogue").arg(closedPort)}
        << kSecret << QString() << 1 << QStringLiteral("cannot open the database catalogue on 127.0.0.1:%1").arg(closedPort);
    QTest::newRow("unknown database")
        << QStringList{"--database", PostgresCluster::shared().address(QStringLiteral("no_such_catalogue"))} << kSecret
        << QString() << 1 << QStringLiteral("cannot open the database no_such_catalogue on %1").arg(socket);
    // "wrong-" followed by kSecret still contains kSecret, so the check against kSecret in stderr
    // also proves the rejected password is not echoed.
    QTest::newRow("wrong password in the environment")
        << QStringList{"--database", guarded} << QStringLiteral("wrong-") + kSecret << QString() << 1
        << QStringLiteral("cannot open the database %1 on %2").arg(kPasswordDatabase, socket);
    QTest::newRow("wrong password in the file")
        << QStringList{"--database", guarded, "--database-password-file", scratch_.filePath(QStringLiteral("pw"))}
        << QString() << QStringLiteral("wrong-") + kSecret << 1
        << QStringLiteral("cannot open the database %1 on %2").arg(kPasswordDatabase, socket);
    // PGPASSWORD is set here as well. The row still expects the unreadable file to be reported,
    // not the environment's password to be used.
    QTest::newRow("password file missing")
        << QStringList{"--database", guarded, "--database-password-file", scratch_.filePath(QStringLiteral("none"))}
        << kSecret << QString() << 1 << "cannot read the database password file";
}

void TestDatabase::addressesThatAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environmentPassword);
    QFETCH(QString, filePassword);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Removed before every row, so a file written by an earlier row cannot stand in for this row's
    // file. Only rows with a file password write it again.
    QFile::remove(scratch_.filePath(QStringLiteral("pw")));
    if (!filePassword.isEmpty()) {
        QFile file(scratch_.filePath(QStringLiteral("pw")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed when it leaves this block, before the service is started and reads
        // it.
        file.write(filePassword.toUtf8() + '\n');
    }
    // A fresh data folder per row, so nothing left by an earlier start affects this one.
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PGPASSWORD from the outer environment is dropped, so only the row's value applies. An empty
    // value means the variable is not set at all.
    environment.remove(QStringLiteral("PGPASSWORD"));
    if (!environmentPassword.isEmpty())
        environment.insert(QStringLiteral("PGPASSWORD"), environmentPassword);
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(VISTRELLA_SERVICE_BIN),
            QStringList{"--data", data.path(), "--listen", "127.0.0.1:0", "--no-demo"} + arguments);
    // Each refused start must end by itself. A service that went on to listen would run past the
    // deadline and fail here.
    QVERIFY(p.waitForFinished(kAnswerDeadlineMs));
    const QByteArray error = p.readAllStandardError();
    QCOMPARE(p.exitCode(), exitCode);
    // The error must carry the service's name prefix and the row's message, and must never carry
    // the password.
    QVERIFY2(error.startsWith("vistrella-service: "), error.constData());
    QVERIFY2(error.contains(message.toUtf8()), error.constData());
    QVERIFY2(!error.contains(kSecret.toUtf8()), error.constData());
    // Refusals go only to standard error.
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestDatabase::signsInWithAPasswordItNeverShows_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("from the environment") << false;
    QTest::newRow("from a file") << true;
}

void TestDatabase::signsInWithAPasswordItNeverShows()
{
    QFETCH(bool, fromFile);
    const QString address = QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
                                .arg(kPasswordRole, kPasswordDatabase, socketFolder_)
                                .arg(PostgresCluster::kPort);
    QStringList arguments = {"--no-demo", "--database", address};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PGPASSWORD"));
    // In both rows PGPASSWORD is removed first, so in the file row the password reaches the
    // service only through the file.
    if (fromFile) {
        QFile file(scratch_.filePath(QStringLiteral("right")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of this block, so its contents are written before the
        // service reads them.
        file.write(kSecret.toUtf8() + "\r\n");  // the line's end is not part of it
        arguments << "--database-password-file" << file.fileName();
    } else {
        environment.insert(QStringLiteral("PGPASSWORD"), kSecret);
    }

    QTemporaryDir data;
    ServiceProcess service;
    service.process().setProcessEnvironment(environment);
    QVERIFY2(service.start(data.path(), arguments), service.errors().constData());
    // The schema was made in that database, and the (empty) catalogue answers from it.
    const HttpAnswer answer = exchange(service.port(), "POST", kRequestPath, featuredRequest());
    QCOMPARE(answer.status, 200);
    QVERIFY2(answer.body.contains("<error>NO DATA</error>"), answer.body.constData());
    // No SQLite file in the data folder shows the service used the PostgreSQL address and not a
    // local database.
    QVERIFY(!QFile::exists(QDir(data.path()).filePath(QStringLiteral("vistrella-service.sqlite"))));
    QVERIFY(service.stop());
    // Checked after stop, so every line the service wrote during its run is included.
    QVERIFY2(!service.errors().contains(kSecret.toUtf8()), service.errors().constData());
    QString why;
    // The lambda collects the names of the tables owned by the role. Finding categories and
    // schema_version there shows the schema was made by the service as that role in that database.
    const QVariantList tables = [&] {
        QVariantList rows;
        PostgresCluster::shared().execute(kPasswordDatabase,
                                          QStringLiteral("SELECT tablename FROM pg_tables WHERE tableowner = '%1'"
                                                         " ORDER BY tablename").arg(kPasswordRole),
                                          &why, &rows);
        return rows;
    }();
    QVERIFY2(tables.contains(QStringLiteral("categories")) && tables.contains(QStringLiteral("schema_version")),
             qPrintable(why));
}

void TestDatabase::aRestartedServerIsMetWith503ThenServedAgain()
{
    QTemporaryDir data;
    ServiceProcess service;
    // Started with the harness's own defaults. The before body is kept to compare with the answers
    // after the restart.
    QVERIFY2(service.start(data.path()), service.errors().constData());
    const HttpAnswer before = exchange(service.port(), "POST", kRequestPath, featuredRequest());
    QCOMPARE(before.status, 200);
    QVERIFY(before.body.contains("<projects>"));

    QString why;
    // Restarting the server drops the connection the running service holds open.
    QVERIFY2(PostgresCluster::shared().restart(&why), qPrintable(why));

    // The request that meets the dropped connection hears so, and may be asked again. (It
    // is not the featured list asked for above, whose answer is kept for a moment.)
    const HttpAnswer met = exchange(service.port(), "POST", kRequestPath, "<request><category>1</category></request>");
    QCOMPARE(met.status, 503);
    // A 503 with Retry-After of one second tells the client to ask again, instead of reporting a
    // failure as an answer.
    QCOMPARE(met.header("Retry-After"), QByteArray("1"));
    // Then the service answers from the database as before, reads and writes alike.
    QTRY_COMPARE_WITH_TIMEOUT(exchange(service.port(), "POST", kRequestPath, featuredRequest()).status, 200,
                              kAnswerDeadlineMs);
    QCOMPARE(exchange(service.port(), "POST", kRequestPath, featuredRequest()).body, before.body);
    // Captures the id of the first element whose id is followed by a site element, and uses it as
    // an item to report.
    const QRegularExpression anItem(QStringLiteral("<id>(\\d+)</id>\\s*<site>"));
    const HttpAnswer category = exchange(service.port(), "POST", kRequestPath, "<request><category>1</category></request>");
    const QRegularExpressionMatch item = anItem.match(QString::fromUtf8(category.body));
    QVERIFY2(item.hasMatch(), category.body.constData());
    // A dead-link report, so a write is shown to work after the restart as well as reads.
    QCOMPARE(exchange(service.port(), "POST", kRequestPath, "<request><dead>" + item.captured(1).toUtf8() + "</dead></request>")
                 .status,
             200);
    // The data folder is fresh, so exactly one report for this item means the one write went
    // through once.
    QCOMPARE(queryDatabase(data.path(), QStringLiteral("SELECT COUNT(*) FROM dead_reports WHERE item_id = %1")
                                            .arg(item.captured(1))),
             QVariantList{1});
    QVERIFY(service.stop());
    // The log shows the connection was made again.
    QVERIFY(service.errors().contains("connected to"));
}

void TestDatabase::aFailedStatementIsNotAnsweredAsAnEmptyList()
{
    QTemporaryDir data;
    ServiceProcess service;
    QVERIFY2(service.start(data.path()), service.errors().constData());
    const QByteArray category = "<request><category>1</category></request>";
    const HttpAnswer before = exchange(service.port(), "POST", kRequestPath, category);
    QCOMPARE(before.status, 200);
    // A filename in the answer shows category 1 has items, so an empty answer after the rename
    // would stand out.
    QVERIFY(before.body.contains("<filename>"));

    // The table is taken away under the running service (an administrator's mistake).
    QString why;
    // Looks up the database that belongs to this data folder. An empty name means it was not
    // found, and why says so.
    const QString database = PostgresCluster::shared().databaseFor(data.path(), &why);
    QVERIFY2(!database.isEmpty(), qPrintable(why));
    // Renaming rather than dropping makes every statement on items fail, while keeping the rows so
    // the table can be put back.
    QVERIFY2(PostgresCluster::shared().execute(database, QStringLiteral("ALTER TABLE items RENAME TO items_away"), &why),
             qPrintable(why));
    // Another list than the one above, whose answer is kept for a moment.
    const HttpAnswer failed = exchange(service.port(), "POST", kRequestPath, "<request><category>2</category></request>");
    // A failed statement must answer 500. A 200 with NO DATA would wrongly tell the client the
    // category is empty.
    QCOMPARE(failed.status, 500);
    QVERIFY(!failed.body.contains("NO DATA"));

    // Puts the table back, and the first category then answers exactly as before.
    QVERIFY2(PostgresCluster::shared().execute(database, QStringLiteral("ALTER TABLE items_away RENAME TO items"), &why),
             qPrintable(why));
    QCOMPARE(exchange(service.port(), "POST", kRequestPath, category).body, before.body);
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
