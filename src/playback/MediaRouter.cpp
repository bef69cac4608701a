// Deciding how a chosen item plays, and handing it to the player that plays it.
#include "playback/MediaRouter.h"

#include "engine/Core.h"
#include "engine/MediaPaths.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/OutsideAddress.h"
#include "platform/ProgramError.h"
#include "playback/PlaybackNotice.h"
#include "playback/RouteRules.h"

#include <QAction>
#include <QLabel>
#include <QScopeGuard>
#include <QUrl>

namespace {

// An address taken from a fetched page or a redirect: refused unless it leads back out.
const QString &fromOutside(const QString &address)
{
    if (!IsOutsideAddressAllowed(address))
        throw ProgramError(OutsideAddressRefusal(address));
    return address;
}

} // namespace

QString PageStatusText(int status, const QString &answer, const QString &url)
{
    if (status == 404 || status == 410)
        return QStringLiteral("The page %1 was not found (%2).").arg(url, answer);
    return QStringLiteral("The page %1 could not be fetched (%2).").arg(url, answer);
}

MediaRouter::MediaRouter(const Widgets &widgets, Callbacks callbacks)
    : w_(widgets)
    , cb_(std::move(callbacks))
{
}

Core *MediaRouter::core() const
{
    return cb_.core ? cb_.core() : nullptr;
}

SiteRequests MediaRouter::Requests()
{
    SiteRequests requests;
    requests.getPage = [this](const QString &url) { return FetchPage(url); };
    requests.postForm = cb_.postForm;
    return requests;
}

QString MediaRouter::FetchPage(const QString &url)
{
    QString body;
    try {
        ++requestDepth_;
        const auto done = qScopeGuard([this] { --requestDepth_; });
        try {
            body = cb_.getPage(url);
        } catch (const HttpStatusError &error) {
            // The server's answer alone ("HTTP/1.1 404 Not Found") does not say which of
            // the pages behind a chosen item it was.
            throw HttpStatusError(error.status(), PageStatusText(error.status(), error.message(), url));
        }
    } catch (...) {
        // A redirect that asked for playback has its way even when the request then
        // fails; the failure is reported afterwards.
        RunPendingRedirects();
        throw;
    }
    RunPendingRedirects();
    return body;
}

void MediaRouter::QueueRedirect(const QString &destination)
{
    // What a redirect asks for is played right after the request returns, in the order
    // they came. A redirect that asks for an address of this computer ends the request.
    // Only the router's own requests play what their redirects ask for: one reported while
    // none of them runs belongs to another user of the page client and is let go.
    if (requestDepth_ == 0)
        return;
    const RedirectAction action = ClassifyRedirect(destination);
    if (action.kind != RedirectAction::Nothing)
        pendingRedirects_.append(RedirectAction{action.kind, fromOutside(action.address), action.rule});
}

void MediaRouter::RunPendingRedirects()
{
    while (!pendingRedirects_.isEmpty()) {
        const RedirectAction action = pendingRedirects_.takeFirst();
        if (action.kind == RedirectAction::PlayFlashVideo)
            playFlv(action.address);
        else if (action.kind == RedirectAction::PlayMedia)
            PlayMedia(action.address);
    }
}

