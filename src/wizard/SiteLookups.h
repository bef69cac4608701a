#pragma once
#include <QString>
#include <QStringList>

// What the item editor knows about the video sites: the addresses it builds from the site
// hosts in force (Hosts()), which site tab an address belongs to, and how the title and
// video number are read from a site's video page.
//
// Positions in page texts count from 1; a marker that does not occur is at position 0.

// --- addresses, built from the hosts in force ---

QString Stage6SiteRoot();       // "http://" + Stage6SiteHost + "/"
QString Stage6VideoPageRoot();  // "http://" + Stage6SiteHost + "/video/"
QString Stage6MediaRoot();      // "http://" + Stage6MediaHost + "/"
QString Stage6ImageRoot();      // "http://" + Stage6ImageHost + "/video_images/"
QString PodnixPlayRoot();       // "http://" + PodnixHost + "/en/videos/play/"
// The parts removed from a Podnix page address to leave the video key, in this order.
QStringList PodnixStripPrefixes();
// "<title>" + PodnixDomain with a capital initial + " -": where a Podnix page's title starts.
QString PodnixTitleMarker();

// Stage6MediaRoot() + number + "/.divx" and Stage6ImageRoot() + number + "t.jpg".
QString Stage6MediaAddress(const QString &videoNumber);
QString Stage6ThumbnailAddress(const QString &videoNumber);

// The example addresses the editor's messages show.
QString PodnixExampleAddress(); // a Podnix show page
QString JooxExampleAddress();

// --- the tab of an address ---

// The site tabs in tab order.
enum class SiteTab { Stage6, Youtube, GoogleVideo, Dailymotion, Guba, Podnix, Joox, Other };

// The tab an item's address belongs to: the first site whose marker occurs in it
// (case-sensitive), Other when none does. The markers, in order: "http://" +
// Stage6MediaMarker, "http://" + YouTubeHost + "/", "http://" + GoogleVideoHost + "/",
// "http://" + DailymotionHost + "/", "http://" + GubaWebHost + "/", PodnixDomain + "/",
// JooxDomain + "/".
SiteTab SiteTabForAddress(const QString &address);

// --- reading the sites' pages ---

// Whether a fetched page is text. A page holding NUL characters, or one in which more than
// one character in a hundred is a control character other than tab, line feed, carriage
// return and form feed, is binary data (a video file, an image) and has nothing to read.
bool LooksLikeText(const QString &page);

// The text without its line breaks: every CR and LF is removed.
QString WithoutLineBreaks(const QString &text);

// What was cut from a Stage6 video page. problem is empty when both were found; otherwise
// it says in a few words why the page gave no usable video. A part the page does not show
// is empty.
struct Stage6Page {
    QString videoNumber; // the digits among the 7 characters after the first "video_id="
    QString title;       // between the "</span>" and the "</h1>" that closes it
    QString problem;
};

// Cuts a Stage6 video page:
// - the video number: the 7 characters that follow the first "video_id=", up to the first
//   character that is not a digit (a page without "video_id=" followed by a digit has none);
// - the title: only the text from 100 characters before the first "</h1>" on is looked at;
//   in it, the text between the first "</span>" and the first "</h1>", line breaks removed
//   (entity references stay as the page has them).
// A page that is not text, has no number, no "</span>" before its "</h1>", or a title of
// blanks only, gives a problem.
Stage6Page CutStage6Page(const QString &page);

// What was read from a Podnix video page; problem as for Stage6Page.
struct PodnixPage {
    QString title; // after PodnixTitleMarker() up to the first "</title>", blank included
    QString problem;
};

// Reads a Podnix video page: the title is the text from just after PodnixTitleMarker() to
// the character before the first "</title>", line breaks removed. A page that is not text,
// lacks the marker or has a title of blanks only gives a problem.
PodnixPage ReadPodnixPage(const QString &page);

// The video key of a Podnix page address: every occurrence of each strip prefix removed
// in order, then every ".html".
QString PodnixVideoKey(const QString &pageAddress);
// PodnixPlayRoot() + key + ".divx".
QString PodnixMediaAddress(const QString &pageAddress);
// Whether the address is a Podnix video page the media address can be built from: it
// starts with one of the strip prefixes and leaves a key. (Any other address would stay
// whole inside the built media address, which then names nothing.)
bool IsPodnixPageAddress(const QString &pageAddress);

// The Stage6 video number of a Joox address: its last 7 characters, the whole text when
// it is shorter.
QString JooxVideoNumber(const QString &jooxAddress);
