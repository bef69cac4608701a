/*
 * Reads and writes the catalogue through prepared statements on the shared database connection.
 * Every menu list goes through entriesOf, which lists sub-categories and then, for a real
 * category, its items. children and listContaining first check with parentOf that the category
 * exists, and siteListing finds its category by address. Each add moves changes_, which the answer
 * cache compares to tell stale answers apart. Writes that belong together are framed by begin and
 * commit.
 */
#include "CatalogueStore.h"

#include "ServiceDatabase.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Qt binds a null string as NULL; the text columns want an empty string instead.
QString text(const QString &value)
{
    // Applied to every text column bound below, so a default-constructed title or picture is
    // stored as empty text.
    return value.isNull() ? QStringLiteral("") : value;
}

// Escapes the LIKE wildcards with a backslash and wraps the text in %, so it matches anywhere and
// literally: 50%_off becomes %50\%\_off%. The backslash goes first, or the escapes added for % and
// _ would be doubled.
QString likePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

CatalogueStore::CatalogueStore(ServiceDatabase &database)
    : database_(database)
{
}

bool CatalogueStore::hasCategories()
{
    QSqlQuery q(database_.connection());
    return database_.exec(q, QStringLiteral("SELECT 1 FROM categories LIMIT 1")) && q.next();
}

qint64 CatalogueStore::addCategory(qint64 parentId, const QString &title, const QString &picture,
                                   const QString &address)
{
    // Counted before the statement runs, so answers cached before this call no longer match the
    // store's count.
    ++changes_;
    QSqlQuery q(database_.connection());
    q.prepare(QStringLiteral("INSERT INTO categories (parent_id, title, picture, address) VALUES (?, ?, ?, ?)"
                             " RETURNING id"));
    // A parentId of 0 or below binds a typed NULL, which is what the top-level query looks for.
    q.addBindValue(parentId > 0 ? QVariant(parentId) : QVariant(QMetaType::fromType<qint64>()));
    q.addBindValue(text(title));
    q.addBindValue(text(picture));
    // An empty address binds NULL. Only categories with a NULL address appear at the top level,
    // while siteListing looks them up by address.
    q.addBindValue(address.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(address));
    return ServiceDatabase::insertReturningId(q);
}

qint64 CatalogueStore::addItem(qint64 categoryId, const QString &filename, const QString &picture,
                               const QString &title, int durationSeconds, int rating, const QString &site)
{
    ++changes_;
    QSqlQuery q(database_.connection());
    q.prepare(QStringLiteral("INSERT INTO items (category_id, filename, picture, title, duration, rating, site)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id"));
    q.addBindValue(categoryId);
    q.addBindValue(text(filename));
    q.addBindValue(text(picture));
    q.addBindValue(text(title));
    q.addBindValue(durationSeconds);
    q.addBindValue(rating);
    q.addBindValue(text(site));
    return ServiceDatabase::insertReturningId(q);
}

// The sub-categories, then the items of a category (or of the top when categoryId is empty).
QList<CatalogueEntry> CatalogueStore::entriesOf(std::optional<qint64> categoryId)
{
    QList<CatalogueEntry> entries;
    QSqlQuery c(database_.connection());
    c.prepare(categoryId ? QStringLiteral("SELECT id, title, picture, address FROM categories"
                                          " WHERE parent_id = ? ORDER BY id")
                         : QStringLiteral("SELECT id, title, picture, address FROM categories"
                                          " WHERE parent_id IS NULL AND address IS NULL ORDER BY id"));
    if (categoryId)
        c.addBindValue(*categoryId);
    if (database_.exec(c)) {
        while (c.next()) {
            CatalogueEntry e;
            e.isCategory = true;
            // Column 3 is the address: a website-listing category is identified by it rather than
            // by its number.
            e.id = c.value(3).isNull() ? c.value(0).toString() : c.value(3).toString();
            e.title = c.value(1).toString();
            e.picture = c.value(2).toString();
            entries.append(e);
        }
    }
    // The top level lists categories only; items are read only for a given category.
    if (!categoryId)
        return entries;
    QSqlQuery i(database_.connection());
    i.prepare(QStringLiteral(
        "SELECT i.id, i.filename, i.picture, i.title, i.duration, i.rating, i.site, c.title, p.title"
        " FROM items i JOIN categories c ON c.id = i.category_id LEFT JOIN categories p ON p.id = c.parent_id"
        " WHERE i.category_id = ? ORDER BY i.id"));
    i.addBindValue(*categoryId);
    if (database_.exec(i)) {
        while (i.next()) {
            CatalogueEntry e;
            e.id = i.value(0).toString();
            e.filename = i.value(1).toString();
            e.picture = i.value(2).toString();
            e.title = i.value(3).toString();
            e.duration = i.value(4).toString();
            e.rating = i.value(5).toString();
            e.site = i.value(6).toString();
            // An item of a sub-category names both; one of a top category only the first.
            e.cat = i.value(8).isNull() ? i.value(7).toString() : i.value(8).toString();
            e.subcat = i.value(8).isNull() ? QString() : i.value(7).toString();
            entries.append(e);
        }
    }
    return entries;
}

