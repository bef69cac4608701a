#include "wizard/WizardForm.h"

#include "platform/Dialogs.h"
#include "wizard/SiteLookups.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>


// The item editor: the site tabs and the action button. The button's caption is its mode:
// "Add" adds a new item to the current playlist, any other caption changes the selected one.

namespace {

const QString kAddCaption = QStringLiteral("Add");
const QString kEditCaption = QStringLiteral("Edit");
const QString kSelectPlaylistFirst = QStringLiteral("You have to select or create a playlist on the left first!");
const QString kFillInTitleAndUrl = QStringLiteral("Please Fill In The Title and The URL!");

// A field counts as empty when it holds nothing but blanks and line breaks: the list file
// would keep nothing of it, and the item would show no title or name no address.
bool isEmpty(const QLineEdit *field)
{
    return WithoutLineBreaks(field->text()).trimmed().isEmpty();
}

// A thumbnail left empty is written as "-", the lists' mark for no picture.
QString thumbnailOf(QLineEdit *field)
{
    if (isEmpty(field))
        field->setText(QStringLiteral("-"));
    return field->text();
}

// Whether a write went through. appendItem and replaceItem reload the items after a write
// they made, and leave the list as it was after one they refused or that failed (they have
// said why in a message then).
class ReloadWatch
{
public:
    explicit ReloadWatch(QListWidget *items)
    {
        connection_ = QObject::connect(items->model(), &QAbstractItemModel::modelReset,
                                       [this] { reloaded_ = true; });
    }
    ~ReloadWatch() { QObject::disconnect(connection_); }
    ReloadWatch(const ReloadWatch &) = delete;
    ReloadWatch &operator=(const ReloadWatch &) = delete;

    bool reloaded() const { return reloaded_; }

private:
    QMetaObject::Connection connection_;
    bool reloaded_ = false;
};

void showLookupProblem(QWidget *parent, const QString &address, const QString &problem)
{
    Dialogs::Notice(parent, QStringLiteral("Vistrella could not read a video from %1: %2. "
                                           "The playlist was left as it is.")
                                .arg(address, problem));
}

QString podnixExampleMessage()
{
    return QStringLiteral("Please fill in the Podnix Url Field like: ") + PodnixExampleAddress() + QLatin1Char('!');
}

QString jooxExampleMessage()
{
    return QStringLiteral("Please fill in the Joox Url Field like: ") + JooxExampleAddress() + QLatin1Char('!');
}

} // namespace

void Twizzard::setTabLookupMode(int tab, bool lookup)
{
    const TabFields fields = fieldsOf(tab);
    QLineEdit *page = tab == Stage6Tab ? Stage6 : tab == PodnixTab ? podnix : joox;
    QRadioButton *manualButton = tab == Stage6Tab ? RadioButton2 : tab == PodnixTab ? RadioButton3 : RadioButton5;
    QRadioButton *lookupButton = tab == Stage6Tab ? RadioButton1 : tab == PodnixTab ? RadioButton4 : RadioButton6;
    fields.title->setEnabled(!lookup);
    fields.thumbnail->setEnabled(!lookup);
    fields.address->setEnabled(!lookup);
    page->setEnabled(lookup);
    (lookup ? lookupButton : manualButton)->setChecked(true);
}

void Twizzard::SpeedButton4Click()
{
    if (onlineList)
        return; // an online playlist is read-only ("+" is disabled for it)
    // A selected entry that names no playlist file opens none.
    if (selectedRow(playlists) < 0 || currentPlaylist.isEmpty()) {
        Dialogs::Notice(this, kSelectPlaylistFirst);
        return;
    }
    PageControl1->show();
    PageControl1->raise();
    Button2->show();
    PageControl1->setCurrentIndex(Stage6Tab);
    Stage6ti->clear();
    Stage6th->clear();
    Stage6->setText(Stage6SiteRoot());
    setTabLookupMode(Stage6Tab, true);
    Button2->setText(kAddCaption);
    clearItemFields();
}

