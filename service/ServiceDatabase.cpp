#include "ServiceDatabase.h"

#include "Schema.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace {

constexpr qint64 kReopenIntervalMs = 1000;

void logDatabaseError(const QString &what)
{
    std::fputs(("vistrella-service: database: " + what.simplified() + '\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

ServiceDatabase::ServiceDatabase()
{
    static QAtomicInteger<int> counter;
    connection_ = QStringLiteral("service-%1").arg(counter.fetchAndAddRelaxed(1));
}

ServiceDatabase::~ServiceDatabase()
{
    close();
}

void ServiceDatabase::close()
{
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }
}

QString ServiceDatabase::describe() const
{
    return kind_ == Kind::SQLite ? db_.databaseName() : address_.describe();
}

bool ServiceDatabase::open(const QString &dataFolder, QString *error)
{
    close();
    if (!QDir().mkpath(dataFolder)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(dataFolder);
        return false;
    }
    kind_ = Kind::SQLite;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db_.setDatabaseName(QDir(dataFolder).filePath(fileName()));
    // Someone reading the file (a backup, a look with sqlite3, another instance) makes a
    // write wait, not fail.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    return connect(error);
}

bool ServiceDatabase::open(const DatabaseAddress &address, const QString &password, QString *error)
{
    close();
    kind_ = Kind::PostgreSQL;
    address_ = address;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *error = QStringLiteral("cannot open the database %1: the PostgreSQL driver of Qt SQL is not installed")
                     .arg(describe());
        return false;
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
    db_.setHostName(address.host);
    if (address.port > 0)
        db_.setPort(address.port);
    db_.setUserName(address.user);
    db_.setPassword(password);
    db_.setDatabaseName(address.name);
    db_.setConnectOptions(address.connectOptions);
    return connect(error);
}

bool ServiceDatabase::connect(QString *error)
{
    if (!db_.open()) {
        *error = QStringLiteral("cannot open the database %1: %2").arg(describe(), db_.lastError().text().simplified());
        close();
        return false;
    }
    // The SQLite driver opens lazily; a file that is not a database shows up on the first read.
    QString why;
    if (!prepareSession(&why) || !migrate(&why)) {
        *error = QStringLiteral("cannot open the database %1: %2").arg(describe(), why.simplified());
        close();
        return false;
    }
    return true;
}

namespace {
// As long as a write waits for another instance (the busy timeout).
constexpr int kSwitchPatienceMs = 5000;
// How long a starting instance waits for another one's schema steps.
constexpr int kStartPatienceMs = 30000;
} // namespace

bool ServiceDatabase::prepareSession(QString *error)
{
    QSqlQuery q(db_);
    if (kind_ == Kind::SQLite) {
        // Several instances may share the file: with a write-ahead log, readers never hold
        // up a writer, and a writer waits (the busy timeout) for another one instead of
        // failing. Kept in the file, so one switch serves every connection after it.
        // The switch needs the file to itself: an instance starting at the same moment may
        // hold it for a while, and SQLite then refuses at once rather than wait (the busy
        // timeout does not cover it), so it is asked again for as long as a write waits.
        QDeadlineTimer patience(kSwitchPatienceMs);
        bool switched = false;
        while (!(switched = q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && q.next())) {
            const bool locked = q.lastError().nativeErrorCode() == QLatin1String("5")
                             || q.lastError().text().contains(QLatin1String("locked"));
            if (!locked || patience.hasExpired())
                break;
            q.finish();
            QThread::msleep(20);
        }
        if (!switched) {
            *error = q.lastError().text();
            return false;
        }
        const QString mode = q.value(0).toString();
        q.finish();
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            logDatabaseError(QStringLiteral("%1 keeps its \"%2\" journal: instances sharing it may fail to write")
                                 .arg(describe(), mode));
    }
    // PostgreSQL's notices ("already exists, skipping") would land on the log as they are.
    const QString setting = kind_ == Kind::SQLite ? QStringLiteral("PRAGMA foreign_keys = ON")
                                                  : QStringLiteral("SET client_min_messages TO WARNING");
    if (!q.exec(setting)) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool ServiceDatabase::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    ++failures_;
    logDatabaseError(query.lastError().text());
    return false;
}

bool ServiceDatabase::exec(QSqlQuery &query, const QString &sql)
{
    if (query.exec(sql))
        return true;
    ++failures_;
    logDatabaseError(query.lastError().text());
    return false;
}

bool ServiceDatabase::begin()
{
    // On SQLite a transaction that read first could not write once another instance had
    // written meanwhile: it takes the write lock (waiting for it) at once instead.
    if (kind_ == Kind::SQLite) {
        QSqlQuery q(db_);
        if (exec(q, QStringLiteral("BEGIN IMMEDIATE")))
            return true;
        return false;
    }
    if (db_.transaction())
        return true;
    ++failures_;
    logDatabaseError(db_.lastError().text());
    return false;
}

bool ServiceDatabase::commit()
{
    if (db_.commit())
        return true;
    ++failures_;
    logDatabaseError(db_.lastError().text());
    return false;
}

void ServiceDatabase::rollback()
{
    db_.rollback();
}

bool ServiceDatabase::beginExclusive(Lock lock, QString *error)
{
    QSqlQuery q(db_);
    if (kind_ == Kind::SQLite) {
        // Takes the file's write lock at once; another instance waits (busy timeout) for it.
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            *error = q.lastError().text();
            return false;
        }
        return true;
    }
    // Held until the transaction ends, so a crash cannot leave it taken.
    if (!db_.transaction()) {
        *error = db_.lastError().text();
        return false;
    }
    if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(qint64(lock)))) {
        *error = q.lastError().text();
        q.finish();
        db_.rollback();
        return false;
    }
    return true;
}

