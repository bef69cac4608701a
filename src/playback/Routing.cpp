// Deciding how a chosen item plays, and handing it to the player that plays it.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/FormPost.h"
#include "platform/PageClient.h"
#include "playback/PlaybackNotice.h"
#include "playback/RouteRules.h"
#include "playback/SiteLinks.h"

#include <QAction>
#include <QLabel>
#include <QUrl>

SiteRequests TMainForm::SiteRequestsOfWindow()
{
    SiteRequests requests;
    requests.getPage = [this](const QString &url) { return FetchPage(url); };
    requests.postForm = [](const QString &url, const FormFields &fields) { return PostMultipartForm(url, fields); };
    return requests;
}

QString TMainForm::FetchPage(const QString &url)
{
    QString body;
    try {
        body = IdHTTP2->Get(url);
    } catch (...) {
        // A redirect that asked for playback has its way even when the request then
        // fails; the failure is reported afterwards.
        RunPendingRedirects();
        throw;
    }
    RunPendingRedirects();
    return body;
}

void TMainForm::IdHTTP2Redirect(const QString &destination)
{
    // The client cannot be used again from inside its redirect notice: what a redirect
    // asks for is played right after the request returns, in the order they came.
    const RedirectAction action = ClassifyRedirect(destination);
    if (action.kind != RedirectAction::Nothing)
        pendingRedirects_.append(action);
}

void TMainForm::RunPendingRedirects()
{
    while (!pendingRedirects_.isEmpty()) {
        const RedirectAction action = pendingRedirects_.takeFirst();
        if (action.kind == RedirectAction::PlayFlashVideo)
            playFlv(action.address);
        else if (action.kind == RedirectAction::PlayMedia)
            PlayMedia(action.address);
    }
}

void TMainForm::PlayMedia(const QString &address)
{
    const RouteDecision route = DecideRoute(address);
    switch (route.player) {
    case RoutePlayer::Engine:
        PlayOnEngine(route.address);
        break;
    case RoutePlayer::FlashVideo:
        playFlv(route.address);
        break;
    case RoutePlayer::Downloaded:
        PlayDownloaded(route.address);
        break;
    case RoutePlayer::Nothing:
        break;
    case RoutePlayer::EngineDivx:
        PlayOnEngine(route.address);
        // Unless the run has already ended (and the stop handler shows the play symbol).
        if (core() && core()->EngineRunning())
            ShowPlaySymbol(true);
        mediaKind = QStringLiteral("divx");
        break;
    case RoutePlayer::VeohPage:
        playSwf(VeohMovieAddress(FetchPage(route.address)));
        break;
    case RoutePlayer::TvLinksPage: {
        const TvLinksDecision page = DecideTvLinks(FetchPage(route.address));
        switch (page.action) {
        case TvLinksAction::GoogleVideoPlayer:
            // The page embeds a video player: its link plays as Flash video.
            playFlv(page.link);
            mediaKind = QStringLiteral("flv");
            break;
        case TvLinksAction::EngineDivx:
            PlayOnEngine(page.link);
            mediaKind = QStringLiteral("divx");
            break;
        case TvLinksAction::FlashVideo:
            playFlv(page.link);
            mediaKind = QStringLiteral("flv");
            break;
        case TvLinksAction::GubaMovie: {
            const QString body = FetchPage(page.link);
            mediaKind = QStringLiteral("swf");
            playSwf(body);
            break;
        }
        case TvLinksAction::FollowRedirects:
            // What plays is decided by the redirects the request follows.
            FetchPage(page.link);
            break;
        }
        break;
    }
    }
}

void TMainForm::PlayDownloaded(const QString &address)
{
    PlayOnEngine(address);
    mediaKind = QStringLiteral("divx");
}

namespace {
// A path of this computer: a drive letter and colon, or an absolute path here.
bool isLocalPath(const QString &address)
{
    if (address.size() >= 2 && address.at(1) == QLatin1Char(':'))
        return true;
    return address.startsWith(QLatin1Char('/'));
}
} // namespace

void TMainForm::playFlv(QString address)
{
    if (!isLocalPath(address))
        address = ResolveSiteLink(address, SiteRequestsOfWindow());
    ResetAspect();
    swfNotice->hide();
    playbackNotice->hide();
    time->setToolTip(QString());
    // Every video starts playing, whatever the one before was left at.
    transportControl().Reset();
    flvplayer->show();
    flvplayer->raise();
    flvplayer->update();
    // Encoded, so an address with "&" in it stays whole.
    flvplayer->setFlashVars(QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(address)));
    flvplayer->Stop();
    flvplayer->setGeometry(0, 0, videopanel->width(), videopanel->height());
    flvplayer->setFocus();
    flvplayer->setMovie(PlayerMovieFile);
    flvplayer->SetVariable(QStringLiteral("url"), address);
    flvplayer->SetVariable(QStringLiteral("playurl"), address);
    flvplayer->SetVariable(QStringLiteral("fullscreen"), fullscreen ? QStringLiteral("true") : QStringLiteral("false"));
    // The new video plays at the volume the sliders show, as the engine's runs do.
    flvplayer->SetVariable(QStringLiteral("cmdSetVol"), QString::number(volumeControl().level()));
    videopanel->show();
    ShowPlaySymbol(true);
    mediaKind = QStringLiteral("flv");
}

void TMainForm::playSwf(const QString &address)
{
    // A site's own Flash movie cannot be shown by this program: the video area says so,
    // naming the address, until the user stops.
    Player->Stop();
    Player->hide();
    flvplayer->hide();
    swfNotice->setText(QStringLiteral("This video is a Flash movie, which Vistrella cannot play:\n%1\n\n"
                                      "Press Stop to return to the menu.")
                           .arg(address.isEmpty() ? QStringLiteral("(no address)") : address));
    swfNotice->setGeometry(0, 0, videopanel->width(), videopanel->height());
    swfNotice->show();
    swfNotice->raise();
    videopanel->show();
    mediaKind = QStringLiteral("swf");
}

QString TMainForm::RewriteForDownload(const QString &address)
{
    const DownloadRewrite rewrite = RewriteDownloadAddress(address, SiteRequestsOfWindow(), DownloadThumbnail);
    DownloadThumbnail = rewrite.thumbnail;
    return rewrite.address;
}

void TMainForm::CancelDownload()
{
    CancelRequested = true;
    DownloadActive = false;
}
