#include "wizard/WizardForm.h"

#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "platform/ProgramError.h"
#include "platform/ProgramFolder.h"
#include "wizard/WizardListReading.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

// The catalogue of the user's playlists and the items of the current playlist.

namespace {

const QString kCatalogueRoot = QStringLiteral("playlists");
const QString kPlaylistRoot = QStringLiteral("playlist");

const QString kChangedElsewhere = QStringLiteral(
    "The list was changed outside the wizard; it has been read again. Nothing was changed.");

// Why the fetch of address failed, in a few words: "HTTP 404 (Not Found)" for an error
// status, else the failure's own text without the address it may begin with.
QString fetchFailureReason(const ProgramError &error, const QString &address)
{
    const auto *status = dynamic_cast<const HttpStatusError *>(&error);
    if (!status) {
        for (const QString &form : {address, QUrl(address).toDisplayString()}) {
            if (error.message().startsWith(form + QStringLiteral(": ")))
                return error.message().mid(form.size() + 2);
        }
        return error.message();
    }
    // The message is the status line ("HTTP/1.1 404 Not Found"): its reason in brackets.
    static const QRegularExpression statusLine(QStringLiteral("\\AHTTP/\\S+\\s+\\d+\\s*(.*)\\z"));
    const QString reason = statusLine.match(error.message()).captured(1).trimmed();
    const QString code = QStringLiteral("HTTP %1").arg(status->status());
    return reason.isEmpty() ? code : code + QStringLiteral(" (") + reason + QLatin1Char(')');
}

} // namespace

void Twizzard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guarded(&Twizzard::fillPasswordBox);
    guarded(&Twizzard::FormShow);
}

void Twizzard::FormShow()
{
    loadPlaylists();
    // The Add Online List panel covers the area of the site tabs.
    addonline->setGeometry(addonline->x(), 184, addonline->width(), 179);
}

void Twizzard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // A handler in the middle of its work, or waiting for its page, keeps the lists it
    // started with; they are read again once it is done.
    if (handlerDepth_ > 0 || request_)
        rereadPending_ = true;
    else
        guarded(&Twizzard::rereadLists);
}

void Twizzard::loadPlaylists()
{
    showItems({});
    WizardList list;
    try {
        list = ReadWizardListFile(catalogueFile(), kCatalogueRoot);
    } catch (const ProgramError &) {
        // A catalogue that cannot be read lists nothing; start-up makes a new one.
    }
    showCatalogue(list.entries);
}

void Twizzard::showCatalogue(const QList<WizardListEntry> &entries)
{
    playlists->clear();
    playlistPaths.clear();
    shownCatalogue_ = entries;
    for (const WizardListEntry &entry : entries) {
        playlists->addItem(ShownTitle(entry));
        playlistPaths.append(entry.filename);
    }
}

void Twizzard::showItems(const QList<WizardListEntry> &entries)
{
    items->clear();
    itemFiles.clear();
    itemPictures.clear();
    shownItems_ = entries;
    for (const WizardListEntry &entry : entries) {
        items->addItem(ShownTitle(entry));
        itemFiles.append(entry.filename);
        itemPictures.append(entry.picture);
    }
}

void Twizzard::clearCurrentPlaylist()
{
    showItems({});
    currentPlaylist.clear();
    onlineList = false;
    SpeedButton4->setEnabled(true);
    SpeedButton3->setEnabled(true);
    hideItemEditor();
}

void Twizzard::rereadLists()
{
    WizardList catalogue;
    try {
        catalogue = ReadWizardListFile(catalogueFile(), kCatalogueRoot);
    } catch (const ProgramError &) {
        // Unreadable, as at a show: it lists nothing.
    }
    if (catalogue.entries != shownCatalogue_) {
        const int row = selectedRow(playlists);
        const bool hadSelection = row >= 0 && row < shownCatalogue_.size();
        const WizardListEntry selected = hadSelection ? shownCatalogue_.at(row) : WizardListEntry();
        showCatalogue(catalogue.entries);
        const qsizetype again = hadSelection ? shownCatalogue_.indexOf(selected) : -1;
        if (again >= 0)
            playlists->setCurrentRow(int(again));
        else if (hadSelection)
            clearCurrentPlaylist(); // its entry is gone: nothing the user chose is open
    }

    // An online playlist is not fetched again for this; a local one is read.
    if (currentPlaylist.isEmpty() || onlineList || !IsLocalListPath(currentPlaylist))
        return;
    WizardList playlist;
    try {
        playlist = ReadWizardListFile(currentPlaylist, kPlaylistRoot);
    } catch (const ProgramError &) {
        return; // what is shown stays; an edit of it will say why it fails
    }
    if (playlist.entries != shownItems_)
        loadItems(currentPlaylist);
}

