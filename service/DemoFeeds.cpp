/*
 * Builds the RSS documents for the menu's browse-websites screen from a fixed channel table keyed
 * by request path. FeedAt finds a channel by exact path, and FeedDocument writes it: the channel
 * head, a leading bookend, one item per distinct clip in the order clipsInOrder gives, then a
 * trailing bookend. Every clip and thumbnail address is made by mediaAddress and points under
 * /media/ of the base URL.
 */
#include "DemoFeeds.h"

#include <QSet>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

const QString kMediaNamespace = QStringLiteral("http://search.yahoo.com/mrss/");

// Paths must match the request exactly, so "/rss/" finds nothing. Order picks the sort that
// clipsInOrder applies.
const FeedChannel kChannels[] = {
    {QStringLiteral("/rss"), QStringLiteral("Daily clips"), QStringLiteral("The clips of the day"),
     FeedChannel::Order::Catalogue},
    {QStringLiteral("/rss/global/recently_featured.rss"), QStringLiteral("Recently featured"),
     QStringLiteral("The best rated clips"), FeedChannel::Order::Rating},
    {QStringLiteral("/rss_feed/rss.xml"), QStringLiteral("Search results"), QStringLiteral("Clips by title"),
     FeedChannel::Order::Title},
};

// The media type of a clip, by its file name's ending; empty when it is none of the demo's.
QString mediaType(const QString &fileName)
{
    // This is the text after the last dot. A name with no dot yields the whole name, which matches
    // none of the endings and gives an empty type.
    const QString ending = fileName.section(QLatin1Char('.'), -1).toLower();
    if (ending == QLatin1String("flv"))
        return QStringLiteral("video/x-flv");
    if (ending == QLatin1String("avi"))
        return QStringLiteral("video/x-msvideo");
    if (ending == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    return {};
}

// An item that names no clip: the feed's own entry at its head and the way to the web site
// at its end. The menu leaves out a feed's first and last titled item, as the sites' feeds
// always began and ended with such entries, so every clip sits between these two.
void writeBookend(QXmlStreamWriter &xml, const QString &title, const QString &link, const QString &description)
{
    xml.writeStartElement(QStringLiteral("item"));
    xml.writeTextElement(QStringLiteral("title"), title);
    xml.writeTextElement(QStringLiteral("link"), link);
    xml.writeTextElement(QStringLiteral("description"), description);
    xml.writeEndElement();
}

QString mediaAddress(const QString &baseUrl, const QString &fileName)
{
    // The whole name is percent-encoded, so a space or a slash in it cannot split the path: "a
    // b.flv" becomes /media/a%20b.flv.
    return baseUrl + QStringLiteral("/media/") + QString::fromUtf8(QUrl::toPercentEncoding(fileName));
}

QList<CatalogueEntry> clipsInOrder(const QList<CatalogueEntry> &entries, FeedChannel::Order order)
{
    // Categories and entries with no file are dropped, and a file listed again keeps only its
    // first entry, so a clip in two categories appears once.
    QList<CatalogueEntry> clips;
    QSet<QString> seen;
    for (const CatalogueEntry &e : entries) {
        if (e.isCategory || e.filename.isEmpty() || seen.contains(e.filename))
            continue;
        seen.insert(e.filename);
        clips.append(e);
    }
    // Catalogue order leaves the list as found. The sorts are stable, so ties keep catalogue
    // order: ratings 5, 3, 5 give both fives in their first order, then the three. A rating that
    // is not a number counts as 0 and sinks to the end.
    if (order == FeedChannel::Order::Rating) {
        std::stable_sort(clips.begin(), clips.end(), [](const CatalogueEntry &a, const CatalogueEntry &b) {
            return a.rating.toInt() > b.rating.toInt();
        });
    } else if (order == FeedChannel::Order::Title) {
        std::stable_sort(clips.begin(), clips.end(), [](const CatalogueEntry &a, const CatalogueEntry &b) {
            return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
        });
    }
    return clips;
}

} // namespace

// Returns a pointer into the static table, which stays valid for the whole run, or null when no
// channel has exactly this path.
const FeedChannel *FeedAt(const QString &path)
{
    for (const FeedChannel &channel : kChannels) {
        if (channel.path == path)
            return &channel;
    }
    return nullptr;
}

QByteArray FeedDocument(const FeedChannel &channel, const QList<CatalogueEntry> &entries, const QString &baseUrl)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // The namespace is declared before the rss element starts, so the prefix is bound on rss and
    // every media: element below can use it.
    xml.writeNamespace(kMediaNamespace, QStringLiteral("media"));
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    xml.writeTextElement(QStringLiteral("title"), channel.title);
    xml.writeTextElement(QStringLiteral("link"), baseUrl + QLatin1Char('/'));
    xml.writeTextElement(QStringLiteral("description"), channel.description);
    // The leading bookend repeats the channel's own title, so when the menu skips a feed's first
    // item, no clip is lost.
    writeBookend(xml, channel.title, baseUrl + QLatin1Char('/'), channel.description);
    for (const CatalogueEntry &clip : clipsInOrder(entries, channel.order)) {
        const QString media = mediaAddress(baseUrl, clip.filename);
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeTextElement(QStringLiteral("title"), clip.title);
        xml.writeTextElement(QStringLiteral("link"), media);
        xml.writeStartElement(QStringLiteral("guid"));
        xml.writeAttribute(QStringLiteral("isPermaLink"), QStringLiteral("false"));
        xml.writeCharacters(clip.filename);
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("description"),
                             QStringLiteral("%1 (%2 seconds)").arg(clip.title, clip.duration));
        xml.writeEmptyElement(kMediaNamespace, QStringLiteral("player"));
        xml.writeAttribute(QStringLiteral("url"), media);
        // The clip itself with its length, for readers that show how long an item plays.
        xml.writeEmptyElement(kMediaNamespace, QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("url"), media);
        if (const QString type = mediaType(clip.filename); !type.isEmpty())
            xml.writeAttribute(QStringLiteral("type"), type);
        xml.writeAttribute(QStringLiteral("medium"), QStringLiteral("video"));
        bool whole = false;
        // Only a whole positive number of seconds is written. "4.5" or an empty duration leaves
        // the attribute out, while the description above still quotes the text as it is.
        if (const int seconds = clip.duration.toInt(&whole); whole && seconds > 0)
            xml.writeAttribute(QStringLiteral("duration"), QString::number(seconds));
        // A clip without a picture gets no thumbnail element.
        if (!clip.picture.isEmpty()) {
            xml.writeEmptyElement(kMediaNamespace, QStringLiteral("thumbnail"));
            xml.writeAttribute(QStringLiteral("url"), mediaAddress(baseUrl, clip.picture));
        }
        xml.writeEndElement();
    }
    // The trailing bookend is the item the menu skips as a feed's last.
    writeBookend(xml, QStringLiteral("More clips on the web site"), baseUrl + QLatin1Char('/'),
                 QStringLiteral("Every clip of the catalogue, by category"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
