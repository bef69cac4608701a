/*
 * Stores shared playlists in the shared_lists table of the service database, keyed by account id
 * and file name, and reads them back by owner name or as one newest-first list.
 */
#include "ListStore.h"

#include "AccountStore.h"
#include "ServiceDatabase.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

ListStore::ListStore(ServiceDatabase &database)
    : database_(database)
    , db_(database.connection())
{
}

bool ListStore::exists(qint64 accountId, const QString &fileName)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT 1 FROM shared_lists WHERE account_id = ? AND filename = ?"));
    q.addBindValue(accountId);
    q.addBindValue(fileName);
    return database_.exec(q) && q.next();
}

ListStore::Adding ListStore::add(qint64 accountId, const QString &fileName, const QString &content)
{
    // The early check answers the common repeat upload without an insert that would fail.
    if (exists(accountId, fileName))
        return Adding::Exists;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO shared_lists (account_id, filename, content, uploaded_at)"
                             " VALUES (?, ?, ?, ?) RETURNING id"));
    q.addBindValue(accountId);
    q.addBindValue(fileName);
    // A null content is bound as an empty string, so the stored text is never null.
    q.addBindValue(content.isNull() ? QStringLiteral("") : content);
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // A positive id means the row went in; otherwise the insert failed, possibly because the row
    // now exists.
    if (ServiceDatabase::insertReturningId(q) > 0)
        return Adding::Added;
    // The same upload may have come through another instance in between.
    return exists(accountId, fileName) ? Adding::Exists : Adding::Failed;
}

std::optional<QString> ListStore::content(const QString &owner, const QString &fileName)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT l.content FROM shared_lists l JOIN accounts a ON a.id = l.account_id"
                             " WHERE a.name_key = ? AND l.filename = ?"));
    // The owner is matched by name key rather than by the name as typed, so "Alice" and "alice"
    // find the same account.
    q.addBindValue(AccountStore::nameKey(owner));
    q.addBindValue(fileName);
    // A failed statement and a missing row both give nullopt, so callers cannot tell them apart.
    if (!database_.exec(q) || !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

QList<SharedList> ListStore::newestFirst()
{
    QList<SharedList> lists;
    QSqlQuery q(db_);
    // Ids grow with every upload, so they order the lists by age on any database.
    if (!q.exec(QStringLiteral("SELECT a.name, l.filename FROM shared_lists l JOIN accounts a ON a.id = l.account_id"
                               " ORDER BY l.id DESC")))
        return lists;
    // On a failed query the list is returned empty, as if nothing were shared.
    while (q.next())
        lists.append({q.value(0).toString(), q.value(1).toString()});
    return lists;
}
