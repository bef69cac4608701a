// Fullscreen on the monitor chosen in the options dialog, and back.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/SkinImage.h"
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
    if (engineShows || mediaKind() == MediaKind::Flv)
        SetFullscreen(!fullscreen);
}

void TMainForm::SetFullscreen(bool on)
{
    fullscreen = on;
    // The player scene's click switches to the other state from this one.
    flvplayer->SetVariable(QStringLiteral("fullscreen"), on ? QStringLiteral("true") : QStringLiteral("false"));
    if (on)
        EnterFullscreen();
    else
        LeaveFullscreen();
}

int TMainForm::FullscreenMonitor(QRect &bounds, bool &chosenIsPrimary)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int entry = Forms().OptionsFrm ? Forms().OptionsFrm->displays->currentIndex() : 0;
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
    bounds = screens.isEmpty() ? geometry() : screens.at(used)->geometry();
    if (entry > 0) {
        logLine(QStringLiteral("Selected Display: ") + QString::number(sel));
        logLine(QStringLiteral("Display Left: ") + QString::number(bounds.left()));
        logLine(QStringLiteral("Display Top: ") + QString::number(bounds.top()));
        logLine(QStringLiteral("Display Width: ") + QString::number(bounds.width()));
        logLine(QStringLiteral("Display Height: ") + QString::number(bounds.height()));
    }
    return used;
}

QList<QWidget *> TMainForm::chromeWidgets() const
{
    return {Panel4, topbar, bottombar, controls, sizer};
}

void TMainForm::EnterFullscreen()
{
    // The player scene stays on show when it plays: it takes the whole monitor below, and
    // hiding it in between (often from inside its own click) only makes it flicker.
    if (mediaKind() != MediaKind::Flv)
        flvplayer->hide();
    fullscreenpan->show();
    mousetimer->start();
    fullscreen1->setText(QStringLiteral("Close Fullscreen"));
    SetVideoCursor(false);
    volume->hide();
    idleTicks = 0;

    savedBounds.panel = videopanel->geometry();
    savedBounds.window = geometry();
    // The chrome lies under the picture in fullscreen. Hidden, its last pixels can never
    // show through the player scene, which is drawn apart from the other widgets.
    for (QWidget *chrome : chromeWidgets())
        chrome->hide();

    QRect monitor;
    bool chosenIsPrimary = false;
    const int used = FullscreenMonitor(monitor, chosenIsPrimary);
    setGeometry(monitor);
    // The full-screen state on the primary monitor keeps the task bars out of the way.
    if (chosenIsPrimary) {
        if (QWindow *window = windowHandle()) {
            const QList<QScreen *> screens = QGuiApplication::screens();
            if (used < screens.size())
                window->setScreen(screens.at(used));
        }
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
        // A picture squeezed to no height has no aspect to report.
        logLine(QStringLiteral("video aspect: ") + QString::number(h > 0 ? w / h : 0));
    } else {
        // Nothing to fit (the player scene, or a run without picture): the panel takes
        // the whole monitor, so the scene fills it as the engine's picture would.
        videopanel->setGeometry(0, 0, W, H);
    }
    engineSurface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    Shape1->setGeometry(0, 0, W, H);
    Shape1->raise();
    videopanel->raise();
    // The floating bar: centred near the bottom of the monitor, above the picture.
    fullscreenpan->move(monitor.topLeft() + QPoint((W - fullscreenpan->width()) / 2, H - fullscreenpan->height() - 40));
    for (QWidget *popup : {fullscreenpan, volume, volume2})
        popup->raise();
    SetTopmost(true);
    if (mediaKind() == MediaKind::Flv) {
        Player->setGeometry(0, 0, W, H);
        flvplayer->show();
        flvplayer->setGeometry(0, 0, W, H);
        flvplayer->setFocus();
    }
}

void TMainForm::LeaveFullscreen()
{
    if (!AlwayOnTop1->isChecked())
        SetTopmost(false);
    // Left on every exit, even when entering did not set it.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    SetVideoCursor(true);
    fullscreenpan->hide();
    volume2->hide();
    fullscreen1->setText(QStringLiteral("Go Fullscreen"));
    mousetimer->stop();
    barDragging = false;

    videopanel->move(savedBounds.panel.topLeft());
    setGeometry(savedBounds.window);
    for (QWidget *chrome : chromeWidgets())
        chrome->show();
    videopanel->resize(savedBounds.panel.size());
    engineSurface->setGeometry(0, 0, videopanel->width(), videopanel->height());
    if (mediaKind() == MediaKind::Flv) {
        flvplayer->show();
        flvplayer->setGeometry(0, 0, videopanel->width(), videopanel->height());
        flvplayer->setFocus();
        Player->setGeometry(0, 0, videopanel->width(), videopanel->height());
    }
    Shape1->setGeometry(3, 20, width() - 6, videoAreaHeight());
}

void TMainForm::SetVideoCursor(bool visible)
{
    // Changed only when it differs, as the pointer's show count must stay balanced.
    const bool isDefault = videopanel->cursor().shape() != Qt::BlankCursor;
    if (visible == isDefault)
        return;
    const Qt::CursorShape shape = visible ? Qt::ArrowCursor : Qt::BlankCursor;
    videopanel->setCursor(shape);
    Shape1->setCursor(shape);
    engineSurface->setCursor(shape);
}
