#pragma once
#include <QString>

class CatalogueStore;

// The demo catalogue, made on this machine at first start: short clips from ffmpeg's own
// picture generators with a tone, a thumbnail cut from each, the site logos, and the
// categories and items that list them.
class DemoCatalogue
{
public:
    // The folders under the data folder.
    static QString mediaFolder() { return QStringLiteral("media"); }
    static QString logoFolder() { return QStringLiteral("sitelogos"); }
    // The website listing the demo makes, by the address its root is asked for with.
    static QString listingAddress() { return QStringLiteral("demo-listing"); }

    // Makes the files this data folder lacks, and the rows when the store has no categories
    // yet. False with a reason when ffmpeg fails; nothing is recorded then, so the next start
    // tries again.
    static bool ensure(CatalogueStore &store, const QString &dataFolder, const QString &ffmpeg, QString *error);
};
