#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "settings/OptionsForm.h"
#include "platform/PageClient.h"
#include "settings/SettingsFile.h"
#include "shell/AppForms.h"
#include "windows/LogForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vistrella"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    BuildSeekBars();
    BuildMenus();
    BuildScenes();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
    mousetimer = new QTimer(this);
    mousetimer->setObjectName(QStringLiteral("mousetimer"));
    mousetimer->setInterval(1000);
    connect(mousetimer, &QTimer::timeout, this, &TMainForm::mousetimerTimer);

    IdHTTP2 = new TPageClient(this);
    IdHTTP2->onRedirect = [this](const QString &destination) { IdHTTP2Redirect(destination); };

    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

Core *TMainForm::core() const
{
    return Core::instance();
}

void TMainForm::BuildControls()
{
    resize(550, 390);
    setMinimumSize(100, 100);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1b, 0x21, 0x2c));
    pal.setColor(QPalette::WindowText, QColor(0xd8, 0xe0, 0xec));
    setPalette(pal);

    auto bar = [this](const char *name, int height) {
        auto *w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(name));
        w->setFixedHeight(height);
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, QColor(0x26, 0x2e, 0x3c));
        w->setPalette(p);
        return w;
    };
    topbar = bar("topbar", 16);
    bottombar = bar("bottombar", 16);
    controls = bar("controls", 35);

    controlspan = new QWidget(controls);
    controlspan->setObjectName(QStringLiteral("controlspan"));
    controlspan->setFixedSize(481, 35);
    time = new QLabel(controlspan);
    time->setObjectName(QStringLiteral("time"));
    time->setGeometry(280, 9, 160, 16);

    Image3 = new QToolButton(topbar);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setText(QStringLiteral("Menu"));
    Image3->setAutoRaise(true);
    Image3->setGeometry(2, 0, 48, 16);
    connect(Image3, &QToolButton::clicked, this, [this] {
        PopupMenu2->popup(mapToGlobal(Image3->geometry().topLeft() + QPoint(0, 20)));
    });

    Shape1 = new QWidget(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette black = Shape1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Shape1->setPalette(black);

    // The engine's colour key is red 1, green 1, blue 1: the panel shows it too.
    videopanel = new QWidget(this);
    videopanel->setObjectName(QStringLiteral("videopanel"));
    videopanel->setAutoFillBackground(true);
    QPalette key = videopanel->palette();
    key.setColor(QPalette::Window, QColor(1, 1, 1));
    videopanel->setPalette(key);
    videopanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(videopanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(videopanel->mapToGlobal(pos)); });

    // Native child windows always stack above the other widgets, so the engine gets a
    // surface of its own that exists only while a run does.
    engineSurface = new QWidget(videopanel);
    engineSurface->setObjectName(QStringLiteral("engineSurface"));
    engineSurface->setAttribute(Qt::WA_NativeWindow);
    engineSurface->setAttribute(Qt::WA_DontCreateNativeAncestors);
    engineSurface->setAutoFillBackground(true);
    engineSurface->setPalette(key);
    engineSurface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(engineSurface, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(engineSurface->mapToGlobal(pos)); });
    engineSurface->hide();
}

void TMainForm::BuildSeekBars()
{
    Panel3 = new QWidget(controlspan);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(20, 12, 255, 10);
    pbar = new QLabel(Panel3);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setGeometry(1, 0, 254, 10);
    windowedBar_ = DefaultSeekBarPictures(pbar->size(), QSize(9, 10));
    pbar->setPixmap(windowedBar_.empty);

    // The floating bar of fullscreen; it shows only in fullscreen.
    fullscreenpan = new QWidget(this);
    fullscreenpan->setObjectName(QStringLiteral("fullscreenpan"));
    fullscreenpan->setFixedSize(350, 60);
    fullscreenpan->setAutoFillBackground(true);
    QPalette pal = fullscreenpan->palette();
    pal.setColor(QPalette::Window, QColor(0x26, 0x2e, 0x3c));
    fullscreenpan->setPalette(pal);
    pospan = new QWidget(fullscreenpan);
    pospan->setObjectName(QStringLiteral("pospan"));
    pospan->setGeometry(100, 14, 150, 10);
    pbarfs = new QLabel(pospan);
    pbarfs->setObjectName(QStringLiteral("pbarfs"));
    pbarfs->setGeometry(1, 0, 149, 10);
    fullscreenBar_ = DefaultSeekBarPictures(pbarfs->size(), QSize(9, 10));
    pbarfs->setPixmap(fullscreenBar_.empty);
    time2 = new QLabel(fullscreenpan);
    time2->setObjectName(QStringLiteral("time2"));
    time2->setGeometry(100, 32, 200, 16);
    fullscreenpan->hide();
}

