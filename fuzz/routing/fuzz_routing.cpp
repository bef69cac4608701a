// The routing of an address and the cutting of the pages some sites put in between, in the
// player and in the wizard's item editor. Any address and page text: nothing crashes, every
// link cut from a page is a piece of that page, the rule chosen is the first whose marker
// occurs (checked against a plain search of its own), and the 1-based text cuts agree with
// slow, obvious versions for any start and count.
//
// Input: the address, a NUL byte, the page. Without a NUL both are the whole input. The
// first 16 bytes also give a start and a count for the text cuts.
#include "FuzzCheck.h"
#include "playback/MediaKind.h"
#include "playback/RouteRules.h"
#include "playback/SiteLinks.h"
#include "playback/TextCut.h"
#include "settings/SiteHosts.h"
#include "wizard/SiteLookups.h"

#include <QStringList>

#include <cstdint>
#include <cstring>

namespace {

// Prefix joined to host names, so a marker such as Http + GoogleVideoHost() matches only where the
// scheme is spelled out in full.
const QString Http = QStringLiteral("http://");

// The 0-based place of marker in text by comparing character by character; -1 when it is
// not there (an empty marker is nowhere, as the program's cuts have it).
qsizetype slowFind(const QString &marker, const QString &text)
{
  // Without this the loop below would match an empty marker at place 0 of every text, including an
  // empty one.
  if (marker.isEmpty())
    return -1;
  // The bound keeps text.at(at + i) in range, so a marker longer than the text never enters the
  // loop and gives -1.
  for (qsizetype at = 0; at + marker.size() <= text.size(); ++at) {
    qsizetype i = 0;
    while (i < marker.size() && text.at(at + i) == marker.at(i))
      ++i;
    if (i == marker.size())
      return at;
  }
  return -1;
}

bool has(const QString &text, const QString &marker)
{
  return slowFind(marker, text) >= 0;
}

// Copy as its definition reads: from 1-based start (below 1 counts as 1), count characters,
// never past the end.
QString slowCopy(const QString &text, qsizetype start, qsizetype count)
{
  QString out;
  qsizetype taken = 0;
  // A start below 1 is raised to 1 without shortening the count, so start -5 with count 3 on
  // "abcdef" gives "abc". A count of zero or less takes nothing.
  for (qsizetype i = start < 1 ? 1 : start; i <= text.size() && taken < count; ++i, ++taken)
    out += text.at(i - 1);
  return out;
}

bool isPieceOf(const QString &piece, const QString &text)
{
  // An empty piece counts as a piece of any text, so a decision that cut no link passes every
  // isPieceOf check.
  return piece.isEmpty() || text.contains(piece);
}

QString withoutLineBreaks(QString text)
{
  // Each CR and each LF is removed wherever it stands, not only as a pair, so a title broken over
  // lines compares as one run.
  text.remove(u'\r');
  text.remove(u'\n');
  return text;
}

// A page reads as text when it has no NUL and at most one control character in a hundred. Tab, LF,
// CR and form feed are not counted as controls.
bool slowLooksLikeText(const QString &page)
{
  qsizetype controls = 0;
  for (const QChar c : page) {
    if (c.unicode() == 0)
      return false;
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
      ++controls;
  }
  // For 200 characters, 2 controls pass (200 <= 200) and 3 fail (300 > 200). An empty page passes,
  // since 0 <= 0.
  return controls * 100 <= page.size();
}

// Takes eight bytes in host byte order. An input too short for the whole value gives 0, so an
// input under 8 bytes makes start 0 and one under 16 makes count 0.
qint64 int64At(const uint8_t *data, size_t size, size_t at)
{
  qint64 value = 0;
  if (at + sizeof value <= size)
    std::memcpy(&value, data + at, sizeof value);
  return value;
}

void checkTextCuts(const QString &text, const QString &marker, qint64 start, qint64 count)
{
  // Pos is 1-based and gives 0 when the marker is absent, so the slow 0-based place plus one
  // covers both cases.
  FUZZ_CHECK(Pos(marker, text) == slowFind(marker, text) + 1);
  FUZZ_CHECK(Contains(text, marker) == has(text, marker));
  // The raw numbers (any size, either sign) and the same folded near the text's length.
  FUZZ_CHECK(Copy(text, start, count) == slowCopy(text, start, count));
  // span is at least 3, so the modulos below never divide by zero, even for an empty text. For a
  // 4-character text span is 7, and start 20 folds to 20 % 7 - 1 = 5, one past the last character.
  const qsizetype span = text.size() + 3;
  const qsizetype nearStart = start % span - 1;
  const qsizetype nearCount = count % span;
  FUZZ_CHECK(Copy(text, nearStart, nearCount) == slowCopy(text, nearStart, nearCount));
}

void checkRoute(const QString &address)
{
  const RouteDecision route = DecideRoute(address);
  struct Rule {
    int number;
    QString marker;
    RoutePlayer player;
  };
  // Listed in the order the router tries them. Two markers share number 9, so either slash form of
  // the downloads folder gives the same rule.
  const QList<Rule> rules{
      {1, PodnixBetaHost(), RoutePlayer::Engine},
      {2, QStringLiteral("mms:"), RoutePlayer::Engine},
      {3, QStringLiteral(".asf"), RoutePlayer::Engine},
      {4, QStringLiteral(".flv"), RoutePlayer::FlashVideo},
      {5, QStringLiteral(".avi"), RoutePlayer::Engine},
      {6, QStringLiteral(".divx"), RoutePlayer::Engine},
      {7, QStringLiteral(".mpg"), RoutePlayer::Engine},
      {8, QStringLiteral(".mp4"), RoutePlayer::Engine},
      {9, QStringLiteral("output\\data\\downloads"), RoutePlayer::Downloaded},
      {9, QStringLiteral("output/data/downloads"), RoutePlayer::Downloaded},
      {10, QStringLiteral("googleplayer.swf"), RoutePlayer::Nothing},
      {11, QStringLiteral("tv-links"), RoutePlayer::TvLinksPage},
      {12, Stage6MediaMarker(), RoutePlayer::EngineDivx},
      {13, GubaFreeMarker(), RoutePlayer::EngineDivx},
      {14, VeohDomain(), RoutePlayer::VeohPage},
  };
  Rule expected{15, QString(), RoutePlayer::FlashVideo};
  // The first marker found wins. An address whose only markers are ".flv" and ".avi" therefore
  // takes rule 4, not rule 5.
  for (const Rule &rule : rules) {
    if (has(address, rule.marker)) {
      expected = rule;
      break;
    }
  }
  FUZZ_CHECK(route.rule == expected.number);
  FUZZ_CHECK(route.player == expected.player);
  // Only rule 1 rewrites the address, into a play address under the Podnix host ending in ".divx".
  // Every other rule must pass it through unchanged.
  if (route.rule == 1) {
    const QString root = Http + PodnixHost() + QStringLiteral("/en/videos/play/");
    FUZZ_CHECK(route.address.startsWith(root) && route.address.endsWith(QStringLiteral(".divx")));
  } else {
    FUZZ_CHECK(route.address == address);
  }
}

void checkTvLinks(const QString &page)
{
  const TvLinksDecision decision = DecideTvLinks(page);
  // 'e' with redirect following is the fallback when none of the four page markers occurs. The
  // tests below run in the decider's priority order.
  char rule = 'e';
  TvLinksAction action = TvLinksAction::FollowRedirects;
  if (has(page, Http + GoogleVideoHost()))
    rule = 'a', action = TvLinksAction::GoogleVideoPlayer;
  else if (has(page, QStringLiteral("go.divx")))
    rule = 'b', action = TvLinksAction::EngineDivx;
  else if (has(page, QStringLiteral("videoFile:")))
    rule = 'c', action = TvLinksAction::FlashVideo;
  else if (has(page, GubaDomain()))
    rule = 'd', action = TvLinksAction::GubaMovie;
  FUZZ_CHECK(decision.rule == rule);
  FUZZ_CHECK(decision.action == action);
  FUZZ_CHECK(isPieceOf(decision.link, page));

  // Checked on every page, not only on pages holding a Veoh marker: the cut must be empty or occur
  // in the page.
  FUZZ_CHECK(isPieceOf(VeohMovieAddress(page), page));
}

void checkRedirect(const QString &destination)
{
  const RedirectAction action = ClassifyRedirect(destination);
  // 5 is the fallback. A destination holding both "oldplayer" and "tudu" takes rule 1, the earlier
  // test.
  int rule = 5;
  if (has(destination, QStringLiteral("oldplayer")))
    rule = 1;
  else if (has(destination, GubaDomain() + QStringLiteral("/f/root")))
    rule = 2;
  else if (has(destination, QStringLiteral("flvplayer.swf?file=")))
    rule = 3;
  else if (has(destination, QStringLiteral("tudu")))
    rule = 4;
  FUZZ_CHECK(action.rule == rule);
  switch (rule) {
  case 1:
    FUZZ_CHECK(action.kind == RedirectAction::PlayFlashVideo && isPieceOf(action.address, destination));
    break;
  case 2: {
    const QString watch = Http + GubaWebHost() + QStringLiteral("/watch/");
    FUZZ_CHECK(action.kind == RedirectAction::PlayMedia && action.address.startsWith(watch));
    // Whatever follows the watch prefix must come from the destination itself.
    FUZZ_CHECK(isPieceOf(action.address.mid(watch.size()), destination));
    break;
  }
  case 3:
    // Rule 3 may refuse. It then gives no address, which the check allows only when the
    // destination mentions ".rar".
    if (action.kind == RedirectAction::Nothing) {
      FUZZ_CHECK(action.address.isEmpty() && destination.contains(QStringLiteral(".rar")));
    } else {
      FUZZ_CHECK(action.kind == RedirectAction::PlayFlashVideo);
      FUZZ_CHECK(action.address.endsWith(QStringLiteral("&.flv")));
      // chopped(5) drops the "&.flv" checked just above, leaving the link that must appear in the
      // destination.
      const QString link = action.address.chopped(5);
      FUZZ_CHECK(isPieceOf(link, destination) && !link.contains(QStringLiteral(".rar")));
    }
    break;
  case 4:
    FUZZ_CHECK(action.kind == RedirectAction::PlayFlashVideo && action.address == destination);
    break;
  default:
    FUZZ_CHECK(action.kind == RedirectAction::Nothing && action.address.isEmpty());
  }
}

void checkSiteLinks(const QString &address, const QString &page)
{
  // fetches counts every request either callback answers. Both callbacks return the fuzzed page,
  // so every site reply is that page.
  int fetches = 0;
  const SiteRequests requests{
      [&](const QString &) { ++fetches; return page; },
      [&](const QString &, const FormFields &) { ++fetches; return page; }};

  const bool siteAddress = has(address, QStringLiteral("youtube")) || has(address, GoogleVideoMarker())
                           || has(address, GubaDomain()) || has(address, QStringLiteral("dailymotion"));
  const QString link = ResolveSiteLink(address, requests);
  // For any other address nothing is fetched, and the link is the address with the table's escapes
  // decoded.
  if (!siteAddress) {
    FUZZ_CHECK(fetches == 0);
    FUZZ_CHECK(link == DecodePercentEscapes(address));
  }
  // A Dailymotion page alone: the link its player call names, with the extension added.
  if (has(address, QStringLiteral("dailymotion")) && !has(address, QStringLiteral("youtube"))
      && !has(address, GoogleVideoMarker()) && !has(address, GubaDomain()) && !page.contains(u'%')) {
    FUZZ_CHECK(link.endsWith(QStringLiteral("&.flv")) && isPieceOf(link.chopped(5), page));
  }

  // fetches % 2 turns the resolver's request count into an input-dependent thumbnail flag. An
  // address that no rewriter recognises must return that flag unchanged.
  const DownloadRewrite rewrite = RewriteDownloadAddress(address, requests, fetches % 2 == 1);
  const bool rewritten = has(address, PodnixDomain()) || has(address, QStringLiteral("tv-links"))
                         || has(address, QStringLiteral("dailymotion")) || has(address, QStringLiteral("youtube"))
                         || has(address, QStringLiteral("guba")) || has(address, GoogleVideoMarker())
                         || has(address, Stage6SiteMarker());
  if (!rewritten)
    FUZZ_CHECK(rewrite.address == address && rewrite.thumbnail == (fetches % 2 == 1));
  // A tv-links address is rewritten from the fetched page unless the Podnix domain, tried first
  // here, also occurs.
  if (has(address, QStringLiteral("tv-links")) && !has(address, PodnixDomain()))
    FUZZ_CHECK(isPieceOf(rewrite.address, page));
}

void checkStage6Page(const QString &page)
{
  const Stage6Page cut = CutStage6Page(page);
  // A page judged binary yields a problem text and neither field.
  if (!slowLooksLikeText(page)) {
    FUZZ_CHECK(!cut.problem.isEmpty() && cut.videoNumber.isEmpty() && cut.title.isEmpty());
    return;
  }
  QString number;
  const qsizetype id = slowFind(QStringLiteral("video_id="), page);
  // Takes at most seven digits right after "video_id=" (places id+9 to id+15).
  // "video_id=123456789" gives "1234567", and a page without the marker gives an empty number.
  for (qsizetype i = id + 9; id >= 0 && i < page.size() && i < id + 16 && page.at(i).unicode() >= '0'
                             && page.at(i).unicode() <= '9';
       ++i)
    number += page.at(i);
  FUZZ_CHECK(cut.videoNumber == number);

  // The title: only the text from 100 characters before the first "</h1>" on is looked at.
  QString title;
  bool hasTitle = false;
  const qsizetype h1 = slowFind(QStringLiteral("</h1>"), page);
  if (h1 >= 0) {
    // Starts up to 100 characters before the first "</h1>". With h1 at 150, the kept text starts
    // at 50 and "</h1>" is found again at 100, so a "</span>" further back is not seen.
    const QString kept = page.mid(h1 > 100 ? h1 - 100 : 0);
    const qsizetype end = slowFind(QStringLiteral("</h1>"), kept);
    const qsizetype span = slowFind(QStringLiteral("</span>"), kept);
    // The span must close before the heading does. The title lies between the end of "</span>" (7
    // characters) and "</h1>".
    hasTitle = span >= 0 && span < end;
    if (hasTitle)
      title = withoutLineBreaks(kept.mid(span + 7, end - span - 7));
  }
  FUZZ_CHECK(cut.title == title);
  FUZZ_CHECK(isPieceOf(cut.title, withoutLineBreaks(page)));
  // The problem text is empty exactly when a number was found and the title has some non-blank
  // content.
  FUZZ_CHECK(cut.problem.isEmpty() == (!number.isEmpty() && hasTitle && !title.trimmed().isEmpty()));
}

void checkPodnixPage(const QString &page)
{
  const PodnixPage read = ReadPodnixPage(page);
  if (!slowLooksLikeText(page)) {
    FUZZ_CHECK(!read.problem.isEmpty() && read.title.isEmpty());
    return;
  }
  const QString marker = PodnixTitleMarker();
  const qsizetype m = slowFind(marker, page);
  QString title;
  if (m >= 0) {
    const qsizetype start = m + marker.size();
    const qsizetype end = slowFind(QStringLiteral("</title>"), page);
    // The first "</title>" in the page is used. If it lies before the marker's end, there is no
    // title.
    if (end > start)
      title = withoutLineBreaks(page.mid(start, end - start));
  }
  FUZZ_CHECK(read.title == title);
  FUZZ_CHECK(read.problem.isEmpty() == (m >= 0 && !title.trimmed().isEmpty()));
}

void checkWizardAddresses(const QString &address)
{
  struct Site {
    QString marker;
    SiteTab tab;
  };
  const QList<Site> sites{
      {Http + Stage6MediaMarker(), SiteTab::Stage6},
      {Http + YouTubeHost() + u'/', SiteTab::Youtube},
      {Http + GoogleVideoHost() + u'/', SiteTab::GoogleVideo},
      {Http + DailymotionHost() + u'/', SiteTab::Dailymotion},
      {Http + GubaWebHost() + u'/', SiteTab::Guba},
      {PodnixDomain() + u'/', SiteTab::Podnix},
      {JooxDomain() + u'/', SiteTab::Joox},
  };
  SiteTab tab = SiteTab::Other;
  // The first site marker found in the address decides the tab. The tab is Other when no marker
  // occurs.
  for (const Site &site : sites) {
    if (has(address, site.marker)) {
      tab = site.tab;
      break;
    }
  }
  FUZZ_CHECK(SiteTabForAddress(address) == tab);

  const QString key = PodnixVideoKey(address);
  // The media address is built for every address, Podnix page or not, from the play root, the key
  // and ".divx".
  FUZZ_CHECK(PodnixMediaAddress(address) == PodnixPlayRoot() + key + QStringLiteral(".divx"));
  if (IsPodnixPageAddress(address)) {
    bool known = false;
    // A Podnix page address must start with one of the strip prefixes and must leave a non-blank
    // key.
    for (const QString &prefix : PodnixStripPrefixes())
      known = known || address.startsWith(prefix);
    FUZZ_CHECK(known && !key.trimmed().isEmpty());
  }

  const QString number = JooxVideoNumber(address);
  // The Joox number is the last seven characters, or the whole address when it is shorter. A
  // 5-character address gives all 5.
  FUZZ_CHECK(number.size() == qMin<qsizetype>(7, address.size()) && address.endsWith(number));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  // Only the first NUL splits the input. Any later NULs stay in the page.
  const qsizetype nul = bytes.indexOf('\0');
  const QString address = QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes);
  // Pages are read as the page client reads them; a binary page keeps its NULs.
  const QString page = QString::fromUtf8(nul >= 0 ? bytes.mid(nul + 1) : bytes);

