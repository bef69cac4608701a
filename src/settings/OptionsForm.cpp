/*
 * Builds and runs the options dialog. The constructor fills a caption tree and a stack of six
 * pages, then wires every control to its handler, and picking a tree caption shows the matching
 * page. Trackbar handlers refresh the caption beside their trackbar, then either emit a signal for
 * the engine or write the value at once through the settings file given to UseSettings; without
 * one, nothing is written. The subtitle, display and priority choices are written to a settings
 * file of the dialog's own when it is destroyed. The about label opens the window from
 * SetAboutWindow with a modality that matches this dialog's, and an event filter resets that
 * modality when the window hides.
 */
#include "settings/OptionsForm.h"

#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The settings section every key of this dialog is read from and written to.
const QString kMain = QStringLiteral("main");

// Indices into PageControl1, in the order the constructor adds the pages; changing that order
// without changing these sends TreeView1Change and the opening page to the wrong page.
constexpr int kDownloadPage = 0;
constexpr int kDisplayPage = 1;
constexpr int kBufferPage = 2;
constexpr int kSubtitlesPage = 3;
constexpr int kPriorityPage = 4;
constexpr int kVistrellaPage = 5;

// Handed as the filter to FolderDialogs::ChooseFileToOpen: a description, '|', then the patterns
// separated by ';'.
const char kSubtitleFilter[] =
    "Subtitle Files (*.srt,*.sub,*.mpsub,*.js,*.smi)|*.srt;*.sub;*.mpsub;*.js;*smi";

// A horizontal trackbar with ticks below it; the tick spacing and page step follow the span of the
// range.
QSlider *makeSlider(const QString &name, int min, int max, int start, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(min, max);
    slider->setValue(start);
    slider->setTickPosition(QSlider::TicksBelow);
    // The span max - min sets the tick spacing: -100..100 has a span of 200, so a tick every 20
    // and a page step of 10; 1..100 has 99, so a tick every 9; 1..10 and 0..3 tick at every
    // position with a page step of 1.
    slider->setTickInterval(max - min <= 10 ? 1 : (max - min) / 10);
    slider->setPageStep(max - min <= 10 ? 1 : 10);
    return slider;
}

// A caption wide enough for the widest value it will show, so the trackbar beside it
// keeps its length while the value changes.
QLabel *makeValueCaption(const QString &name, const QString &widest, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Four pixels beyond the advance of the widest text; for example "-100" for the picture
    // captions and "10 MB" for the buffer caption.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 4);
    return label;
}

// A trackbar with the captions of its two ends beneath it, and an optional value caption
// to its right.
QGridLayout *scaleRow(QSlider *slider, const QString &low, const QString &high, QLabel *value, QWidget *parent)
{
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    // The trackbar spans both columns, so the low caption sits under its left half and the high
    // caption under its right half; the two equal stretches below keep the halves the same width.
    grid->addWidget(slider, 0, 0, 1, 2);
    auto *lowLabel = new QLabel(low, parent);
    auto *highLabel = new QLabel(high, parent);
    highLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lowLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lowLabel, 1, 0);
    grid->addWidget(highLabel, 1, 1);
    if (value)
        grid->addWidget(value, 0, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    // autoDefault is off so Enter never goes to the focused button; only Button1, made default in
    // the constructor, answers it.
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QWidget *makePage(const QString &name)
{
    // Created without a parent; addWidget on PageControl1 reparents it, so the stack owns it.
    auto *page = new QWidget;
    page->setObjectName(name);
    return page;
}
} // namespace

