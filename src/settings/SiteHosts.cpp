/*
 * Keeps one process-wide SiteHosts value that Hosts() returns and that LoadSiteHosts, SetSiteHosts
 * and ResetSiteHosts replace as a whole. Three tables of member pointers drive the building: host
 * entries are plain values, marker entries are derived from a host by dropping its top-level
 * domain, and address entries are built by functions from the hosts and serviceRoot. Order matters
 * everywhere: hosts first, then markers, then serviceRoot, then addresses, since each later step
 * reads what the earlier ones set.
 */
#include "settings/SiteHosts.h"

#include "settings/SettingsFile.h"

#include <QHostAddress>
#include <QStringList>

namespace {

// A function-local static, filled with the defaults on the first call; every setter assigns into
// it, so references handed out by Hosts() see later replacements.
SiteHosts &current()
{
    static SiteHosts hosts = DefaultSiteHosts();
    return hosts;
}

// The ini key, spelled like the member, and the member it overrides.
struct Entry {
    const char *name;
    QString SiteHosts::*member;
};

// The hosts, in the order of the Overview's table, then the maker's service host.
const Entry HostEntries[] = {
    {"YouTubeHost", &SiteHosts::YouTubeHost},
    {"GoogleVideoHost", &SiteHosts::GoogleVideoHost},
    {"GoogleVideoDownloadHost", &SiteHosts::GoogleVideoDownloadHost},
    {"DailymotionHost", &SiteHosts::DailymotionHost},
    {"GubaWebHost", &SiteHosts::GubaWebHost},
    {"GubaDomain", &SiteHosts::GubaDomain},
    {"GubaFreeHost", &SiteHosts::GubaFreeHost},
    {"Stage6SiteHost", &SiteHosts::Stage6SiteHost},
    {"Stage6MediaHost", &SiteHosts::Stage6MediaHost},
    {"Stage6ImageHost", &SiteHosts::Stage6ImageHost},
    {"PodnixHost", &SiteHosts::PodnixHost},
    {"PodnixBetaHost", &SiteHosts::PodnixBetaHost},
    {"PodnixDomain", &SiteHosts::PodnixDomain},
    {"JooxDomain", &SiteHosts::JooxDomain},
    {"VeohDomain", &SiteHosts::VeohDomain},
    {"LinkServiceHost", &SiteHosts::LinkServiceHost},
    {"ServiceHost", &SiteHosts::ServiceHost},
    {"MenuServiceHost", &SiteHosts::MenuServiceHost},
};

// Each marker and the host it is derived from.
struct MarkerEntry {
    const char *name;
    QString SiteHosts::*marker;
    QString SiteHosts::*host;
};

// The marker's own key lets a file set it apart from its host; otherwise it follows the host.
const MarkerEntry MarkerEntries[] = {
    {"GoogleVideoMarker", &SiteHosts::GoogleVideoMarker, &SiteHosts::GoogleVideoHost},
    {"GubaFreeMarker", &SiteHosts::GubaFreeMarker, &SiteHosts::GubaFreeHost},
    {"Stage6SiteMarker", &SiteHosts::Stage6SiteMarker, &SiteHosts::Stage6SiteHost},
    {"Stage6MediaMarker", &SiteHosts::Stage6MediaMarker, &SiteHosts::Stage6MediaHost},
};

// For example, "media.host.net" gives the marker "media.host".
void deriveMarkers(SiteHosts &hosts)
{
    for (const MarkerEntry &entry : MarkerEntries)
        hosts.*entry.marker = HostWithoutTopLevelDomain(hosts.*entry.host);
}

QString rootOf(const QString &host)
{
    return QStringLiteral("http://") + host;
}

// Idempotent: "a/" stays, "a" becomes "a/".
QString withTrailingSlash(const QString &address)
{
    return address.endsWith(QLatin1Char('/')) ? address : address + QLatin1Char('/');
}

// The menu's addresses and how each is built from the hosts in force.
struct AddressEntry {
    const char *name;
    QString SiteHosts::*member;
    QString (*build)(const SiteHosts &hosts);
};

// The builders read the hosts and serviceRoot, so they must run after both are final; SiteLogoUrl
// relies on serviceRoot having no trailing slash.
const AddressEntry AddressEntries[] = {
    {"MenuRequestUrl", &SiteHosts::MenuRequestUrl,
     [](const SiteHosts &h) {
         return rootOf(h.MenuServiceHost) + QStringLiteral("/vistrella/backend/request_new.php");
     }},
    {"SiteLogoUrl", &SiteHosts::SiteLogoUrl,
     [](const SiteHosts &h) { return h.serviceRoot + QStringLiteral("/images/sitelogos/"); }},
    {"DailymotionFeedUrl", &SiteHosts::DailymotionFeedUrl,
     [](const SiteHosts &h) { return rootOf(h.DailymotionHost) + QStringLiteral("/rss"); }},
    {"YouTubeFeedUrl", &SiteHosts::YouTubeFeedUrl,
     [](const SiteHosts &h) {
         return rootOf(h.YouTubeHost) + QStringLiteral("/rss/global/recently_featured.rss");
     }},
    {"GubaFeedUrl", &SiteHosts::GubaFeedUrl,
     [](const SiteHosts &h) {
         // Built on GubaDomain, not GubaWebHost, so only overriding GubaDomain moves this feed.
         return rootOf(QStringLiteral("beta.") + h.GubaDomain)
                + QStringLiteral("/rss_feed/rss.xml?type=rss&pp=100&duration_step=0&fields=8&&"
                                 "query=-264677763&sb=7&set=5&sf=0&size_step=0");
     }},
};

void deriveAddresses(SiteHosts &hosts)
{
    for (const AddressEntry &entry : AddressEntries)
        hosts.*entry.member = entry.build(hosts);
}

} // namespace

