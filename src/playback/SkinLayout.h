#pragma once
#include <QPoint>
#include <QSize>
#include <functional>

class QWidget;

// The widgets the skin's arrangement places; all belong to the main window.
struct SkinLayoutWidgets {
    QWidget *window = nullptr;
    QWidget *Panel4 = nullptr;        // background panel and its stretched picture
    QWidget *Image8 = nullptr;
    QWidget *sizer = nullptr;         // the resize grip
    QWidget *topbar = nullptr;
    QWidget *Image11 = nullptr;
    QWidget *bottombar = nullptr;
    QWidget *Image10 = nullptr;
    QWidget *controls = nullptr;
    QWidget *Image12 = nullptr;
    QWidget *controlspan = nullptr;   // the controls group, centred in the control bar
    QWidget *closepan = nullptr;
    QWidget *Shape1 = nullptr;        // black backdrop of the video area
    QWidget *videopanel = nullptr;
    QWidget *Player = nullptr;        // the menu scene
    QWidget *flvplayer = nullptr;     // the video player scene
    QWidget *fullscreenpan = nullptr; // the pop-ups, windows of their own
    QWidget *volume = nullptr;
    QWidget *volume2 = nullptr;
};

// What the arrangement needs to know from elsewhere.
struct SkinLayoutHooks {
    std::function<bool()> fullscreen;
    // The engine's picture size while it plays one; an empty size otherwise.
    std::function<QSize()> playingPictureSize;
    // The engine's surface on the video panel (made anew now and then).
    std::function<QWidget *()> engineSurface;
};

// The skin around the video area: the bars, the grip, the video area and the picture
// fitted in it, the volume pop-up over its button. Also resizing by the grip.
class TSkinLayout
{
public:
    TSkinLayout(const SkinLayoutWidgets &widgets, SkinLayoutHooks hooks);

    // Bars, background and grip follow the window's size.
    void ArrangeSkin();
    // The whole arrangement, with the engine's picture fitted in the video area.
    // Does nothing in fullscreen.
    void LayoutVideo();
    // The height of the video area in the normal window: VH.
    int videoAreaHeight() const;
    void PlaceVolumeAndClose();
    // The pop-ups are windows of their own: their places in the main window's terms.
    QPoint PlaceOf(const QWidget *overlay) const;
    void PlaceAt(QWidget *overlay, QPoint inWindow) const;

    // The window's size has changed.
    void resized();

    // The grip: held, the window's corner follows the pointer.
    void sizerMouseDown();
    void sizerMouseMove();
    void sizerMouseUp();
    bool isSizing() const { return sizing_; }

    // A layout asked for by the engine's displays or transport, made on the next tick.
    bool isPending() const { return pending_; }
    void setPending(bool pending) { pending_ = pending; }

private:
    SkinLayoutWidgets w_;
    SkinLayoutHooks hooks_;
    bool sizing_ = false;
    bool pending_ = false;
};
