#pragma once
#include "CatalogueStore.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The feeds the menu reads for its browse-websites screen, served at the paths of the
// video sites' own feeds: RSS 2.0 with the media namespace, one item per clip of the
// catalogue, each naming its clip (media:player, media:content with its length) and
// thumbnail (media:thumbnail), between a leading and a trailing item that name no clip
// (the menu lists neither the first nor the last item of a feed).
struct FeedChannel
{
    enum class Order { Catalogue, Rating, Title };

    QString path;
    QString title;
    QString description;
    Order order;
};

// The channel served at a path, or null.
const FeedChannel *FeedAt(const QString &path);

// The channel's document. A clip the catalogue lists more than once appears once; addresses
// are made from the service's base URL (no trailing slash).
QByteArray FeedDocument(const FeedChannel &channel, const QList<CatalogueEntry> &entries, const QString &baseUrl);
