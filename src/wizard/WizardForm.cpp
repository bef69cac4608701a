/*
 * Builds the playlist wizard's window, wires its controls to their handlers and runs those
 * handlers so that a failure is shown and the window carries on. The constructor calls the build
 * steps in a set order, because later steps place controls inside groups that earlier steps
 * create. connectHandlers comes last and routes each signal through one of two paths. userAction
 * drops the request under way and then runs the handler. guarded only counts nesting in
 * handlerDepth_ and catches failures. When the outermost guarded run ends with rereadPending_ set
 * and no request out, it reads the lists again. Key presses on the two lists are passed on to the
 * lists, and a change of row is then treated as a click.
 */
#include "wizard/WizardForm.h"

#include "platform/Dialogs.h"
#include "platform/ProgramError.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

namespace {

// The window's size and the places of the controls the wizard's layout fixes; the rest are
// placed to fit around them.
constexpr QSize kWindow(670, 468);
constexpr QRect kUserWizardGroup(10, 8, 646, 426);
constexpr QRect kPlaylistsGroup(4, 15, 203, 398);
constexpr QRect kItemsGroup(209, 16, 424, 166);
// buildAddOnlinePanel places the Add Online List panel on this same rectangle, and both that panel
// and the tabs start hidden.
constexpr QRect kSiteTabs(208, 184, 425, 193);
constexpr QSize kPlaylistsList(191, 209);
constexpr QSize kItemsList(407, 122);
// The one grey level used for the red, green and blue of both list frames, giving rgb(76,76,76).
constexpr int kFrameGrey = 76;

// Sets the object name and returns the same pointer, so a control can be created, named and stored
// in one expression. framedList's style sheet selects its frame by this name.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A speed button: clicking it never takes the keyboard focus from where it is.
QToolButton *speedButton(const char *name, const QString &caption, QWidget *parent, const QRect &place)
{
    auto *button = named(new QToolButton(parent), name);
    button->setText(caption);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setGeometry(place);
    return button;
}

// The parent takes ownership as a Qt child, so no control made here is deleted by hand.
QPushButton *pushButton(const char *name, const QString &caption, QWidget *parent, const QRect &place)
{
    auto *button = named(new QPushButton(caption, parent), name);
    button->setGeometry(place);
    return button;
}

// A list box in a thin grey frame one pixel wider on each side than the list.
QListWidget *framedList(const char *name, QFrame **frame, QWidget *parent, QPoint at, QSize listSize)
{
    *frame = new QFrame(parent);
    (*frame)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Frame"));
    (*frame)->setGeometry(QRect(at, listSize + QSize(2, 2)));
    // Only the frame is grey: the selector keeps the list inside it (a frame too) out.
    (*frame)->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgb(%2,%2,%2); }")
                                .arg((*frame)->objectName())
                                .arg(kFrameGrey));
    // The list is a child of its frame, so it moves and hides together with the frame.
    auto *list = named(new QListWidget(*frame), name);
    // Without its own border the list leaves exactly one grey pixel showing on each side: the
    // frame is 2 pixels wider and taller, and the list sits at (1,1).
    list->setFrameShape(QFrame::NoFrame);
    list->setGeometry(QRect(QPoint(1, 1), listSize));
    // Single selection means selectedRow never has more than one selected line to choose from.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    return named(new QLineEdit(parent), name);
}

} // namespace

