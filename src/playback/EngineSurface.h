#pragma once
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

// The native child window the engine draws into, inside the video panel. Native child
// windows always stack above the other widgets, so the surface is shown only while a run
// exists. It is made by the first run, not before (widget() is null until then). It is made again whenever the window it was made under has been replaced, so the
// id the engine gets is always a live window.
class EngineSurface
{
public:
    struct Hooks {
        QObject *eventFilter = nullptr;                    // watches the surface's mouse
        std::function<void(QPoint globalAt)> contextMenu;  // a right click on the surface
        std::function<void(QWidget *surface)> rebuilt;     // a new surface replaced the old
    };

    EngineSurface(QWidget *videoPanel, Hooks hooks);

    QWidget *widget() const { return surface_; }
    // Makes a fresh surface under the window as it is now, in the place and visibility of
    // the old one.
    void Build();
    // Shows the surface over the whole video panel and returns its window id.
    quint64 Prepare();

private:
    QWidget *videoPanel_;
    Hooks hooks_;
    QPointer<QWidget> surface_;
    quint64 topWindow_ = 0;   // the window the surface was made under
};
