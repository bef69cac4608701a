#pragma once
#include "DatabaseAddress.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// The one database connection of the service: SQLite in the data folder, or a PostgreSQL
// database that several instances share (SQLite may be shared too: its file is in WAL
// mode and a write waits up to five seconds for another instance's).
//
// On SQLite a statement that is still open holds its read snapshot: a write after it in
// the same request fails at once ("database is locked") when another instance has written
// meanwhile, busy timeout or not. So a read is finished (QSqlQuery::finish, or the query
// gone) before anything is written, and a transaction that reads and then writes begins
// with begin(). Its schema is created and brought up to date on
// open(). The stores run their statements through exec(), which notes failures so that a
// request that met one is not answered as if all went well, and a connection the server
// dropped (a restart) is opened again.
class ServiceDatabase
{
public:
    enum class Kind { SQLite, PostgreSQL };
    // The purposes one instance at a time may hold the database for.
    enum class Lock : qint64 { Schema = 0x5653'0001, DemoCatalogue = 0x5653'0002 };
    // How the statements since forgetFailures() went.
    enum class Outcome { Fine, StatementFailed, ConnectionLost };

    ServiceDatabase();
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase &) = delete;
    ServiceDatabase &operator=(const ServiceDatabase &) = delete;

    // Opens (creating if needed) the SQLite file in the data folder.
    bool open(const QString &dataFolder, QString *error);
    // Connects to a PostgreSQL database. The password is used for connecting only.
    bool open(const DatabaseAddress &address, const QString &password, QString *error);
    void close();
    bool isOpen() const { return db_.isOpen(); }
    Kind kind() const { return kind_; }
    static QString fileName() { return QStringLiteral("vistrella-service.sqlite"); }

    QSqlDatabase &connection() { return db_; }

    // Runs a prepared statement, or the given one; a failure is noted (see outcome()).
    bool exec(QSqlQuery &query);
    bool exec(QSqlQuery &query, const QString &sql);

    // Several changes kept or dropped together; on SQLite the write lock is taken at once.
    bool begin();
    bool commit();
    void rollback();
    // A transaction that one instance at a time holds for the purpose: the others wait at
    // this call until it ends. What was read before it may have changed.
    bool beginExclusive(Lock lock, QString *error);

    // Bracket a request: the failures of its statements, and whether the connection is gone.
    // A lost connection is opened again (at most once a second) for the requests to come.
    void forgetFailures() { failures_ = 0; }
    // Whether a statement failed since forgetFailures(); unlike outcome(), asks nothing.
    bool anyFailed() const { return failures_ != 0; }
    Outcome outcome();

    // Runs a prepared "INSERT ... RETURNING id" and gives the new row's id, or 0.
    static qint64 insertReturningId(QSqlQuery &query);

private:
    bool connect(QString *error);
    bool prepareSession(QString *error);
    bool migrate(QString *error);
    QString expand(const QString &step) const;
    QString describe() const;

    QString connection_;
    QSqlDatabase db_;
    Kind kind_ = Kind::SQLite;
    DatabaseAddress address_;
    int failures_ = 0;
    QElapsedTimer lastReopen_;
};