// Qt::Window makes the widget a top-level window even when it is given a parent.
Twizzard::Twizzard(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("wizzard"));
    setWindowTitle(QStringLiteral("User Tv Wizard"));
    setFixedSize(kWindow);
    // The program's font, at the size the window's many small controls are drawn for.
    QFont small = font();
    // Pixel size, rather than point size, keeps the text in scale with the fixed pixel geometry of
    // every control.
    small.setPixelSize(11);
    setFont(small);
    // primaryScreen can be null when no screen is present; the window is then left where Qt puts
    // it. Otherwise its centre is placed on the screen's centre, offset by half of 670×468, which
    // is (335,234).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWindow.width() / 2, kWindow.height() / 2));

    userWizardGroup = named(new QGroupBox(QStringLiteral(" User Wizard "), this), "userWizardGroup");
    userWizardGroup->setGeometry(kUserWizardGroup);

    // The order matters. buildAccountBox places its group inside playlistsGroup, so the catalogue
    // controls must exist first. connectHandlers must run after every build step, because it
    // connects the pointers those steps fill in.
    buildCatalogueControls();
    buildAccountBox();
    buildItemControls();
    buildSiteTabs();
    buildAddOnlinePanel();

    Button1 = pushButton("Button1", QStringLiteral("Close"), userWizardGroup, QRect(558, 388, 75, 25));
    buildRequestStatus();

    // QUrl takes the text as given. openUrl returns false for an address it cannot open, and that
    // becomes the false this function reports.
    openInBrowser = [](const QString &address) { return QDesktopServices::openUrl(QUrl(address)); };
    connectHandlers();
}

Twizzard::~Twizzard() = default;

void Twizzard::buildCatalogueControls()
{
    playlistsGroup = named(new QGroupBox(QStringLiteral(" Playlists "), userWizardGroup), "playlistsGroup");
    playlistsGroup->setGeometry(kPlaylistsGroup);
    playlists = framedList("playlists", &playlistsFrame, playlistsGroup, QPoint(5, 18), kPlaylistsList);

    // Places the button row under the framed list: 18 (list top) + 209 (list height) + 2 (frame) +
    // 4 (gap) = 233.
    const int row = 18 + kPlaylistsList.height() + 2 + 4;
    SpeedButton5 = speedButton("SpeedButton5", QStringLiteral("Add online"), playlistsGroup, QRect(5, row, 68, 22));
    SpeedButton1 = speedButton("SpeedButton1", QStringLiteral("New"), playlistsGroup, QRect(75, row, 38, 22));
    SpeedButton6 = speedButton("SpeedButton6", QStringLiteral("Add"), playlistsGroup, QRect(115, row, 38, 22));
    SpeedButton2 = speedButton("SpeedButton2", QStringLiteral("Delete"), playlistsGroup, QRect(155, row, 43, 22));
    // The upload button spans the width of the four speed buttons, from x 5 to 198, at y 233+26 =
    // 259.
    Button5 = pushButton("Button5", QStringLiteral("Upload Selected List"), playlistsGroup,
                         QRect(5, row + 26, 193, 24));
}

void Twizzard::buildAccountBox()
{
    GroupBox5 = named(new QGroupBox(QStringLiteral(" User Options - not logged in! "), playlistsGroup), "GroupBox5");
    // The account box sits inside the Playlists group, below the upload button, which ends at
    // 259+24 = 283.
    GroupBox5->setGeometry(QRect(2, 288, 199, 106));

    auto *nameLabel = new QLabel(QStringLiteral("Username:"), GroupBox5);
    nameLabel->setGeometry(6, 18, 64, 20);
    Edit1 = lineEdit("Edit1", GroupBox5);
    Edit1->setGeometry(72, 18, 115, 20);
    auto *passwordLabel = new QLabel(QStringLiteral("Password:"), GroupBox5);
    passwordLabel->setGeometry(6, 40, 64, 20);
    Edit2 = lineEdit("Edit2", GroupBox5);
    Edit2->setGeometry(72, 40, 115, 20);
    Edit2->setEchoMode(QLineEdit::Password);
    nameLabel->setBuddy(Edit1);
    passwordLabel->setBuddy(Edit2);

    CheckBox1 = named(new QCheckBox(QStringLiteral("Remember account information"), GroupBox5), "CheckBox1");
    CheckBox1->setGeometry(2, 61, 196, 18);
    Button7 = pushButton("Button7", QStringLiteral("Login"), GroupBox5, QRect(6, 80, 56, 22));
    Button6 = pushButton("Button6", QStringLiteral("Create Account"), GroupBox5, QRect(64, 80, 97, 22));
    Button8 = pushButton("Button8", QStringLiteral("?"), GroupBox5, QRect(163, 80, 24, 22));
}

