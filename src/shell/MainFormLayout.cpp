// The window's skin layout, fullscreen and chrome: the controllers that own them, wired
// to the window's widgets and to what they need from the rest of the window, and the
// window's handlers that forward to them.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/SkinImage.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "windows/LogForm.h"
#include "windows/NewVersionForm.h"

#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>

// Builds the skin layout, the fullscreen control and the window chrome, in that order. Their hooks
// are lambdas that reach the other controllers through the window's members only when they are
// called. So the skin layout's fullscreen hook and the fullscreen control's resetButtonFrames hook
// point at controllers made after them, and none of these hooks may be called before this function
// returns.
void TMainForm::BuildLayoutControllers()
{
    // Reads engineSurface at call time, so both controllers follow the surface that
    // BuildEngineSurface's rebuilt hook stores each time the native window is made again.
    const auto surface = [this] { return engineSurface; };

    SkinLayoutWidgets layout;
    layout.window = this;
    layout.Panel4 = Panel4;
    layout.Image8 = Image8;
    layout.sizer = sizer;
    layout.topbar = topbar;
    layout.Image11 = Image11;
    layout.bottombar = bottombar;
    layout.Image10 = Image10;
    layout.controls = controls;
    layout.Image12 = Image12;
    layout.controlspan = controlspan;
    layout.closepan = closepan;
    layout.Shape1 = Shape1;
    layout.videopanel = videopanel;
    layout.Player = Player;
    layout.flvplayer = flvplayer;
    layout.fullscreenpan = fullscreenpan;
    layout.volume = volume;
    layout.volume2 = volume2;
    SkinLayoutHooks layoutHooks;
    layoutHooks.fullscreen = [this] { return fullscreenControl_->isOn(); };
    // Gives the picture size only in esPlaying. With no engine, or in any other state, it returns
    // QSize(), whose width and height are -1 and which isValid() rejects.
    layoutHooks.playingPictureSize = [this] {
        const Core *c = core();
        return c && c->engineState == esPlaying ? QSize(c->videoWidth, c->videoHeight) : QSize();
    };
    layoutHooks.engineSurface = surface;
    skinLayout_ = std::make_unique<TSkinLayout>(layout, std::move(layoutHooks));

    FullscreenWidgets full;
    full.window = this;
    full.videopanel = videopanel;
    full.Shape1 = Shape1;
    full.Player = Player;
    full.flvplayer = flvplayer;
    full.fullscreenpan = fullscreenpan;
    full.volume = volume;
    full.volume2 = volume2;
    full.mousetimer = mousetimer;
    full.fullscreen1 = fullscreen1;
    full.AlwayOnTop1 = AlwayOnTop1;
    full.chrome = {Panel4, topbar, bottombar, controls, sizer};
    FullscreenHooks fullHooks;
    // True while a picture is playing or paused, so a paused frame still counts as shown.
    fullHooks.engineShows = [this] {
        const Core *c = core();
        return c && (c->engineState == esPlaying || c->engineState == esPaused);
    };
    // Unlike the skin layout's hook, this asks EngineRunning() rather than checking for esPlaying,
    // and gives an empty QSize() otherwise.
    fullHooks.runningPictureSize = [this] {
        Core *c = core();
        return c && c->EngineRunning() ? QSize(c->videoWidth, c->videoHeight) : QSize();
    };
    fullHooks.playerScenePlays = [this] { return mediaKind() == MediaKind::Flv; };
    // The index of the entry picked in the options dialog's display list, or 0 while that dialog
    // does not exist.
    fullHooks.chosenDisplayEntry = [] {
        return Forms().OptionsFrm ? Forms().OptionsFrm->displays->currentIndex() : 0;
    };
    // Lines are dropped while the log window has not been made.
    fullHooks.log = [](const QString &line) {
        if (TLogForm *log = Forms().LogForm)
            log->AppendLogLine(line);
    };
    fullHooks.setTopmost = [this](bool on) { SetTopmost(on); };
    fullHooks.engineSurface = surface;
    fullHooks.videoAreaHeight = [this] { return skinLayout_->videoAreaHeight(); };
    // windowChrome_ is made below this point, so this hook works only once the function has
    // finished.
    fullHooks.resetButtonFrames = [this] { windowChrome_->ResetButtonFrames(); };
    fullscreenControl_ = std::make_unique<TFullscreenControl>(full, std::move(fullHooks));

    WindowChromeWidgets chrome;
    chrome.window = this;
    chrome.topbar = topbar;
    chrome.Image3 = Image3;
    chrome.PopupMenu2 = PopupMenu2;
    chrome.AlwayOnTop1 = AlwayOnTop1;
    chrome.volume = volume;
    chrome.volume2 = volume2;
    chrome.buttons = {fsplay, fsstop, playbutton, stopbutton, closebutton, volumebutton};
    WindowChromeHooks chromeHooks;
    chromeHooks.fullscreen = [this] { return fullscreenControl_->isOn(); };
    chromeHooks.setTopmost = [this](bool on) { SetTopmost(on); };
    windowChrome_ = std::make_unique<TWindowChrome>(chrome, std::move(chromeHooks));
}

