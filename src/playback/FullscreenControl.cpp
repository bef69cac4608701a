#include "playback/FullscreenControl.h"

#include "flash/ShockwaveFlashEx.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TFullscreenControl::TFullscreenControl(const FullscreenWidgets &widgets, FullscreenHooks hooks)
    : w_(widgets)
    , hooks_(std::move(hooks))
{
}

void TFullscreenControl::fullscreen1Click()
{
    if (hooks_.engineShows() || hooks_.playerScenePlays())
        SetFullscreen(!on_);
}

void TFullscreenControl::SetFullscreen(bool on)
{
    on_ = on;
    // The player scene's click switches to the other state from this one.
    w_.flvplayer->SetVariable(QStringLiteral("fullscreen"), on ? QStringLiteral("true") : QStringLiteral("false"));
    if (on)
        EnterFullscreen();
    else
        LeaveFullscreen();
}

int TFullscreenControl::FullscreenMonitor(QRect &bounds, bool &chosenIsPrimary) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int entry = hooks_.chosenDisplayEntry();
    int sel = entry - 1;
    if (sel < 0)
        sel = 0;
    int primary = 0;
    for (int k = 0; k < screens.size(); ++k) {
        if (screens.at(k) == QGuiApplication::primaryScreen())
            primary = k;
    }
    // A monitor that has gone since the list was made: the primary one stands in.
    if (sel >= screens.size())
        sel = primary;
    chosenIsPrimary = sel == primary;
    const int used = entry <= 0 ? primary : sel;
    bounds = screens.isEmpty() ? w_.window->geometry() : screens.at(used)->geometry();
    if (entry > 0) {
        hooks_.log(QStringLiteral("Selected Display: ") + QString::number(sel));
        hooks_.log(QStringLiteral("Display Left: ") + QString::number(bounds.left()));
        hooks_.log(QStringLiteral("Display Top: ") + QString::number(bounds.top()));
        hooks_.log(QStringLiteral("Display Width: ") + QString::number(bounds.width()));
        hooks_.log(QStringLiteral("Display Height: ") + QString::number(bounds.height()));
    }
    return used;
}

void TFullscreenControl::EnterFullscreen()
{
    QWidget *window = w_.window;
    QWidget *videopanel = w_.videopanel;
    TShockwaveFlashEx *flvplayer = w_.flvplayer;
    const bool scenePlays = hooks_.playerScenePlays();
    // The player scene stays on show when it plays: it takes the whole monitor below, and
    // hiding it in between (often from inside its own click) only makes it flicker.
    if (!scenePlays)
        flvplayer->hide();
    w_.fullscreenpan->show();
    w_.mousetimer->start();
    w_.fullscreen1->setText(QStringLiteral("Close Fullscreen"));
    SetVideoCursor(false);
    w_.volume->hide();
    idleTicks_ = 0;

    savedBounds_.panel = videopanel->geometry();
    savedBounds_.window = window->geometry();
    // The chrome lies under the picture in fullscreen. Hidden, its last pixels can never
    // show through the player scene, which is drawn apart from the other widgets.
    for (QWidget *chrome : w_.chrome)
        chrome->hide();

    QRect monitor;
    bool chosenIsPrimary = false;
    const int used = FullscreenMonitor(monitor, chosenIsPrimary);
    window->setGeometry(monitor);
    // The full-screen state on the primary monitor keeps the task bars out of the way.
    if (chosenIsPrimary) {
        if (QWindow *handle = window->windowHandle()) {
            const QList<QScreen *> screens = QGuiApplication::screens();
            if (used < screens.size())
                handle->setScreen(screens.at(used));
        }
        window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    }

    const int W = monitor.width();
    const int H = monitor.height();
    const QSize picture = hooks_.runningPictureSize();
    if (picture.width() > 0 && picture.height() > 0) {
        int w = static_cast<int>(static_cast<qint64>(H) * picture.width() / picture.height());
        int h = H;
        if (w > W) {
            w = W;
            h = static_cast<int>(static_cast<qint64>(W) * picture.height() / picture.width());
        }
        videopanel->setGeometry((W - w) / 2, H / 2 - h / 2, w, h);
        hooks_.log(QStringLiteral("videopanel left: ") + QString::number(videopanel->x()));
        hooks_.log(QStringLiteral("videopanel top: ") + QString::number(videopanel->y()));
        hooks_.log(QStringLiteral("videopanel height: ") + QString::number(videopanel->height()));
        hooks_.log(QStringLiteral("videopanel width: ") + QString::number(videopanel->width()));
        // A picture squeezed to no height has no aspect to report.
        hooks_.log(QStringLiteral("video aspect: ") + QString::number(h > 0 ? w / h : 0));
    } else {
        // Nothing to fit (the player scene, or a run without picture): the panel takes
        // the whole monitor, so the scene fills it as the engine's picture would.
        videopanel->setGeometry(0, 0, W, H);
    }
    if (QWidget *surface = hooks_.engineSurface())
        surface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    w_.Shape1->setGeometry(0, 0, W, H);
    w_.Shape1->raise();
    videopanel->raise();
    // The floating bar: centred near the bottom of the monitor, above the picture.
    w_.fullscreenpan->move(monitor.topLeft()
                           + QPoint((W - w_.fullscreenpan->width()) / 2, H - w_.fullscreenpan->height() - 40));
    for (QWidget *popup : {w_.fullscreenpan, w_.volume, w_.volume2})
        popup->raise();
    hooks_.setTopmost(true);
    if (scenePlays) {
        w_.Player->setGeometry(0, 0, W, H);
        flvplayer->show();
        flvplayer->setGeometry(0, 0, W, H);
        flvplayer->setFocus();
    }
}

