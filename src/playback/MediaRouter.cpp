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
#include <QPointer>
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

namespace {

// What the user is told when a page for the choice under way did not come.
QString pageFailureText(const PageAnswer &answer, const QString &url)
{
    try {
        std::rethrow_exception(answer.error);
    } catch (const HttpStatusError &error) {
        // The server's answer alone ("HTTP/1.1 404 Not Found") does not say which of the
        // pages behind a chosen item it was.
        return PageStatusText(error.status(), error.message(), url);
    } catch (const ProgramError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace

MediaRouter::MediaRouter(const Widgets &widgets, Callbacks callbacks)
    : w_(widgets)
    , cb_(std::move(callbacks))
{
}

MediaRouter::~MediaRouter() = default;

Core *MediaRouter::core() const
{
    return cb_.core ? cb_.core() : nullptr;
}

void MediaRouter::beginChoice()
{
    CancelChoice();
    choice_ = std::make_unique<QObject>();
}

void MediaRouter::CancelChoice()
{
    const bool wasFetching = fetches_ > 0;
    // Its fetches are aborted with it, and their answers never come.
    choice_.reset();
    fetches_ = 0;
    pendingRedirects_ = 0;
    if (wasFetching && cb_.showFetching)
        cb_.showFetching(false);
}

void MediaRouter::runStep(const Step &step)
{
    try {
        step();
    } catch (const ProgramError &error) {
        failChoice(error.message());
    } catch (const std::exception &error) {
        failChoice(QString::fromLocal8Bit(error.what()));
    }
}

void MediaRouter::failChoice(const QString &message)
{
    CancelChoice();
    if (cb_.reportFailure)
        cb_.reportFailure(message);
}

void MediaRouter::FetchPage(const QString &url, std::function<void(const QString &body)> then)
{
    if (!choice_)
        beginChoice();
    fetchThen(url, then);
}

void MediaRouter::fetchThen(const QString &url, const PageStep &then)
{
    QObject *choice = choice_.get();
    auto redirects = std::make_shared<QList<RedirectAction>>();
    if (++fetches_ == 1 && cb_.showFetching)
        cb_.showFetching(true);
    // What a redirect asks for plays right after its request has returned, in the order
    // they came. A redirect that asks for an address of this computer ends the request.
    const RedirectNotice noted = [this, redirects](const QString &destination) {
        const RedirectAction action = ClassifyRedirect(destination);
        if (action.kind == RedirectAction::Nothing)
            return;
        redirects->append(RedirectAction{action.kind, fromOutside(action.address), action.rule});
        ++pendingRedirects_;
    };
    cb_.fetchPage(url, choice, noted, [this, url, redirects, then](const PageAnswer &answer) {
        if (--fetches_ == 0 && cb_.showFetching)
            cb_.showFetching(false);
        // A redirect that asked for playback has its way even when the request then
        // fails; the failure is reported afterwards.
        runRedirectsThen(redirects, [this, url, answer, then] {
            if (!answer.ok()) {
                failChoice(pageFailureText(answer, url));
                return;
            }
            runStep([&] { then(answer.body); });
        });
    });
}

void MediaRouter::runRedirectsThen(std::shared_ptr<QList<RedirectAction>> actions, const Step &next)
{
    const QPointer<QObject> choice(choice_.get());
    if (actions->isEmpty()) {
        next();
        return;
    }
    const RedirectAction action = actions->takeFirst();
    --pendingRedirects_;
    // The rest, once this one has played (with the pages it needed).
    const Step rest = [this, actions, next, choice] {
        if (choice)
            runRedirectsThen(actions, next);
    };
    runStep([&] {
        if (action.kind == RedirectAction::PlayFlashVideo)
            playFlvThen(action.address, rest);
        else if (action.kind == RedirectAction::PlayMedia)
            playMediaThen(action.address, rest);
        else
            rest();
    });
}

void MediaRouter::PlayMedia(const QString &address)
{
    beginChoice();
    playMediaThen(address, [] {});
}

void MediaRouter::playMediaThen(const QString &address, const Step &next)
{
    const RouteDecision route = DecideRoute(address);
    switch (route.player) {
    case RoutePlayer::Engine:
        PlayOnEngine(route.address);
        break;
    case RoutePlayer::FlashVideo:
        playFlvThen(route.address, next);
        return;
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
        fetchThen(route.address, [this, next](const QString &page) {
            playSwf(VeohMovieAddress(page));
            next();
        });
        return;
    case RoutePlayer::TvLinksPage:
        fetchThen(route.address, [this, next](const QString &page) { playTvLinksPage(page, next); });
        return;
    }
    next();
}

void MediaRouter::playTvLinksPage(const QString &body, const Step &next)
{
    const TvLinksDecision page = DecideTvLinks(body);
    fromOutside(page.link);
    switch (page.action) {
    case TvLinksAction::GoogleVideoPlayer:
    case TvLinksAction::FlashVideo:
        // The page embeds a video player, or names a video: its link plays as Flash video.
        playFlvThen(page.link, [this, next] {
            kind_ = MediaKind::Flv;
            next();
        });
        return;
    case TvLinksAction::EngineDivx:
        PlayOnEngine(page.link);
        kind_ = MediaKind::Divx;
        break;
    case TvLinksAction::GubaMovie:
        fetchThen(page.link, [this, next](const QString &movie) {
            kind_ = MediaKind::Swf;
            playSwf(movie);
            next();
        });
        return;
    case TvLinksAction::FollowRedirects:
        // What plays is decided by the redirects the request follows.
        fetchThen(page.link, [next](const QString &) { next(); });
        return;
    }
    next();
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
    beginChoice();
    playFlvThen(address, [] {});
}

void MediaRouter::playFlvThen(const QString &address, const Step &next)
{
    if (isLocalPath(address)) {
        showInPlayerScene(address);
        next();
        return;
    }
    // A link cut from a site's page comes from outside; an address that needed no page is
    // played as it was given.
    resolveThen(std::make_shared<SiteLinkResolution>(address), choice_.get(), true,
                [this, next](const QString &link, bool fromPage) {
                    if (fromPage)
                        fromOutside(link);
                    showInPlayerScene(link);
                    next();
                },
                false, nullptr);
}

void MediaRouter::resolveThen(std::shared_ptr<SiteLinkResolution> resolution, QObject *context, bool viaRouter,
                              LinkStep then, bool fromPage, std::function<void(const QString &)> failed)
{
    if (resolution->done()) {
        then(resolution->link(), fromPage);
        return;
    }
    const SiteRequest request = resolution->request();
    const auto answered = [this, resolution, context, viaRouter, then, failed](const QString &body) {
        resolution->answer(body);
        resolveThen(resolution, context, viaRouter, then, true, failed);
    };
    if (viaRouter && !request.post) {
        // The player's pages, with what their redirects ask for.
        fetchThen(request.url, answered);
        return;
    }
    if (viaRouter && ++fetches_ == 1 && cb_.showFetching)
        cb_.showFetching(true);
    const auto settle = [this, answered, viaRouter, failed, url = request.url](const PageAnswer &answer) {
        if (viaRouter && --fetches_ == 0 && cb_.showFetching)
            cb_.showFetching(false);
        if (!answer.ok()) {
            viaRouter ? failChoice(pageFailureText(answer, url)) : failed(pageFailureText(answer, url));
            return;
        }
        if (viaRouter) {
            runStep([&] { answered(answer.body); });
            return;
        }
        try {
            answered(answer.body);
        } catch (const ProgramError &error) {
            failed(error.message());
        }
    };
    if (request.post)
        cb_.postForm(request.url, request.fields, context, settle);
    else
        cb_.fetchPage(request.url, context, nullptr, settle);
}

void MediaRouter::showInPlayerScene(const QString &address)
{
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

void MediaRouter::RewriteForDownload(const QString &address, bool thumbnailBefore,
                                     std::function<void(const QString &address, bool thumbnail)> then,
                                     std::function<void(const QString &message)> failed)
{
    CancelDownloadRewrite();
    downloadRewrite_ = std::make_unique<QObject>();
    QObject *context = downloadRewrite_.get();
    const DownloadRewritePlan plan = PlanDownloadRewrite(address, thumbnailBefore);
    const DownloadRewrite result = plan.result;
    // The download's own pages: what their redirects name is for a player, not for it.
    const auto finished = [this, then](const QString &link, bool thumbnail) {
        downloadRewrite_.reset();
        then(link, thumbnail);
    };
    const auto failure = [this, failed](const QString &message) {
        downloadRewrite_.reset();
        failed(message);
    };
    switch (plan.need) {
    case DownloadRewritePlan::Nothing:
        finished(result.address, result.thumbnail);
        return;
    case DownloadRewritePlan::TvLinksPage:
        cb_.fetchPage(result.address, context, nullptr,
                      [finished, failure, result](const PageAnswer &answer) {
                          if (!answer.ok()) {
                              failure(pageFailureText(answer, result.address));
                              return;
                          }
                          finished(DownloadLinkOfTvLinksPage(answer.body), result.thumbnail);
                      });
        return;
    case DownloadRewritePlan::SiteLink:
        resolveThen(std::make_shared<SiteLinkResolution>(result.address), context, false,
                    [finished, result](const QString &link, bool) { finished(link, result.thumbnail); }, false,
                    failure);
        return;
    }
}

void MediaRouter::CancelDownloadRewrite()
{
    downloadRewrite_.reset();
}
