/*
 * Keeps the demo's website listings in the catalogue. A fixed table of sites, each with its
 * categories and clips, is written as category and item rows through CatalogueStore, and
 * demo_listings records which root category belongs to which site. ensure drives the rest: on an
 * older catalogue it first adopts the earlier placeholder, then for each site it moves the
 * recorded root or makes and records a new one, and finally adds each category whose address is
 * not yet present. Category addresses are made by within from the listing's address, so a later
 * start finds them again by address.
 */
#include "DemoListings.h"

#include "CatalogueStore.h"
#include "ServiceDatabase.h"

#include <QList>
#include <QSqlQuery>
#include <QVariant>

namespace {

struct ListedClip
{
    QString file;
    QString picture;
    QString title;
    int rating;
};

struct ListedCategory
{
    QString path;  // appended to the listing's address
    QString title;
    QString picture;
    QList<ListedClip> clips;
};

struct Listing
{
    QString site;  // also the name of its logo, site + ".png"
    QString title;
    QList<ListedCategory> categories;
};

// The table is built once, on first call. The first entry must be Joox, because ensure and
// adoptPlaceholder take listings().first() as the Joox listing.
const QList<Listing> &listings()
{
    static const QList<Listing> all = {
        {QStringLiteral("joox"), QStringLiteral("Joox"),
         {{QStringLiteral("cat/1/"), QStringLiteral("Fractals and Life"), QStringLiteral("mandelbrot.jpg"),
           {{QStringLiteral("life.avi"), QStringLiteral("life.jpg"), QStringLiteral("Game of Life"), 4},
            {QStringLiteral("mandelbrot.mp4"), QStringLiteral("mandelbrot.jpg"), QStringLiteral("Mandelbrot Zoom"), 5}}},
          {QStringLiteral("cat/2/"), QStringLiteral("Test Cards"), QStringLiteral("testcard.jpg"),
           {{QStringLiteral("testcard.flv"), QStringLiteral("testcard.jpg"), QStringLiteral("Test Card"), 4},
            {QStringLiteral("colourbars.avi"), QStringLiteral("colourbars.jpg"), QStringLiteral("Colour Bars"), 5}}}}},
        {QStringLiteral("podnix"), QStringLiteral("Podnix"),
         {{QStringLiteral("en/videos/cat/automata/"), QStringLiteral("Automata"), QStringLiteral("cellauto.jpg"),
           {{QStringLiteral("cellauto.flv"), QStringLiteral("cellauto.jpg"), QStringLiteral("Cellular Automaton"), 3},
            {QStringLiteral("spectrum.mp4"), QStringLiteral("spectrum.jpg"), QStringLiteral("Test Pattern Two"), 3}}}}},
    };
    return all;
}

// The placeholder listing earlier versions made, and its one category; its clips are
// those of the first Joox category.
const QString kPlaceholderAddress = QStringLiteral("demo-listing");
const QString kPlaceholderCategory = QStringLiteral("demo-listing/moving");
const QString kPlaceholderSite = QStringLiteral("demo");

// Joins with exactly one slash: "x" with "cat/1/" gives "x/cat/1/", and so does "x/". An empty
// path yields the address with a trailing slash, which is the prefix moveListing compares against.
QString within(const QString &listingAddress, const QString &path)
{
    return listingAddress.endsWith(QLatin1Char('/')) ? listingAddress + path
                                                     : listingAddress + QLatin1Char('/') + path;
}

} // namespace

DemoListings::DemoListings(ServiceDatabase &database, CatalogueStore &store)
    : database_(database)
    , store_(store)
{
}

