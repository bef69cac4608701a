#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "platform/PageAnswer.h"

#include "playback/MediaKind.h"
#include "playback/SiteLinks.h"

class Core;
class QAction;
class QLabel;
class QObject;
class QWidget;
class TPlaybackNotice;
class TShockwaveFlashEx;

// What the user is told when a page behind a chosen item answers with an error status:
// the page's address and the server's answer ("HTTP/1.1 404 Not Found").
QString PageStatusText(int status, const QString &answer, const QString &url);

// Deciding how a chosen item plays and handing it to the player that plays it: the engine,
// the player scene, or the notice for a site's own Flash movie. Owns which player is
// active (the media kind) and the pages fetched for the user's choice under way.
//
// Pages are fetched without waiting: a route that needs one goes on when it arrives, in the
// same order of steps as if it had waited. One choice is under way at a time: a newer one,
// Stop or Escape ends it, and nothing of it (its pages, what its redirects asked for) acts
// afterwards.
class MediaRouter
{
public:
    // The controls the router shows, hides and fills.
    struct Widgets {
        TShockwaveFlashEx *menuScene = nullptr;    // Player
        TShockwaveFlashEx *playerScene = nullptr;  // flvplayer
        QLabel *swfNotice = nullptr;
        TPlaybackNotice *playbackNotice = nullptr;
        QLabel *statusText = nullptr;              // time
        QWidget *videoPanel = nullptr;
        QWidget *backdrop = nullptr;               // Shape1
        // The track items of the video menu, which belong to the item that plays.
        QAction *audioTrackZero = nullptr;         // AudioTrack01
        QAction *audioTracks[5] = {};
        QAction *subtitleTracks[5] = {};
    };

    using RedirectNotice = std::function<void(const QString &destination)>;

    // What the router needs from the rest of the window.
    struct Callbacks {
        std::function<Core *()> core;
        // A GET with the page client that does not wait (TPageClient::Fetch): each redirect
        // is reported to onRedirect before it is followed; done is not called once context
        // has gone.
        std::function<void(const QString &url, QObject *context, RedirectNotice onRedirect, PageDone done)> fetchPage;
        // A form post that does not wait (PostMultipartFormLater).
        std::function<void(const QString &url, const FormFields &fields, QObject *context, PageDone done)> postForm;
        // A failure of the choice under way, after the step that failed: told to the user.
        std::function<void(const QString &message)> reportFailure;
        // A page for the user's choice is on its way (true), or no longer (false).
        std::function<void(bool fetching)> showFetching;
        std::function<QString()> playerMovieFile;
        std::function<bool()> fullscreen;
        std::function<int()> volumeLevel;
        std::function<void()> resetAspect;
        std::function<void(bool pauseSymbol)> showPlaySymbol;
        // Every video starts playing: the player scene's pause state is cleared.
        std::function<void()> clearFlashPause;
        std::function<void(bool)> setLayoutPending;
        std::function<void()> hideMenuPlayer;
    };

    MediaRouter(const Widgets &widgets, Callbacks callbacks);
    ~MediaRouter();

    MediaKind mediaKind() const { return kind_; }
    void SetMediaKind(MediaKind kind) { kind_ = kind; }

    // Plays an item chosen in the menu, by the routing rules of its address. A new choice:
    // the one under way ends.
    void PlayMedia(const QString &address);
    void PlayOnEngine(const QString &address);
    void StartEngineRun(const QString &address);
    void PlayDownloaded(const QString &address);
    // Plays a video in the player scene, its address resolved through the site's pages
    // first where it names one. A new choice: the one under way ends.
    void playFlv(QString address);
    void playSwf(const QString &address);

    // Ends the choice under way (Stop, Escape): its pages are dropped, nothing of it acts.
    void CancelChoice();
    // Whether a page for the choice under way is on its way.
    bool fetching() const { return fetches_ > 0; }

    // A GET for the choice under way: what its redirects asked for plays when it has
    // returned (also when it failed), then `then` gets the page. A failure ends the choice
    // and is reported.
    void FetchPage(const QString &url, std::function<void(const QString &body)> then);
    // How many of what redirects asked for are still to play.
    int pendingRedirects() const { return pendingRedirects_; }

    // The address a download fetches for an address of the menu, and whether the download's
    // picture is wanted (from thumbnailBefore by the site's rules), given to `then` once the
    // pages it needs have come. A failure is given to `failed` instead. A newer call, or
    // CancelDownloadRewrite, drops the one under way.
    void RewriteForDownload(const QString &address, bool thumbnailBefore,
                            std::function<void(const QString &address, bool thumbnail)> then,
                            std::function<void(const QString &message)> failed);
    void CancelDownloadRewrite();

private:
    using Step = std::function<void()>;
    using PageStep = std::function<void(const QString &body)>;

    Core *core() const;
    // A new choice begins: the one under way ends.
    void beginChoice();
    void playMediaThen(const QString &address, const Step &next);
    void playFlvThen(const QString &address, const Step &next);
    void showInPlayerScene(const QString &address);
    void playTvLinksPage(const QString &page, const Step &next);
    // The fetch of the choice under way, with its redirects played after it.
    void fetchThen(const QString &url, const PageStep &then);
    void runRedirectsThen(std::shared_ptr<QList<RedirectAction>> actions, const Step &next);
    // Resolves a site's link step by step; fromPage says whether a page was fetched.
    // viaRouter: its pages are the choice's (their redirects play, a failure ends the
    // choice); else they are quiet and a failure goes to failed.
    using LinkStep = std::function<void(const QString &link, bool fromPage)>;
    void resolveThen(std::shared_ptr<SiteLinkResolution> resolution, QObject *context, bool viaRouter, LinkStep then,
                     bool fromPage, std::function<void(const QString &message)> failed);
    // Runs a step of the choice under way; what it throws ends the choice and is reported.
    void runStep(const Step &step);
    void failChoice(const QString &message);

    Widgets w_;
    Callbacks cb_;
    MediaKind kind_ = MediaKind::None;
    // What the fetches of the choice under way are for: they end with it.
    std::unique_ptr<QObject> choice_;
    std::unique_ptr<QObject> downloadRewrite_;
    int fetches_ = 0;
    int pendingRedirects_ = 0;
};