  const qint64 start = int64At(data, size, 0);
  const qint64 count = int64At(data, size, 8);
  // Three choices of marker: the address inside the page, a 6-character piece of the page looked
  // for in the address, and the page's own tail of 0 to 8 characters.
  checkTextCuts(page, address, start, count);
  // The offset runs from 0 to page.size(). An offset at the end gives an empty marker, which
  // exercises the not-found path.
  checkTextCuts(address, page.mid(qsizetype(quint64(start) % quint64(page.size() + 1)), 6), start, count);
  checkTextCuts(page, page.right(qsizetype(quint64(count) % 9)), start, count);

  checkRoute(address);
  checkTvLinks(page);
  checkRedirect(address);
  checkSiteLinks(address, page);

  FUZZ_CHECK(LooksLikeText(page) == slowLooksLikeText(page));
  FUZZ_CHECK(WithoutLineBreaks(page) == withoutLineBreaks(page));
  checkStage6Page(page);
  checkPodnixPage(page);
  checkWizardAddresses(address);

  static const QStringList kindTexts{QString(), QStringLiteral("flv"), QStringLiteral("swf"),
                                     QStringLiteral("divx"), QStringLiteral("stop")};
  // The last byte picks one of the five kinds. An empty input picks kind 0, whose text is empty.
  const int kind = size ? data[size - 1] % 5 : 0;
  FUZZ_CHECK(MediaKindText(MediaKind(kind)) == kindTexts.at(kind));
  return 0;
}
