#pragma once
#include <QString>

class TIniFile;

// The site constants of the Overview and the address of the maker's web service.
//
// Every value has a default (the sites' host names of their time); each can be overridden
// by a key of the same name in the section "[hosts]" of vistrella.ini, so that tests point
// them at loopback servers (see LoadSiteHosts). Names are matched without regard to case,
// as all ini keys are; an empty value counts as no override.
struct SiteHosts {
    QString YouTubeHost;              // www.youtube.com
    QString GoogleVideoHost;          // video.google.com
    QString GoogleVideoMarker;        // GoogleVideoHost without its top-level domain
    QString GoogleVideoDownloadHost;  // vp.video.google.com
    QString DailymotionHost;          // www.dailymotion.com
    QString GubaWebHost;              // www.guba.com
    QString GubaDomain;               // guba.com
    QString GubaFreeHost;             // free.guba.com
    QString GubaFreeMarker;           // GubaFreeHost without its top-level domain
    QString Stage6SiteHost;           // stage6.divx.com
    QString Stage6SiteMarker;         // Stage6SiteHost without its top-level domain
    QString Stage6MediaHost;          // video.stage6.com
    QString Stage6MediaMarker;        // Stage6MediaHost without its top-level domain
    QString Stage6ImageHost;          // images.stage6.com
    QString PodnixHost;               // www.podnix.com
    QString PodnixBetaHost;           // beta.podnix.com
    QString PodnixDomain;             // podnix.com
    QString JooxDomain;               // joox.net
    QString VeohDomain;               // veoh.com
    QString LinkServiceHost;          // keepvid.com
    QString ServiceHost;              // the maker's web service: www.vistrella.net
    QString serviceRoot;              // "http://" + ServiceHost, no trailing slash

    // The menu scene's own contacts. Each address follows the host it is built from
    // unless it is given itself.
    QString MenuServiceHost;          // the maker's second host: www.vistrella.com
    QString MenuRequestUrl;           // "http://" + MenuServiceHost + "/vistrella/backend/request_new.php"
    QString SiteLogoUrl;              // serviceRoot + "/images/sitelogos/", always ending in "/"
    QString DailymotionFeedUrl;       // "http://" + DailymotionHost + "/rss"
    QString YouTubeFeedUrl;           // "http://" + YouTubeHost + "/rss/global/recently_featured.rss"
    QString GubaFeedUrl;              // Guba's search feed on "beta." + GubaDomain
};

// The built-in values.
SiteHosts DefaultSiteHosts();

// The values in force: the defaults until LoadSiteHosts runs.
const SiteHosts &Hosts();

// Reads the overrides from section "hosts":
// - a key named like a member replaces that value (the text as it stands, e.g.
//   "YouTubeHost=127.0.0.1:8080");
// - a marker that is not given itself follows its host: the host without its top-level
//   domain (HostWithoutTopLevelDomain), so overriding GoogleVideoHost moves
//   GoogleVideoMarker along;
// - "serviceRoot" gives the whole root ("http://127.0.0.1:8080", a trailing "/" dropped);
//   without it "ServiceHost" gives the host and the root is "http://" + that host.
// - the menu's addresses (MenuRequestUrl, SiteLogoUrl and the three feeds) are built from
//   the hosts in force unless given themselves; a SiteLogoUrl without a trailing "/" gets one.
// Values not given keep their defaults (values loaded before are forgotten).
void LoadSiteHosts(const TIniFile &ini);

// Replaces the values in force (tests); ResetSiteHosts() restores the defaults.
void SetSiteHosts(const SiteHosts &hosts);
void ResetSiteHosts();

// "video.google.com" -> "video.google"; a port is dropped ("free.guba.com:81" ->
// "free.guba"); a host of one label ("localhost"), an IPv4 address or a bracketed IPv6
// address stays whole (without its port).
QString HostWithoutTopLevelDomain(const QString &host);

// Shorthands for Hosts().<name>, so code reads naturally.
inline const QString &YouTubeHost() { return Hosts().YouTubeHost; }
inline const QString &GoogleVideoHost() { return Hosts().GoogleVideoHost; }
inline const QString &GoogleVideoMarker() { return Hosts().GoogleVideoMarker; }
inline const QString &GoogleVideoDownloadHost() { return Hosts().GoogleVideoDownloadHost; }
inline const QString &DailymotionHost() { return Hosts().DailymotionHost; }
inline const QString &GubaWebHost() { return Hosts().GubaWebHost; }
inline const QString &GubaDomain() { return Hosts().GubaDomain; }
inline const QString &GubaFreeHost() { return Hosts().GubaFreeHost; }
inline const QString &GubaFreeMarker() { return Hosts().GubaFreeMarker; }
inline const QString &Stage6SiteHost() { return Hosts().Stage6SiteHost; }
inline const QString &Stage6SiteMarker() { return Hosts().Stage6SiteMarker; }
inline const QString &Stage6MediaHost() { return Hosts().Stage6MediaHost; }
inline const QString &Stage6MediaMarker() { return Hosts().Stage6MediaMarker; }
inline const QString &Stage6ImageHost() { return Hosts().Stage6ImageHost; }
inline const QString &PodnixHost() { return Hosts().PodnixHost; }
inline const QString &PodnixBetaHost() { return Hosts().PodnixBetaHost; }
inline const QString &PodnixDomain() { return Hosts().PodnixDomain; }
inline const QString &JooxDomain() { return Hosts().JooxDomain; }
inline const QString &VeohDomain() { return Hosts().VeohDomain; }
inline const QString &LinkServiceHost() { return Hosts().LinkServiceHost; }
inline const QString &serviceRoot() { return Hosts().serviceRoot; }
