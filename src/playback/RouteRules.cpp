/*
 * Chooses how an address, or a page fetched for it, is played or downloaded by testing for fixed
 * markers in a set order, with the first match winning. DecideRoute maps an address to a numbered
 * rule, a player and the address to use, while the page decisions cut a link out of page text at
 * fixed offsets from their markers. For downloads, PlanDownloadRewrite rewrites the address and
 * says whether a page fetch or a site-link resolution is still needed, and RewriteDownloadAddress
 * carries that out through the given requests.
 */
#include "playback/RouteRules.h"

#include "platform/ProgramError.h"
#include "settings/SiteHosts.h"
#include "playback/TextCut.h"

namespace {

// Markers with double quotes in them, spelt out; the cuts below count on their lengths.
const QString ValueMarker = QStringLiteral("value=\"");                           // 7
const QString SourceNameMarker = QStringLiteral("name=\"src\" value=\"");         // 18
const QString GoLinkEnd = QStringLiteral("/go.divx\">");                          // 10
const QString SourceMarker = QStringLiteral("src=\"");                            // 5
const QString BorderMarker = QStringLiteral("border=\"");                         // 8
const QString VideoSourceMarker = QStringLiteral("\"video_src\" href=\"");        // 18
const QString TagEnd = QStringLiteral("\"/>");                                    // 3
const QString ValueEnd = QStringLiteral("\">");                                   // 2
const QString DoubleQuote = QStringLiteral("\"");

QString podnixPlayAddress(const QString &key)
{
    return QStringLiteral("http://") + PodnixHost() + QStringLiteral("/en/videos/play/") + key
           + QStringLiteral(".divx");
}

QString podnixDownloadPrefix(const QString &host)
{
    return QStringLiteral("http://") + host + QStringLiteral("/en/videos/download/");
}

// Removes every occurrence of text; an empty text removes nothing.
void removeAll(QString &address, const QString &text)
{
    if (!text.isEmpty())
        address.remove(text);
}

// The text after the source-name marker through "/go.divx" (tv-links pages that link a
// DivX file).
QString goDivxLink(const QString &page)
{
    const qsizetype p = Pos(SourceNameMarker, page);
    const QString rest = Copy(page, p, page.size());
    const qsizetype q = Pos(GoLinkEnd, rest);
    // The start and length are fixed counts tied to the 18-character marker and the 10-character
    // link end, so changing either marker means recounting both.
    return Copy(rest, 19, q - 11);
}

// The player's video file on a tv-links page (rule c): after "videoFile:" and its blanks
// the link, up to the next comma, or up to its closing quote when it stands in quotes.
// Only called when the page contains the marker.
QString videoFileLink(const QString &page)
{
    const QString marker = QStringLiteral("videoFile:");
    QString rest = Copy(page, Pos(marker, page) + marker.size(), page.size());
    qsizetype start = 0;
    while (start < rest.size() && (rest.at(start) == u' ' || rest.at(start) == u'\t'))
        ++start;
    rest.remove(0, start);
    if (rest.startsWith(u'"') || rest.startsWith(u'\'')) {
        // A quoted link ends at the same kind of quote; e.g. after the blanks, 'a.flv', x gives
        // a.flv, while an unclosed 'a.flv, x drops the quote and ends at the comma.
        const qsizetype close = rest.indexOf(rest.front(), 1);
        if (close > 0)
            return rest.mid(1, close - 1);
        rest.remove(0, 1);
    }
    const qsizetype comma = rest.indexOf(u',');
    // With neither a closing quote nor a comma, the result is empty.
    return comma >= 0 ? rest.left(comma).trimmed() : QString();
}

// Where the download folder's files are: the path with backslashes, and the same
// with this platform's separator.
bool isDownloadedFile(const QString &address)
{
    return Contains(address, QStringLiteral("output\\data\\downloads"))
           || Contains(address, QStringLiteral("output/data/downloads"));
}

} // namespace

RouteDecision DecideRoute(const QString &address)
{
    // The download prefix is removed and what is left becomes the key, so an address without that
    // prefix is used whole as the key.
    if (Contains(address, PodnixBetaHost())) {
        QString key = address;
        removeAll(key, podnixDownloadPrefix(PodnixBetaHost()));
        return {1, RoutePlayer::Engine, podnixPlayAddress(key)};
    }

    struct Rule {
        int number;
        QString marker;
        RoutePlayer player;
    };
    // After the beta host check, order decides between markers: an address with both .asf and .flv
    // takes rule 3.
    const Rule rules[] = {
        {2, QStringLiteral("mms:"), RoutePlayer::Engine},
        {3, QStringLiteral(".asf"), RoutePlayer::Engine},
        {4, QStringLiteral(".flv"), RoutePlayer::FlashVideo},
        {5, QStringLiteral(".avi"), RoutePlayer::Engine},
        {6, QStringLiteral(".divx"), RoutePlayer::Engine},
        {7, QStringLiteral(".mpg"), RoutePlayer::Engine},
        {8, QStringLiteral(".mp4"), RoutePlayer::Engine},
    };
    for (const Rule &rule : rules) {
        if (Contains(address, rule.marker))
            return {rule.number, rule.player, address};
    }
    // Only addresses that match no marker above reach these checks, and one that matches nothing
    // at all falls back to rule 15.
    if (isDownloadedFile(address))
        return {9, RoutePlayer::Downloaded, address};
    if (Contains(address, QStringLiteral("googleplayer.swf")))
        return {10, RoutePlayer::Nothing, address};
    if (Contains(address, QStringLiteral("tv-links")))
        return {11, RoutePlayer::TvLinksPage, address};
    if (Contains(address, Stage6MediaMarker()))
        return {12, RoutePlayer::EngineDivx, address};
    if (Contains(address, GubaFreeMarker()))
        return {13, RoutePlayer::EngineDivx, address};
    if (Contains(address, VeohDomain()))
        return {14, RoutePlayer::VeohPage, address};
    return {15, RoutePlayer::FlashVideo, address};
}