void TMainForm::BuildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    fullscreen1 = PopupMenu1->addAction(QStringLiteral("Go Fullscreen"));
    fullscreen1->setObjectName(QStringLiteral("fullscreen1"));
    PopupMenu1->addSeparator();
    AudioChannels = PopupMenu1->addMenu(QStringLiteral("Audio Tracks"));
    AudioChannels->setObjectName(QStringLiteral("AudioChannels"));
    for (int n = 1; n <= 5; ++n) {
        QAction *item = AudioChannels->addAction(QStringLiteral("Audio Track %1").arg(n));
        item->setObjectName(QStringLiteral("AudioTrack%11").arg(n));
        item->setCheckable(true);
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, n] { AudioTrackClick(n); });
        AudioTrack[n - 1] = item;
    }
    AudioChannels->addSeparator();
    Next1 = AudioChannels->addAction(QStringLiteral("Next"));
    Next1->setObjectName(QStringLiteral("Next1"));
    connect(Next1, &QAction::triggered, this, &TMainForm::Next1Click);
    Subtitles = PopupMenu1->addMenu(QStringLiteral("Subtitle Tracks"));
    Subtitles->setObjectName(QStringLiteral("Subtitles"));
    Subtitles->menuAction()->setVisible(false);
    for (int n = 1; n <= 5; ++n) {
        QAction *item = Subtitles->addAction(QStringLiteral("Subtitle Track %1").arg(n));
        item->setObjectName(QStringLiteral("SubtitleTrack%11").arg(n));
        item->setCheckable(true);
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, n] { SubtitleTrackClick(n); });
        SubtitleTrack[n - 1] = item;
    }
    PopupMenu1->addSeparator();
    aspectGroup = new QActionGroup(this);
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
    Automatic1->setChecked(true);
    PopupMenu1->addSeparator();
    Options2 = PopupMenu1->addAction(QStringLiteral("Options..."));
    Options2->setObjectName(QStringLiteral("Options2"));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Player1 = PopupMenu2->addMenu(QStringLiteral("Player"));
    Player1->setObjectName(QStringLiteral("Player1"));
    Play1 = Player1->addAction(QStringLiteral("Play"));
    Play1->setObjectName(QStringLiteral("Play1"));
    Play1->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(Play1, &QAction::triggered, this, &TMainForm::Button1Click);
    Stop1 = Player1->addAction(QStringLiteral("Stop"));
    Stop1->setObjectName(QStringLiteral("Stop1"));
    connect(Stop1, &QAction::triggered, this, &TMainForm::Button2Click);
    PopupMenu2->addSeparator();
    SwitchFullscreen1 = PopupMenu2->addAction(QStringLiteral("Switch Fullscreen"));
    SwitchFullscreen1->setObjectName(QStringLiteral("SwitchFullscreen1"));
    AlwayOnTop1 = PopupMenu2->addAction(QStringLiteral("Always On &Top"));
    AlwayOnTop1->setObjectName(QStringLiteral("AlwayOnTop1"));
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
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    connect(Options1, &QAction::triggered, this, &TMainForm::ShowOptions);
    connect(Options2, &QAction::triggered, this, &TMainForm::ShowOptions);
    connect(Playlistwizard1, &QAction::triggered, this, &TMainForm::ShowWizard);
    connect(About1, &QAction::triggered, this, &TMainForm::ShowAbout);
    connect(fullscreen1, &QAction::triggered, this, &TMainForm::fullscreen1Click);
    connect(SwitchFullscreen1, &QAction::triggered, this, &TMainForm::fullscreen1Click);
    connect(AlwayOnTop1, &QAction::triggered, this, [this](bool checked) { SetTopmost(checked); });
}

void TMainForm::BuildScenes()
{
    // Both scenes fill the video panel; the menu shows from the start, the video player
    // only while Flash video plays.
    for (TShockwaveFlashEx **control : {&Player, &flvplayer}) {
        auto *scene = new TShockwaveFlashEx(videopanel);
        scene->setPopupMenu(PopupMenu1);
        connect(scene, &TShockwaveFlashEx::fsCommand, this, &TMainForm::PlayerFSCommand);
        connect(scene, &TShockwaveFlashEx::OnClick, this, &TMainForm::PlayerClick);
        connect(scene, &TShockwaveFlashEx::OnMouseMove, this,
                [this](Qt::KeyboardModifiers, int x, int y) { PlayerMouseMove(x, y); });
        *control = scene;
    }
    Player->setObjectName(QStringLiteral("Player"));
    flvplayer->setObjectName(QStringLiteral("flvplayer"));
    flvplayer->hide();

    swfNotice = new QLabel(videopanel);
    swfNotice->setObjectName(QStringLiteral("swfNotice"));
    swfNotice->setAlignment(Qt::AlignCenter);
    swfNotice->setWordWrap(true);
    swfNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    swfNotice->setStyleSheet(QStringLiteral("QLabel { background: #10141b; color: #d8e0ec; padding: 24px; }"));
    swfNotice->hide();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program; the windows are destroyed afterwards.
    event->accept();
    QApplication::quit();
}

void TMainForm::ShowLogWindow1Click()
{
    if (TLogForm *log = Forms().LogForm) {
        log->show();
        log->raise();
        log->activateWindow();
    }
}