void Twizzard::editItem(int k)
{
    if (k < 0 || k >= items->count() || k >= itemFiles.size())
        return;
    PageControl1->show();
    PageControl1->raise();
    if (!onlineList)
        Button2->show();

    const QString &address = itemFiles.at(k);
    const int tab = static_cast<int>(SiteTabForAddress(address));
    clearItemFields();
    const TabFields fields = fieldsOf(tab);
    fields.title->setText(items->item(k)->text());
    fields.thumbnail->setText(k < itemPictures.size() ? itemPictures.at(k) : QString());
    fields.address->setText(address);
    for (QLineEdit *field : {fields.title, fields.thumbnail, fields.address})
        field->setCursorPosition(0); // long values show their start
    if (tab == Stage6Tab || tab == PodnixTab || tab == JooxTab)
        setTabLookupMode(tab, false);
    PageControl1->setCurrentIndex(tab);
}

void Twizzard::clearItemFields()
{
    for (int tab = Stage6Tab; tab <= OtherTab; ++tab) {
        const TabFields fields = fieldsOf(tab);
        fields.title->clear();
        fields.thumbnail->clear();
        fields.address->clear();
    }
    podnix->clear();
    joox->clear();
}

void Twizzard::RadioButton1Click() { setTabLookupMode(Stage6Tab, true); }
void Twizzard::RadioButton2Click() { setTabLookupMode(Stage6Tab, false); }
void Twizzard::RadioButton3Click() { setTabLookupMode(PodnixTab, false); }
void Twizzard::RadioButton4Click() { setTabLookupMode(PodnixTab, true); }
void Twizzard::RadioButton5Click() { setTabLookupMode(JooxTab, false); }
void Twizzard::RadioButton6Click() { setTabLookupMode(JooxTab, true); }

void Twizzard::Button2Click()
{
    if (onlineList)
        return; // an online playlist is read-only
    if (Button2->text() == kAddCaption) {
        addFromSelectedTab();
        return;
    }
    const int k = selectedRow(items);
    if (k >= 0)
        changeFromSelectedTab(k);
}

void Twizzard::addFromSelectedTab()
{
    if (currentPlaylist.isEmpty()) {
        Dialogs::Notice(this, kSelectPlaylistFirst);
        return;
    }

    // Appends to the playlist shown when the user asked; a write that went through ends the
    // add. (A look-up's answer comes later; anything that changes the shown playlist drops
    // it before.)
    const auto add = [this, playlist = currentPlaylist](const QString &title, const QString &address,
                                                        const QString &picture) {
        ReloadWatch watch(items);
        appendItem(playlist, title, address, picture);
        if (watch.reloaded())
            Button2->setText(kEditCaption);
        return watch.reloaded();
    };
    // An item typed into a tab's three fields.
    const auto addTyped = [&](int tab) {
        const TabFields fields = fieldsOf(tab);
        if (isEmpty(fields.title) || isEmpty(fields.address)) {
            Dialogs::Notice(this, kFillInTitleAndUrl);
            return;
        }
        add(fields.title->text(), fields.address->text(), fields.thumbnail->text());
    };
    // An item read from a Stage6 video page; once it is added, the fields are emptied when
    // clearAfter says so.
    const auto addFromStage6Page = [this, add](const QString &pageAddress, bool clearAfter) {
        fetchPageThen(pageAddress, {}, [this, add, pageAddress, clearAfter](const PageAnswer &answer) {
            const Stage6Page page = CutStage6Page(answer.take());
            if (!page.problem.isEmpty()) {
                showLookupProblem(this, pageAddress, page.problem);
                return;
            }
            if (add(page.title, Stage6MediaAddress(page.videoNumber), Stage6ThumbnailAddress(page.videoNumber))
                && clearAfter)
                clearItemFields();
        });
    };

    switch (PageControl1->currentIndex()) {
    case Stage6Tab:
        if (!RadioButton1->isChecked()) {
            addTyped(Stage6Tab);
        } else if (isEmpty(Stage6)) {
            Dialogs::Notice(this, QStringLiteral("Please Enter an Url!"));
        } else {
            addFromStage6Page(Stage6->text(), false);
        }
        return;
    case PodnixTab: {
        if (RadioButton3->isChecked()) {
            addTyped(PodnixTab);
            return;
        }
        const QString pageAddress = podnix->text();
        if (isEmpty(podnix) || !IsPodnixPageAddress(pageAddress)) {
            Dialogs::Notice(this, podnixExampleMessage());
            return;
        }
        fetchPageThen(pageAddress, {}, [this, add, pageAddress](const PageAnswer &answer) {
            const PodnixPage page = ReadPodnixPage(answer.take());
            if (!page.problem.isEmpty()) {
                showLookupProblem(this, pageAddress, page.problem);
                return;
            }
            if (add(page.title, PodnixMediaAddress(pageAddress), QStringLiteral("-")))
                clearItemFields();
        });
        return;
    }
    case JooxTab:
        if (RadioButton5->isChecked()) {
            addTyped(JooxTab);
        } else if (isEmpty(joox)) {
            Dialogs::Notice(this, jooxExampleMessage());
        } else {
            addFromStage6Page(Stage6VideoPageRoot() + JooxVideoNumber(joox->text()), true);
        }
        return;
    default:
        addTyped(PageControl1->currentIndex());
        return;
    }
}

