#pragma once
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include "flash/MenuRecords.h"

// The menu's screens as levels: what each shows and where its list comes from. The
// navigator keeps the levels the user opened from home, one on top of the other.

// Where a screen's list comes from.
struct MenuSource {
    enum class Type { Home, Websites, Request, Feed, File };
    Type type = Type::Home;
    MenuRequestFields fields;  // Request
    QString url;               // Feed, File
    QString root;              // File: the root element the list must have
};

struct MenuLevel {
    QString screen;
    QString title;
    QString note;
    QString kind;              // the items' kind: normal, online, site, usertv, hd
    bool reportable = false;   // its items may be reported as dead links
    QString categoryId;        // a category of the featured tree: going back asks for its parent
    MenuSource source;
    int topIndex = 0;          // kept while a level above it is open, or the menu away
    int highlight = 0;
};

// Where the menu is: the levels from home to the screen on show, the last one with the
// first item on show and the highlighted row. The host keeps it across loads of the menu,
// so the menu comes back where it was after a clip (playing replaces or hides it).
struct MenuPlace {
    QList<MenuLevel> levels;
};
Q_DECLARE_METATYPE(MenuPlace)

// The name under which the host keeps the menu's place.
inline constexpr const char *kMenuPlaceName = "menuPlace";

MenuLevel HomeLevel();
// The home entries 0 to 3: featured content, browse websites, User TV, Local Content.
MenuLevel HomeEntryLevel(int entry);
// A User TV entry: its playlist file (a path or an address).
MenuLevel PlaylistLevel(const QString &title, const QString &address);
// A category of the featured tree, or of a website listing (inSite).
MenuLevel CategoryLevel(const QString &title, const QString &id, bool inSite);
// One of the fixed websites ("joox", "podnix") or feeds ("dailymotion", "youtube"); the
// addresses come from the scene's sites (jooxHome, podnixHome, dailymotionFeedUrl,
// youTubeFeedUrl).
MenuLevel WebsiteLevel(const QString &which, const QString &label, const QVariantMap &sites);