qint64 DemoListings::recordedRoot(const QString &name)
{
    QSqlQuery q(database_.connection());
    q.prepare(QStringLiteral("SELECT category_id FROM demo_listings WHERE name = ?"));
    q.addBindValue(name);
    // Returns 0 when the site has no recorded root or the query fails; callers treat any id above
    // 0 as found.
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

bool DemoListings::anyRecorded()
{
    for (const Listing &listing : listings()) {
        if (recordedRoot(listing.site) > 0)
            return true;
    }
    return false;
}

qint64 DemoListings::categoryAt(const QString &address)
{
    QSqlQuery q(database_.connection());
    q.prepare(QStringLiteral("SELECT id FROM categories WHERE address = ?"));
    q.addBindValue(address);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// The placeholder's root becomes the Joox listing and its category the first Joox
// category, so that its items keep their ids (and the dead-link reports on them).
bool DemoListings::adoptPlaceholder(const QString &jooxAddress)
{
    // No placeholder root means there is nothing to adopt, which is not a failure. After a
    // successful adoption the old address is gone, so a later start also returns here.
    const qint64 root = categoryAt(kPlaceholderAddress);
    if (root <= 0)
        return true;
    const Listing &joox = listings().first();
    const ListedCategory &first = joox.categories.first();
    QSqlDatabase &db = database_.connection();

    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE categories SET address = ?, title = ? WHERE id = ?"));
    q.addBindValue(jooxAddress);
    q.addBindValue(joox.title);
    q.addBindValue(root);
    if (!q.exec())
        return false;
    const qint64 category = categoryAt(kPlaceholderCategory);
    if (category > 0) {
        QSqlQuery c(db);
        c.prepare(QStringLiteral("UPDATE categories SET address = ?, title = ?, picture = ? WHERE id = ?"));
        c.addBindValue(within(jooxAddress, first.path));
        c.addBindValue(first.title);
        c.addBindValue(first.picture);
        c.addBindValue(category);
        QSqlQuery items(db);
        items.prepare(QStringLiteral("UPDATE items SET site = ? WHERE category_id = ? AND site = ?"));
        items.addBindValue(joox.site);
        items.addBindValue(category);
        items.addBindValue(kPlaceholderSite);
        // Both the category's update and the items' site change must succeed. The items keep their
        // rows and ids; only their site name changes from the placeholder's to joox.
        if (!c.exec() || !items.exec())
            return false;
    }
    // The root is recorded even when the placeholder had no category, so anyRecorded then counts
    // the catalogue as the demo's.
    QSqlQuery record(db);
    record.prepare(QStringLiteral("INSERT INTO demo_listings (name, category_id) VALUES (?, ?)"));
    record.addBindValue(joox.site);
    record.addBindValue(root);
    return record.exec();
}

// Gives a listing root a new address; the categories inside it that were addressed under
// the old one move along.
bool DemoListings::moveListing(qint64 rootId, const QString &address)
{
    QSqlDatabase &db = database_.connection();
    QSqlQuery old(db);
    old.prepare(QStringLiteral("SELECT address FROM categories WHERE id = ?"));
    old.addBindValue(rootId);
    if (!old.exec() || !old.next())
        return false;
    const QString from = old.value(0).toString();
    if (from == address)
        return true;

    struct Move { qint64 id; QString address; };
    QList<Move> moves = {{rootId, address}};
    QSqlQuery children(db);
    // Only direct children of the root that have an address are considered; deeper categories are
    // not moved.
    children.prepare(QStringLiteral("SELECT id, address FROM categories WHERE parent_id = ? AND address IS NOT NULL"));
    children.addBindValue(rootId);
    if (!children.exec())
        return false;
    // For example, with old address "old" and new address "new", the prefix is "old/". A child at
    // "old/cat/1/" moves to "new/cat/1/", while one not under "old/" stays put.
    const QString fromPrefix = within(from, QString());
    while (children.next()) {
        const QString a = children.value(1).toString();
        if (a.startsWith(fromPrefix))
            moves.append({children.value(0).toLongLong(), within(address, a.mid(fromPrefix.size()))});
    }
    // Every new address is gathered before the first update, so the child query has been read to
    // its end before any row changes. The root is updated first.
    for (const Move &m : std::as_const(moves)) {
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE categories SET address = ? WHERE id = ?"));
        u.addBindValue(m.address);
        u.addBindValue(m.id);
        if (!u.exec())
            return false;
    }
    return true;
}

bool DemoListings::ensure(const QMap<QString, QString> &addresses, bool freshCatalogue, int clipSeconds,
                          QString *error)
{
    const auto fail = [&](const QString &what) {
        *error = what;
        return false;
    };
    // The address may be empty here. Adoption still uses it, and the loop below then stops at the
    // Joox listing with a missing-address error.
    const QString jooxAddress = addresses.value(listings().first().site);
    // The placeholder is adopted first so that it counts as recorded. If no listing is recorded
    // after that, the demo did not make this catalogue and it is left untouched.
    if (!freshCatalogue) {
        if (!adoptPlaceholder(jooxAddress))
            return fail(QStringLiteral("cannot turn the old demo listing into the Joox listing"));
        if (!anyRecorded())
            return true;
    }

    for (const Listing &listing : listings()) {
        const QString address = addresses.value(listing.site);
        if (address.isEmpty())
            return fail(QStringLiteral("no address for the %1 listing").arg(listing.site));
        qint64 root = recordedRoot(listing.site);
        // A recorded root follows a changed address; otherwise a new root category is made and
        // recorded.
        if (root > 0) {
            if (!moveListing(root, address))
                return fail(QStringLiteral("cannot move the %1 listing to %2").arg(listing.site, address));
        } else {
            root = store_.addCategory(0, listing.title, QString(), address);
            QSqlQuery record(database_.connection());
            record.prepare(QStringLiteral("INSERT INTO demo_listings (name, category_id) VALUES (?, ?)"));
            record.addBindValue(listing.site);
            record.addBindValue(root);
            // The INSERT runs only when root is above 0, because that check comes first.
            if (root <= 0 || !record.exec())
                return fail(QStringLiteral("cannot record the %1 listing at %2").arg(listing.site, address));
        }
        for (const ListedCategory &category : listing.categories) {
            const QString categoryAddress = within(address, category.path);
            // A category already at its address is skipped along with its clips, so repeated
            // starts add only categories that are new to the table. A category moved by
            // moveListing is found at its new address.
            if (categoryAt(categoryAddress) > 0)
                continue;
            const qint64 id = store_.addCategory(root, category.title, category.picture, categoryAddress);
            if (id <= 0)
                return fail(QStringLiteral("cannot record the category %1").arg(categoryAddress));
            for (const ListedClip &clip : category.clips) {
                // Every clip gets the same clipSeconds length and the listing's site name, which
                // the menu uses to show the site's logo.
                if (store_.addItem(id, clip.file, clip.picture, clip.title, clipSeconds, clip.rating, listing.site) <= 0)
                    return fail(QStringLiteral("cannot record the clip %1").arg(clip.title));
            }
        }
    }
    return true;
}
