#include "wizard/WizardForm.h"

#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "platform/ProgramError.h"
#include "wizard/WizardListReading.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// The catalogue of the user's playlists and the items of the current playlist.

namespace {

const QString kCatalogueRoot = QStringLiteral("playlists");
const QString kPlaylistRoot = QStringLiteral("playlist");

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

void Twizzard::loadPlaylists()
{
    items->clear();
    itemFiles.clear();
    itemPictures.clear();
    playlists->clear();
    playlistPaths.clear();
    WizardList list;
    try {
        list = ReadWizardListFile(catalogueFile(), kCatalogueRoot);
    } catch (const ProgramError &) {
        // A catalogue that cannot be read lists nothing; start-up makes a new one.
    }
    for (const WizardListEntry &entry : std::as_const(list.entries)) {
        playlists->addItem(ShownTitle(entry));
        playlistPaths.append(entry.filename);
    }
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

void Twizzard::SpeedButton1Click()
{
    const QString path = FolderDialogs::ChooseFileToSave(
        this, QStringLiteral("Save Playlist As.."), QStringLiteral("Vistrella Playlist File (*.vsl)|*.vsl"),
        QStringLiteral("vsl"));
    if (!path.isEmpty())
        addPlaylistEntry(path, true);
}

void Twizzard::SpeedButton6Click()
{
    const QString path = FolderDialogs::ChooseFileToOpen(this, QString(), QStringLiteral("Vistrella Playlist (*.vsl)|*.vsl"));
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
    if (k >= 0)
        deletePlaylistEntry(k);
}

void Twizzard::deletePlaylistEntry(int k)
{
    reportEntryEdit(RemoveCatalogueEntry(catalogueFile(), k));
    loadPlaylists();
    PageControl1->hide();
}

void Twizzard::playlistsClick()
{
    const int k = selectedRow(playlists);
    if (k < 0 || k >= playlistPaths.size())
        return;
    if (playlistPaths.at(k).isEmpty())
        Dialogs::Notice(this, QStringLiteral("This entry of your User TV list names no playlist file."));
    else
        loadItems(playlistPaths.at(k));
    PageControl1->hide();
}

void Twizzard::hideItemEditor()
{
    PageControl1->hide();
    Button2->hide();
}

void Twizzard::loadItems(const QString &path)
{
    items->clear();
    itemFiles.clear();
    itemPictures.clear();
    currentPlaylist = path;
    onlineList = false;
    SpeedButton4->setEnabled(true);
    SpeedButton3->setEnabled(true);
    hideItemEditor();

    WizardList list;
    if (!IsLocalListPath(path)) {
        // An online playlist is read as fetched and can be looked at, not changed.
        list = ReadWizardList(fetchPage(path), kPlaylistRoot);
        onlineList = true;
        SpeedButton4->setEnabled(false);
        SpeedButton3->setEnabled(false);
    } else {
        if (!QFileInfo::exists(path)) {
            Dialogs::Notice(this, path + QStringLiteral(" can not be found!"));
            return;
        }
        list = ReadWizardListFile(path, kPlaylistRoot);
    }
    for (const WizardListEntry &entry : std::as_const(list.entries)) {
        items->addItem(ShownTitle(entry));
        itemFiles.append(entry.filename);
        itemPictures.append(entry.picture);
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
    deleteItem(currentPlaylist, k);
}

void Twizzard::deleteItem(const QString &path, int k)
{
    if (!reportEntryEdit(RemovePlaylistItem(path, k)))
        return;
    if (k < items->count())
        delete items->takeItem(k);
    if (k < itemFiles.size())
        itemFiles.removeAt(k);
    if (k < itemPictures.size())
        itemPictures.removeAt(k);
    hideItemEditor();
}

void Twizzard::Button1Click()
{
    hide();
}