SiteHosts DefaultSiteHosts()
{
    SiteHosts hosts;
    hosts.YouTubeHost = QStringLiteral("www.youtube.com");
    hosts.GoogleVideoHost = QStringLiteral("video.google.com");
    hosts.GoogleVideoDownloadHost = QStringLiteral("vp.video.google.com");
    hosts.DailymotionHost = QStringLiteral("www.dailymotion.com");
    hosts.GubaWebHost = QStringLiteral("www.guba.com");
    hosts.GubaDomain = QStringLiteral("guba.com");
    hosts.GubaFreeHost = QStringLiteral("free.guba.com");
    hosts.Stage6SiteHost = QStringLiteral("stage6.divx.com");
    hosts.Stage6MediaHost = QStringLiteral("video.stage6.com");
    hosts.Stage6ImageHost = QStringLiteral("images.stage6.com");
    hosts.PodnixHost = QStringLiteral("www.podnix.com");
    hosts.PodnixBetaHost = QStringLiteral("beta.podnix.com");
    hosts.PodnixDomain = QStringLiteral("podnix.com");
    hosts.JooxDomain = QStringLiteral("joox.net");
    hosts.VeohDomain = QStringLiteral("veoh.com");
    hosts.LinkServiceHost = QStringLiteral("keepvid.com");
    hosts.ServiceHost = QStringLiteral("www.vistrella.net");
    hosts.MenuServiceHost = QStringLiteral("www.vistrella.com");
    deriveMarkers(hosts);
    // Set before deriveAddresses, because SiteLogoUrl is built from it.
    hosts.serviceRoot = rootOf(hosts.ServiceHost);
    deriveAddresses(hosts);
    return hosts;
}

const SiteHosts &Hosts()
{
    return current();
}

void LoadSiteHosts(const TIniFile &ini)
{
    const QString section = QStringLiteral("hosts");
    // The value is trimmed, so a key holding only blanks counts as absent and yields the fallback.
    auto read = [&](const char *name, const QString &fallback) {
        const QString value =
            ini.ReadString(section, QString::fromLatin1(name), QString()).trimmed();
        return value.isEmpty() ? fallback : value;
    };

    // Starting from the defaults, not from current(), is why earlier loads are forgotten.
    SiteHosts hosts = DefaultSiteHosts();
    for (const Entry &entry : HostEntries)
        hosts.*entry.member = read(entry.name, hosts.*entry.member);
    for (const MarkerEntry &entry : MarkerEntries)
        hosts.*entry.marker = read(entry.name, HostWithoutTopLevelDomain(hosts.*entry.host));
    QString root = read("serviceRoot", rootOf(hosts.ServiceHost));
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    hosts.serviceRoot = root;
    // Each fallback is built from the overridden hosts, so a changed host moves its addresses
    // unless they are given.
    for (const AddressEntry &entry : AddressEntries)
        hosts.*entry.member = read(entry.name, entry.build(hosts));
    // Applied to a read value too, not only to the built one.
    hosts.SiteLogoUrl = withTrailingSlash(hosts.SiteLogoUrl);
    // Assigned only at the end, so Hosts() never shows a half-loaded set.
    current() = hosts;
}

void SetSiteHosts(const SiteHosts &hosts)
{
    current() = hosts;
}

void ResetSiteHosts()
{
    current() = DefaultSiteHosts();
}

QString HostWithoutTopLevelDomain(const QString &host)
{
    QString name = host.trimmed();
    // "[::1]:81" gives "[::1]"; without a closing bracket the text comes back as it is.
    if (name.startsWith(QLatin1Char('['))) {  // [v6 address] or [v6 address]:port
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        return close < 0 ? name : name.left(close + 1);
    }
    QHostAddress address;
    // Checked before the colon cut, so the colons of a bare IPv6 address are not taken for a port.
    if (address.setAddress(name))
        return name;  // a bare address (also an IPv6 one) has no top-level domain
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        name.truncate(colon);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (address.setAddress(name))
        return name;
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    // A single label ("localhost") or a name whose only dot leads (".net") is returned unchanged.
    if (lastDot <= 0)
        return name;
    return name.left(lastDot);
}