// Wires the skin pictures' signals to the window's handlers. Each call connects again, so calling
// it twice would run every handler twice.
void TMainForm::ConnectChrome()
{
    // Play/pause and stop, from both bars and the hidden symbol strips.
    for (TSkinImage *button : {playbutton, fsplay, playholder, pauseholder})
        connect(button, &TSkinImage::clicked, this, &TMainForm::Button1Click);
    // Image12 toggles play and pause through the same handler as the buttons.
    connect(Image12, &TSkinImage::clicked, this, &TMainForm::Button1Click);
    for (TSkinImage *button : {stopbutton, fsstop})
        connect(button, &TSkinImage::clicked, this, &TMainForm::StopClicked);

    // Seek bars: each maps its own width to the position.
    for (TSkinImage *bar : {pbar, pbarfs})
        connect(bar, &TSkinImage::mouseDown, this, &TMainForm::pbarMouseDown);
    // Moves and releases pass only x, and each bar has its own handler, so the windowed and
    // fullscreen bars are scaled separately. The press needs no position.
    connect(pbar, &TSkinImage::mouseMove, this, [this](QPoint at) { pbarMouseMove(at.x()); });
    connect(pbarfs, &TSkinImage::mouseMove, this, [this](QPoint at) { pbarfsMouseMove(at.x()); });
    connect(pbar, &TSkinImage::mouseUp, this, [this](QPoint at) { pbarMouseUp(at.x()); });
    connect(pbarfs, &TSkinImage::mouseUp, this, [this](QPoint at) { pbarfsMouseUp(at.x()); });

    // Volume.
    connect(volumebutton, &TSkinImage::clicked, this, &TMainForm::volumebuttonClick);
    connect(Image5, &TSkinImage::clicked, this, &TMainForm::Image5Click);
    // The slider and Image7 share one set of handlers, and only the y coordinate is passed on.
    for (TSkinImage *slider : {volumescroll, Image7}) {
        connect(slider, &TSkinImage::mouseDown, this, &TMainForm::volumescrollMouseDown);
        connect(slider, &TSkinImage::mouseMove, this, [this](QPoint at) { volumescrollMouseMove(at.y()); });
        connect(slider, &TSkinImage::mouseUp, this, [this](QPoint at) { volumescrollMouseUp(at.y()); });
    }
    // A click on the controls picture closes the windowed volume pop-up.
    connect(controlsimg, &TSkinImage::clicked, this, [this] { volume->hide(); });

    // The fullscreen bar's background: hides the pop-up, drags the bar.
    connect(Image4, &TSkinImage::mouseDown, this, &TMainForm::Image4MouseDown);
    connect(Image4, &TSkinImage::mouseMove, this, &TMainForm::Image4MouseMove);
    connect(Image4, &TSkinImage::mouseUp, this, &TMainForm::Image4MouseUp);
    // A plain click on the fullscreen bar closes the fullscreen volume pop-up, volume2.
    connect(Image4, &TSkinImage::clicked, this, [this] { volume2->hide(); });

    // Moves over the background pictures put every button back to its normal frame.
    for (TSkinImage *picture : {Image8, Image10, Image11, controlsimg, Image1, time2})
        connect(picture, &TSkinImage::mouseMove, this, &TMainForm::ResetButtonFrames);

    // The grip and the two bars that move the window.
    connect(sizer, &TSkinImage::mouseDown, this, &TMainForm::sizerMouseDown);
    connect(sizer, &TSkinImage::mouseMove, this, &TMainForm::sizerMouseMove);
    connect(sizer, &TSkinImage::mouseUp, this, &TMainForm::sizerMouseUp);
    // These bars move the window, so positions are turned into screen coordinates first. A point
    // local to the bar picture would change as the window moves under the pointer.
    for (TSkinImage *barPicture : {Image11, Image10}) {
        connect(barPicture, &TSkinImage::mouseDown, this,
                [this, barPicture](QPoint at) { BarMouseDown(barPicture->mapToGlobal(at)); });
        connect(barPicture, &TSkinImage::mouseMove, this,
                [this, barPicture](QPoint at) { BarMouseMove(barPicture->mapToGlobal(at)); });
        connect(barPicture, &TSkinImage::mouseUp, this, &TMainForm::BarMouseUp);
    }

    connect(Image3, &TSkinImage::clicked, this, &TMainForm::Image3Click);
    connect(closebutton, &TSkinImage::clicked, this, &QWidget::close);
}

