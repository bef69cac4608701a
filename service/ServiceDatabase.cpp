#include "ServiceDatabase.h"

#include "Schema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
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

bool ServiceDatabase::open(const QString &dataFolder, QString *error)
{
    close();
    if (!QDir().mkpath(dataFolder)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(dataFolder);
        return false;
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db_.setDatabaseName(QDir(dataFolder).filePath(fileName()));
    // Someone reading the file (a backup, a look with sqlite3) makes a write wait, not fail.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db_.open()) {
        *error = QStringLiteral("cannot open the database %1: %2").arg(db_.databaseName(), db_.lastError().text());
        close();
        return false;
    }
    // The driver opens lazily; a file that is not a database shows up on the first read.
    QString why;
    if (!exec(db_, QStringLiteral("PRAGMA foreign_keys = ON"), &why)
        || !exec(db_, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"), &why)
        || !migrate(&why)) {
        *error = QStringLiteral("cannot open the database %1: %2").arg(db_.databaseName(), why);
        close();
        return false;
    }
    return true;
}

QString ServiceDatabase::expand(const QString &step) const
{
    QString sql = step;
    return sql.replace(QLatin1String("{{id}}"), QLatin1String("INTEGER PRIMARY KEY"));
}

bool ServiceDatabase::migrate(QString *error)
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT version FROM schema_version"))) {
        *error = q.lastError().text();
        return false;
    }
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
        return false;
    }
    for (; version < target; ++version) {
        if (!db_.transaction()) {
            *error = db_.lastError().text();
            return false;
        }
        const QStringList statements = expand(steps[version]).split(QLatin1Char(';'));
        for (const QString &sql : statements) {
            if (!exec(db_, sql, error)) {
                db_.rollback();
                return false;
            }
        }
        QSqlQuery set(db_);
        set.prepare(haveRow ? QStringLiteral("UPDATE schema_version SET version = ?")
                            : QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        set.addBindValue(version + 1);
        if (!set.exec() || !db_.commit()) {
            *error = set.lastError().text();
            db_.rollback();
            return false;
        }
        haveRow = true;
    }
    return true;
}

qint64 ServiceDatabase::insertReturningId(QSqlQuery &query)
{
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toLongLong();
}
