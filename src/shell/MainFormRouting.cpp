// The window's routing names, handed on to the media router.
#include "shell/MainForm.h"

#include "downloads/DownloadSession.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/FormPost.h"
#include "platform/Dialogs.h"
#include "platform/PageClient.h"
#include "playback/MediaRouter.h"
#include "shell/AppForms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

// While a page for the user's choice is on its way, Escape gives the choice up, whichever
// part of the window has the keyboard (the menu takes its keys before the window sees them).
class EscapeEndsTheFetch : public QObject
{
public:
    // The filter is a child of the window, so it is deleted with it. It keeps a reference to the
    // router, which the window also owns.
    EscapeEndsTheFetch(QWidget *window, MediaRouter &router)
        : QObject(window)
        , window_(window)
        , router_(router)
    {
    }

    // Installed on the application, it sees every object's events. It returns true, swallowing the
    // key, only for Escape pressed inside this window while the router is fetching; everything
    // else goes through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape
            || !router_.fetching())
            return false;
        const auto *widget = qobject_cast<QWidget *>(watched);
        // Keys aimed at other top-level windows, such as a dialog, or at objects that are not
        // widgets go on untouched.
        if (!widget || widget->window() != window_)
            return false;
        router_.CancelChoice();
        return true;
    }

private:
    QWidget *window_;
    MediaRouter &router_;
};

} // namespace

// Builds the media router from the window's widgets and callbacks. mediaKind and the play methods
// below use router_ without a check, so this must run before any of them.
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
    // Page fetches go through IdHTTP2, and the redirect notice and completion are moved on to it.
    callbacks.fetchPage = [this](const QString &url, QObject *context, MediaRouter::RedirectNotice onRedirect,
                                 PageDone done) { IdHTTP2->Fetch(url, context, std::move(onRedirect), std::move(done)); };
    callbacks.postForm = [](const QString &url, const FormFields &fields, QObject *context, PageDone done) {
        PostMultipartFormLater(url, fields, context, std::move(done));
    };
    callbacks.reportFailure = [](const QString &message) { ReportFailure(message); };
    callbacks.showFetching = [this](bool fetching) { ShowFetching(fetching); };
    // Reads PlayerMovieFile when called, so the router sees its current value rather than the one
    // at build time.
    callbacks.playerMovieFile = [this] { return PlayerMovieFile; };
    callbacks.fullscreen = [this] { return fullscreenControl().isOn(); };
    callbacks.volumeLevel = [this] { return volumeControl().level(); };
    callbacks.resetAspect = [this] { ResetAspect(); };
    callbacks.showPlaySymbol = [this](bool pauseSymbol) { ShowPlaySymbol(pauseSymbol); };
    callbacks.clearFlashPause = [this] { transportControl().Reset(); };
    callbacks.setLayoutPending = [this](bool on) { SetLayoutPending(on); };
    callbacks.hideMenuPlayer = [this] { HideMenuPlayer(); };
    router_ = std::make_unique<MediaRouter>(widgets, std::move(callbacks));
    // Installed on qApp so that Escape is seen before the focused widget handles it, the menu
    // included.
    qApp->installEventFilter(new EscapeEndsTheFetch(this, *router_));
}

MediaKind TMainForm::mediaKind() const { return router_->mediaKind(); }
// Whatever starts to play, the status timer starts with it, and Play after a stop starts it
// again.
void TMainForm::PlayMedia(const QString &address)
{
    // The transport keeps this lambda with its own copy of address, so Play after a stop repeats
    // this same call with the same address.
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
// Starts the engine run without handing anything to the transport, so Play after a stop does not
// come back here.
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
void TMainForm::FetchPage(const QString &url, std::function<void(const QString &body)> then)
{
    router_->FetchPage(url, std::move(then));
}

// Clears the status only if it still shows the connecting text, so a message set in the meantime
// is kept.
void TMainForm::ShowFetching(bool fetching)
{
    // One shared string is used both to show and to compare, so the two cannot drift apart.
    static const QString kConnecting = QStringLiteral("Connecting...");
    if (fetching)
        transportControl().ShowStatus(kConnecting);
    else if (time->text() == kConnecting)
        transportControl().ShowStatus(QString());
}

// The router's download rewrite is cancelled before the download itself. If the session does not
// exist yet, this call makes it.
void TMainForm::CancelDownload()
{
    router_->CancelDownloadRewrite();
    downloads().CancelDownload();
}

// The session is made once and then reused. Forms().dldForm is read only at that first call.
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