std::optional<qint64> CatalogueStore::parentOf(qint64 categoryId, bool *found)
{
    QSqlQuery q(database_.connection());
    q.prepare(QStringLiteral("SELECT parent_id FROM categories WHERE id = ?"));
    q.addBindValue(categoryId);
    *found = database_.exec(q) && q.next();
    // found is false both for an unknown id and for a failed query; a top category is found with
    // no parent.
    if (!*found || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toLongLong();
}

QList<CatalogueEntry> CatalogueStore::topLevel()
{
    return entriesOf(std::nullopt);
}

std::optional<QList<CatalogueEntry>> CatalogueStore::children(qint64 categoryId)
{
    bool found = false;
    // Only whether the category exists matters here; its parent is not needed.
    parentOf(categoryId, &found);
    if (!found)
        return std::nullopt;
    return entriesOf(categoryId);
}

std::optional<QList<CatalogueEntry>> CatalogueStore::listContaining(qint64 categoryId)
{
    bool found = false;
    const std::optional<qint64> parent = parentOf(categoryId, &found);
    if (!found)
        return std::nullopt;
    // A top category has no parent, so the list containing it is the top level.
    return entriesOf(parent);
}

std::optional<QList<CatalogueEntry>> CatalogueStore::siteListing(const QString &address)
{
    QSqlQuery q(database_.connection());
    q.prepare(QStringLiteral("SELECT id FROM categories WHERE address = ?"));
    q.addBindValue(address);
    if (!database_.exec(q) || !q.next())
        return std::nullopt;
    // The category with that address is listed; no row at all gives nothing.
    return entriesOf(q.value(0).toLongLong());
}

QList<CatalogueEntry> CatalogueStore::search(const QString &text)
{
    QList<CatalogueEntry> entries;
    QSqlQuery q(database_.connection());
    // LIKE ignores case on one database and not on the other: ask for the text as typed
    // and lower-cased, a wide enough net on both; the match in any letter's case is made
    // below.
    q.prepare(QStringLiteral("SELECT DISTINCT category_id FROM items"
                             " WHERE title LIKE ? ESCAPE '\\' OR LOWER(title) LIKE ? ESCAPE '\\'"
                             " ORDER BY category_id"));
    q.addBindValue(likePattern(text));
    q.addBindValue(likePattern(text.toLower()));
    if (!database_.exec(q))
        return entries;
    const QString needle = text;
    while (q.next()) {
        // DISTINCT with ORDER BY gives each category once, so an item is appended at most once.
        // The wide LIKE net may pick categories whose items then fail the case-insensitive check
        // and add nothing.
        for (const CatalogueEntry &e : entriesOf(q.value(0).toLongLong())) {
            if (!e.isCategory && e.title.contains(needle, Qt::CaseInsensitive))
                entries.append(e);
        }
    }
    return entries;
}

bool CatalogueStore::reportDead(qint64 itemId, const QString &client)
{
    QSqlQuery known(database_.connection());
    known.prepare(QStringLiteral("SELECT 1 FROM items WHERE id = ?"));
    known.addBindValue(itemId);
    // An unknown item, or a failed lookup, records nothing and returns false.
    if (!database_.exec(known) || !known.next())
        return false;
    known.finish();  // a read left open would keep the write below from waiting its turn
    QSqlQuery q(database_.connection());
    q.prepare(QStringLiteral("INSERT INTO dead_reports (item_id, client, reported_at) VALUES (?, ?, ?)"));
    q.addBindValue(itemId);
    q.addBindValue(client);
    // The report time is stored as UTC text in ISO form.
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return database_.exec(q);
}
