// The window's chrome: its buttons and their frames, the resize grip, moving the window
// by its bars, the floating bar of fullscreen, the mouse over the video and the menu
// button.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/SkinImage.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

void TMainForm::ConnectChrome()
{
    // Play/pause and stop, from both bars and the hidden symbol strips.
    for (TSkinImage *button : {playbutton, fsplay, playholder, pauseholder})
        connect(button, &TSkinImage::clicked, this, &TMainForm::Button1Click);
    connect(Image12, &TSkinImage::clicked, this, &TMainForm::Button1Click);
    for (TSkinImage *button : {stopbutton, fsstop})
        connect(button, &TSkinImage::clicked, this, &TMainForm::Button2Click);

    // Seek bars: each maps its own width to the position.
    for (TSkinImage *bar : {pbar, pbarfs})
        connect(bar, &TSkinImage::mouseDown, this, &TMainForm::pbarMouseDown);
    connect(pbar, &TSkinImage::mouseMove, this, [this](QPoint at) { pbarMouseMove(at.x()); });
    connect(pbarfs, &TSkinImage::mouseMove, this, [this](QPoint at) { pbarfsMouseMove(at.x()); });
    connect(pbar, &TSkinImage::mouseUp, this, [this](QPoint at) { pbarMouseUp(at.x()); });
    connect(pbarfs, &TSkinImage::mouseUp, this, [this](QPoint at) { pbarfsMouseUp(at.x()); });

    // Volume.
    connect(volumebutton, &TSkinImage::clicked, this, &TMainForm::volumebuttonClick);
    connect(Image5, &TSkinImage::clicked, this, &TMainForm::Image5Click);
    for (TSkinImage *slider : {volumescroll, Image7}) {
        connect(slider, &TSkinImage::mouseDown, this, &TMainForm::volumescrollMouseDown);
        connect(slider, &TSkinImage::mouseMove, this, [this](QPoint at) { volumescrollMouseMove(at.y()); });
        connect(slider, &TSkinImage::mouseUp, this, [this](QPoint at) { volumescrollMouseUp(at.y()); });
    }
    connect(controlsimg, &TSkinImage::clicked, this, [this] { volume->hide(); });

    // The fullscreen bar's background: hides the pop-up, drags the bar.
    connect(Image4, &TSkinImage::mouseDown, this, &TMainForm::Image4MouseDown);
    connect(Image4, &TSkinImage::mouseMove, this, &TMainForm::Image4MouseMove);
    connect(Image4, &TSkinImage::mouseUp, this, &TMainForm::Image4MouseUp);
    connect(Image4, &TSkinImage::clicked, this, [this] { volume2->hide(); });

    // Moves over the background pictures put every button back to its normal frame.
    for (TSkinImage *picture : {Image8, Image10, Image11, controlsimg, Image1, time2})
        connect(picture, &TSkinImage::mouseMove, this, &TMainForm::ResetButtonFrames);

    // The grip and the two bars that move the window.
    connect(sizer, &TSkinImage::mouseDown, this, &TMainForm::sizerMouseDown);
    connect(sizer, &TSkinImage::mouseMove, this, &TMainForm::sizerMouseMove);
    connect(sizer, &TSkinImage::mouseUp, this, &TMainForm::sizerMouseUp);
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
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && watched != Shape1)
                VideoClick();
            break;
        case QEvent::MouseMove:
            if (watched != Shape1) {
                const auto *move = static_cast<QMouseEvent *>(event);
                // Reported in the panel's terms, whichever of the two saw it.
                const QWidget *from = static_cast<QWidget *>(watched);
                VideoMouseMove(from->mapTo(videopanel, move->position().toPoint()));
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::ResetButtonFrames()
{
    for (TSkinImage *button : {fsplay, fsstop, playbutton, stopbutton, closebutton, volumebutton})
        TSkinButton::ShowNormal(button);
}

void TMainForm::VideoMouseMove(QPoint at)
{
    // Repeated reports without movement do not count as activity.
    if (fullscreen && at != lastPointer) {
        idleTicks = 0;
        fullscreenpan->show();
        fullscreenpan->raise();
        SetVideoCursor(true);
    }
    lastPointer = at;
}

void TMainForm::VideoClick()
{
    volume->hide();
    volume2->hide();
}

void TMainForm::VideoDoubleClick()
{
    fullscreen1Click();
}

void TMainForm::Image4MouseDown(QPoint at)
{
    volume2->hide();
    barDragStart = at;
    barDragging = true;
}

void TMainForm::Image4MouseMove(QPoint at)
{
    ResetButtonFrames();
    idleTicks = 0;
    SetVideoCursor(true);
    // The grabbed point stays under the pointer.
    if (barDragging)
        fullscreenpan->move(fullscreenpan->pos() + at - barDragStart);
}

void TMainForm::Image4MouseUp()
{
    barDragging = false;
}

void TMainForm::sizerMouseDown()
{
    sizing = true;
}

void TMainForm::sizerMouseMove()
{
    update();
    LayoutVideo();
}

void TMainForm::sizerMouseUp()
{
    sizing = false;
    // The menu takes the video area's size (the window's own size would reach under
    // the bars and push the menu off centre).
    if (Player) {
        Player->setGeometry(0, 0, width() - 6, videoAreaHeight());
        Player->update();
    }
}

void TMainForm::BarMouseDown(QPoint globalAt)
{
    // The window system moves the window as by a caption; where it cannot, the window
    // follows the pointer itself.
    // The pop-up would stay behind.
    volume->hide();
    QWindow *window = windowHandle();
    if (window && window->startSystemMove())
        return;
    moving_ = true;
    moveOffset_ = globalAt - pos();
}

void TMainForm::BarMouseMove(QPoint globalAt)
{
    if (moving_ && !fullscreen)
        move(globalAt - moveOffset_);
}

void TMainForm::BarMouseUp()
{
    moving_ = false;
}

void TMainForm::Image3Click()
{
    const QWidget *panel = Image3->parentWidget();
    PopupMenu2->popup(QPoint(x() + topbar->x() + panel->x(), y() + topbar->y() + panel->y() + 20));
}

void TMainForm::AlwayOnTop1Click()
{
    // The click has already toggled the check mark: the window follows it.
    SetTopmost(AlwayOnTop1->isChecked());
}

QPoint TMainForm::PlaceOf(const QWidget *overlay) const
{
    return mapFromGlobal(overlay->pos());
}

void TMainForm::PlaceAt(QWidget *overlay, QPoint inWindow)
{
    overlay->move(mapToGlobal(inWindow));
}

void TMainForm::PlaceVolumeAndClose()
{
    PlaceAt(volume, QPoint(controlspan->mapTo(this, QPoint(446, 0)).x(), controls->y() - volume->height() + 1));
    closepan->move(bottombar->width() - closepan->width() - 4, closepan->y());
}