void Twizzard::buildItemControls()
{
    itemsGroup = named(new QGroupBox(QStringLiteral(" Items "), userWizardGroup), "itemsGroup");
    itemsGroup->setGeometry(kItemsGroup);
    items = framedList("items", &itemsFrame, itemsGroup, QPoint(7, 16), kItemsList);
    // Puts "+" and "-" under the framed items list: 16 + 122 + 2 + 2 = 142.
    const int row = 16 + kItemsList.height() + 2 + 2;
    SpeedButton4 = speedButton("SpeedButton4", QStringLiteral("+"), itemsGroup, QRect(7, row, 24, 20));
    SpeedButton3 = speedButton("SpeedButton3", QStringLiteral("-"), itemsGroup, QRect(33, row, 24, 20));
}

void Twizzard::buildSiteTabs()
{
    PageControl1 = named(new QTabWidget(userWizardGroup), "PageControl1");
    PageControl1->setGeometry(kSiteTabs);
    PageControl1->setUsesScrollButtons(true);
    // Narrow tabs, so that all eight site names fit side by side.
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));

    // One tab: optional radio button in front of the title field, the three fields with
    // their labels, and for the look-up sites the page-address row.
    struct Built {
        QLineEdit *title, *thumbnail, *address, *page;
        QRadioButton *manual, *lookup;
    };
    const auto addTab = [this](const QString &caption, const char *titleName, const char *thumbName,
                               const char *addressName, const QString &addressLabel, const char *pageName,
                               const char *manualName, const char *lookupName, const QString &lookupCaption) {
        // The page is created without a parent; addTab below hands it to PageControl1, which then
        // owns it.
        auto *page = new QWidget;
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(10, 8, 10, 8);
        grid->setVerticalSpacing(6);
        Built b{};
        b.title = lineEdit(titleName, page);
        b.thumbnail = lineEdit(thumbName, page);
        b.address = lineEdit(addressName, page);
        int row = 0;
        // A null manualName gives a plain "Title:" label in place of a radio button, and then no
        // manual button is returned.
        if (manualName) {
            b.manual = named(new QRadioButton(QStringLiteral("Title:"), page), manualName);
            grid->addWidget(b.manual, row, 0);
        } else {
            grid->addWidget(new QLabel(QStringLiteral("Title:"), page), row, 0);
        }
        // row++ moves to the next grid row after each field is placed. A tab without a look-up row
        // uses rows 0–2 and its stretch row is 3. A look-up tab adds "or" at row 3 and the
        // page-address row at row 4, so its stretch row is 5.
        grid->addWidget(b.title, row++, 1);
        grid->addWidget(new QLabel(QStringLiteral("Thumbnail:"), page), row, 0);
        grid->addWidget(b.thumbnail, row++, 1);
        grid->addWidget(new QLabel(addressLabel, page), row, 0);
        grid->addWidget(b.address, row++, 1);
        if (pageName) {
            auto *orLabel = new QLabel(QStringLiteral("or"), page);
            orLabel->setAlignment(Qt::AlignCenter);
            grid->addWidget(orLabel, row++, 0, 1, 2);
            b.lookup = named(new QRadioButton(lookupCaption, page), lookupName);
            b.page = lineEdit(pageName, page);
            grid->addWidget(b.lookup, row, 0);
            grid->addWidget(b.page, row++, 1);
        }
        // The stretch on the empty row after the last field keeps the fields packed at the top.
        // Column 1's stretch lets the fields take the spare width.
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(1, 1);
        PageControl1->addTab(page, caption);
        return b;
    };

    // For Stage6 the manual button is stored in RadioButton2 and the look-up button in
    // RadioButton1. Podnix uses 3 and 4, and Joox uses 5 and 6, with manual first in both. These
    // pairings match the mode comments on the handlers in the header.
    Built b = addTab(QStringLiteral("Stage6"), "Stage6ti", "Stage6th", "stage6url", QStringLiteral("File Url:"),
                     "Stage6", "RadioButton2", "RadioButton1", QStringLiteral("Stage6 Url:"));
    Stage6ti = b.title, Stage6th = b.thumbnail, stage6url = b.address, Stage6 = b.page;
    RadioButton2 = b.manual, RadioButton1 = b.lookup;
    // b is overwritten by each call. Only the members that the tab actually has are copied out of
    // it.
    b = addTab(QStringLiteral("Youtube"), "youtubeti", "Youtubeth", "Youtubeurl", QStringLiteral("Youtube Url:"),
               nullptr, nullptr, nullptr, QString());
    youtubeti = b.title, Youtubeth = b.thumbnail, Youtubeurl = b.address;
    b = addTab(QStringLiteral("Google video"), "googleti", "Googleth", "Googleurl", QStringLiteral("Google Url:"),
               nullptr, nullptr, nullptr, QString());
    googleti = b.title, Googleth = b.thumbnail, Googleurl = b.address;
    b = addTab(QStringLiteral("Dailymotion"), "dailymotionti", "dailymotionth", "dailymotionurl",
               QStringLiteral("Dailymotion Url:"), nullptr, nullptr, nullptr, QString());
    dailymotionti = b.title, dailymotionth = b.thumbnail, dailymotionurl = b.address;
    b = addTab(QStringLiteral("Guba"), "gubati", "gubath", "gubaurl", QStringLiteral("Guba Url:"), nullptr, nullptr,
               nullptr, QString());
    gubati = b.title, gubath = b.thumbnail, gubaurl = b.address;
    b = addTab(QStringLiteral("Podnix"), "podnixti", "podnixth", "podnixurl", QStringLiteral("File Url:"), "podnix",
               "RadioButton3", "RadioButton4", QStringLiteral("Podnix Url"));
    podnixti = b.title, podnixth = b.thumbnail, podnixurl = b.address, podnix = b.page;
    RadioButton3 = b.manual, RadioButton4 = b.lookup;
    b = addTab(QStringLiteral("Joox"), "jooxti", "jooxth", "jooxurl", QStringLiteral("File Url:"), "joox",
               "RadioButton5", "RadioButton6", QStringLiteral("Joox Url"));
    jooxti = b.title, jooxth = b.thumbnail, jooxurl = b.address, joox = b.page;
    RadioButton5 = b.manual, RadioButton6 = b.lookup;
    b = addTab(QStringLiteral("Other"), "otherti", "otherth", "otherurl", QStringLiteral("Url:"), nullptr, nullptr,
               nullptr, QString());
    otherti = b.title, otherth = b.thumbnail, otherurl = b.address;

    // Stage6 starts in manual mode with all four fields open; Podnix and Joox in look-up mode.
    RadioButton2->setChecked(true);
    // Called only after all eight tabs' pointers are set.
    setTabLookupMode(PodnixTab, true);
    setTabLookupMode(JooxTab, true);
    // The tabs and their action button both start hidden.
    PageControl1->hide();

    // Placed in the same row as Close, at y 388, below the tabs, which end at 184+193 = 377.
    Button2 = pushButton("Button2", QStringLiteral("Edit"), userWizardGroup, QRect(208, 388, 75, 25));
    Button2->hide();
}

