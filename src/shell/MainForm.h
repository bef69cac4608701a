#pragma once
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "engine/EngineHost.h"
#include "playback/FullscreenControl.h"
#include "playback/MediaKind.h"
#include "playback/PlayerSceneBridge.h"
#include "playback/SeekBarControl.h"
#include "playback/SeekBars.h"
#include "playback/SiteLinks.h"
#include "playback/SkinLayout.h"
#include "playback/TransportControl.h"
#include "playback/VideoMenuControl.h"
#include "playback/VolumeControl.h"
#include "playback/WindowChrome.h"

class Core;
class TIniFile;
class TPageClient;
class TShockwaveFlashEx;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class TSkinImage;
class TPlaybackNotice;
class TOptionsFrm;
class EngineDisplay;
class EngineSurface;
class MediaRouter;
class DownloadSession;

// The main window, where the program is put together: it builds the controls, owns the
// controllers of playback/ (each with its own state and just the widgets it touches) and
// wires them to each other. Its handlers keep their familiar names and hand the work on
// to the controller of their area (shell/MainForm<Area>.cpp); start-up and shutdown and
// the scenes' command dispatcher live in shell/ itself.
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
    // Counts the start; every fifth start asks the service for its version, in the
    // background.
    void CheckVersion(int counter);
    // The service's answer: a newer version brings the notice; a failure says so.
    void TakeVersionAnswer(bool ok, const QString &body);
    // The steps of the start that wait until the window is drawn: the file type, the
    // version check.
    void AfterShown();
    void LoadSettings();
    void SaveSettings();
    void SetTopmost(bool on);
    // Listens to the options dialog and lends it the settings file.
    void ConnectOptions(TOptionsFrm &options);

    // --- the engine's displays (shell/MainFormEngine.cpp, handed on to playback/EngineDisplay)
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
    void ShowCurrentAudioTrack(int id) override;
    void ShowPlaybackFailure(EngineFailure why) override;
    void SendToEngine(const QString &text);
    // A fresh native surface for the engine, made under the window as it is now.
    void BuildEngineSurface();
    EngineDisplay &engineDisplay() const { return *engineDisplay_; }

    // --- transport, the video menu, seek bars, volume and the player scene's tick
    // (playback/TransportControl, VideoMenuControl, SeekBarControl, VolumeControl,
    // PlayerSceneBridge; the handlers below forward to them: shell/MainFormTransport.cpp)
    TransportControl &transportControl() { return *transport_; }
    VideoMenuControl &videoMenuControl() { return *videoMenu_; }
    SeekBarControl &seekBarControl() { return *seekBars_; }
    const SeekBarControl &seekBarControl() const { return *seekBars_; }
    VolumeControl &volumeControl() { return *volume_; }
    PlayerSceneBridge &playerSceneBridge() { return *playerScene_; }
    void Button1Click();
    void Button2Click();
    // The user's Stop (the buttons, the menu item, the media key): the choice whose page is
    // on its way ends too.
    void StopClicked();
    void SetVolume(int level);
    void AspectClick(QAction *item);
    void AudioTrackClick(int n);
    void SubtitleTrackClick(int n);
    void Next1Click();
    void FormKeyDown(int key);
    void ShowPlaySymbol(bool pauseSymbol);   // both play buttons: play or pause symbol
    // The player scene could not load or play its video: back to the menu, with the error.
    void FlashVideoFailed(const QString &reason);
    void ResetAspect();                      // "Automatic Aspect", for the menu and the engine
    void UpdateVideoMenu();                  // PopupMenu1 offers what applies to what plays
    // seek bars and volume sliders
    void pbarMouseDown();
    void pbarMouseMove(int x);
    void pbarMouseUp(int x);
    void pbarfsMouseMove(int x);
    void pbarfsMouseUp(int x);
    void DragSeekKnob(int percent);
    SeekScale WindowedSeekScale() const;
    SeekScale FullscreenSeekScale() const;
    int LoadedPercent() const;
    void volumebuttonClick();
    void Image5Click();
    void volumescrollMouseDown();
    void volumescrollMouseMove(int y);
    void volumescrollMouseUp(int y);
    void DrawVolumeKnob(int top);

    // --- the scenes' commands (shell/MenuCommands.cpp)
    void PlayerFSCommand(const QString &command, const QString &argument);
    void AddLocalFile();
    void ShowWizard();
    void ShowAbout();
    void ShowOptions();
    void StartDownloadCommand(const QString &argument);
    void CancelDownload();
    void LoadMenu();

    // --- routing (shell/MainFormRouting.cpp, handed on to playback/MediaRouter)
    void PlayMedia(const QString &address);
    void PlayOnEngine(const QString &address);
    void StartEngineRun(const QString &address);
    void PlayDownloaded(const QString &address);
    void playFlv(QString address);
    void playSwf(const QString &address);
    // A page fetch for the choice under way: the page client, then what its redirects
    // asked for, then `then` with the page.
    void FetchPage(const QString &url, std::function<void(const QString &body)> then);
    // Shows "Connecting..." while a page for the user's choice is on its way.
    void ShowFetching(bool fetching);
    MediaRouter &router() const { return *router_; }
    // Which player is active, as the router last set it.
    MediaKind mediaKind() const;

    // --- skin layout, fullscreen and window chrome: forwarders to the controllers below
    // (shell/MainFormLayout.cpp)
    TSkinLayout &skinLayout() const { return *skinLayout_; }
    TFullscreenControl &fullscreenControl() const { return *fullscreenControl_; }
    TWindowChrome &windowChrome() const { return *windowChrome_; }

    // --- fullscreen
    void fullscreen1Click();
    void SetFullscreen(bool on);
    void SetVideoCursor(bool visible);
    // The monitor fullscreen uses: its position in the system's list and its bounds.
    int FullscreenMonitor(QRect &bounds, bool &chosenIsPrimary);

    // --- window chrome
    void ResetButtonFrames();
    void VideoMouseMove(QPoint at);
    void VideoClick();
    void VideoDoubleClick();
    void Image4MouseDown(QPoint at);
    void Image4MouseMove(QPoint at);
    void Image4MouseUp();
    void sizerMouseDown();
    void sizerMouseMove();
    void sizerMouseUp();
    void BarMouseDown(QPoint globalAt);
    void BarMouseMove(QPoint globalAt);
    void BarMouseUp();
    void Image3Click();
    void AlwayOnTop1Click();
    void PlaceVolumeAndClose();
    // The pop-ups are windows of their own: their places in the main window's terms.
    QPoint PlaceOf(const QWidget *overlay) const;
    void PlaceAt(QWidget *overlay, QPoint inWindow);
    // The height of the video area in the normal window: VH.
    int videoAreaHeight() const;

    // --- layout
    void ArrangeSkin();
    void LayoutVideo() override;
    void PlaybackEnded() override;
    void Timer2Timer();   // the player-scene bridge's tick
    void mousetimerTimer();
    // Timer2 ticks only while there is something for it to do (an engine run, a video in
    // the player scene, a layout asked for); this starts it when there is.
    void WakeStatusTimer();
    bool StatusTickNeeded() const;
    void SetLayoutPending(bool on);
    void ShowLogWindow1Click();

    // --- controls
    QWidget *Panel4 = nullptr;           // background panel, fills the window
    TSkinImage *Image8 = nullptr;        // its stretched picture
    QWidget *topbar = nullptr;
    TSkinImage *Image11 = nullptr;       // the top bar's picture
    QWidget *menupan = nullptr;
    TSkinImage *Image3 = nullptr;        // menu button, opens PopupMenu2
    QWidget *closepan = nullptr;
    TSkinImage *closebutton = nullptr;
    QWidget *bottombar = nullptr;
    TSkinImage *Image10 = nullptr;       // the bottom bar's picture
    QWidget *controls = nullptr;
    TSkinImage *Image12 = nullptr;       // the control bar's picture
    QWidget *controlspan = nullptr;      // the controls group, 481 wide
    TSkinImage *controlsimg = nullptr;
    TSkinImage *playbutton = nullptr;
    TSkinImage *stopbutton = nullptr;
    TSkinImage *volumebutton = nullptr;
    TSkinImage *playholder = nullptr;    // hidden: the play symbol's strip
    TSkinImage *pauseholder = nullptr;   // hidden: the pause symbol's strip
    TSkinImage *Image1 = nullptr;        // the picture behind `time`
    QLabel *time = nullptr;
    TSkinImage *sizer = nullptr;         // resize grip, 12 x 26
    QWidget *Shape1 = nullptr;           // black backdrop of the video area
    QWidget *videopanel = nullptr;
    QWidget *engineSurface = nullptr;    // native child the engine draws into
    QWidget *Panel3 = nullptr;           // holds the windowed seek bar
    TSkinImage *pbar = nullptr;          // windowed seek bar, 254 x 10
    QWidget *fullscreenpan = nullptr;    // the fullscreen control bar, 350 x 60 (own window)
    TSkinImage *Image4 = nullptr;        // its background picture
    TSkinImage *fsplay = nullptr;
    TSkinImage *fsstop = nullptr;
    QWidget *pospan = nullptr;           // holds the fullscreen seek bar
    TSkinImage *pbarfs = nullptr;        // fullscreen seek bar, 149 x 10
    TSkinImage *Image14 = nullptr;       // the picture behind `time2`
    TSkinImage *time2 = nullptr;         // status text of the fullscreen bar
    TSkinImage *Image5 = nullptr;        // volume button of the fullscreen bar
    QWidget *volume = nullptr;           // volume pop-up of the control bar (own window)
    TSkinImage *volumescroll = nullptr;
    QWidget *volume2 = nullptr;          // volume pop-up of the fullscreen bar (own window)
    TSkinImage *Image7 = nullptr;
    TShockwaveFlashEx *Player = nullptr;     // the menu scene
    TShockwaveFlashEx *flvplayer = nullptr;  // the video player scene
    QLabel *swfNotice = nullptr;             // shown for a site's own Flash movie
    TPlaybackNotice *playbackNotice = nullptr;  // why an item could not be played

    QMenu *PopupMenu1 = nullptr;
    QAction *fullscreen1 = nullptr;
    QMenu *AudioChannels = nullptr;
    QAction *AudioTrack01 = nullptr;   // "Audio Track 0", for files that number tracks from 0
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

    // --- the download being prepared or under way: its flags and record
    DownloadSession &downloads();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildControls();
    void BuildScenes();
    void BuildSeekBars();
    void BuildFullscreenBar();
    void BuildVolume();
    // The transport's controllers, given their widgets (shell/MainFormTransport.cpp).
    void BuildTransport();
    void ConnectChrome();
    void BuildLayoutControllers();
    // The media router and the engine's display, built with the controls they use.
    void BuildRouter();
    void BuildEngineDisplay();
    void BuildMenus();
    Core *core() const;

    std::unique_ptr<TSkinLayout> skinLayout_;
    std::unique_ptr<TFullscreenControl> fullscreenControl_;
    std::unique_ptr<TWindowChrome> windowChrome_;
    std::unique_ptr<SeekBarControl> seekBars_;
    std::unique_ptr<VolumeControl> volume_;
    std::unique_ptr<VideoMenuControl> videoMenu_;
    std::unique_ptr<TransportControl> transport_;
    std::unique_ptr<PlayerSceneBridge> playerScene_;
    std::unique_ptr<EngineSurface> surface_;
    std::unique_ptr<EngineDisplay> engineDisplay_;
    std::unique_ptr<MediaRouter> router_;
    std::unique_ptr<DownloadSession> downloads_;
    bool shown_ = false;
    bool destroyed_ = false;
};