TOptionsFrm::TOptionsFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(QStringLiteral("Options"));

    auto *items = new QGroupBox(QStringLiteral(" Items "), this);
    TreeView1 = new QTreeWidget(items);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These captions must match the strings TreeView1Change and FormShow compare against; a
    // caption that matches no entry there shows no page.
    new QTreeWidgetItem(TreeView1, {QStringLiteral("Vistrella")});
    auto *general = new QTreeWidgetItem(TreeView1, {QStringLiteral("General Options")});
    for (const char *child : {"Download", "Display", "Subtitles"})
        new QTreeWidgetItem(general, {QString::fromLatin1(child)});
    auto *advanced = new QTreeWidgetItem(TreeView1, {QStringLiteral("Advanced Options")});
    for (const char *child : {"Buffer Size", "Priority"})
        new QTreeWidgetItem(advanced, {QString::fromLatin1(child)});
    // Wide enough for the longest caption at its depth, so no caption is cut off.
    TreeView1->setMinimumWidth(TreeView1->fontMetrics().horizontalAdvance(QStringLiteral("Advanced Options"))
                               + TreeView1->indentation() + 2 * TreeView1->frameWidth() + 12);
    auto *itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(TreeView1);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    PageControl1 = new QStackedWidget(options);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addWidget(buildDownloadPage());
    PageControl1->addWidget(buildDisplayPage());
    PageControl1->addWidget(buildBufferPage());
    PageControl1->addWidget(buildSubtitlesPage());
    PageControl1->addWidget(buildPriorityPage());
    PageControl1->addWidget(buildAboutPage());
    // The dialog opens on the about page, with no tree item made current yet.
    PageControl1->setCurrentIndex(kVistrellaPage);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(PageControl1);

    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("Defaults"), this);
    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("&Ok"), this);
    Button1->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto *right = new QVBoxLayout;
    right->addWidget(options, 1);
    right->addLayout(buttons);
    auto *main = new QHBoxLayout(this);
    main->addWidget(items);
    main->addLayout(right, 1);
    resize(593, 309);

    // Runs last because connectHandlers dereferences widget pointers that stay null until the
    // build functions above have set them.
    connectHandlers();
}

TOptionsFrm::~TOptionsFrm()
{
    // Children are deleted only after this destructor body has run, so the widgets FormDestroy
    // reads are still alive here.
    FormDestroy();
}

