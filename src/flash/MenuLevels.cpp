/*
 * Builds the MenuLevel values the navigator pushes as the user opens screens: the home level, the
 * four home entries, User TV playlists, categories, and the fixed websites and feeds. Each
 * function fills a fresh level's screen name, titles, item kind and source. The navigator's load
 * later uses the source type to pick how to fetch the list, and fill uses the kind to pick how to
 * read its rows. Fields left unset keep the struct's defaults: not reportable, no categoryId, zero
 * top and highlight.
 */
#include "flash/MenuLevels.h"

MenuLevel HomeLevel()
{
    MenuLevel level;
    level.screen = QStringLiteral("home");
    level.title = QStringLiteral("Home");
    return level;
}

MenuLevel HomeEntryLevel(int entry)
{
    MenuLevel level;
    // Entry 3 and any number outside 0 to 2 fall to the default, Local Content; the navigator
    // passes only 0 to 3 here. The featured request goes out with default request fields.
    switch (entry) {
    case 0:
        level.screen = QStringLiteral("featured");
        level.title = QStringLiteral("Featured Content");
        level.note = QStringLiteral("Picked for you by the video service");
        level.kind = QStringLiteral("normal");
        level.reportable = true;
        level.source.type = MenuSource::Type::Request;
        break;
    case 1:
        level.screen = QStringLiteral("websites");
        level.title = QStringLiteral("Browse Websites");
        level.note = QStringLiteral("Video sites and their feeds");
        level.kind = QStringLiteral("online");
        level.source.type = MenuSource::Type::Websites;
        break;
    case 2:
        level.screen = QStringLiteral("usertv");
        level.title = QStringLiteral("User TV");
        level.note = QStringLiteral("Your playlists");
        level.kind = QStringLiteral("usertv");
        level.source.type = MenuSource::Type::File;
        level.source.url = QStringLiteral("usertv.xml");
        level.source.root = QStringLiteral("playlists");
        break;
    default:
        level.screen = QStringLiteral("local");
        level.title = QStringLiteral("Local Content");
        level.note = QStringLiteral("Videos on this computer");
        level.kind = QStringLiteral("hd");
        level.source.type = MenuSource::Type::File;
        level.source.url = QStringLiteral("harddisk.xml");
        level.source.root = QStringLiteral("playlist");
        break;
    }
    return level;
}

MenuLevel PlaylistLevel(const QString &title, const QString &address)
{
    MenuLevel level;
    level.screen = QStringLiteral("playlist");
    // An empty title falls back to "Playlist"; the address is turned into a URL by the navigator's
    // listUrl when the level is loaded.
    level.title = title.isEmpty() ? QStringLiteral("Playlist") : title;
    level.note = QStringLiteral("Playlist");
    level.kind = QStringLiteral("normal");
    level.source.type = MenuSource::Type::File;
    level.source.url = address;
    level.source.root = QStringLiteral("playlist");
    return level;
}

MenuLevel CategoryLevel(const QString &title, const QString &id, bool inSite)
{
    MenuLevel level;
    level.title = title.isEmpty() ? QStringLiteral("Category") : title;
    level.reportable = true;
    level.source.type = MenuSource::Type::Request;
    // In a website listing the id names a site for the request. In the featured tree it is also
    // kept as categoryId, so backing out of this level asks the service for its parent's list.
    if (inSite) {
        level.screen = QStringLiteral("site");
        level.kind = QStringLiteral("site");
        level.source.fields.site = id;
    } else {
        level.screen = QStringLiteral("featured");
        level.kind = QStringLiteral("normal");
        level.categoryId = id;
        level.source.fields.category = id;
    }
    return level;
}

MenuLevel WebsiteLevel(const QString &which, const QString &label, const QVariantMap &sites)
{
    const auto site = [&](const char *name) { return sites.value(QString::fromLatin1(name)).toString(); };
    MenuLevel level;
    level.title = label;
    // joox and podnix are read as service requests for their home site. Every other name is a
    // feed: Dailymotion's address for "dailymotion" and YouTube's for anything else. A key missing
    // from sites gives an empty address.
    if (which == QLatin1String("joox") || which == QLatin1String("podnix")) {
        level.screen = QStringLiteral("site");
        level.note = QStringLiteral("Website");
        level.kind = QStringLiteral("site");
        level.reportable = true;
        level.source.type = MenuSource::Type::Request;
        level.source.fields.site = site(which == QLatin1String("joox") ? "jooxHome" : "podnixHome");
    } else {
        level.screen = QStringLiteral("rss");
        level.note = QStringLiteral("RSS feed");
        level.kind = QStringLiteral("normal");
        level.source.type = MenuSource::Type::Feed;
        level.source.url = site(which == QLatin1String("dailymotion") ? "dailymotionFeedUrl" : "youTubeFeedUrl");
    }
    return level;
}
