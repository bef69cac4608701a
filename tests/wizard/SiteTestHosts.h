#pragma once
#include "settings/SiteHosts.h"

// Site host names of the tests' own, so that every site marker is distinct and the tests
// do not depend on the built-in values. Where pages are fetched, a loopback server answers
// for all of them as the application's proxy.
inline SiteHosts TestHosts()
{
    SiteHosts hosts = DefaultSiteHosts();
    hosts.YouTubeHost = QStringLiteral("www.youtube.test");
    hosts.GoogleVideoHost = QStringLiteral("video.google.test");
    hosts.DailymotionHost = QStringLiteral("www.dailymotion.test");
    hosts.GubaWebHost = QStringLiteral("www.guba.test");
    hosts.Stage6SiteHost = QStringLiteral("stage6.site.test");
    hosts.Stage6MediaHost = QStringLiteral("video.stage6.test");
    hosts.Stage6ImageHost = QStringLiteral("images.stage6.test");
    hosts.PodnixHost = QStringLiteral("www.podnix.test");
    hosts.PodnixBetaHost = QStringLiteral("beta.podnix.test");
    hosts.PodnixDomain = QStringLiteral("podnix.test");
    hosts.JooxDomain = QStringLiteral("joox.test");
    hosts.GoogleVideoMarker = HostWithoutTopLevelDomain(hosts.GoogleVideoHost);
    hosts.Stage6SiteMarker = HostWithoutTopLevelDomain(hosts.Stage6SiteHost);
    hosts.Stage6MediaMarker = HostWithoutTopLevelDomain(hosts.Stage6MediaHost);
    return hosts;
}
