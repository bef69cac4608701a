#include "settings/OptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QSlider *makeSlider(const QString &name, int min, int max, int start, QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(min, max);
    slider->setValue(start);
    return slider;
}
} // namespace

TOptionsFrm::TOptionsFrm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(QStringLiteral("Options"));
    resize(593, 309);

    auto *items = new QGroupBox(QStringLiteral(" Items "), this);
    TreeView1 = new QTreeWidget(items);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("Vistrella")});
    Q_UNUSED(root);
    auto *general = new QTreeWidgetItem(TreeView1, {QStringLiteral("General Options")});
    for (const char *child : {"Download", "Display", "Subtitles"})
        new QTreeWidgetItem(general, {QString::fromLatin1(child)});
    auto *advanced = new QTreeWidgetItem(TreeView1, {QStringLiteral("Advanced Options")});
    for (const char *child : {"Buffer Size", "Priority"})
        new QTreeWidgetItem(advanced, {QString::fromLatin1(child)});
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
    PageControl1->setCurrentIndex(5);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(PageControl1);

    auto *defaults = new QPushButton(QStringLiteral("Defaults"), this);
    defaults->setObjectName(QStringLiteral("Button2"));
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("Button1"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(defaults);
    buttons->addWidget(ok);
    auto *right = new QVBoxLayout;
    right->addWidget(options, 1);
    right->addLayout(buttons);
    auto *main = new QHBoxLayout(this);
    main->addWidget(items, 2);
    main->addLayout(right, 5);
}

QWidget *TOptionsFrm::buildDownloadPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Download"));
    auto *group = new QGroupBox(QStringLiteral(" Download Options "), page);
    Edit1 = new QLineEdit(group);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    auto *browse = new QPushButton(QStringLiteral("browse"), group);
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    auto *layout = new QHBoxLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Download Path:"), group));
    layout->addWidget(Edit1, 1);
    layout->addWidget(browse);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildDisplayPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Display"));
    auto *group = new QGroupBox(QStringLiteral(" Display Options "), page);
    auto *grid = new QGridLayout(group);
    brightness = makeSlider(QStringLiteral("brightness"), -100, 100, 0, group);
    contrast = makeSlider(QStringLiteral("contrast"), -100, 100, 0, group);
    saturation = makeSlider(QStringLiteral("saturation"), -100, 100, 0, group);
    br = new QLabel(QStringLiteral("0"), group);
    co = new QLabel(QStringLiteral("0"), group);
    sa = new QLabel(QStringLiteral("0"), group);
    const struct { const char *caption; QSlider *slider; QLabel *value; } rows[] = {
        {"Brightness", brightness, br}, {"Contrast", contrast, co}, {"Saturation", saturation, sa}};
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.caption), group), row, 0);
        grid->addWidget(new QLabel(QStringLiteral("0"), group), row, 1);
        grid->addWidget(r.slider, row, 2);
        grid->addWidget(r.value, row, 3);
        ++row;
    }
    displays = new QComboBox(group);
    displays->setObjectName(QStringLiteral("displays"));
    auto *detect = new QPushButton(QStringLiteral("Detect"), group);
    detect->setObjectName(QStringLiteral("Button3"));
    grid->addWidget(new QLabel(QStringLiteral("Use Display Adapter:"), group), row, 0, 1, 2);
    grid->addWidget(displays, row, 2);
    grid->addWidget(detect, row, 3);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildBufferPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Buffer"));
    auto *sizeGroup = new QGroupBox(QStringLiteral(" Buffer Size "), page);
    cache = makeSlider(QStringLiteral("cache"), 1, 10, 2, sizeGroup);
    auto *sizeLayout = new QHBoxLayout(sizeGroup);
    sizeLayout->addWidget(new QLabel(QStringLiteral("1"), sizeGroup));
    sizeLayout->addWidget(cache, 1);
    sizeLayout->addWidget(new QLabel(QStringLiteral("10"), sizeGroup));
    auto *fillGroup = new QGroupBox(QStringLiteral(" Fill Buffer Before Starting Playback "), page);
    Fill = makeSlider(QStringLiteral("Fill"), 1, 100, 15, fillGroup);
    auto *fillLayout = new QHBoxLayout(fillGroup);
    fillLayout->addWidget(new QLabel(QStringLiteral("1%"), fillGroup));
    fillLayout->addWidget(Fill, 1);
    fillLayout->addWidget(new QLabel(QStringLiteral("100%"), fillGroup));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(sizeGroup);
    pageLayout->addWidget(fillGroup);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildSubtitlesPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Subtitles"));
    auto *note = new QLabel(
        QStringLiteral("Subtitles are for Stage6 (divx) movies or local avi/mpg files only! (for now!)"), page);
    note->setWordWrap(true);
    auto *group = new QGroupBox(QStringLiteral(" Subtitles "), page);
    subtitlecb = new QCheckBox(QStringLiteral("Use Subtitle File"), group);
    subtitlecb->setObjectName(QStringLiteral("subtitlecb"));
    subtitle = new QLineEdit(group);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setReadOnly(true);
    auto *browse = new QPushButton(QStringLiteral("browse"), group);
    browse->setObjectName(QStringLiteral("SpeedButton2"));
    auto *layout = new QGridLayout(group);
    layout->addWidget(subtitlecb, 0, 0, 1, 2);
    layout->addWidget(subtitle, 1, 0);
    layout->addWidget(browse, 1, 1);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(note);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildPriorityPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Prio"));
    auto *group = new QGroupBox(QStringLiteral(" Priority"), page);
    priority = makeSlider(QStringLiteral("priority"), 0, 3, 2, group);
    auto *layout = new QHBoxLayout(group);
    layout->addWidget(new QLabel(QStringLiteral("Below normal"), group));
    layout->addWidget(priority, 1);
    layout->addWidget(new QLabel(QStringLiteral("High"), group));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *TOptionsFrm::buildAboutPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Vistrella"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Vistrella Version 1.7.00"), page));
    auto *about = new QLabel(QStringLiteral("<a href=\"about\">About</a>"), page);
    about->setObjectName(QStringLiteral("Label17"));
    layout->addWidget(about);
    layout->addStretch();
    return page;
}

void TOptionsFrm::FillDisplayList(int storedAdapter)
{
    displays->clear();
    displays->addItem(QStringLiteral("Primary Monitor"));
    const int monitors = QGuiApplication::screens().size();
    for (int k = 1; k <= monitors; ++k)
        displays->addItem(QStringLiteral("Monitor ") + QString::number(k));
    displays->setCurrentIndex(monitors < storedAdapter || storedAdapter < 0 ? 0 : storedAdapter);
}
