// What every test of the web service needs: the real vistrella-service process on a free
// loopback port with a private data folder, and raw HTTP exchanges with it.
//
// With VISTRELLA_TEST_DATABASE=postgresql in the environment every service started here
// keeps its catalogue in a PostgreSQL server of the test's own (PostgresCluster below):
// one database per data folder, so a test meets the same database where it would meet
// the same SQLite file.
#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace ServiceHarness {

inline constexpr int kStartDeadlineMs = 180000;  // the first start makes the demo clips
inline constexpr int kAnswerDeadlineMs = 60000;

inline const QByteArray kRequestPath = "/vistrella/backend/request_new.php";

inline bool usingPostgres()
{
    return qEnvironmentVariable("VISTRELLA_TEST_DATABASE") == QLatin1String("postgresql");
}

// A PostgreSQL server of this test process alone: made with initdb in a temporary folder,
// listening only on a unix socket in that folder, trusting local connections, stopped when
// the test ends. The server refuses to run as root, so under root it runs as the
// "postgres" system user (or "nobody").
class PostgresCluster
{
public:
    static inline const QString kSuperuser = QStringLiteral("vistrella");
    static constexpr int kPort = 5432;  // the socket is in a folder of its own: no clash

    static PostgresCluster &shared()
    {
        static PostgresCluster cluster;
        return cluster;
    }

    // Starts the server at first use. False with a reason when its programs are missing
    // or it does not start.
    bool ensureRunning(QString *why)
    {
        if (running_)
            return true;
        if (!failure_.isEmpty()) {
            *why = failure_;
            return false;
        }
        failure_ = startServer();
        running_ = failure_.isEmpty();
        *why = failure_;
        return running_;
    }

    QString socketFolder() const { return dir_ ? dir_->path() : QString(); }

