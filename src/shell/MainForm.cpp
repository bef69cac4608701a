/*
 * Builds the frameless, skinned main window and wires its pieces together. The constructor runs
 * the Build steps in a fixed order because later steps use widgets made by earlier ones.
 * BuildFullscreenBar copies playholder's strip, which BuildControls makes. BuildScenes hands
 * PopupMenu1, which BuildMenus makes, to both scenes. Two timers are then created but not started,
 * and the video scene's readyStateChange reaches WakeStatusTimer through a queued connection, so
 * the wake runs only after the handler that set the media kind has returned. FormCreate runs last,
 * and FormShow runs once, on the first show.
 */
#include "shell/MainForm.h"

#include "downloads/DownloadSession.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/EngineDisplay.h"
#include "playback/EngineSurface.h"
#include "playback/MediaRouter.h"
#include "playback/PlaybackNotice.h"
#include "playback/ProgressiveStream.h"
#include "settings/OptionsForm.h"
#include "platform/DialogOwner.h"
#include "platform/PageClient.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"
#include "settings/SettingsFile.h"
#include "shell/AppForms.h"
#include "shell/OwnedWindows.h"
#include "windows/LogForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QKeyEvent>

// Do not reorder the Build calls: BuildFullscreenBar reads playholder->pixmap(), BuildScenes gives
// each scene PopupMenu1 and puts them in videopanel, and the flvplayer connection below needs the
// scene BuildScenes made.
TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vistrella"));
    // With delete-on-close off, close() does not delete the form; closeEvent ends the program
    // instead.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Boxes asked for without a window of their own belong to this one.
    Dialogs::SetMainWindow(this);
    BuildControls();
    BuildSeekBars();
    BuildFullscreenBar();
    BuildVolume();
    BuildMenus();
    BuildScenes();
    BuildTransport();
    ConnectChrome();
    BuildRouter();
    BuildEngineDisplay();

    // The interval is set but the timer is not started; WakeStatusTimer starts it only when a tick
    // has work to do.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
    // Also not started here; like Timer2 it ticks once a second once something starts it.
    mousetimer = new QTimer(this);
    mousetimer->setObjectName(QStringLiteral("mousetimer"));
    mousetimer->setInterval(1000);
    connect(mousetimer, &QTimer::timeout, this, &TMainForm::mousetimerTimer);
    // Every video of the player scene starts with a load of the scene (the media kind is
    // set right after it, whichever way the video came).
    connect(flvplayer, &TShockwaveFlashEx::readyStateChange, this, [this] { WakeStatusTimer(); },
            Qt::QueuedConnection);
    BuildLayoutControllers();

    // Parented to the form, so Qt deletes the page client together with the window.
    IdHTTP2 = new TPageClient(this);

    // Runs after every control, controller, timer and the page client exist, so FormCreate may use
    // any of them.
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The destructor body runs before the unique_ptr members and the Qt children are destroyed, so
    // FormDestroy still sees every controller and widget alive.
    FormDestroy();
}

Core *TMainForm::core() const
{
    // The form keeps no pointer of its own; each call asks for the process-wide Core instance.
    return Core::instance();
}