QWidget *TOptionsFrm::buildDownloadPage()
{
    QWidget *page = makePage(QStringLiteral("Download"));
    auto *group = new QGroupBox(QStringLiteral(" Download Options "), page);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Read-only: the path changes only through SpeedButton1Click.
    Edit1->setReadOnly(true);
    SpeedButton1 = makeButton(QStringLiteral("SpeedButton1"), QStringLiteral("browse"), group);
    auto *layout = new QGridLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Download Path:"), group), 0, 0, 1, 2);
    layout->addWidget(Edit1, 1, 0);
    layout->addWidget(SpeedButton1, 1, 1);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildDisplayPage()
{
    QWidget *page = makePage(QStringLiteral("Display"));
    auto *group = new QGroupBox(QStringLiteral(" Display Options "), page);
    auto *grid = new QGridLayout(group);
    // All three picture trackbars run from -100 to 100 and start at 0; their captions are sized
    // for "-100".
    brightness = makeSlider(QStringLiteral("brightness"), -100, 100, 0, group);
    contrast = makeSlider(QStringLiteral("contrast"), -100, 100, 0, group);
    saturation = makeSlider(QStringLiteral("saturation"), -100, 100, 0, group);
    br = makeValueCaption(QStringLiteral("br"), QStringLiteral("-100"), group);
    co = makeValueCaption(QStringLiteral("co"), QStringLiteral("-100"), group);
    sa = makeValueCaption(QStringLiteral("sa"), QStringLiteral("-100"), group);
    const struct { const char *caption; QSlider *slider; QLabel *value; } rows[] = {
        {"Brightness", brightness, br},
        {"Contrast", contrast, co},
        {"Saturation", saturation, sa},
    };
    int row = 0;
    for (const auto &r : rows) {
        // One number per row: the position, right of the trackbar.
        r.slider->setTickPosition(QSlider::NoTicks);
        grid->addWidget(new QLabel(QString::fromLatin1(r.caption), group), row, 0, 1, 2);
        grid->addWidget(r.slider, row, 2);
        grid->addWidget(r.value, row, 3);
        // Shows the start position before any valueChanged has fired.
        r.value->setText(QString::number(r.slider->value()));
        ++row;
    }
    // Said only once a run has shown that the video output ignores some of them.
    pictureNote = new QLabel(group);
    pictureNote->setObjectName(QStringLiteral("pictureNote"));
    pictureNote->setWordWrap(true);
    pictureNote->hide();
    // row++ puts the display adapter row below the note.
    grid->addWidget(pictureNote, row++, 0, 1, 4);
    displays = new QComboBox(group);
    displays->setObjectName(QStringLiteral("displays"));
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("Detect"), group);
    grid->addWidget(new QLabel(QStringLiteral("Use Display Adapter:"), group), row, 0, 1, 2);
    grid->addWidget(displays, row, 2);
    grid->addWidget(Button3, row, 3);
    // Only column 2 stretches, so the trackbars and the adapter list take up the spare width.
    grid->setColumnStretch(2, 1);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildBufferPage()
{
    QWidget *page = makePage(QStringLiteral("Buffer"));
    auto *sizeGroup = new QGroupBox(QStringLiteral(" Buffer Size "), page);
    // Positions 1 to 10, starting at 2; CacheSizeText turns a position into the caption text.
    cache = makeSlider(QStringLiteral("cache"), 1, 10, 2, sizeGroup);
    cacheCaption = makeValueCaption(QStringLiteral("cacheCaption"), QStringLiteral("10 MB"), sizeGroup);
    cacheCaption->setText(CacheSizeText(cache->value()));
    auto *sizeLayout = new QVBoxLayout(sizeGroup);
    sizeLayout->addLayout(scaleRow(cache, QStringLiteral("1 MB"), QStringLiteral("10 MB"), cacheCaption, sizeGroup));

    auto *fillGroup = new QGroupBox(QStringLiteral(" Fill Buffer Before Starting Playback "), page);
    // Positions 1 to 100 percent, starting at 15.
    Fill = makeSlider(QStringLiteral("Fill"), 1, 100, 15, fillGroup);
    fillCaption = makeValueCaption(QStringLiteral("fillCaption"), QStringLiteral("100%"), fillGroup);
    fillCaption->setText(QString::number(Fill->value()) + QLatin1Char('%'));
    auto *fillLayout = new QVBoxLayout(fillGroup);
    fillLayout->addLayout(scaleRow(Fill, QStringLiteral("1%"), QStringLiteral("100%"), fillCaption, fillGroup));

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(sizeGroup);
    pageLayout->addWidget(fillGroup);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildSubtitlesPage()
{
    QWidget *page = makePage(QStringLiteral("Subtitles"));
    auto *note = new QLabel(
        QStringLiteral("Subtitles are for Stage6 (divx) movies or local avi/mpg files only! (for now!)"), page);
    note->setWordWrap(true);
    auto *group = new QGroupBox(QStringLiteral(" Subtitles "), page);
    subtitlecb = new QCheckBox(QStringLiteral("Use Subtitle File"), group);
    subtitlecb->setObjectName(QStringLiteral("subtitlecb"));
    subtitle = new QLineEdit(group);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setReadOnly(true);
    SpeedButton2 = makeButton(QStringLiteral("SpeedButton2"), QStringLiteral("browse"), group);
    auto *layout = new QGridLayout(group);
    layout->addWidget(subtitlecb, 0, 0, 1, 2);
    layout->addWidget(subtitle, 1, 0);
    layout->addWidget(SpeedButton2, 1, 1);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(note);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildPriorityPage()
{
    QWidget *page = makePage(QStringLiteral("Prio"));
    auto *group = new QGroupBox(QStringLiteral(" Priority"), page);
    // Four positions, 0 to 3, starting at 2; only the ends are captioned, "Below normal" at 0 and
    // "High" at 3, and no value caption is shown.
    priority = makeSlider(QStringLiteral("priority"), 0, 3, 2, group);
    auto *layout = new QVBoxLayout(group);
    layout->addLayout(scaleRow(priority, QStringLiteral("Below normal"), QStringLiteral("High"), nullptr, group));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildAboutPage()
{
    QWidget *page = makePage(QStringLiteral("Vistrella"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *version = new QLabel(QStringLiteral("Vistrella Version 1.7.00"), page);
    QFont bigger = version->font();
    bigger.setBold(true);
    version->setFont(bigger);
    layout->addWidget(version);
    // A rich-text link, so a click arrives as linkActivated with "about"; Label17Click does not
    // look at the link text.
    Label17 = new QLabel(QStringLiteral("<a href=\"about\">About</a>"), page);
    Label17->setObjectName(QStringLiteral("Label17"));
    Label17->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    layout->addWidget(Label17);
    layout->addStretch();
    return page;
}

void TOptionsFrm::connectHandlers()
{
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { TreeView1Change(current); });
    connect(SpeedButton1, &QPushButton::clicked, this, &TOptionsFrm::SpeedButton1Click);
    connect(brightness, &QSlider::valueChanged, this, &TOptionsFrm::brightnessChange);
    connect(contrast, &QSlider::valueChanged, this, &TOptionsFrm::contrastChange);
    connect(saturation, &QSlider::valueChanged, this, &TOptionsFrm::saturationChange);
    connect(cache, &QSlider::valueChanged, this, &TOptionsFrm::cacheChange);
    connect(Fill, &QSlider::valueChanged, this, &TOptionsFrm::FillChange);
    connect(SpeedButton2, &QPushButton::clicked, this, &TOptionsFrm::SpeedButton2Click);
    connect(Button3, &QPushButton::clicked, this, &TOptionsFrm::Button3Click);
    // Only a pick by the user counts: the list's own rebuilds and Defaults write nothing.
    connect(displays, &QComboBox::activated, this, &TOptionsFrm::displaysChange);
    connect(Button2, &QPushButton::clicked, this, &TOptionsFrm::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TOptionsFrm::Button1Click);
    connect(Label17, &QLabel::linkActivated, this, &TOptionsFrm::Label17Click);
}

// --- opening and closing

void TOptionsFrm::ShowModeless()
{
    show();
    raise();
    activateWindow();
}

void TOptionsFrm::ShowModal()
{
    // A second ShowModal while exec is still running only brings the dialog forward instead of
    // nesting another exec.
    if (inModalLoop_) {
        raise();
        activateWindow();
        return;
    }
    // A dialog that is already open beside the other windows has to be shown anew to
    // become modal.
    if (isVisible())
        hide();
    inModalLoop_ = true;
    // If the dialog is deleted while exec runs, self becomes null and the member is not touched
    // after return.
    const QPointer<TOptionsFrm> self(this);
    exec();
    if (self)
        inModalLoop_ = false;
}

void TOptionsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example a restore after minimizing; only
    // shows the program asks for refresh the dialog through FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TOptionsFrm::FormShow()
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TreeView1->topLevelItem(i);
        // Found by caption text, so renaming that tree item in the constructor stops it from being
        // expanded.
        if (node->text(0) == QLatin1String("General Options"))
            TreeView1->expandItem(node);
    }
    // Brings the captions back in line with the trackbar positions on every open.
    br->setText(QString::number(brightness->value()));
    co->setText(QString::number(contrast->value()));
    sa->setText(QString::number(saturation->value()));
    fillCaption->setText(QString::number(Fill->value()) + QLatin1Char('%'));
}

void TOptionsFrm::Button1Click()
{
    // Nothing to save: every value is live.
    hide();
}

void TOptionsFrm::FormDestroy()
{
    // Its own settings object: the main window's may be gone by now. A failure here is
    // not worth a message at the very end.
    TIniFile ini(SettingsFilePath());
    // Each write opens and updates its own key in the section; an empty display list writes -1 as
    // the adapter, which FillDisplayList later reads as the first entry.
    ini.WriteBool(kMain, QStringLiteral("usesub"), subtitlecb->isChecked());
    ini.WriteString(kMain, QStringLiteral("subtitlefile"), subtitle->text());
    ini.WriteInteger(kMain, QStringLiteral("displayadapter"), displays->currentIndex());
    ini.WriteInteger(kMain, QStringLiteral("priority"), priority->value());
}

// --- navigation

void TOptionsFrm::TreeView1Change(QTreeWidgetItem *node)
{
    // Null when the tree has no current item any more.
    if (!node)
        return;
    // Matched by caption text only, so two tree items with the same caption would show the same
    // page.
    static const struct { const char *caption; int page; } pages[] = {
        {"Vistrella", kVistrellaPage}, {"Download", kDownloadPage}, {"Display", kDisplayPage},
        {"Buffer Size", kBufferPage}, {"Subtitles", kSubtitlesPage}, {"Priority", kPriorityPage},
    };
    for (const auto &p : pages) {
        if (node->text(0) == QLatin1String(p.caption)) {
            PageControl1->setCurrentIndex(p.page);
            return;
        }
    }
    // "General Options" and "Advanced Options" have no page of their own.
}

// --- download folder and subtitle file

void TOptionsFrm::SpeedButton1Click()
{
    const QString folder = BrowseForFolder(QStringLiteral("Choose download path"), Edit1->text(), this);
    // An empty result leaves the path and the signal as they were.
    if (folder.isEmpty())
        return;
    Edit1->setText(folder);
    // One separator at the end, also for a folder (the root) that already has one.
    emit downloadFolderChosen(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

void TOptionsFrm::SpeedButton2Click()
{
    // No start folder is given; an empty result leaves the subtitle path unchanged.
    const QString file = FolderDialogs::ChooseFileToOpen(this, QString(), QString::fromLatin1(kSubtitleFilter));
    if (!file.isEmpty())
        subtitle->setText(file);
}

// --- picture, buffer

void TOptionsFrm::sendPicture(const QSlider *slider, QLabel *caption, const char *command)
{
    const QString position = QString::number(slider->value());
    caption->setText(position);
    // The command name becomes the property of the signal, so listeners get "brightness",
    // "contrast" or "saturation" with the raw position from -100 to 100.
    emit pictureChanged(QLatin1String(command), slider->value());
}

void TOptionsFrm::brightnessChange()
{
    sendPicture(brightness, br, "brightness");
}

void TOptionsFrm::contrastChange()
{
    sendPicture(contrast, co, "contrast");
}

void TOptionsFrm::saturationChange()
{
    sendPicture(saturation, sa, "saturation");
}

QString TOptionsFrm::CacheSizeText(int position)
{
    // The engine is given the position times 1024 kilobytes.
    return QString::number(position) + QStringLiteral(" MB");
}

QString TOptionsFrm::UnsupportedPictureText(const QStringList &properties)
{
    // An empty list gives an empty text, which ShowUnsupportedPicture pairs with hiding the note.
    if (properties.isEmpty())
        return QString();
    QString names = properties.first();
    for (qsizetype i = 1; i < properties.size(); ++i)
        names += (i + 1 == properties.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + properties.at(i);
    return QStringLiteral("The video output in use cannot apply the %1: moving %2 changes nothing in the picture.")
        .arg(names, properties.size() == 1 ? QStringLiteral("its slider") : QStringLiteral("their sliders"));
}

void TOptionsFrm::ShowUnsupportedPicture(const QStringList &properties)
{
    pictureNote->setText(UnsupportedPictureText(properties));
    // Visibility follows the list, so calling this with an empty list clears an earlier note.
    pictureNote->setVisible(!properties.isEmpty());
}

void TOptionsFrm::cacheChange()
{
    cacheCaption->setText(CacheSizeText(cache->value()));
    // The size is not written to the settings file here; listeners get only the signal.
    emit cacheChanged(cache->value());
}

void TOptionsFrm::FillChange()
{
    fillCaption->setText(QString::number(Fill->value()) + QLatin1Char('%'));
    // Written at once, and only when UseSettings gave a settings file.
    writeSetting(QStringLiteral("fillbuffer"), Fill->value());
}

// --- displays

void TOptionsFrm::FillDisplayList(int storedAdapter)
{
    // The list gets monitors + 1 entries, so valid stored values are 0 to monitors. With 2
    // screens, stored 2 selects "Monitor 2", while 3 or -1 falls back to "Primary Monitor".
    // Rebuilding fires no activated, so nothing is written.
    displays->clear();
    displays->addItem(QStringLiteral("Primary Monitor"));
    const int monitors = QGuiApplication::screens().size();
    for (int k = 1; k <= monitors; ++k)
        displays->addItem(QStringLiteral("Monitor ") + QString::number(k));
    displays->setCurrentIndex(monitors < storedAdapter || storedAdapter < 0 ? 0 : storedAdapter);
}

void TOptionsFrm::Button3Click()
{
    // Re-reads the stored adapter, not the current pick, or uses 0 when no settings file is set.
    FillDisplayList(settings_ ? settings_->ReadInteger(kMain, QStringLiteral("displayadapter"), 0) : 0);
}

void TOptionsFrm::displaysChange()
{
    // Written at once; FormDestroy writes the same key again at the end.
    writeSetting(QStringLiteral("displayadapter"), displays->currentIndex());
}

void TOptionsFrm::writeSetting(const QString &key, int value)
{
    // Without a settings file the value is dropped silently, with no message.
    if (!settings_)
        return;
    TIniFile &ini = *settings_;
    // A failed write is reported with the file name and the settings object's last error.
    if (!ini.WriteInteger(kMain, key, value))
        ReportFailure(QStringLiteral("Unable to write to ") + ini.FileName() + QStringLiteral(": ") + ini.LastError());
}

// --- defaults

void TOptionsFrm::Button2Click()
{
    // Each trackbar that moves runs its own handler on the way.
    priority->setValue(2);
    // This fires no activated, so the stored adapter stays as it was until a pick or FormDestroy
    // writes index 0.
    displays->setCurrentIndex(0);
    brightness->setValue(-85);
    contrast->setValue(0);
    saturation->setValue(0);
    cache->setValue(2);
    // Only the check box is reset; the subtitle path stays in its edit.
    subtitlecb->setChecked(false);
    Fill->setValue(15);
    // The picture goes to the engine in full, also where a trackbar did not move.
    sendPicture(brightness, br, "brightness");
    sendPicture(contrast, co, "contrast");
    sendPicture(saturation, sa, "saturation");
}

// --- about

void TOptionsFrm::UseSettings(TIniFile *settings)
{
    // Not owned: the dialog never deletes it, so it must outlive every write through writeSetting
    // and every read in Button3Click.
    settings_ = settings;
}

void TOptionsFrm::SetAboutWindow(QWidget *about)
{
    // Not owned; the dialog only shows it, watches it and changes its modality.
    about_ = about;
}

void TOptionsFrm::Label17Click()
{
    QWidget *about = about_;
    // Without an about window the link does nothing.
    if (!about)
        return;
    // While this dialog is modal every other window is blocked, so the about box then
    // comes up modal above it; it goes back to being an ordinary window when it closes.
    const Qt::WindowModality wanted = isVisible() && isModal() ? Qt::ApplicationModal : Qt::NonModal;
    if (about->windowModality() != wanted) {
        // Qt applies a modality change to a window only when it is next shown, so the window is
        // hidden first.
        about->hide();
        about->setWindowModality(wanted);
    }
    // The filter is installed once, on the first window opened here.
    if (!aboutWatched_) {
        about->installEventFilter(this);
        aboutWatched_ = true;
    }
    about->show();
    about->raise();
    about->activateWindow();
}

bool TOptionsFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Any hide of the about window, however it was closed, returns it to NonModal, so a later open
    // from the modeless dialog does not block the other windows.
    if (event->type() == QEvent::Hide && watched == about_) {
        auto *about = static_cast<QWidget *>(watched);
        if (about->windowModality() != Qt::NonModal)
            about->setWindowModality(Qt::NonModal);
    }
    // The filter never consumes an event; everything goes on to the base class.
    return QDialog::eventFilter(watched, event);
}