    // The address a service is given for a database on this server.
    QString address(const QString &database, const QString &user = kSuperuser) const
    {
        return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user, database, socketFolder()).arg(kPort);
    }

    // The database that stands for a data folder (or any other key), made at first use.
    QString databaseFor(const QString &key, QString *why)
    {
        const QString name = QStringLiteral("svc_")
                             + QString::fromLatin1(QCryptographicHash::hash(QDir(key).absolutePath().toUtf8(),
                                                                           QCryptographicHash::Sha1)
                                                       .toHex()
                                                       .left(16));
        if (!made_.contains(name)) {
            if (!execute(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name), why))
                return {};
            made_ << name;
        }
        return name;
    }

    // Runs statements as the superuser on a database; the first column of the last one's rows.
    bool execute(const QString &database, const QString &sql, QString *why, QVariantList *rows = nullptr)
    {
        if (!ensureRunning(why))
            return false;
        const QString connection = QStringLiteral("harness-%1").arg(++connections_);
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(socketFolder());
            db.setPort(kPort);
            db.setUserName(kSuperuser);
            db.setDatabaseName(database);
            if (!db.open()) {
                *why = db.lastError().text();
            } else {
                QSqlQuery q(db);
                ok = q.exec(sql);
                if (!ok)
                    *why = q.lastError().text();
                while (ok && rows && q.next())
                    rows->append(q.value(0));
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    // Stops the server and starts it again on the same folder, as an administrator would.
    bool restart(QString *why)
    {
        QString output;
        if (!runAsOwner(program("pg_ctl"), {"-D", dataFolder(), "-l", logFile(), "-w", "-t", "120", "-m", "fast",
                                            "-o", serverOptions(), "restart"},
                        &output)) {
            *why = output;
            return false;
        }
        return true;
    }

    ~PostgresCluster() { stop(); }

    void stop()
    {
        if (!running_)
            return;
        running_ = false;
        QString output;
        runAsOwner(program("pg_ctl"), {"-D", dataFolder(), "-w", "-t", "60", "-m", "fast", "stop"}, &output);
    }

private:
    PostgresCluster() = default;

    QString dataFolder() const { return QDir(socketFolder()).filePath(QStringLiteral("data")); }
    QString logFile() const { return QDir(socketFolder()).filePath(QStringLiteral("server.log")); }
    QString serverOptions() const
    {
        // No TCP at all; nothing to keep safe on disk for a test.
        return QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off -c full_page_writes=off")
            .arg(socketFolder())
            .arg(kPort);
    }

    QString program(const char *name) const { return QDir(binFolder_).filePath(QString::fromLatin1(name)); }

    bool runAsOwner(const QString &program, const QStringList &arguments, QString *output)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (owner_.isEmpty())
            p.start(program, arguments);
        else
            p.start(QStringLiteral("runuser"), QStringList{"-u", owner_, "--", program} + arguments);
        const bool finished = p.waitForFinished(kStartDeadlineMs);
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString startServer()
    {
        // The newest installed server.
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) {
            return a.toDouble() > b.toDouble();
        });
        for (const QString &v : versions) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl"))) {
                binFolder_ = bin;
                break;
            }
        }
        if (binFolder_.isEmpty())
            return QStringLiteral("no PostgreSQL server: initdb and pg_ctl not found under /usr/lib/postgresql/*/bin "
                                  "(install the postgresql package)");
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return QStringLiteral("Qt's PostgreSQL driver is missing (install libqt6sql6-psql)");

        // Short: a unix socket's path is limited to about a hundred bytes.
        dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vpg-XXXXXX"));
        if (!dir_->isValid())
            return QStringLiteral("cannot make a folder for the PostgreSQL server");
        if (::geteuid() == 0) {
            const passwd *user = ::getpwnam("postgres");
            if (!user)
                user = ::getpwnam("nobody");
            if (!user)
                return QStringLiteral("running as root, and no user (postgres, nobody) to run the PostgreSQL server as");
            owner_ = QString::fromLocal8Bit(user->pw_name);
            if (::chown(QFile::encodeName(socketFolder()).constData(), user->pw_uid, user->pw_gid) != 0)
                return QStringLiteral("cannot hand the server's folder to %1").arg(owner_);
        }
        QString output;
        if (!runAsOwner(program("initdb"), {"-D", dataFolder(), "-U", kSuperuser, "--auth=trust", "-E", "UTF8",
                                            "--locale=C.UTF-8", "-N"},
                        &output))
            return QStringLiteral("initdb failed: ") + output;
        // One role signs in with a password, for the tests of passwords; the rest is trusted.
        {
            QFile hba(QDir(dataFolder()).filePath(QStringLiteral("pg_hba.conf")));
            if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return QStringLiteral("cannot write pg_hba.conf");
            hba.write("local all vistrella_password scram-sha-256\nlocal all all trust\n");
        }
        if (!runAsOwner(program("pg_ctl"), {"-D", dataFolder(), "-l", logFile(), "-w", "-t", "120", "-o",
                                            serverOptions(), "start"},
                        &output))
            return QStringLiteral("the PostgreSQL server did not start: ") + output;
        running_ = true;
        // A test that crashes does not stop its server: a watcher does, once the test is gone.
        const QString watcher = QStringLiteral("while [ -d /proc/%1 ]; do sleep 1; done; \"%2\" -D \"%3\" -m immediate stop >/dev/null 2>&1")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(program("pg_ctl"), dataFolder());
        if (owner_.isEmpty())
            QProcess::startDetached(QStringLiteral("sh"), {"-c", watcher});
        else
            QProcess::startDetached(QStringLiteral("runuser"), {"-u", owner_, "--", "sh", "-c", watcher});
        qAddPostRoutine([] { PostgresCluster::shared().stop(); });
        return {};
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString binFolder_;
    QString owner_;
    QString failure_;
    bool running_ = false;
    int connections_ = 0;
    QStringList made_;
};

// The arguments that point a service at the database standing for a data folder: none for
// SQLite (the data folder holds it). Under PostgreSQL, when no server can be had, the
// test is skipped (with the reason) and false returned: Qt Test counts the caller's failed
// check that follows as part of the skip.
inline bool databaseArguments(const QString &key, QStringList &arguments)
{
    arguments.clear();
    if (!usingPostgres())
        return true;
    QString why;
    const QString name = PostgresCluster::shared().databaseFor(key, &why);
    if (name.isEmpty()) {
        QTest::qSkip(qPrintable(QStringLiteral("PostgreSQL variant skipped: ") + why), __FILE__, __LINE__);
        return false;
    }
    arguments = {QStringLiteral("--database"), PostgresCluster::shared().address(name)};
    return true;
}