bool Twizzard::stillAsShown(const QString &file, const QString &rootName, const QList<WizardListEntry> &shown, int k)
{
    // A position the wizard shows nothing at is the list file functions' to refuse.
    if (k < 0 || k >= shown.size())
        return true;
    const WizardList now = ReadWizardListFile(file, rootName);
    if (k < now.entries.size() && now.entries.at(k) == shown.at(k))
        return true;
    rereadLists();
    Dialogs::Notice(this, kChangedElsewhere);
    return false;
}

bool Twizzard::acceptsAppend(const QString &file, const QString &rootName)
{
    if (!ReadWizardListFile(file, rootName).damaged)
        return true;
    Dialogs::Notice(this, QStringLiteral("Vistrella left %1 as it is: it is not a list Vistrella can add to "
                                         "(it is damaged or holds something else).")
                              .arg(QFileInfo(file).fileName()));
    return false;
}

bool Twizzard::reportEntryEdit(ListFileResult result)
{
    if (result == ListFileResult::Unchanged)
        result = ListFileResult::NotInLayout;
    return reportListResult(result);
}

void Twizzard::addPlaylistEntry(const QString &path, bool createEmpty)
{
    if (!acceptsAppend(catalogueFile(), kCatalogueRoot))
        return;
    reportListResult(AddPlaylistFileToCatalogue(catalogueFile(), path, createEmpty));
    loadPlaylists();
}

// Playlist files are chosen in the program's playlist folder (made when missing, as start-up
// does), whatever folder the program was started from.
QString Twizzard::playlistFolder() const
{
    const QString folder = DataFolder() + QStringLiteral("playlists");
    QDir().mkpath(folder);
    return folder;
}

void Twizzard::SpeedButton1Click()
{
    const QString path = FolderDialogs::ChooseFileToSave(
        this, QStringLiteral("Save Playlist As.."), QStringLiteral("Vistrella Playlist File (*.vsl)|*.vsl"),
        QStringLiteral("vsl"), playlistFolder());
    if (!path.isEmpty())
        addPlaylistEntry(path, true);
}

void Twizzard::SpeedButton6Click()
{
    const QString path = FolderDialogs::ChooseFileToOpen(
        this, QStringLiteral("Add a Playlist"), QStringLiteral("Vistrella Playlist (*.vsl)|*.vsl"), playlistFolder());
    if (!path.isEmpty())
        addPlaylistEntry(path, false);
}

void Twizzard::SpeedButton5Click()
{
    addonline->show();
    addonline->raise();
}

void Twizzard::Button4Click()
{
    if (!acceptsAppend(catalogueFile(), kCatalogueRoot))
        return;
    const bool saved = reportListResult(
        AppendCatalogueEntry(catalogueFile(), Onlineurl->text(), onlineti->text(), FirstEntryIndent::Wizard));
    if (!saved)
        return; // the panel keeps what the user typed
    Button3Click();
    loadPlaylists();
}

void Twizzard::Button3Click()
{
    addonline->hide();
    Onlineurl->clear();
    onlineti->clear();
}

void Twizzard::SpeedButton2Click()
{
    const int k = selectedRow(playlists);
    if (k < 0)
        return;
    // Asked as the menu's trash button asks, naming the entry and saying what stays.
    const QString title = k < playlists->count() ? playlists->item(k)->text() : QString();
    const QString question = title.isEmpty() ? QStringLiteral("Remove this playlist from User TV?")
                                              : QStringLiteral("Remove the playlist \"%1\" from User TV?").arg(title);
    if (confirmRemoval(question + QStringLiteral("\nThe playlist itself is not deleted.")))
        deletePlaylistEntry(k);
}

bool Twizzard::confirmRemoval(const QString &question)
{
    return Dialogs::Ask(this, {question, QStringLiteral("Caution"), Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning})
           == Dialogs::Answer::Ok;
}

void Twizzard::deletePlaylistEntry(int k)
{
    if (!stillAsShown(catalogueFile(), kCatalogueRoot, shownCatalogue_, k))
        return;
    reportEntryEdit(RemoveCatalogueEntry(catalogueFile(), k));
    loadPlaylists();
    PageControl1->hide();
}