void TFullscreenControl::LeaveFullscreen()
{
    QWidget *window = w_.window;
    QWidget *videopanel = w_.videopanel;
    if (!w_.AlwayOnTop1->isChecked())
        hooks_.setTopmost(false);
    // Left on every exit, even when entering did not set it.
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
    SetVideoCursor(true);
    w_.fullscreenpan->hide();
    w_.volume2->hide();
    w_.fullscreen1->setText(QStringLiteral("Go Fullscreen"));
    w_.mousetimer->stop();
    barDragging_ = false;

    videopanel->move(savedBounds_.panel.topLeft());
    window->setGeometry(savedBounds_.window);
    for (QWidget *chrome : w_.chrome)
        chrome->show();
    videopanel->resize(savedBounds_.panel.size());
    if (QWidget *surface = hooks_.engineSurface())
        surface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    if (hooks_.playerScenePlays()) {
        w_.flvplayer->show();
        w_.flvplayer->setGeometry(0, 0, videopanel->width(), videopanel->height());
        w_.flvplayer->setFocus();
        w_.Player->setGeometry(0, 0, videopanel->width(), videopanel->height());
    }
    w_.Shape1->setGeometry(3, 20, window->width() - 6, hooks_.videoAreaHeight());
}

void TFullscreenControl::SetVideoCursor(bool visible)
{
    // Changed only when it differs, as the pointer's show count must stay balanced.
    const bool isDefault = w_.videopanel->cursor().shape() != Qt::BlankCursor;
    if (visible == isDefault)
        return;
    const Qt::CursorShape shape = visible ? Qt::ArrowCursor : Qt::BlankCursor;
    w_.videopanel->setCursor(shape);
    w_.Shape1->setCursor(shape);
    if (QWidget *surface = hooks_.engineSurface())
        surface->setCursor(shape);
}

void TFullscreenControl::VideoMouseMove(QPoint at)
{
    // Repeated reports without movement do not count as activity.
    if (on_ && at != lastPointer_) {
        idleTicks_ = 0;
        WakeRestCount();
        w_.fullscreenpan->show();
        w_.fullscreenpan->raise();
        SetVideoCursor(true);
    }
    lastPointer_ = at;
}

void TFullscreenControl::IdleTick()
{
    if (!on_)
        return;
    // The bar stays while the pointer rests on it or on its volume pop-up.
    const QPoint pointer = QCursor::pos();
    const bool onBar = (w_.fullscreenpan->isVisible() && w_.fullscreenpan->geometry().contains(pointer))
                    || (w_.volume2->isVisible() && w_.volume2->geometry().contains(pointer));
    idleTicks_ = onBar ? 0 : idleTicks_ + 1;
    if (idleTicks_ > 3) {
        w_.fullscreenpan->hide();
        w_.volume2->hide();
        idleTicks_ = 0;
        SetVideoCursor(false);
        // Bar and pointer hidden: nothing to count until the pointer moves again.
        w_.mousetimer->stop();
    }
}

void TFullscreenControl::WakeRestCount()
{
    if (on_ && !w_.mousetimer->isActive())
        w_.mousetimer->start();
}

void TFullscreenControl::Image4MouseDown(QPoint at)
{
    w_.volume2->hide();
    barDragStart_ = at;
    barDragging_ = true;
}

void TFullscreenControl::Image4MouseMove(QPoint at)
{
    hooks_.resetButtonFrames();
    idleTicks_ = 0;
    WakeRestCount();
    SetVideoCursor(true);
    // The grabbed point stays under the pointer.
    if (barDragging_)
        w_.fullscreenpan->move(w_.fullscreenpan->pos() + at - barDragStart_);
}

void TFullscreenControl::Image4MouseUp()
{
    barDragging_ = false;
}
