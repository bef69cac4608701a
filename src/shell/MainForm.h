#pragma once
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "engine/EngineHost.h"
#include "playback/SeekBars.h"
#include "playback/SiteLinks.h"

class Core;
class TIniFile;
class TPageClient;
class TShockwaveFlashEx;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

// The main window. Its behaviour is spread over the subsystem folders, a file for each
// area: start-up and shutdown (shell/), the engine's displays, transport, routing and
// layout (playback/).
class TMainForm : public QWidget, public EngineHost
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- start-up and shutdown (shell/MainForm.cpp, shell/StartUp.cpp)
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CheckVersion(int counter);
    void LoadSettings();
    void SaveSettings();
    void SetTopmost(bool on);
    // The page client's redirect notice (filled in by the site link resolution).
    void IdHTTP2Redirect(const QString &destination);

    // --- the engine's displays (playback/EngineDisplay.cpp)
    void ShowEngineState() override;
    void ShowEnginePosition() override;
    void ShowEngineProgress() override;
    void RefreshEnginePosition() override;
    void ResumeIfPaused();
    EngineOptions ReadEngineOptions() override;
    quint64 PrepareVideoSurface() override;
    void SetStatusText(const QString &text) override;
    void ShowTrackItem(bool audio, int k) override;
    void HideMenuPlayer() override;
    void SetResumePercent(int percent) override;
    void SendToEngine(const QString &text);

    // --- transport (playback/Transport.cpp)
    void Button1Click();
    void Button2Click();
    void SetVolume(int level);
    void AspectClick(QAction *item);
    void AudioTrackClick(int n);
    void SubtitleTrackClick(int n);
    void Next1Click();

    // --- the scenes' commands (flash/MenuCommands.cpp)
    void PlayerFSCommand(const QString &command, const QString &argument);
    void AddLocalFile();
    void ShowWizard();
    void ShowAbout();
    void ShowOptions();
    void StartDownloadCommand(const QString &argument);
    QString RewriteForDownload(const QString &address);
    void CancelDownload();
    void PlayerClick();
    void PlayerMouseMove(int x, int y);
    void LoadMenu();

    // --- routing (playback/Routing.cpp, playback/EngineRouting.cpp)
    void PlayMedia(const QString &address);
    void PlayOnEngine(const QString &address);
    void StartEngineRun(const QString &address);
    void PlayDownloaded(const QString &address);
    void playFlv(QString address);
    void playSwf(const QString &address);
    // Page fetches of the window: the page client, then what its redirects asked for.
    QString FetchPage(const QString &url);
    SiteRequests SiteRequestsOfWindow();
    void RunPendingRedirects();

    // --- fullscreen (playback/Fullscreen.cpp)
    void fullscreen1Click();
    void SetFullscreen(bool on);
    void SetVideoCursor(bool visible);

    // --- layout (playback/Layout.cpp)
    void ArrangeSkin();
    void LayoutVideo() override;
    void PlaybackEnded() override;
    void Timer2Timer();
    void mousetimerTimer();
    void ShowLogWindow1Click();

    // --- controls
    QWidget *topbar = nullptr;
    QWidget *bottombar = nullptr;
    QWidget *controls = nullptr;
    QWidget *controlspan = nullptr;
    QWidget *Shape1 = nullptr;         // black backdrop of the video area
    QWidget *videopanel = nullptr;
    QWidget *engineSurface = nullptr;  // native child the engine draws into
    QLabel *time = nullptr;
    QWidget *Panel3 = nullptr;          // holds the windowed seek bar
    QLabel *pbar = nullptr;             // windowed seek bar, 254 x 10
    QWidget *fullscreenpan = nullptr;   // the fullscreen control bar, 350 x 60
    QWidget *pospan = nullptr;          // holds the fullscreen seek bar
    QLabel *pbarfs = nullptr;           // fullscreen seek bar, 149 x 10
    QLabel *time2 = nullptr;            // status text of the fullscreen bar
    QToolButton *Image3 = nullptr;     // opens PopupMenu2
    TShockwaveFlashEx *Player = nullptr;     // the menu scene
    TShockwaveFlashEx *flvplayer = nullptr;  // the video player scene
    QLabel *swfNotice = nullptr;             // shown for a site's own Flash movie

    QMenu *PopupMenu1 = nullptr;
    QAction *fullscreen1 = nullptr;
    QMenu *AudioChannels = nullptr;
    QAction *AudioTrack[5] = {};       // AudioTrack11 .. AudioTrack51
    QAction *Next1 = nullptr;
    QMenu *Subtitles = nullptr;
    QAction *SubtitleTrack[5] = {};    // SubtitleTrack11 .. SubtitleTrack51
    QActionGroup *aspectGroup = nullptr;
    QAction *Automatic1 = nullptr;
    QAction *Force1691 = nullptr;
    QAction *Force431 = nullptr;
    QAction *Options2 = nullptr;

    QMenu *PopupMenu2 = nullptr;
    QMenu *Player1 = nullptr;
    QAction *Play1 = nullptr;
    QAction *Stop1 = nullptr;
    QAction *SwitchFullscreen1 = nullptr;
    QAction *AlwayOnTop1 = nullptr;
    QAction *Options1 = nullptr;
    QAction *Playlistwizard1 = nullptr;
    QAction *About1 = nullptr;
    QAction *ShowLogWindow1 = nullptr;
    QAction *Exit1 = nullptr;

    QTimer *Timer2 = nullptr;
    QTimer *mousetimer = nullptr;

    // --- program state
    std::unique_ptr<TIniFile> settings;  // the settings file, open for the window's life
    TPageClient *IdHTTP2 = nullptr;      // the page client
    static constexpr int OwnVersionNumber = 1700;
    int ServerVersion = 0;
    bool UpdateAvailable = false;
    QString MenuMovieFile;
    QString PlayerMovieFile;
    QString DownloadFolder;               // always ends in a separator
    QString commandLineArgument;          // a playlist file to offer to User TV
    // The picture and buffer settings as the options dialog last set them.
    int brightnessCopy = -85;
    int contrastCopy = 0;
    int saturationCopy = 0;
    int cacheCopy = 1;

    // --- the download being prepared or under way
    bool DownloadActive = false;
    bool CancelRequested = false;
    bool DownloadThumbnail = false;
    QStringList DownloadRecord;   // address, picture address, title
    QString DownloadAddress;
    QString DownloadTitle;

    // --- playback state
    QString mediaKind;
    bool layoutPending = false;
    bool fullscreen = false;
    int volumeLevel = 100;
    bool flashPaused = false;
    bool seekDragging = false;
    bool volumeDragging = false;
    int resumePercent = 0;
    int loadedWidth = 0;                // loaded part of the windowed seek bar, pixels
    struct SavedBounds {
        QRect window;
        QRect panel;
    } savedBounds;
    QPoint lastPointer;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void EnterFullscreen();
    void LeaveFullscreen();
    void BuildControls();
    void BuildScenes();
    void BuildSeekBars();
    void ReadPlayerFields();
    void BuildMenus();
    Core *core() const;

    QList<RedirectAction> pendingRedirects_;
    SeekBarPictures windowedBar_;
    SeekBarPictures fullscreenBar_;
    bool shown_ = false;
    bool destroyed_ = false;
};