// Runs a statement on the database standing for a data folder (the SQLite file in it, or
// its PostgreSQL database) and gives the first column of its rows; nothing, with a
// message, when it fails. The SQLite file is opened read-only unless write is set.
inline QVariantList queryDatabase(const QString &key, const QString &sql, QString *why = nullptr, bool write = false)
{
    QString error;
    QVariantList rows;
    if (usingPostgres()) {
        const QString name = PostgresCluster::shared().databaseFor(key, &error);
        if (name.isEmpty() || !PostgresCluster::shared().execute(name, sql, &error, &rows))
            rows.clear();
    } else {
        const QString connection = QStringLiteral("harness-sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QDir(key).filePath(QStringLiteral("vistrella-service.sqlite")));
            db.setConnectOptions(write ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000")
                                       : QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    error = q.lastError().text();
                while (q.next())
                    rows.append(q.value(0));
            }
        }
        QSqlDatabase::removeDatabase(connection);
    }
    if (why)
        *why = error;
    return rows;
}

// The service started as a user would start it; stopped with SIGTERM.
class ServiceProcess
{
public:
    bool start(const QString &dataFolder, const QStringList &extra = {})
    {
        return launch(dataFolder, extra) && waitUntilListening();
    }

    // Starts the process without waiting for it to listen, so that several can start at
    // the same moment. The database is the one standing for databaseKey (by default the
    // data folder).
    bool launch(const QString &dataFolder, const QStringList &extra = {}, const QString &databaseKey = {})
    {
        // A test that names a database of its own keeps it.
        QStringList database;
        if (!extra.contains(QStringLiteral("--database"))
            && !databaseArguments(databaseKey.isEmpty() ? dataFolder : databaseKey, database))
            return false;
        process_.setProgram(QStringLiteral(VISTRELLA_SERVICE_BIN));
        process_.setArguments(QStringList{"--data", dataFolder, "--listen", "127.0.0.1:0"} + database + extra);
        process_.start();
        return process_.waitForStarted(kAnswerDeadlineMs);
    }

    // Waits for the line that says where the service listens.
    bool waitUntilListening()
    {
        QElapsedTimer timer;
        timer.start();
        static const QRegularExpression line(QStringLiteral("^listening http://127\\.0\\.0\\.1:(\\d+)$"),
                                             QRegularExpression::MultilineOption);
        while (timer.elapsed() < kStartDeadlineMs) {
            out_ += process_.readAllStandardOutput();
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(out_));
            if (m.hasMatch()) {
                port_ = quint16(m.captured(1).toUInt());
                return port_ != 0;
            }
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(1000);
        }
        return false;
    }

    bool stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return true;
        process_.terminate();
        return process_.waitForFinished(kAnswerDeadlineMs);
    }

    QByteArray errors()
    {
        err_ += process_.readAllStandardError();
        return err_;
    }
    quint16 port() const { return port_; }
    QProcess &process() { return process_; }
    ~ServiceProcess()
    {
        if (!stop()) {
            process_.kill();
            process_.waitForFinished();
        }
    }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
    quint16 port_ = 0;
};

struct HttpAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// Bytes written to the service as they stand, and its answer: the head, and the body as
// long as its Content-Length says (or up to the close).
// With a source address, the connection comes from that loopback address.
inline HttpAnswer rawExchange(quint16 port, const QByteArray &request, bool *closedByServer = nullptr,
                              const QString &source = {})
{
    QTcpSocket socket;
    HttpAnswer answer;
    if (!source.isEmpty() && !socket.bind(QHostAddress(source)))
        return answer;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(kAnswerDeadlineMs))
        return answer;
    socket.write(request);

    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (timer.elapsed() < kAnswerDeadlineMs) {
        received += socket.readAll();
        if (headEnd < 0 && (headEnd = received.indexOf("\r\n\r\n")) >= 0) {
            answer.head = received.left(headEnd);
            answer.status = answer.head.mid(9, 3).toInt();
            const QByteArray l = answer.header("Content-Length");
            length = l.isEmpty() ? -1 : l.toLongLong();
        }
        if (headEnd >= 0 && length >= 0 && received.size() - headEnd - 4 >= length)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(500);
    }
    if (headEnd >= 0)
        answer.body = received.mid(headEnd + 4, length >= 0 ? length : -1);
    if (closedByServer) {
        while (timer.elapsed() < kAnswerDeadlineMs && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForDisconnected(500);
        *closedByServer = socket.state() == QAbstractSocket::UnconnectedState;
    }
    return answer;
}

// One request written as it stands on the wire, so that paths reach the server unchanged.
inline HttpAnswer exchange(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                    const QList<QByteArray> &headers = {})
{
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const QByteArray &h : headers)
        request += h + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request += "Content-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return rawExchange(port, request + "\r\n" + body);
}

// A number from /proc/<pid>/status, in kB ("VmHWM" is the peak resident memory).
inline qint64 statusKb(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size());
}

} // namespace ServiceHarness

using namespace ServiceHarness;
