#pragma once
#include <QMap>
#include <QString>

class CatalogueStore;
class DemoListings;
class ServiceDatabase;

// The demo catalogue, made on this machine at first start: short clips from ffmpeg's own
// picture generators with a tone, a thumbnail cut from each, the site logos, and the
// categories and items that list them.
class DemoCatalogue
{
public:
    // The folders under the data folder.
    static QString mediaFolder() { return QStringLiteral("media"); }
    static QString logoFolder() { return QStringLiteral("sitelogos"); }
    // Makes the files and rows when the store has no categories yet, with the website
    // listings at the given addresses (see DemoListings). False with a reason when ffmpeg
    // fails; nothing is recorded then, so the next start tries again. A catalogue the demo
    // made before gets the listings and logos added since, and its listings follow changed
    // addresses.
    static bool ensure(ServiceDatabase &database, CatalogueStore &store, const QString &dataFolder,
                       const QString &ffmpeg, const QMap<QString, QString> &listingAddresses, QString *error);

};