void Twizzard::buildAddOnlinePanel()
{
    addonline = named(new QWidget(userWizardGroup), "addonline");
    addonline->setGeometry(kSiteTabs);
    auto *group = named(new QGroupBox(QStringLiteral(" Add Online List "), addonline), "addOnlineGroup");
    // The group fills the panel's width but only 179 of its 193 pixels of height.
    group->setGeometry(0, 0, kSiteTabs.width(), 179);
    auto *urlLabel = new QLabel(QStringLiteral("Url"), group);
    urlLabel->setGeometry(12, 28, 40, 21);
    Onlineurl = lineEdit("Onlineurl", group);
    Onlineurl->setGeometry(56, 28, 350, 21);
    Onlineurl->setText(QStringLiteral("http://"));
    auto *titleLabel = new QLabel(QStringLiteral("Title"), group);
    titleLabel->setGeometry(12, 58, 40, 21);
    onlineti = lineEdit("onlineti", group);
    onlineti->setGeometry(56, 58, 350, 21);
    urlLabel->setBuddy(Onlineurl);
    titleLabel->setBuddy(onlineti);
    Button4 = pushButton("Button4", QStringLiteral("Add"), group, QRect(250, 92, 75, 25));
    Button3 = pushButton("Button3", QStringLiteral("Cancel"), group, QRect(331, 92, 75, 25));
    addonline->hide();
}

