// Fullscreen on the monitor chosen in the options dialog, and back.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "windows/LogForm.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
void logLine(const QString &line)
{
    if (TLogForm *log = Forms().LogForm)
        log->AppendLogLine(line);
}
} // namespace

void TMainForm::fullscreen1Click()
{
    Core *c = core();
    const bool engineShows = c && (c->engineState == esPlaying || c->engineState == esPaused);
    if (engineShows || mediaKind == QLatin1String("flv"))
        SetFullscreen(!fullscreen);
}

void TMainForm::SetFullscreen(bool on)
{
    fullscreen = on;
    if (on)
        EnterFullscreen();
    else
        LeaveFullscreen();
}

void TMainForm::EnterFullscreen()
{
    if (flvplayer)
        flvplayer->hide();
    mousetimer->start();
    fullscreen1->setText(QStringLiteral("Close Fullscreen"));
    SetVideoCursor(false);

    savedBounds.panel = videopanel->geometry();
    savedBounds.window = geometry();

    // The chosen monitor: entry k of the display list is the k-th monitor; "Primary
    // Monitor", or a monitor that has gone since the list was made, is the primary one.
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int entry = Forms().OptionsFrm ? Forms().OptionsFrm->displays->currentIndex() : 0;
    int sel = entry - 1;
    if (sel < 0)
        sel = 0;
    QScreen *primary = QGuiApplication::primaryScreen();
    QScreen *chosen = primary;
    if (entry > 0 && sel < screens.size()) {
        chosen = screens.at(sel);
        const QRect r = chosen->geometry();
        logLine(QStringLiteral("Selected Display: ") + QString::number(sel));
        logLine(QStringLiteral("Display Left: ") + QString::number(r.left()));
        logLine(QStringLiteral("Display Top: ") + QString::number(r.top()));
        logLine(QStringLiteral("Display Width: ") + QString::number(r.width()));
        logLine(QStringLiteral("Display Height: ") + QString::number(r.height()));
    }
    const QRect monitor = chosen ? chosen->geometry() : geometry();
    setGeometry(monitor);
    // The full-screen state on that monitor keeps panels and task bars out of the way.
    if (QWindow *window = windowHandle()) {
        window->setScreen(chosen);
        setWindowState(windowState() | Qt::WindowFullScreen);
    }

    const int W = monitor.width();
    const int H = monitor.height();
    Core *c = core();
    if (c && c->EngineRunning() && c->videoWidth > 0 && c->videoHeight > 0) {
        int w = static_cast<int>(static_cast<qint64>(H) * c->videoWidth / c->videoHeight);
        int h = H;
        if (w > W) {
            w = W;
            h = static_cast<int>(static_cast<qint64>(W) * c->videoHeight / c->videoWidth);
        }
        videopanel->setGeometry((W - w) / 2, H / 2 - h / 2, w, h);
        logLine(QStringLiteral("videopanel left: ") + QString::number(videopanel->x()));
        logLine(QStringLiteral("videopanel top: ") + QString::number(videopanel->y()));
        logLine(QStringLiteral("videopanel height: ") + QString::number(videopanel->height()));
        logLine(QStringLiteral("videopanel width: ") + QString::number(videopanel->width()));
        logLine(QStringLiteral("video aspect: ") + QString::number(w / h));
    } else {
        videopanel->resize(W - 6, H - controls->height() - bottombar->height() - topbar->height() - 8);
    }
    engineSurface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    Shape1->setGeometry(0, 0, W, H);
    Shape1->raise();
    videopanel->raise();
    SetTopmost(true);
    if (mediaKind == QLatin1String("flv")) {
        for (TShockwaveFlashEx *control : {Player, flvplayer}) {
            if (control)
                control->setGeometry(0, 0, W, H);
        }
        if (flvplayer) {
            flvplayer->show();
            flvplayer->setFocus();
        }
    }
}

void TMainForm::LeaveFullscreen()
{
    if (!AlwayOnTop1->isChecked())
        SetTopmost(false);
    SetVideoCursor(true);
    fullscreen1->setText(QStringLiteral("Go Fullscreen"));
    mousetimer->stop();
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setGeometry(savedBounds.window);
    videopanel->setGeometry(savedBounds.panel);
    engineSurface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    if (mediaKind == QLatin1String("flv") && flvplayer) {
        flvplayer->show();
        flvplayer->setGeometry(0, 0, videopanel->width(), videopanel->height());
        flvplayer->setFocus();
        if (Player)
            Player->setGeometry(0, 0, videopanel->width(), videopanel->height());
    }
    const int VH = height() - controls->height() - bottombar->height() - topbar->height() - 8;
    Shape1->setGeometry(3, 20, width() - 6, VH);
}

void TMainForm::SetVideoCursor(bool visible)
{
    const bool isDefault = videopanel->cursor().shape() != Qt::BlankCursor;
    if (visible == isDefault)
        return;
    const Qt::CursorShape shape = visible ? Qt::ArrowCursor : Qt::BlankCursor;
    videopanel->setCursor(shape);
    Shape1->setCursor(shape);
    engineSurface->setCursor(shape);
}
