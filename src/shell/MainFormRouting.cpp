// The window's routing names, handed on to the media router.
#include "shell/MainForm.h"

#include "downloads/DownloadSession.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/FormPost.h"
#include "platform/PageClient.h"
#include "playback/MediaRouter.h"
#include "shell/AppForms.h"

#include <QLabel>

void TMainForm::BuildRouter()
{
    MediaRouter::Widgets widgets;
    widgets.menuScene = Player;
    widgets.playerScene = flvplayer;
    widgets.swfNotice = swfNotice;
    widgets.playbackNotice = playbackNotice;
    widgets.statusText = time;
    widgets.videoPanel = videopanel;
    widgets.backdrop = Shape1;
    widgets.audioTrackZero = AudioTrack01;
    std::copy(std::begin(AudioTrack), std::end(AudioTrack), widgets.audioTracks);
    std::copy(std::begin(SubtitleTrack), std::end(SubtitleTrack), widgets.subtitleTracks);

    MediaRouter::Callbacks callbacks;
    callbacks.core = [this] { return core(); };
    callbacks.getPage = [this](const QString &url) { return IdHTTP2->Get(url); };
    callbacks.postForm = [](const QString &url, const FormFields &fields) { return PostMultipartForm(url, fields); };
    callbacks.playerMovieFile = [this] { return PlayerMovieFile; };
    callbacks.fullscreen = [this] { return fullscreenControl().isOn(); };
    callbacks.volumeLevel = [this] { return volumeControl().level(); };
    callbacks.resetAspect = [this] { ResetAspect(); };
    callbacks.showPlaySymbol = [this](bool pauseSymbol) { ShowPlaySymbol(pauseSymbol); };
    callbacks.clearFlashPause = [this] { transportControl().Reset(); };
    callbacks.setLayoutPending = [this](bool on) { SetLayoutPending(on); };
    callbacks.hideMenuPlayer = [this] { HideMenuPlayer(); };
    router_ = std::make_unique<MediaRouter>(widgets, std::move(callbacks));
}

MediaKind TMainForm::mediaKind() const { return router_->mediaKind(); }
// Whatever starts to play, the status timer starts with it, and Play after a stop starts it
// again.
void TMainForm::PlayMedia(const QString &address)
{
    transport_->ItemStarting([this, address] { PlayMedia(address); });
    router_->PlayMedia(address);
    WakeStatusTimer();
}
void TMainForm::PlayOnEngine(const QString &address)
{
    transport_->ItemStarting([this, address] { PlayOnEngine(address); });
    router_->PlayOnEngine(address);
    WakeStatusTimer();
}
void TMainForm::StartEngineRun(const QString &address)
{
    router_->StartEngineRun(address);
    WakeStatusTimer();
}
void TMainForm::PlayDownloaded(const QString &address)
{
    transport_->ItemStarting([this, address] { PlayDownloaded(address); });
    router_->PlayDownloaded(address);
    WakeStatusTimer();
}
void TMainForm::playFlv(QString address)
{
    transport_->ItemStarting([this, address] { playFlv(address); });
    router_->playFlv(std::move(address));
    WakeStatusTimer();
}
void TMainForm::playSwf(const QString &address)
{
    transport_->ItemStarting([this, address] { playSwf(address); });
    router_->playSwf(address);
}
QString TMainForm::FetchPage(const QString &url) { return router_->FetchPage(url); }
SiteRequests TMainForm::SiteRequestsOfWindow() { return router_->Requests(); }
void TMainForm::IdHTTP2Redirect(const QString &destination) { router_->QueueRedirect(destination); }
void TMainForm::RunPendingRedirects() { router_->RunPendingRedirects(); }

QString TMainForm::RewriteForDownload(const QString &address)
{
    return router_->RewriteForDownload(address, downloads().DownloadThumbnail);
}

void TMainForm::CancelDownload() { downloads().CancelDownload(); }

DownloadSession &TMainForm::downloads()
{
    // Made on first use: the download window is created after the main window.
    if (!downloads_) {
        DownloadSession::Hooks hooks;
        hooks.downloadFolder = [this] { return DownloadFolder; };
        hooks.showStatus = [this](const QString &text) { transportControl().ShowDownloadStatus(text); };
        downloads_ = std::make_unique<DownloadSession>(Forms().dldForm, std::move(hooks));
    }
    return *downloads_;
}