ServiceDatabase::Outcome ServiceDatabase::outcome()
{
    if (failures_ == 0)
        return Outcome::Fine;
    failures_ = 0;
    if (db_.isOpen()) {
        QSqlQuery probe(db_);
        if (probe.exec(QStringLiteral("SELECT 1")) && probe.next())
            return Outcome::StatementFailed;
    }
    // The server is gone or was restarted: a connection is not mended by itself, so open a
    // new one for the requests to come (not more often than once a second while the server
    // stays away, as each try holds up the service).
    if (lastReopen_.isValid() && lastReopen_.elapsed() < kReopenIntervalMs)
        return Outcome::ConnectionLost;
    db_.close();
    const bool reopened = db_.open();
    lastReopen_.start();  // from the end of the try: a slow failure leaves a second free
    if (!reopened) {
        logDatabaseError(QStringLiteral("cannot open %1 again: %2").arg(describe(), db_.lastError().text()));
        return Outcome::ConnectionLost;
    }
    QString why;
    if (!prepareSession(&why)) {
        logDatabaseError(why);
        db_.close();
        return Outcome::ConnectionLost;
    }
    logDatabaseError(QStringLiteral("connected to %1 again").arg(describe()));
    return Outcome::ConnectionLost;
}

QString ServiceDatabase::expand(const QString &step) const
{
    QString sql = step;
    return sql.replace(QLatin1String("{{id}}"), kind_ == Kind::SQLite
                                                    ? QLatin1String("INTEGER PRIMARY KEY")
                                                    : QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
}

// The schema's version and its steps are read and applied inside one exclusive
// transaction, so instances started together do not apply a step twice, and a step
// either happens whole or not at all (both databases take table changes in a transaction).
bool ServiceDatabase::migrate(QString *error)
{
    // At start an instance that came a moment earlier may hold the file for its schema
    // steps and demo rows longer than one busy timeout on a loaded machine: start-up waits
    // for it rather than give up.
    QDeadlineTimer patience(kStartPatienceMs);
    while (!beginExclusive(Lock::Schema, error)) {
        if (kind_ != Kind::SQLite || !error->contains(QLatin1String("locked")) || patience.hasExpired())
            return false;
        error->clear();
    }
    const auto fail = [&](QSqlQuery &q) {
        *error = q.lastError().text();
        q.finish();
        db_.rollback();
        return false;
    };
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")))
        return fail(q);
    if (!q.exec(QStringLiteral("SELECT version FROM schema_version")))
        return fail(q);
    int version = 0;
    bool haveRow = false;
    if (q.next()) {
        version = q.value(0).toInt();
        haveRow = true;
    }
    q.finish();
    const QStringList &steps = SchemaSteps();
    const int target = int(steps.size());
    if (version > target) {
        *error = QStringLiteral("the database is of a newer schema (%1) than this service knows (%2)")
                     .arg(version)
                     .arg(target);
        db_.rollback();
        return false;
    }
    if (version == target) {
        db_.rollback();  // nothing was changed
        return true;
    }
    for (; version < target; ++version) {
        const QStringList statements = expand(steps[version]).split(QLatin1Char(';'));
        for (const QString &sql : statements) {
            if (sql.trimmed().isEmpty())
                continue;
            if (!q.exec(sql))
                return fail(q);
        }
    }
    q.prepare(haveRow ? QStringLiteral("UPDATE schema_version SET version = ?")
                      : QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
    q.addBindValue(target);
    if (!q.exec())
        return fail(q);
    q.finish();
    if (!db_.commit()) {
        *error = db_.lastError().text();
        db_.rollback();
        return false;
    }
    return true;
}

qint64 ServiceDatabase::insertReturningId(QSqlQuery &query)
{
    if (!query.exec() || !query.next())
        return 0;
    const qint64 id = query.value(0).toLongLong();
    query.finish();  // on SQLite the change is made for good only once the statement ends
    return id;
}
