/*
 * Turns a service's RSS feed into demo clips that point at files in a local media folder. itemsOf
 * walks the XML once and collects each item's title and first player and thumbnail addresses.
 * ClipsInFeed keeps an item only when it has a title and its player address names a file present
 * in that folder. The thumbnail goes through the same match but is optional.
 */
#include "DemoClips.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// The file in folder that the address names, when its last path segment is a plain file
// name (no folder part, not hidden) and that file exists.
std::optional<QString> localFileFor(const QString &address, const QDir &folder)
{
    // The decoded last segment can still hold a slash or backslash from an escaped one, hence the
    // checks below.
    const QString name = QUrl(address).fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(u'\\'))
        return std::nullopt;
    const QFileInfo file(folder.filePath(name));
    if (!file.isFile())
        return std::nullopt;
    return file.absoluteFilePath();
}

struct FeedItem
{
    QString title;
    QString player;
    QString thumbnail;
};

QList<FeedItem> itemsOf(const QByteArray &feed)
{
    QList<FeedItem> items;
    QXmlStreamReader xml(feed);
    FeedItem item;
    int itemDepth = -1;  // depth of the open item element, -1 outside one
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QString name = xml.qualifiedName().toString();
            // An item element nested inside an open item does not start a new one.
            if (itemDepth < 0 && name == QLatin1String("item")) {
                itemDepth = depth;
                item = FeedItem();
            } else if (itemDepth >= 0 && depth == itemDepth + 1) {
                if (name == QLatin1String("title")) {
                    item.title = xml.readElementText().trimmed();
                    --depth;  // the reading went past the title's end
                } else if (name == QLatin1String("media:player") && item.player.isEmpty())
                    item.player = xml.attributes().value(QLatin1String("url")).toString();
                else if (name == QLatin1String("media:thumbnail") && item.thumbnail.isEmpty())
                    item.thumbnail = xml.attributes().value(QLatin1String("url")).toString();
            }
        } else if (xml.isEndElement()) {
            // Depth is compared before it drops: after "<item><title>x</title>" the depth is back
            // to 1, so "</item>" at depth 1 closes it.
            if (depth == itemDepth) {
                items.append(item);
                itemDepth = -1;
            }
            --depth;
        }
    }
    return items;
}

} // namespace

QList<DemoClip> ClipsInFeed(const QByteArray &feed, const QString &mediaFolder)
{
    const QDir folder(mediaFolder);
    QList<DemoClip> clips;
    for (const FeedItem &item : itemsOf(feed)) {
        if (item.title.isEmpty())
            continue;
        const std::optional<QString> path = localFileFor(item.player, folder);
        if (!path)
            continue;
        // A thumbnail with no local file gives no picture, but the clip stays.
        clips.append({*path, localFileFor(item.thumbnail, folder), item.title});
    }
    return clips;
}