namespace {
// A skin picture that stretches with its control.
TSkinImage *stretchedPicture(QWidget *parent, const char *name, const QString &file, QSize designSize)
{
    // The picture is rendered once at designSize; setScaledContents lets it stretch when the image
    // is later resized, so a bar picture rendered 64 wide can fill a bar of any width.
    auto *image = new TSkinImage(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->setPixmap(SkinPicture(file, designSize));
    image->setScaledContents(true);
    image->setGeometry(QRect(QPoint(0, 0), designSize));
    return image;
}

// A fixed skin picture at a place.
TSkinImage *fixedPicture(QWidget *parent, const char *name, const QString &file, QRect place)
{
    // Rendered at exactly the place's size and not scaled, so the place must match the artwork's
    // design size.
    auto *image = new TSkinImage(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->setPixmap(SkinPicture(file, place.size()));
    image->setGeometry(place);
    return image;
}

QSize stripSize(QSize frame)
{
    // A button strip holds three frames side by side at the frame's height: a 30 x 20 frame gives
    // a 90 x 20 strip.
    return QSize(frame.width() * 3, frame.height());
}

void styleStatusText(QLabel *label)
{
    // A pixel size, unlike a point size, keeps the text 10 pixels high whatever the screen's
    // resolution, so it fits the fixed time fields.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0xee, 0xf3, 0xfb));
    label->setPalette(pal);
}

// A pop-up over the window: a frameless window of its own that belongs to the main
// window, so it shows above the engine's picture and above the scenes (a native child
// could not be drawn in a window that also holds the scenes). Its position is kept in
// screen coordinates.
QWidget *overlayWindow(QWidget *owner, const char *name, QSize size)
{
    // A Tool window with an owner stays above it; together with WA_ShowWithoutActivating and the
    // no-focus flag, showing the pop-up leaves keyboard focus with the main window.
    auto *w = new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    w->setObjectName(QString::fromLatin1(name));
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setFixedSize(size);
    // The corners the rounded artwork leaves free.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(0x0a, 0x0e, 0x16));
    w->setPalette(pal);
    return w;
}
} // namespace

// The window is frameless, so the skin's top bar stands in for a title bar and the sizer for a
// resize border.
void TMainForm::BuildControls()
{
    using namespace SkinSize;
    setWindowFlag(Qt::FramelessWindowHint);
    // StrongFocus lets the form take focus by click and tab, so keyPressEvent receives the
    // transport keys.
    setFocusPolicy(Qt::StrongFocus);
    resize(550, 390);
    // Small enough to tuck away, large enough that every control stays within reach.
    setMinimumSize(SkinSize::MinimumWindow);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x0a, 0x0e, 0x16));
    pal.setColor(QPalette::WindowText, QColor(0xee, 0xf3, 0xfb));
    setPalette(pal);

    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // Image8 is rendered at 64 x 64 and stretched over all of Panel4.
    Image8 = stretchedPicture(Panel4, "Image8", QStringLiteral("background.svg"), QSize(64, 64));