void Twizzard::playlistsClick()
{
    const int k = selectedRow(playlists);
    if (k < 0 || k >= playlistPaths.size())
        return;
    if (playlistPaths.at(k).isEmpty()) {
        // The playlist shown before is not the one selected now: "+" and "Add" must not
        // write into it.
        clearCurrentPlaylist();
        Dialogs::Notice(this, QStringLiteral("This entry of your User TV list names no playlist file."));
    } else {
        loadItems(playlistPaths.at(k));
    }
    PageControl1->hide();
}

void Twizzard::hideItemEditor()
{
    PageControl1->hide();
    Button2->hide();
}

void Twizzard::loadItems(const QString &path)
{
    dropRequest(); // a list chosen later wins over one still being fetched
    showItems({});
    currentPlaylist = path;
    onlineList = false;
    SpeedButton4->setEnabled(true);
    SpeedButton3->setEnabled(true);
    hideItemEditor();

    if (!IsLocalListPath(path)) {
        // An online playlist is read as fetched and can be looked at, not changed. Until it
        // comes, "+" and "-" have no list to act on.
        fetchPageThen(path, {SpeedButton4, SpeedButton3}, [this, path](const PageAnswer &answer) {
            const WizardList list = ReadWizardList(onlineListText(answer, path), kPlaylistRoot);
            onlineList = true;
            SpeedButton4->setEnabled(false);
            SpeedButton3->setEnabled(false);
            showItems(list.entries);
        });
        return;
    }
    if (!QFileInfo::exists(path)) {
        Dialogs::Notice(this, path + QStringLiteral(" can not be found!"));
        return;
    }
    showItems(ReadWizardListFile(path, kPlaylistRoot).entries);
}

QString Twizzard::onlineListText(const PageAnswer &answer, const QString &address)
{
    try {
        return answer.take();
    } catch (const ProgramError &error) {
        // Which list, by the title the user gave it, and why, in a few words.
        const qsizetype row = playlistPaths.indexOf(address);
        const QString title = row >= 0 && row < playlists->count() ? playlists->item(int(row))->text() : address;
        throw ProgramError(QStringLiteral("The online list \"%1\" could not be fetched: %2\n%3")
                               .arg(title, fetchFailureReason(error, address), address));
    }
}

void Twizzard::appendItem(const QString &path, const QString &title, const QString &filename,
                          const QString &picture)
{
    if (!acceptsAppend(path, kPlaylistRoot))
        return;
    if (!reportListResult(AppendPlaylistItem(path, title, filename, picture)))
        return;
    loadItems(path);
}

void Twizzard::replaceItem(int k, const QString &title, const QString &filename, const QString &picture)
{
    if (!stillAsShown(currentPlaylist, kPlaylistRoot, shownItems_, k))
        return;
    if (!reportEntryEdit(ReplacePlaylistItem(currentPlaylist, k, title, filename, picture)))
        return;
    loadItems(currentPlaylist);
}

void Twizzard::itemsClick()
{
    const int k = selectedRow(items);
    if (k >= 0)
        editItem(k);
}

void Twizzard::SpeedButton3Click()
{
    const int k = selectedRow(items);
    if (k < 0) {
        Dialogs::Notice(this, QStringLiteral("No item selected! Please select an item first!"));
        return;
    }
    if (onlineList)
        return; // an online playlist is read-only
    const QString title = k < items->count() ? items->item(k)->text() : QString();
    const QString playlist = QFileInfo(currentPlaylist).completeBaseName();
    const QString question = title.isEmpty()
                                 ? QStringLiteral("Remove this item from the playlist \"%1\"?").arg(playlist)
                                 : QStringLiteral("Remove \"%1\" from the playlist \"%2\"?").arg(title, playlist);
    if (confirmRemoval(question + QStringLiteral("\nThe video itself is not deleted.")))
        deleteItem(currentPlaylist, k);
}

void Twizzard::deleteItem(const QString &path, int k)
{
    if (path == currentPlaylist && !stillAsShown(path, kPlaylistRoot, shownItems_, k))
        return;
    if (!reportEntryEdit(RemovePlaylistItem(path, k)))
        return;
    if (k < items->count())
        delete items->takeItem(k);
    if (k < itemFiles.size())
        itemFiles.removeAt(k);
    if (k < itemPictures.size())
        itemPictures.removeAt(k);
    if (path == currentPlaylist && k < shownItems_.size())
        shownItems_.removeAt(k);
    hideItemEditor();
}

void Twizzard::Button1Click()
{
    hide();
}