void Twizzard::connectHandlers()
{
    // Most handlers change what a request's answer would act on (the lists, the selection,
    // the item editor) or start a request of their own: they drop the one under way.
    const auto on = [this](auto *sender, auto signal, void (Twizzard::*handler)()) {
        // The handler pointer is captured by value, so each connection runs its own handler.
        // Passing this as the context ends the connection when the wizard is destroyed.
        connect(sender, signal, this, [this, handler] { userAction(handler); });
    };
    // These only show something or switch a tab's mode, and leave it running.
    const auto beside = [this](auto *sender, auto signal, void (Twizzard::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded(handler); });
    };
    // Only "Add online", "Cancel", "Create Account", "?" and the six radio buttons go through
    // beside. Every other control drops the request under way.
    on(SpeedButton1, &QToolButton::clicked, &Twizzard::SpeedButton1Click);
    on(SpeedButton6, &QToolButton::clicked, &Twizzard::SpeedButton6Click);
    beside(SpeedButton5, &QToolButton::clicked, &Twizzard::SpeedButton5Click);
    on(SpeedButton2, &QToolButton::clicked, &Twizzard::SpeedButton2Click);
    on(SpeedButton4, &QToolButton::clicked, &Twizzard::SpeedButton4Click);
    on(SpeedButton3, &QToolButton::clicked, &Twizzard::SpeedButton3Click);
    on(Button4, &QPushButton::clicked, &Twizzard::Button4Click);
    beside(Button3, &QPushButton::clicked, &Twizzard::Button3Click);
    on(Button1, &QPushButton::clicked, &Twizzard::Button1Click);
    on(Button2, &QPushButton::clicked, &Twizzard::Button2Click);
    on(Button5, &QPushButton::clicked, &Twizzard::Button5Click);
    beside(Button6, &QPushButton::clicked, &Twizzard::Button6Click);
    on(Button7, &QPushButton::clicked, &Twizzard::Button7Click);
    beside(Button8, &QPushButton::clicked, &Twizzard::Button8Click);
    // itemClicked fires only for mouse clicks on an item; the event filter below covers rows
    // changed from the keyboard.
    on(playlists, &QListWidget::itemClicked, &Twizzard::playlistsClick);
    on(items, &QListWidget::itemClicked, &Twizzard::itemsClick);
    // A row chosen with the keys counts as a click (eventFilter): the shown playlist and
    // the item editor always belong to the highlighted row, so "+", "Add" and "Change"
    // never write into a playlist or over an item other than the one the user sees chosen.
    playlists->installEventFilter(this);
    items->installEventFilter(this);
    // clicked, unlike toggled, is not emitted by setChecked, so the setChecked calls in
    // buildSiteTabs run no handler.
    beside(RadioButton1, &QRadioButton::clicked, &Twizzard::RadioButton1Click);
    beside(RadioButton2, &QRadioButton::clicked, &Twizzard::RadioButton2Click);
    beside(RadioButton3, &QRadioButton::clicked, &Twizzard::RadioButton3Click);
    beside(RadioButton4, &QRadioButton::clicked, &Twizzard::RadioButton4Click);
    beside(RadioButton5, &QRadioButton::clicked, &Twizzard::RadioButton5Click);
    beside(RadioButton6, &QRadioButton::clicked, &Twizzard::RadioButton6Click);
}