void MediaRouter::PlayMedia(const QString &address)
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
            cb_.showPlaySymbol(true);
        kind_ = MediaKind::Divx;
        break;
    case RoutePlayer::VeohPage:
        playSwf(VeohMovieAddress(FetchPage(route.address)));
        break;
    case RoutePlayer::TvLinksPage: {
        const TvLinksDecision page = DecideTvLinks(FetchPage(route.address));
        fromOutside(page.link);
        switch (page.action) {
        case TvLinksAction::GoogleVideoPlayer:
            // The page embeds a video player: its link plays as Flash video.
            playFlv(page.link);
            kind_ = MediaKind::Flv;
            break;
        case TvLinksAction::EngineDivx:
            PlayOnEngine(page.link);
            kind_ = MediaKind::Divx;
            break;
        case TvLinksAction::FlashVideo:
            playFlv(page.link);
            kind_ = MediaKind::Flv;
            break;
        case TvLinksAction::GubaMovie: {
            const QString body = FetchPage(page.link);
            kind_ = MediaKind::Swf;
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

void MediaRouter::PlayDownloaded(const QString &address)
{
    PlayOnEngine(address);
    kind_ = MediaKind::Divx;
}

void MediaRouter::PlayOnEngine(const QString &address)
{
    // The track items of the last item do not belong to this one.
    for (QAction *item : w_.audioTracks) {
        item->setVisible(false);
        item->setChecked(false);
    }
    w_.audioTrackZero->setVisible(false);
    w_.audioTrackZero->setChecked(false);
    for (QAction *item : w_.subtitleTracks) {
        item->setVisible(false);
        item->setChecked(false);
    }
    w_.playbackNotice->hide();
    cb_.resetAspect();
    // The player scene goes quiet and out of the way of the engine's picture; what plays
    // is no Flash video any more.
    w_.playerScene->Stop();
    w_.playerScene->hide();
    if (kind_ == MediaKind::Flv)
        kind_ = MediaKind::Stop;
    w_.statusText->setToolTip(QString());
    cb_.setLayoutPending(true);
    StartEngineRun(address);
    w_.backdrop->raise();
    w_.videoPanel->raise();
}

void MediaRouter::StartEngineRun(const QString &address)
{
    Core *c = core();
    if (!c)
        return;
    c->StopEngineAndWait();
    c->SettleAfterStop();
    c->mediaArgument = ResolveMediaArgument(address);
    c->resetTrackIds = true;
    c->StartEngine();
    cb_.hideMenuPlayer();
    cb_.setLayoutPending(false);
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

void MediaRouter::playFlv(QString address)
{
    if (!isLocalPath(address)) {
        // A link cut from a site's page comes from outside; an address that needed no page
        // is played as it was given.
        bool fromPage = false;
        SiteRequests requests = Requests();
        requests.getPage = [this, &fromPage](const QString &url) {
            fromPage = true;
            return FetchPage(url);
        };
        requests.postForm = [this, &fromPage](const QString &url, const FormFields &fields) {
            fromPage = true;
            return cb_.postForm(url, fields);
        };
        address = ResolveSiteLink(address, requests);
        if (fromPage)
            fromOutside(address);
    }
    cb_.resetAspect();
    w_.swfNotice->hide();
    w_.playbackNotice->hide();
    w_.statusText->setToolTip(QString());
    // Every video starts playing, whatever the one before was left at.
    cb_.clearFlashPause();
    TShockwaveFlashEx *scene = w_.playerScene;
    scene->show();
    scene->raise();
    scene->update();
    // Encoded, so an address with "&" in it stays whole.
    scene->setFlashVars(QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(address)));
    scene->Stop();
    scene->setGeometry(0, 0, w_.videoPanel->width(), w_.videoPanel->height());
    scene->setFocus();
    scene->setMovie(cb_.playerMovieFile());
    scene->SetVariable(QStringLiteral("url"), address);
    scene->SetVariable(QStringLiteral("playurl"), address);
    scene->SetVariable(QStringLiteral("fullscreen"), cb_.fullscreen() ? QStringLiteral("true") : QStringLiteral("false"));
    // The new video plays at the volume the sliders show, as the engine's runs do.
    scene->SetVariable(QStringLiteral("cmdSetVol"), QString::number(cb_.volumeLevel()));
    w_.videoPanel->show();
    cb_.showPlaySymbol(true);
    kind_ = MediaKind::Flv;
}

void MediaRouter::playSwf(const QString &address)
{
    // A site's own Flash movie cannot be shown by this program: the video area says so,
    // naming the address, until the user stops.
    w_.menuScene->Stop();
    w_.menuScene->hide();
    w_.playerScene->hide();
    w_.swfNotice->setText(QStringLiteral("This video is a Flash movie, which Vistrella cannot play:\n%1\n\n"
                                         "Press Stop to return to the menu.")
                              .arg(address.isEmpty() ? QStringLiteral("(no address)") : address));
    w_.swfNotice->setGeometry(0, 0, w_.videoPanel->width(), w_.videoPanel->height());
    w_.swfNotice->show();
    w_.swfNotice->raise();
    w_.videoPanel->show();
    kind_ = MediaKind::Swf;
}

QString MediaRouter::RewriteForDownload(const QString &address, bool &thumbnail)
{
    const DownloadRewrite rewrite = RewriteDownloadAddress(address, Requests(), thumbnail);
    thumbnail = rewrite.thumbnail;
    return rewrite.address;
}
