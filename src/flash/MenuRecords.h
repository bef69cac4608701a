#pragma once
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the menu reads: the request service's answers, the RSS feeds and the list files
// (harddisk.xml, usertv.xml and the playlists they name), turned into records.
//
// The reading is forgiving in the same places the menu always was: text before the first
// tag and anything after the root element is ignored, element names keep their prefixes
// ("media:player") whether the prefix is declared or not, and an entity or character
// reference that XML does not know stays in the text as written ("&nbsp;").

// One record: an item (it has a filename) or a category (it has none). Each field is the
// text of the child element of that name; an empty or blank child gives an empty field.
struct MenuRecord
{
    QString filename;
    QString picture;
    QString title;
    QString duration;
    QString rating;
    QString id;
    QString site;
    QString cat;
    QString subcat;
    QString note;          // the fixed website list's caption ("Website", "RSS feed")
    bool fromFeed = false; // feed items are never categories
};

struct MenuAnswer
{
    enum class Outcome {
        Records,    // records holds at least one record
        Nothing,    // well-formed, but nothing to list ("error" root, no entries, wrong root of a list)
        Unreadable, // not well-formed XML
        Foreign,    // the request service answered with a root it does not use
    };
    Outcome outcome = Outcome::Unreadable;
    QList<MenuRecord> records;
    QString reason;  // the text of the service's "error" root, on one line
};

// The request service: root "projects" (every child a record) or "error" (its text the
// reason, e.g. "NO DATA").
MenuAnswer ReadServiceAnswer(const QString &text);

// An RSS feed: every "item" element with a non-blank title; its address is the "url"
// attribute of the first "media:player" inside it, its picture that of the first
// "media:thumbnail", its length the first one it gives ("duration" of a "media:content",
// "seconds" of a "yt:duration", the text of an "itunes:duration"). The first and the
// last such record are not listed.
MenuAnswer ReadFeed(const QString &text);

// A list file with the given root ("playlist" or "playlists"); every child of the root is
// a record. A wrong root or no children is Nothing.
MenuAnswer ReadListFile(const QString &text, const QString &rootName);

// The request service's body: "<request>", a line break, then per field that is set a
// tab, the element with the value (&, < and > escaped) and a line break, then "</request>".
struct MenuRequestFields
{
    QString dead;
    QString category;
    QString parent;
    QString search;
    QString site;
};
QString MenuRequestBody(const MenuRequestFields &fields);

// Seconds from "205", "205.4", "3:25" or "1:02:03"; nothing for anything else.
std::optional<qint64> DurationSeconds(const QString &text);
// "3:25" (minutes may pass 59: "62:03"); empty for no duration: an unknown length
// shows no time rather than a wrong one.
QString DurationText(std::optional<qint64> seconds);
// The seconds as decimal text, "NaN" for no duration.
QString DurationValue(std::optional<qint64> seconds);

// Five stars, the rating rounded and clamped to 0..5 filled ("★★★★☆"); empty when the
// rating is not a number.
QString RatingStars(const QString &rating);

// Line breaks and tabs as blanks, cut to 300 characters with an ellipsis.
QString OneLine(const QString &text);

// A picture or list address as something to load: web and file addresses as they are,
// local paths (also with backslashes or a drive letter) as file addresses; an empty
// address for anything else (a relative name, "-", nothing).
QUrl LocalOrWebUrl(const QString &address);

// The logo of a site: logoFolder + site + ".png", for site names of letters, digits,
// '.', '_' and '-' only; empty otherwise.
QUrl SiteLogoUrl(const QString &logoFolder, const QString &site);