bool Twizzard::eventFilter(QObject *watched, QEvent *event)
{
    auto *list = qobject_cast<QListWidget *>(watched);
    // qobject_cast returns null for any object that is not a list box, and null matches neither
    // list. Events other than key presses go to the base class untouched.
    if (event->type() != QEvent::KeyPress || (list != playlists && list != items))
        return QWidget::eventFilter(watched, event);
    // The list handles the key itself; only a change of its row is then taken up.
    const int before = list->currentRow();
    // The filter is taken off while the event is resent; otherwise the resent key would come back
    // here and recurse without end.
    list->removeEventFilter(this);
    QCoreApplication::sendEvent(list, event);
    list->installEventFilter(this);
    // Only a real move to an existing row counts. Down on the last row leaves the row unchanged,
    // and a row of -1 means none is current, so neither case runs a handler.
    if (list->currentRow() != before && list->currentRow() >= 0)
        userAction(list == playlists ? &Twizzard::playlistsClick : &Twizzard::itemsClick);
    // True stops the list from getting the same key a second time.
    return true;
}

void Twizzard::guarded(void (Twizzard::*handler)())
{
    guarded([this, handler] { (this->*handler)(); });
}

void Twizzard::guarded(const std::function<void()> &work)
{
    {
        // The scope guard lowers the depth even when work throws something not caught below, which
        // then propagates.
        ++handlerDepth_;
        const auto done = qScopeGuard([this] { --handlerDepth_; });
        try {
            work();
        } catch (const ProgramError &error) {
            ReportFailure(error.message());
        } catch (const std::exception &error) {
            ReportFailure(QString::fromLocal8Bit(error.what()));
        }
    }
    // A request's answer is work in the middle too: the lists are read once it is done.
    if (handlerDepth_ == 0 && rereadPending_ && !request_) {
        rereadPending_ = false;
        guarded(&Twizzard::rereadLists);
    }
}

void Twizzard::userAction(void (Twizzard::*handler)())
{
    // The old request is dropped before the handler runs, so a request the handler starts itself
    // stays under way.
    dropRequest();
    guarded(handler);
}

Twizzard::TabFields Twizzard::fieldsOf(int tab) const
{
    // default covers OtherTab and any index out of range; for example, -1 gives the Other tab's
    // fields. Every pointer is null until buildSiteTabs has run.
    switch (tab) {
    case Stage6Tab: return {Stage6ti, Stage6th, stage6url};
    case YoutubeTab: return {youtubeti, Youtubeth, Youtubeurl};
    case GoogleTab: return {googleti, Googleth, Googleurl};
    case DailymotionTab: return {dailymotionti, dailymotionth, dailymotionurl};
    case GubaTab: return {gubati, gubath, gubaurl};
    case PodnixTab: return {podnixti, podnixth, podnixurl};
    case JooxTab: return {jooxti, jooxth, jooxurl};
    default: return {otherti, otherth, otherurl};
    }
}

int Twizzard::selectedRow(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    // A list can have a current item that is not selected, so both conditions are checked before
    // the row is returned.
    return item && item->isSelected() ? list->row(item) : -1;
}

QString Twizzard::catalogueFile() const
{
    // The data folder's text followed directly by usertv.xml.
    return DataFolder() + QStringLiteral("usertv.xml");
}

bool Twizzard::reportListResult(ListFileResult result)
{
    // SaveFailed and NotInLayout each show a notice and return false; any other result counts as
    // saved.
    switch (result) {
    case ListFileResult::SaveFailed:
        Dialogs::Notice(this, QString::fromUtf8(WriteFailureMessage));
        return false;
    case ListFileResult::NotInLayout:
        Dialogs::Notice(this, QString::fromUtf8(ListLayoutMessage));
        return false;
    default:
        return true;
    }
}