// Serves as the event filter for the video panel, the engine surface (handed over as
// hooks.eventFilter) and Shape1. Only a left double click is consumed; every other event,
// including the handled release and move, still goes on to the watched widget.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The video panel, the engine's surface on it and the black backdrop.
    if (watched == videopanel || watched == engineSurface || watched == Shape1) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // Taken here, so the panel does not see the surface's double click again.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                VideoDoubleClick();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release on the backdrop is left alone. A left release on the panel or the surface
            // counts as a click on the video.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && watched != Shape1)
                VideoClick();
            break;
        case QEvent::MouseMove:
            if (watched != Shape1) {
                const auto *move = static_cast<QMouseEvent *>(event);
                // Reported in the panel's terms, whichever of the two saw it.
                const QWidget *from = static_cast<QWidget *>(watched);
                // mapTo walks up from the watched widget to videopanel. For example, a point (3,4)
                // on a surface placed at (10,5) in the panel arrives as (13,9), and a point on the
                // panel itself is unchanged.
                VideoMouseMove(from->mapTo(videopanel, move->position().toPoint()));
            }
            break;
        default:
            break;
        }
    }
    // QWidget's default filter lets the event through.
    return QWidget::eventFilter(watched, event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The controllers are made with the controls; a resize before then has nothing to place.
    if (skinLayout_)
        skinLayout_->resized();
}

// Runs on each mousetimer tick. A waiting update notice is shown at most once per UpdateAvailable,
// because the flag is cleared even when the notice window does not exist.
void TMainForm::mousetimerTimer()
{
    if (UpdateAvailable) {
        if (QWidget *notice = Forms().newversion) {
            notice->show();
            notice->activateWindow();
        }
        UpdateAvailable = false;
    }
    // The fullscreen control gets every tick, whether or not fullscreen is on.
    fullscreenControl_->IdleTick();
    // Outside fullscreen there is nothing more to count; in it the fullscreen control
    // stops and starts the timer with the pointer's rest.
    if (!fullscreenControl_->isOn())
        mousetimer->stop();
}

// --- layout
int TMainForm::videoAreaHeight() const { return skinLayout_->videoAreaHeight(); }
// These forwarders use skinLayout_ without a check, unlike resizeEvent, so they may run only after
// BuildLayoutControllers.
void TMainForm::ArrangeSkin() { skinLayout_->ArrangeSkin(); }
void TMainForm::LayoutVideo() { skinLayout_->LayoutVideo(); }
void TMainForm::PlaceVolumeAndClose() { skinLayout_->PlaceVolumeAndClose(); }
QPoint TMainForm::PlaceOf(const QWidget *overlay) const { return skinLayout_->PlaceOf(overlay); }
void TMainForm::PlaceAt(QWidget *overlay, QPoint inWindow) { skinLayout_->PlaceAt(overlay, inWindow); }
void TMainForm::sizerMouseDown() { skinLayout_->sizerMouseDown(); }
void TMainForm::sizerMouseMove() { skinLayout_->sizerMouseMove(); }
void TMainForm::sizerMouseUp() { skinLayout_->sizerMouseUp(); }

// --- fullscreen
void TMainForm::fullscreen1Click() { fullscreenControl_->fullscreen1Click(); }
// The fullscreen forwarders likewise need fullscreenControl_ to be built.
void TMainForm::SetFullscreen(bool on) { fullscreenControl_->SetFullscreen(on); }
void TMainForm::SetVideoCursor(bool visible) { fullscreenControl_->SetVideoCursor(visible); }
// Fills bounds and chosenIsPrimary as out parameters through the fullscreen control, and returns
// its result unchanged.
int TMainForm::FullscreenMonitor(QRect &bounds, bool &chosenIsPrimary)
{
    return fullscreenControl_->FullscreenMonitor(bounds, chosenIsPrimary);
}
void TMainForm::VideoMouseMove(QPoint at) { fullscreenControl_->VideoMouseMove(at); }
// A double click on the video does what the fullscreen menu item does.
void TMainForm::VideoDoubleClick() { fullscreenControl_->fullscreen1Click(); }
void TMainForm::Image4MouseDown(QPoint at) { fullscreenControl_->Image4MouseDown(at); }
void TMainForm::Image4MouseMove(QPoint at) { fullscreenControl_->Image4MouseMove(at); }
void TMainForm::Image4MouseUp() { fullscreenControl_->Image4MouseUp(); }

// --- window chrome
void TMainForm::ResetButtonFrames() { windowChrome_->ResetButtonFrames(); }
// The chrome forwarders need windowChrome_, the last controller built.
void TMainForm::VideoClick() { windowChrome_->VideoClick(); }
void TMainForm::BarMouseDown(QPoint globalAt) { windowChrome_->BarMouseDown(globalAt); }
void TMainForm::BarMouseMove(QPoint globalAt) { windowChrome_->BarMouseMove(globalAt); }
void TMainForm::BarMouseUp() { windowChrome_->BarMouseUp(); }
void TMainForm::Image3Click() { windowChrome_->Image3Click(); }
void TMainForm::AlwayOnTop1Click() { windowChrome_->AlwayOnTop1Click(); }
