#pragma once
#include <QMap>
#include <QString>

class CatalogueStore;
class ServiceDatabase;

// The demo's website listings: one for each video site the menu browses, found by the
// address the menu asks for (the site's home address), with a category or two of demo
// clips whose site field names the site, so that the menu shows its logo. A category inside
// a listing is asked for by its own address, made from the listing's.
//
// Which listing roots are the demo's is recorded in the database, so that a listing follows
// its address when the service is given another one.
class DemoListings
{
public:
    DemoListings(ServiceDatabase &database, CatalogueStore &store);

    // Makes the listings that are missing and moves recorded ones to the given addresses
    // (site name, "joox" or "podnix" -> the home address the player's menu sends for it);
    // runs inside the caller's transaction. On a catalogue made before, the placeholder
    // listing of earlier versions becomes the Joox listing, its one category the first; a
    // catalogue the demo did not make (no recorded listing, no placeholder) is left alone
    // unless freshCatalogue is set. clipSeconds is the demo clips' length.
    bool ensure(const QMap<QString, QString> &addresses, bool freshCatalogue, int clipSeconds, QString *error);

    // Whether the catalogue holds a listing of the demo's.
    bool anyRecorded();

private:
    qint64 recordedRoot(const QString &name);
    bool adoptPlaceholder(const QString &jooxAddress);
    bool moveListing(qint64 rootId, const QString &address);
    qint64 categoryAt(const QString &address);

    ServiceDatabase &database_;
    CatalogueStore &store_;
};
