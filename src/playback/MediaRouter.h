#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "playback/MediaKind.h"
#include "playback/SiteLinks.h"

class Core;
class QAction;
class QLabel;
class QWidget;
class TPlaybackNotice;
class TShockwaveFlashEx;

// What the user is told when a page behind a chosen item answers with an error status:
// the page's address and the server's answer ("HTTP/1.1 404 Not Found").
QString PageStatusText(int status, const QString &answer, const QString &url);

// Deciding how a chosen item plays and handing it to the player that plays it: the engine,
// the player scene, or the notice for a site's own Flash movie. Owns which player is
// active (the media kind) and the queue of what the page client's redirects asked for.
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

    // What the router needs from the rest of the window.
    struct Callbacks {
        std::function<Core *()> core;
        // A GET with the page client; throws on failure. Its redirects come back through
        // QueueRedirect while it runs.
        std::function<QString(const QString &url)> getPage;
        std::function<QString(const QString &url, const FormFields &fields)> postForm;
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

    MediaKind mediaKind() const { return kind_; }
    void SetMediaKind(MediaKind kind) { kind_ = kind; }

    // Plays an item chosen in the menu, by the routing rules of its address.
    void PlayMedia(const QString &address);
    void PlayOnEngine(const QString &address);
    void StartEngineRun(const QString &address);
    void PlayDownloaded(const QString &address);
    void playFlv(QString address);
    void playSwf(const QString &address);

    // A GET with the page client; what its redirects asked for is played when it returns,
    // also when it fails.
    QString FetchPage(const QString &url);
    SiteRequests Requests();
    // The page client's redirect notice: the client cannot be used again from inside it,
    // so what the redirect asks for waits in a queue until FetchPage returns. A notice
    // that comes while no FetchPage runs is not the router's and is ignored.
    void QueueRedirect(const QString &destination);
    void RunPendingRedirects();
    int pendingRedirects() const { return static_cast<int>(pendingRedirects_.size()); }

    // The address a download fetches for an address of the menu; `thumbnail` says whether
    // the download's picture is wanted and may be changed by the site's rules.
    QString RewriteForDownload(const QString &address, bool &thumbnail);

private:
    Core *core() const;

    Widgets w_;
    Callbacks cb_;
    MediaKind kind_ = MediaKind::None;
    QList<RedirectAction> pendingRedirects_;
    int requestDepth_ = 0; // > 0 while FetchPage waits for its page
};