    // Makes a fixed-height strip whose picture is rendered 64 wide at the strip's height and
    // stretched; the picture comes back through the reference, so topbar, for example, sets
    // Image11 as it is built.
    const auto bar = [this](const char *name, int height, TSkinImage *&picture, const char *pictureName,
                            const QString &file) {
        auto *w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(name));
        w->setFixedHeight(height);
        picture = stretchedPicture(w, pictureName, file, QSize(64, height));
        return w;
    };
    topbar = bar("topbar", BarHeight, Image11, "Image11", QStringLiteral("topbar.svg"));
    bottombar = bar("bottombar", BarHeight, Image10, "Image10", QStringLiteral("bottombar.svg"));
    controls = bar("controls", ControlBarHeight, Image12, "Image12", QStringLiteral("controlbar.svg"));

    menupan = new QWidget(topbar);
    menupan->setObjectName(QStringLiteral("menupan"));
    menupan->setGeometry(QRect(QPoint(4, 1), MenuFrame));
    Image3 = TSkinButton::Create(menupan, QStringLiteral("Image3"),
                                 SkinPicture(QStringLiteral("menu.svg"), stripSize(MenuFrame)), QPoint(0, 0));
    closepan = new QWidget(topbar);
    closepan->setObjectName(QStringLiteral("closepan"));
    closepan->setGeometry(QRect(QPoint(0, 1), CloseFrame));
    closebutton = TSkinButton::Create(closepan, QStringLiteral("closebutton"),
                                      SkinPicture(QStringLiteral("close.svg"), stripSize(CloseFrame)), QPoint(0, 0));

    controlspan = new QWidget(controls);
    controlspan->setObjectName(QStringLiteral("controlspan"));
    // The fixed size keeps the child coordinates below valid: play at x 6, stop at 38, the time
    // field at 330, volume at 446.
    controlspan->setFixedSize(ControlsGroupWidth, ControlBarHeight);
    controlsimg = fixedPicture(controlspan, "controlsimg", QStringLiteral("controlsgroup.svg"),
                               QRect(0, 0, ControlsGroupWidth, ControlBarHeight));
    // Each strip is rendered once; playStrip is shared by playbutton and playholder.
    const QPixmap playStrip = SkinPicture(QStringLiteral("play.svg"), stripSize(PlayFrame));
    const QPixmap pauseStrip = SkinPicture(QStringLiteral("pause.svg"), stripSize(PlayFrame));
    playbutton = TSkinButton::Create(controlspan, QStringLiteral("playbutton"), playStrip, QPoint(6, 3));
    stopbutton = TSkinButton::Create(controlspan, QStringLiteral("stopbutton"),
                                     SkinPicture(QStringLiteral("stop.svg"), stripSize(PlayFrame)), QPoint(38, 3));
    // The holders sit where playbutton is and only keep the play and pause strips; they are hidden
    // at once so they never show over the real button.
    playholder = TSkinButton::Create(controlspan, QStringLiteral("playholder"), playStrip, QPoint(6, 3));
    pauseholder = TSkinButton::Create(controlspan, QStringLiteral("pauseholder"), pauseStrip, QPoint(6, 3));
    playholder->parentWidget()->hide();
    pauseholder->parentWidget()->hide();
    Image1 = fixedPicture(controlspan, "Image1", QStringLiteral("timefield.svg"), QRect(330, 7, 112, 21));
    time = new QLabel(controlspan);
    time->setObjectName(QStringLiteral("time"));
    // The label sits 2 pixels inside Image1 on every side: Image1 at 330,7 and 112 x 21 gives
    // 332,9 and 108 x 17.
    time->setGeometry(332, 9, 108, 17);
    styleStatusText(time);
    volumebutton = TSkinButton::Create(controlspan, QStringLiteral("volumebutton"),
                                       SkinPicture(QStringLiteral("volume.svg"), stripSize(VolumeFrame)),
                                       QPoint(446, 6));

    // The event filter routes Shape1's events to eventFilter.
    Shape1 = new QWidget(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette black = Shape1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Shape1->setPalette(black);
    Shape1->installEventFilter(this);

    // The engine's colour key is red 1, green 1, blue 1: the panel shows it too.
    videopanel = new QWidget(this);
    videopanel->setObjectName(QStringLiteral("videopanel"));
    videopanel->setAutoFillBackground(true);
    // Mouse tracking makes moves arrive without a button held down.
    videopanel->setMouseTracking(true);
    QPalette key = videopanel->palette();
    key.setColor(QPalette::Window, QColor(1, 1, 1));
    videopanel->setPalette(key);
    videopanel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup needs screen coordinates, so the click position is mapped from the panel to global
    // coordinates first.
    connect(videopanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(videopanel->mapToGlobal(pos)); });
    videopanel->installEventFilter(this);

    BuildEngineSurface();

    // Placed at the origin here; its resize cursor shows where the grip can be dragged.
    sizer = fixedPicture(this, "sizer", QStringLiteral("grip.svg"), QRect(QPoint(0, 0), Grip));
    sizer->setCursor(Qt::SizeFDiagCursor);
}

void TMainForm::BuildSeekBars()
{
    using namespace SkinSize;
    // The seek panel lies between the stop button and the time field, and the bar sits 1 pixel in
    // from the panel's left edge.
    Panel3 = new QWidget(controlspan);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(66, 12, SeekPanelWidth, SeekBar.height());
    pbar = new TSkinImage(Panel3);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setGeometry(QRect(QPoint(1, 0), SeekBar));
}

