// The native surface the engine draws into, and keeping its window id valid.
#include "shell/MainForm.h"

#include <QMenu>
#include <QWindow>

void TMainForm::BuildEngineSurface()
{
    // Native child windows always stack above the other widgets, so the engine gets a
    // surface of its own that is shown only while a run exists.
    const bool shown = engineSurface && engineSurface->isVisible();
    const QRect place = engineSurface ? engineSurface->geometry() : QRect();
    const QCursor cursor = videopanel->cursor();
    delete engineSurface;

    engineSurface = new QWidget(videopanel);
    engineSurface->setObjectName(QStringLiteral("engineSurface"));
    engineSurface->setAttribute(Qt::WA_NativeWindow);
    engineSurface->setAttribute(Qt::WA_DontCreateNativeAncestors);
    // The engine's colour key, as on the video panel.
    engineSurface->setAutoFillBackground(true);
    engineSurface->setPalette(videopanel->palette());
    engineSurface->setMouseTracking(true);
    engineSurface->setCursor(cursor);
    engineSurface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(engineSurface, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(engineSurface->mapToGlobal(pos)); });
    engineSurface->installEventFilter(this);
    engineSurface->setGeometry(place);
    engineSurface->setVisible(shown);
}

quint64 TMainForm::PrepareVideoSurface()
{
    // The window system makes the main window anew when some of its flags change before
    // it is shown (the topmost setting applied at start is one): the surface made under
    // the old window is gone with it, and its id would crash the engine. Whenever the
    // window is not the one the surface was made under, the surface is made again.
    const QWindow *top = windowHandle();
    const quint64 topId = top ? static_cast<quint64>(top->winId()) : 0;
    if (topId != surfaceTopWindow_ || !engineSurface->windowHandle()) {
        BuildEngineSurface();
        surfaceTopWindow_ = topId;
    }
    engineSurface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    engineSurface->show();
    engineSurface->raise();
    // The pop-ups stay above the engine's picture.
    for (QWidget *popup : {fullscreenpan, volume, volume2})
        popup->raise();
    return static_cast<quint64>(engineSurface->winId());
}
