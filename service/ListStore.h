#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class ServiceDatabase;

// One playlist a user shared.
struct SharedList
{
    QString owner;     // the account's name as it was created
    QString fileName;  // a safe name ending in ".xml"
};

// The playlists users uploaded, kept in the database so that every service instance on it
// serves the same lists. A user's file names are unique; two users may use the same one.
class ListStore
{
public:
    explicit ListStore(ServiceDatabase &database);

    enum class Adding { Added, Exists, Failed };
    Adding add(qint64 accountId, const QString &fileName, const QString &content);

    // The text of a user's list (the user's name in any case), or nothing.
    std::optional<QString> content(const QString &owner, const QString &fileName);

    // Every shared list, the newest first.
    QList<SharedList> newestFirst();

private:
    bool exists(qint64 accountId, const QString &fileName);

    ServiceDatabase &database_; // runs the statements, noting a lost connection
    QSqlDatabase &db_;
};