void TMainForm::BuildFullscreenBar()
{
    using namespace SkinSize;
    // The floating bar of fullscreen; it shows only in fullscreen.
    fullscreenpan = overlayWindow(this, "fullscreenpan", FullscreenBar);
    Image4 = fixedPicture(fullscreenpan, "Image4", QStringLiteral("fsbar.svg"), QRect(QPoint(0, 0), FullscreenBar));
    // The play symbol's strip, as its hidden holder keeps it.
    fsplay = TSkinButton::Create(fullscreenpan, QStringLiteral("fsplay"), playholder->pixmap(), QPoint(24, 15));
    fsstop = TSkinButton::Create(fullscreenpan, QStringLiteral("fsstop"),
                                 SkinPicture(QStringLiteral("stop.svg"), stripSize(PlayFrame)), QPoint(58, 15));
    // The fullscreen seek panel, with its bar inset 1 pixel the same way as the windowed one.
    pospan = new QWidget(fullscreenpan);
    pospan->setObjectName(QStringLiteral("pospan"));
    pospan->setGeometry(96, 12, SeekPanelFsWidth, SeekBarFs.height());
    pbarfs = new TSkinImage(pospan);
    pbarfs->setObjectName(QStringLiteral("pbarfs"));
    pbarfs->setGeometry(QRect(QPoint(1, 0), SeekBarFs));
    Image14 = fixedPicture(fullscreenpan, "Image14", QStringLiteral("timefield-fs.svg"), QRect(91, 30, 160, 18));
    time2 = new TSkinImage(fullscreenpan);
    time2->setObjectName(QStringLiteral("time2"));
    // Inset within Image14 (91,30, 160 x 18): 5 pixels at each side and 1 pixel at top and bottom.
    time2->setGeometry(96, 31, 150, 16);
    styleStatusText(time2);
    // Not a frame strip: the bar's volume button shows the normal frame only.
    Image5 = new TSkinImage(fullscreenpan);
    Image5->setObjectName(QStringLiteral("Image5"));
    // The strip is three frames wide; copying the rect at the origin with VolumeFrame's size keeps
    // only the left-most frame, so a 20-wide frame gives x 0 to 19 of a 60-wide strip.
    Image5->setPixmap(SkinPicture(QStringLiteral("volume.svg"), stripSize(VolumeFrame)).copy(QRect(QPoint(0, 0), VolumeFrame)));
    Image5->setGeometry(QRect(QPoint(323, 18), VolumeFrame));
    // Hidden until fullscreen shows it.
    fullscreenpan->hide();
}

void TMainForm::BuildVolume()
{
    using namespace SkinSize;
    // Rendered once and shared by both pop-ups.
    const QPixmap popup = SkinPicture(QStringLiteral("volume-popup.svg"), VolumePopup);
    // The slider is centred across the pop-up and 2 pixels from its top: a 30-wide pop-up with a
    // 10-wide track puts the track at x 10.
    const auto build = [&](const char *name, const char *sliderName, TSkinImage *&slider) {
        QWidget *panel = overlayWindow(this, name, VolumePopup);
        auto *background = new QLabel(panel);
        background->setPixmap(popup);
        background->setGeometry(QRect(QPoint(0, 0), VolumePopup));
        slider = new TSkinImage(panel);
        slider->setObjectName(QString::fromLatin1(sliderName));
        slider->setGeometry(QRect(QPoint((VolumePopup.width() - VolumeTrack.width()) / 2, 2), VolumeTrack));
        // Each pop-up starts hidden and shows only when its volume button asks for it.
        panel->hide();
        return panel;
    };
    // One pop-up serves the control bar and the other the fullscreen bar; the slider comes back
    // through the reference.
    volume = build("volume", "volumescroll", volumescroll);
    volume2 = build("volume2", "Image7", Image7);
}

