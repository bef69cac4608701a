#include "wizard/SiteLookups.h"

#include "settings/SiteHosts.h"

#include <algorithm>

namespace {

const QString kHttp = QStringLiteral("http://");

// The page cutting works with positions from 1, as the sites' page layouts are described:
// pos is 0 when the marker does not occur.
qsizetype pos(const QString &marker, const QString &text)
{
    // A marker at the very start of the text is at position 1, not 0.
    return text.indexOf(marker) + 1;
}

// count characters from position start (from 1), clamped to the text: a start below 1 counts
// as 1, a start past the end or a count of 0 or less gives the empty text.
QString copy(const QString &text, qsizetype start, qsizetype count)
{
    if (start < 1)
        start = 1;
    if (count <= 0 || start > text.size())
        return QString();
    // mid also clamps a count that runs past the end: copy("abcdef", 3, 100) gives "cdef".
    return text.mid(start - 1, count);
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString leadingDigits(const QString &text)
{
    qsizetype n = 0;
    // Only ASCII 0 to 9 count: "12345&x" gives "12345", and text starting with a non-digit gives
    // the empty text.
    while (n < text.size() && text.at(n) >= QLatin1Char('0') && text.at(n) <= QLatin1Char('9'))
        ++n;
    return text.left(n);
}

const QString kNotText = QStringLiteral("the page is not text (it looks like binary data)");

} // namespace

QString Stage6SiteRoot()
{
    return kHttp + Stage6SiteHost() + QLatin1Char('/');
}

QString Stage6VideoPageRoot()
{
    return kHttp + Stage6SiteHost() + QStringLiteral("/video/");
}

QString Stage6MediaRoot()
{
    return kHttp + Stage6MediaHost() + QLatin1Char('/');
}

QString Stage6ImageRoot()
{
    return kHttp + Stage6ImageHost() + QStringLiteral("/video_images/");
}

QString PodnixPlayRoot()
{
    return kHttp + PodnixHost() + QStringLiteral("/en/videos/play/");
}

QStringList PodnixStripPrefixes()
{
    return {kHttp + PodnixBetaHost() + QStringLiteral("/en/videos/download/"),
            kHttp + PodnixHost() + QStringLiteral("/en/videos/show/"),
            kHttp + PodnixBetaHost() + QStringLiteral("/en/videos/show/")};
}

QString PodnixTitleMarker()
{
    QString domain = PodnixDomain();
    // An empty domain is left as it is, so the marker becomes "<title> -".
    if (!domain.isEmpty())
        domain[0] = domain.at(0).toUpper();
    return QStringLiteral("<title>") + domain + QStringLiteral(" -");
}

QString Stage6MediaAddress(const QString &videoNumber)
{
    return Stage6MediaRoot() + videoNumber + QStringLiteral("/.divx");
}

QString Stage6ThumbnailAddress(const QString &videoNumber)
{
    return Stage6ImageRoot() + videoNumber + QStringLiteral("t.jpg");
}

QString PodnixExampleAddress()
{
    return kHttp + PodnixHost() + QStringLiteral("/en/videos/show/5243.html");
}

QString JooxExampleAddress()
{
    return kHttp + JooxDomain() + QStringLiteral("/cat/244/id/1263283");
}

SiteTab SiteTabForAddress(const QString &address)
{
    const struct {
        QString marker;
        SiteTab tab;
    } markers[] = {
        {kHttp + Stage6MediaMarker(), SiteTab::Stage6},
        {kHttp + YouTubeHost() + QLatin1Char('/'), SiteTab::Youtube},
        {kHttp + GoogleVideoHost() + QLatin1Char('/'), SiteTab::GoogleVideo},
        {kHttp + DailymotionHost() + QLatin1Char('/'), SiteTab::Dailymotion},
        {kHttp + GubaWebHost() + QLatin1Char('/'), SiteTab::Guba},
        {PodnixDomain() + QLatin1Char('/'), SiteTab::Podnix},
        {JooxDomain() + QLatin1Char('/'), SiteTab::Joox},
    };
    // The first marker found wins, so an address holding two markers gets the tab listed earlier.
    for (const auto &site : markers) {
        if (address.contains(site.marker))
            return site.tab;
    }
    return SiteTab::Other;
}

bool LooksLikeText(const QString &page)
{
    qsizetype controls = 0;
    for (const QChar c : page) {
        const char16_t u = c.unicode();
        if (u == 0)
            return false;
        // Example: a 200-character page with 3 such controls gives 300 > 200 and counts as binary,
        // while 2 gives 200 <= 200 and passes. An empty page passes as 0 <= 0.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f')
            ++controls;
    }
    return controls * 100 <= page.size();
}

QString WithoutLineBreaks(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

Stage6Page CutStage6Page(const QString &page)
{
    Stage6Page result;
    if (!LooksLikeText(page)) {
        result.problem = kNotText;
        return result;
    }

    const qsizetype idAt = pos(QStringLiteral("video_id="), page);
    if (idAt > 0)
        result.videoNumber = leadingDigits(copy(page, idAt + 9, 7));

    const qsizetype h = pos(QStringLiteral("</h1>"), page);
    // h - 100 may fall below 1, which copy treats as 1. Without "</h1>", h is 0 and the whole page
    // is kept; the count page.size() always reaches the end.
    const QString kept = copy(page, h - 100, page.size());
    const qsizetype e = pos(QStringLiteral("</h1>"), kept);
    const qsizetype s = pos(QStringLiteral("</span>"), kept);
    // Example: s = 40 and e = 90 in kept cut from 47, for 43 characters.
    const bool hasTitle = h > 0 && s > 0 && s < e;
    if (hasTitle)
        result.title = WithoutLineBreaks(copy(kept, s + 7, e - s - 7));

    // A missing number is reported first, even when the title is missing too.
    if (result.videoNumber.isEmpty())
        result.problem = QStringLiteral("the page shows no video number");
    else if (!hasTitle)
        result.problem = QStringLiteral("the page shows no video title");
    else if (isBlank(result.title))
        result.problem = QStringLiteral("the video's title on the page is empty");
    return result;
}

PodnixPage ReadPodnixPage(const QString &page)
{
    PodnixPage result;
    if (!LooksLikeText(page)) {
        result.problem = kNotText;
        return result;
    }
    const QString marker = PodnixTitleMarker();
    const qsizetype m = pos(marker, page);
    if (m > 0) {
        const qsizetype start = m + marker.size();
        const qsizetype end = pos(QStringLiteral("</title>"), page);
        // When "</title>" is absent or comes before the marker, the count is zero or negative and
        // the title is empty, which the blank check below reports.
        result.title = WithoutLineBreaks(copy(page, start, end - start));
    }

    if (m == 0)
        result.problem = QStringLiteral("the page is not a %1 video page (its title does not start with \"%2\")")
                             .arg(PodnixDomain(), marker.mid(7));
    else if (isBlank(result.title))
        result.problem = QStringLiteral("the video's title on the page is empty");
    return result;
}

QString PodnixVideoKey(const QString &pageAddress)
{
    QString key = pageAddress;
    // remove takes the prefixes out wherever they occur, not only at the start; the start is
    // checked by IsPodnixPageAddress.
    for (const QString &prefix : PodnixStripPrefixes())
        key.remove(prefix);
    key.remove(QStringLiteral(".html"));
    return key;
}

QString PodnixMediaAddress(const QString &pageAddress)
{
    return PodnixPlayRoot() + PodnixVideoKey(pageAddress) + QStringLiteral(".divx");
}

bool IsPodnixPageAddress(const QString &pageAddress)
{
    const QStringList prefixes = PodnixStripPrefixes();
    const bool known = std::any_of(prefixes.begin(), prefixes.end(),
                                   [&](const QString &prefix) { return pageAddress.startsWith(prefix); });
    // An address that is a bare prefix, or a prefix plus ".html", leaves a blank key and is
    // refused.
    return known && !isBlank(PodnixVideoKey(pageAddress));
}

QString JooxVideoNumber(const QString &jooxAddress)
{
    return jooxAddress.right(7);
}
