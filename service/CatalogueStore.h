#pragma once
#include "ServiceDatabase.h"

#include <QList>
#include <QString>

#include <optional>

// One entry of a menu list: a category (no filename) or an item.
struct CatalogueEntry
{
    bool isCategory = false;
    QString id;       // a category's number, or its address in a website listing
    QString filename; // the media file's name under the media folder (items only)
    QString picture;  // the thumbnail's file name under the media folder
    QString title;
    QString duration; // seconds
    QString rating;
    QString site;
    QString cat;
    QString subcat;
};

// The catalogue: categories, items and dead-link reports. Every statement is prepared
// with bound values.
class CatalogueStore
{
public:
    explicit CatalogueStore(ServiceDatabase &database);
    CatalogueStore(const CatalogueStore &) = delete;
    CatalogueStore &operator=(const CatalogueStore &) = delete;

    ServiceDatabase &database() { return database_; }

    // Several changes kept or dropped together.
    bool begin() { return database_.begin(); }
    bool commit() { return database_.commit(); }
    void rollback() { database_.rollback(); }

    bool hasCategories();
    // parentId 0 puts the category at the top; address is set only in website listings.
    qint64 addCategory(qint64 parentId, const QString &title, const QString &picture, const QString &address = {});
    qint64 addItem(qint64 categoryId, const QString &filename, const QString &picture, const QString &title,
                   int durationSeconds, int rating, const QString &site);

    // The lists the menu asks for; nothing when the category or listing is unknown.
    QList<CatalogueEntry> topLevel();
    std::optional<QList<CatalogueEntry>> children(qint64 categoryId);
    std::optional<QList<CatalogueEntry>> listContaining(qint64 categoryId);
    std::optional<QList<CatalogueEntry>> siteListing(const QString &address);
    QList<CatalogueEntry> search(const QString &text);

    // Records that a client found an item's link dead; false for an unknown item.
    bool reportDead(qint64 itemId, const QString &client);

    // How many changes to the lists this store has made; answers made from the lists are
    // stale once it moves.
    quint64 changes() const { return changes_; }

private:
    QList<CatalogueEntry> entriesOf(std::optional<qint64> categoryId);
    std::optional<qint64> parentOf(qint64 categoryId, bool *found);

    ServiceDatabase &database_;
    quint64 changes_ = 0;
};
