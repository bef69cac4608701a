#pragma once
#include <QString>

#include "playback/SiteLinks.h"

// The decisions of the media routing, free of any window: which player gets a chosen
// item, and the links cut from the pages that some sites put in between. The main window
// carries them out (PlayMedia, playFlv, playSwf, PlayOnEngine, PlayDownloaded).

// Who plays an item, by the first rule of PlayMedia that matches its address.
enum class RoutePlayer {
    Engine,         // PlayOnEngine(address)
    FlashVideo,     // playFlv(address)
    Downloaded,     // PlayDownloaded(address)
    Nothing,        // ignored silently
    TvLinksPage,    // GET address, then DecideTvLinks(page)
    VeohPage,       // GET address, then playSwf(VeohMovieAddress(page))
    EngineDivx,     // PlayOnEngine(address); playbutton shows pause; the kind becomes MediaKind::Divx
};

struct RouteDecision {
    int rule = 15;      // 1..15, the rule that matched
    RoutePlayer player = RoutePlayer::FlashVideo;
    QString address;    // what to hand on (rule 1: the Podnix play address)
};

// PlayMedia's fifteen rules, first match wins.
RouteDecision DecideRoute(const QString &address);

// What a tv-links page asks for, by the first of its rules that matches.
enum class TvLinksAction {
    GoogleVideoPlayer, // a: the link of the embedded player; the kind becomes MediaKind::Flv
    EngineDivx,        // b: PlayOnEngine(link); the kind becomes MediaKind::Divx
    FlashVideo,        // c: playFlv(link); the kind becomes MediaKind::Flv
    GubaMovie,         // d: GET link, the kind becomes MediaKind::Swf, playSwf(body)
    FollowRedirects,   // e: GET link and discard the body; the redirect handler decides
};

struct TvLinksDecision {
    char rule = 'e';   // 'a'..'e'
    TvLinksAction action = TvLinksAction::FollowRedirects;
    QString link;
};

TvLinksDecision DecideTvLinks(const QString &page);

// The Flash movie a Veoh page embeds (rule 14): the text after the video-source marker
// up to the next tag end.
QString VeohMovieAddress(const QString &page);

// The download command's address rewrite.
struct DownloadRewrite {
    QString address;
    bool thumbnail = false; // the new value of DownloadThumbnail
};

// The download rewrite in two parts, for callers that fetch without waiting: what needs no
// page, and which page (if any) the rest needs.
struct DownloadRewritePlan {
    enum Need {
        Nothing,      // result is the rewrite
        TvLinksPage,  // GET result.address; the link is DownloadLinkOfTvLinksPage(page)
        SiteLink,     // result.address is resolved by the site link steps (thumbnail off)
    };
    DownloadRewrite result;
    Need need = Nothing;
};
DownloadRewritePlan PlanDownloadRewrite(const QString &address, bool thumbnailBefore);
QString DownloadLinkOfTvLinksPage(const QString &page);

// Podnix download pages become the Podnix play address; then the first that matches: a
// tv-links page gives the link its page names (fetched with getPage), a video site's page
// address is resolved by ResolveSiteLink (thumbnail off), a Stage6 page sets the thumbnail
// flag; anything else stays. thumbnailBefore is DownloadThumbnail's value before.
// Throws what the requests throw.
DownloadRewrite RewriteDownloadAddress(const QString &address, const SiteRequests &requests,
                                       bool thumbnailBefore);
