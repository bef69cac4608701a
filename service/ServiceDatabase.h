#pragma once
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// The one database connection of the service: opened from the data folder, its schema
// created and brought up to date on open(). The stores run their statements on it.
class ServiceDatabase
{
public:
    ServiceDatabase();
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase &) = delete;
    ServiceDatabase &operator=(const ServiceDatabase &) = delete;

    // Opens (creating if needed) the database file in the data folder.
    bool open(const QString &dataFolder, QString *error);
    void close();
    bool isOpen() const { return db_.isOpen(); }
    static QString fileName() { return QStringLiteral("vistrella-service.sqlite"); }

    QSqlDatabase &connection() { return db_; }

    // Several changes kept or dropped together.
    bool begin() { return db_.transaction(); }
    bool commit() { return db_.commit(); }
    void rollback() { db_.rollback(); }

    // Runs a prepared "INSERT ... RETURNING id" and gives the new row's id, or 0.
    static qint64 insertReturningId(QSqlQuery &query);

private:
    bool migrate(QString *error);
    QString expand(const QString &step) const;

    QString connection_;
    QSqlDatabase db_;
};
