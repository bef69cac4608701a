// The native surface the engine draws into, and keeping its window id valid.
#include "playback/EngineSurface.h"

#include <QWindow>

EngineSurface::EngineSurface(QWidget *videoPanel, Hooks hooks)
    : videoPanel_(videoPanel)
    , hooks_(std::move(hooks))
{
}

void EngineSurface::Build()
{
    const bool shown = surface_ && surface_->isVisible();
    const QRect place = surface_ ? surface_->geometry() : QRect();
    const QCursor cursor = videoPanel_->cursor();
    delete surface_.data();

    QWidget *surface = new QWidget(videoPanel_);
    surface_ = surface;
    surface->setObjectName(QStringLiteral("engineSurface"));
    surface->setAttribute(Qt::WA_NativeWindow);
    surface->setAttribute(Qt::WA_DontCreateNativeAncestors);
    // The engine's colour key, as on the video panel.
    surface->setAutoFillBackground(true);
    surface->setPalette(videoPanel_->palette());
    surface->setMouseTracking(true);
    surface->setCursor(cursor);
    surface->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(surface, &QWidget::customContextMenuRequested, surface, [this, surface](const QPoint &pos) {
        if (hooks_.contextMenu)
            hooks_.contextMenu(surface->mapToGlobal(pos));
    });
    if (hooks_.eventFilter)
        surface->installEventFilter(hooks_.eventFilter);
    surface->setGeometry(place);
    surface->setVisible(shown);
    if (hooks_.rebuilt)
        hooks_.rebuilt(surface);
}

quint64 EngineSurface::Prepare()
{
    // The window system makes the main window anew when some of its flags change before
    // it is shown (the topmost setting applied at start is one): the surface made under
    // the old window is gone with it, and its id would crash the engine. Whenever the
    // window is not the one the surface was made under, the surface is made again.
    const QWindow *top = videoPanel_->window()->windowHandle();
    const quint64 topId = top ? static_cast<quint64>(top->winId()) : 0;
    if (!surface_ || topId != topWindow_ || !surface_->windowHandle()) {
        Build();
        topWindow_ = topId;
    }
    surface_->setGeometry(0, 0, videoPanel_->width(), videoPanel_->height());
    surface_->show();
    surface_->raise();
    return static_cast<quint64>(surface_->winId());
}