void TMainForm::BuildMenus()
{
    // PopupMenu1 is the video area's menu, opened by a right click on videopanel and given to both
    // scenes.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    fullscreen1 = PopupMenu1->addAction(QStringLiteral("Go Fullscreen"));
    fullscreen1->setObjectName(QStringLiteral("fullscreen1"));
    PopupMenu1->addSeparator();
    AudioChannels = PopupMenu1->addMenu(QStringLiteral("Audio Tracks"));
    AudioChannels->setObjectName(QStringLiteral("AudioChannels"));
    // Track 0 is kept apart from the array; AudioTrack[n - 1] holds track n, so AudioTrack[0] is
    // track 1.
    AudioTrack01 = AudioChannels->addAction(QStringLiteral("Audio Track 0"));
    AudioTrack01->setObjectName(QStringLiteral("AudioTrack01"));
    AudioTrack01->setCheckable(true);
    AudioTrack01->setVisible(false);
    connect(AudioTrack01, &QAction::triggered, this, [this] { AudioTrackClick(0); });
    for (int n = 1; n <= 5; ++n) {
        QAction *item = AudioChannels->addAction(QStringLiteral("Audio Track %1").arg(n));
        // The 1 after %1 stays literal: n = 3 gives "AudioTrack31".
        item->setObjectName(QStringLiteral("AudioTrack%11").arg(n));
        item->setCheckable(true);
        item->setVisible(false);
        // n is captured by value, so each item reports its own track number.
        connect(item, &QAction::triggered, this, [this, n] { AudioTrackClick(n); });
        AudioTrack[n - 1] = item;
    }
    AudioChannels->addSeparator();
    Next1 = AudioChannels->addAction(QStringLiteral("Next"));
    Next1->setObjectName(QStringLiteral("Next1"));
    connect(Next1, &QAction::triggered, this, &TMainForm::Next1Click);
    // The video menu's controller adds "No subtitles", track 0 and the file to it.
    Subtitles = PopupMenu1->addMenu(QStringLiteral("Subtitles"));
    Subtitles->setObjectName(QStringLiteral("Subtitles"));
    // The whole Subtitles submenu starts hidden, as do its items.
    Subtitles->menuAction()->setVisible(false);
    for (int n = 1; n <= 5; ++n) {
        QAction *item = Subtitles->addAction(QStringLiteral("Subtitle Track %1").arg(n));
        // Named the same way as the audio items: n = 2 gives "SubtitleTrack21".
        item->setObjectName(QStringLiteral("SubtitleTrack%11").arg(n));
        item->setCheckable(true);
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, n] { SubtitleTrackClick(n); });
        SubtitleTrack[n - 1] = item;
    }
    PopupMenu1->addSeparator();
    aspectGroup = new QActionGroup(this);
    // In an exclusive group, checking one aspect item unchecks the others.
    aspectGroup->setExclusive(true);
    const struct { QAction **item; const char *name; const char *caption; } aspects[] = {
        {&Automatic1, "Automatic1", "Automatic Aspect"},
        {&Force1691, "Force1691", "Force 16:9 Ratio"},
        {&Force431, "Force431", "Force 4:3 Ratio"},
    };
    for (const auto &a : aspects) {
        QAction *item = PopupMenu1->addAction(QString::fromLatin1(a.caption));
        item->setObjectName(QString::fromLatin1(a.name));
        item->setCheckable(true);
        aspectGroup->addAction(item);
        // The handler sets the check mark itself, after the restart.
        connect(item, &QAction::triggered, this, [this, item] { AspectClick(item); });
        *a.item = item;
    }
    // Automatic is the starting state, the same one ResetAspect restores.
    Automatic1->setChecked(true);
    PopupMenu1->addSeparator();
    Options2 = PopupMenu1->addAction(QStringLiteral("Options..."));
    Options2->setObjectName(QStringLiteral("Options2"));
    // UpdateVideoMenu runs each time before the menu opens, so the items always reflect what is
    // playing.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TMainForm::UpdateVideoMenu);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Player1 = PopupMenu2->addMenu(QStringLiteral("Player"));
    Player1->setObjectName(QStringLiteral("Player1"));
    Play1 = Player1->addAction(QStringLiteral("Play"));
    Play1->setObjectName(QStringLiteral("Play1"));
    Play1->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(Play1, &QAction::triggered, this, &TMainForm::Button1Click);
    // The shortcut works wherever the keyboard focus is in the window, not only while
    // the menu is open.
    addAction(Play1);
    Stop1 = Player1->addAction(QStringLiteral("Stop"));
    Stop1->setObjectName(QStringLiteral("Stop1"));
    // The menu's Stop takes the same path as the Stop buttons.
    connect(Stop1, &QAction::triggered, this, &TMainForm::StopClicked);
    PopupMenu2->addSeparator();
    SwitchFullscreen1 = PopupMenu2->addAction(QStringLiteral("Switch Fullscreen"));
    SwitchFullscreen1->setObjectName(QStringLiteral("SwitchFullscreen1"));
    AlwayOnTop1 = PopupMenu2->addAction(QStringLiteral("Always On &Top"));
    AlwayOnTop1->setObjectName(QStringLiteral("AlwayOnTop1"));
    // The click toggles the check mark; the handler follows it.
    AlwayOnTop1->setCheckable(true);
    PopupMenu2->addSeparator();
    Options1 = PopupMenu2->addAction(QStringLiteral("Options..."));
    Options1->setObjectName(QStringLiteral("Options1"));
    Playlistwizard1 = PopupMenu2->addAction(QStringLiteral("Playlist wizard..."));
    Playlistwizard1->setObjectName(QStringLiteral("Playlistwizard1"));
    PopupMenu2->addSeparator();
    About1 = PopupMenu2->addAction(QStringLiteral("About..."));
    About1->setObjectName(QStringLiteral("About1"));
    ShowLogWindow1 = PopupMenu2->addAction(QStringLiteral("Show Log Window"));
    ShowLogWindow1->setObjectName(QStringLiteral("ShowLogWindow1"));
    connect(ShowLogWindow1, &QAction::triggered, this, &TMainForm::ShowLogWindow1Click);
    PopupMenu2->addSeparator();
    Exit1 = PopupMenu2->addAction(QStringLiteral("&Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    // Exit closes the window, and closeEvent then quits the program.
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    // Both Options items open the same dialog.
    connect(Options1, &QAction::triggered, this, &TMainForm::ShowOptions);
    connect(Options2, &QAction::triggered, this, &TMainForm::ShowOptions);
    connect(Playlistwizard1, &QAction::triggered, this, &TMainForm::ShowWizard);
    connect(About1, &QAction::triggered, this, &TMainForm::ShowAbout);
    connect(fullscreen1, &QAction::triggered, this, &TMainForm::fullscreen1Click);
    // Both fullscreen items toggle through the same handler.
    connect(SwitchFullscreen1, &QAction::triggered, this, &TMainForm::fullscreen1Click);
    connect(AlwayOnTop1, &QAction::triggered, this, &TMainForm::AlwayOnTop1Click);
}

void TMainForm::BuildScenes()
{
    // The player scene's stream type must be known before any scene is loaded.
    RegisterPlayerSceneTypes();
    // Both scenes fill the video panel; the menu shows from the start, the video player
    // only while Flash video plays.
    for (TShockwaveFlashEx **control : {&Player, &flvplayer}) {
        // Each scene is a child of videopanel and shares the same menu and handlers; the mouse
        // position is packed into a QPoint and the modifiers are dropped.
        auto *scene = new TShockwaveFlashEx(videopanel);
        scene->setPopupMenu(PopupMenu1);
        connect(scene, &TShockwaveFlashEx::fsCommand, this, &TMainForm::PlayerFSCommand);
        connect(scene, &TShockwaveFlashEx::OnClick, this, &TMainForm::VideoClick);
        connect(scene, &TShockwaveFlashEx::OnMouseMove, this,
                [this](Qt::KeyboardModifiers, int x, int y) { VideoMouseMove(QPoint(x, y)); });
        *control = scene;
    }
    Player->setObjectName(QStringLiteral("Player"));
    // Keys the menu does not use are no transport keys: Space on the menu pauses nothing.
    Player->setKeepsUnusedKeys(true);
    flvplayer->setObjectName(QStringLiteral("flvplayer"));
    flvplayer->hide();

    // Selectable text lets the user copy the notice.
    swfNotice = new QLabel(videopanel);
    swfNotice->setObjectName(QStringLiteral("swfNotice"));
    swfNotice->setAlignment(Qt::AlignCenter);
    swfNotice->setWordWrap(true);
    swfNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    swfNotice->setStyleSheet(QStringLiteral("QLabel { background: #10141b; color: #d8e0ec; padding: 24px; }"));
    swfNotice->hide();
    // Created last, so it stacks above the scenes and swfNotice among videopanel's children.
    playbackNotice = new TPlaybackNotice(videopanel);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // shown_ makes FormShow run only on the first show; later shows, such as a restore after
    // minimizing, skip it.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program; the windows are destroyed afterwards.
    event->accept();
    // quit() ends the event loop; the form is deleted afterwards, not by this close.
    QApplication::quit();
}

void TMainForm::ShowLogWindow1Click()
{
    // The log window is shared through Forms() and shown as a window owned by the main form.
    ShowOwnedWindow(Forms().LogForm, this);
}