void Twizzard::changeFromSelectedTab(int k)
{
    // Overwrites item k; a write that went through reloads the items. replaceItem checks
    // that the playlist still holds at k the item the user chose.
    const auto replace = [this, k](const QString &title, const QString &address, const QString &picture) {
        ReloadWatch watch(items);
        replaceItem(k, title, address, picture);
        return watch.reloaded();
    };
    // The manual modes of the look-up tabs change nothing without a title.
    const auto replaceTyped = [&](int tab) {
        const TabFields fields = fieldsOf(tab);
        if (isEmpty(fields.title) || currentPlaylist.isEmpty())
            return;
        replace(fields.title->text(), fields.address->text(), thumbnailOf(fields.thumbnail));
    };
    // Fetches the Stage6 video page at pageAddress and hands it to use, unless it shows no
    // usable video (then says so).
    const auto withStage6Page = [this](const QString &pageAddress, std::function<void(const Stage6Page &)> use) {
        fetchPageThen(pageAddress, {}, [this, pageAddress, use = std::move(use)](const PageAnswer &answer) {
            const Stage6Page page = CutStage6Page(answer.take());
            if (!page.problem.isEmpty()) {
                showLookupProblem(this, pageAddress, page.problem);
                return;
            }
            use(page);
        });
    };

    const int tab = PageControl1->currentIndex();
    switch (tab) {
    case Stage6Tab:
        if (!RadioButton1->isChecked()) {
            replaceTyped(Stage6Tab);
        } else if (!isEmpty(Stage6)) {
            withStage6Page(Stage6->text(), [replace](const Stage6Page &page) {
                replace(page.title, Stage6MediaAddress(page.videoNumber), Stage6ThumbnailAddress(page.videoNumber));
            });
        }
        return;
    case PodnixTab: {
        if (RadioButton3->isChecked()) {
            replaceTyped(PodnixTab);
            return;
        }
        const QString pageAddress = podnix->text();
        if (isEmpty(podnix)) {
            Dialogs::Notice(this, QStringLiteral("Please Fill In The Podnix Url Field!"));
            return;
        }
        if (!IsPodnixPageAddress(pageAddress)) {
            Dialogs::Notice(this, podnixExampleMessage());
            return;
        }
        fetchPageThen(pageAddress, {}, [this, replace, pageAddress](const PageAnswer &answer) {
            const PodnixPage page = ReadPodnixPage(answer.take());
            if (!page.problem.isEmpty()) {
                showLookupProblem(this, pageAddress, page.problem);
                return;
            }
            if (replace(page.title, PodnixMediaAddress(pageAddress), QStringLiteral("-"))) {
                setTabLookupMode(PodnixTab, false);
                podnix->clear();
            }
        });
        return;
    }
    case JooxTab: {
        if (RadioButton5->isChecked()) {
            replaceTyped(JooxTab);
            return;
        }
        if (isEmpty(joox)) {
            Dialogs::Notice(this, QStringLiteral("Please Fill In The Joox Url Field!"));
            return;
        }
        // The media address takes the number at the end of the Joox address, the
        // thumbnail the one the page shows.
        const QString n = JooxVideoNumber(joox->text());
        withStage6Page(Stage6VideoPageRoot() + n, [this, replace, n](const Stage6Page &page) {
            if (replace(page.title, Stage6MediaAddress(n), Stage6ThumbnailAddress(page.videoNumber))) {
                setTabLookupMode(JooxTab, false);
                joox->clear();
            }
        });
        return;
    }
    default: {
        const TabFields fields = fieldsOf(tab);
        if (isEmpty(fields.title) || isEmpty(fields.address)) {
            Dialogs::Notice(this, kFillInTitleAndUrl);
            return;
        }
        replace(fields.title->text(), fields.address->text(), thumbnailOf(fields.thumbnail));
        return;
    }
    }
}