TvLinksDecision DecideTvLinks(const QString &page)
{
    if (Contains(page, QStringLiteral("http://") + GoogleVideoHost())) {
        const qsizetype p = Pos(ValueMarker, page);
        const QString rest = Copy(page, p + 7, page.size());
        const qsizetype q = Pos(DoubleQuote, rest);
        return {'a', TvLinksAction::GoogleVideoPlayer, Copy(rest, 1, q - 1)};
    }
    // The tests run in order from a to e, so a page holding both the video host link and go.divx
    // takes a.
    if (Contains(page, QStringLiteral("go.divx")))
        return {'b', TvLinksAction::EngineDivx, goDivxLink(page)};
    if (Contains(page, QStringLiteral("videoFile:")))
        return {'c', TvLinksAction::FlashVideo, videoFileLink(page)};
    if (Contains(page, GubaDomain())) {
        // The text between the value marker and the next value end.
        const qsizetype p = Pos(ValueMarker, page);
        const QString rest = Copy(page, p, page.size());
        const qsizetype q = Pos(ValueEnd, rest);
        return {'d', TvLinksAction::GubaMovie, Copy(rest, 8, q - 8)};
    }
    // The image link's src without the closing quote and the blank before border=".
    const qsizetype p = Pos(SourceMarker, page);
    const QString rest = Copy(page, p, page.size());
    const qsizetype q = Pos(BorderMarker, rest);
    return {'e', TvLinksAction::FollowRedirects, Copy(rest, 6, q - 8)};
}

QString VeohMovieAddress(const QString &page)
{
    const qsizetype p = Pos(VideoSourceMarker, page);
    // The 18 skips the 18-character marker; the link then runs up to the tag end that follows it.
    const QString rest = Copy(page, p + 18, page.size());
    const qsizetype q = Pos(TagEnd, rest);
    return Copy(rest, 1, q - 1);
}

DownloadRewritePlan PlanDownloadRewrite(const QString &address, bool thumbnailBefore)
{
    // The plan starts with the address and thumbnail flag as given and no further step.
    DownloadRewritePlan plan{{address, thumbnailBefore}, DownloadRewritePlan::Nothing};
    DownloadRewrite &result = plan.result;

    // Any address on the site's domain is rebuilt as a play address: each of the three download
    // prefixes is removed, the rest becomes the key, and the thumbnail is turned off.
    if (Contains(result.address, PodnixDomain())) {
        result.thumbnail = false;
        QString key = result.address;
        removeAll(key, podnixDownloadPrefix(PodnixBetaHost()));
        removeAll(key, podnixDownloadPrefix(PodnixDomain()));
        removeAll(key, podnixDownloadPrefix(PodnixHost()));
        result.address = podnixPlayAddress(key);
    }

    // The later tests run on the rewritten address, so a domain address is judged by its play
    // address.
    const QString current = result.address;
    if (Contains(current, QStringLiteral("tv-links"))) {
        plan.need = DownloadRewritePlan::TvLinksPage;
    } else if (Contains(current, QStringLiteral("dailymotion")) || Contains(current, QStringLiteral("youtube"))
               || Contains(current, QStringLiteral("guba")) || Contains(current, GoogleVideoMarker())) {
        plan.need = DownloadRewritePlan::SiteLink;
        result.thumbnail = false;
    } else if (Contains(current, Stage6SiteMarker())) {
        // Only this branch turns the thumbnail on; the page-fetch case keeps the flag as it
        // stands.
        result.thumbnail = true;
    }
    return plan;
}

QString DownloadLinkOfTvLinksPage(const QString &page)
{
    return goDivxLink(page);
}

DownloadRewrite RewriteDownloadAddress(const QString &address, const SiteRequests &requests,
                                       bool thumbnailBefore)
{
    DownloadRewritePlan plan = PlanDownloadRewrite(address, thumbnailBefore);
    DownloadRewrite &result = plan.result;
    switch (plan.need) {
    case DownloadRewritePlan::Nothing:
        break;
    case DownloadRewritePlan::TvLinksPage:
        // The page case needs a page client; without getPage it throws ProgramError naming the
        // address.
        if (!requests.getPage)
            throw ProgramError(QStringLiteral("No page client to fetch %1.").arg(result.address));
        result.address = DownloadLinkOfTvLinksPage(requests.getPage(result.address));
        break;
    case DownloadRewritePlan::SiteLink:
        // Site links are resolved with the same requests.
        result.address = ResolveSiteLink(result.address, requests);
        break;
    }
    return result;
}
