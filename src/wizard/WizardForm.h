#pragma once
#include "platform/PageAnswer.h"
#include "settings/ListFiles.h"
#include "wizard/WizardListReading.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TPageClient;

// The playlist wizard: the window in which users keep their own playlists (User TV).
//
// It lists the playlists of the catalogue data/usertv.xml, makes new playlist files, adds
// existing ones and online lists to the catalogue, removes entries, shows the items of the
// selected playlist, adds, changes and removes items (by hand or by looking up a site's
// video page), and logs in to the maker's service to share a playlist there.
//
// The window is created hidden at start and lives until the end; "Close" only hides it.
// Handlers are split by what they serve: the catalogue and items (WizardCatalogue.cpp), the
// item editor's site tabs (WizardItemEditor.cpp) and the account box (WizardAccount.cpp).
// A handler that fails (a file that cannot be read, a request that fails) ends there and
// the failure is shown in a message box; the window goes on.
//
// Its requests (online lists, site look-ups, login and upload) never hold the window: a
// handler that needs a page starts the request and ends; the rest of its work runs when
// the page arrives (WizardRequests.cpp). One request is under way at a time, shown by
// "Connecting..." beside Close. Escape, Close, hiding the window, a new request and any
// handler that changes the lists, the selection or the item editor drop it, and its
// answer is then ignored.
//
// The lists can change while the window is open (the menu removes and adds entries). The
// wizard reads them again whenever its window is activated, and before it removes or
// replaces an entry it checks that the file still holds the entry it shows there.
class Twizzard : public QWidget
{
    Q_OBJECT
public:
    explicit Twizzard(QWidget *parent = nullptr);
    ~Twizzard() override;

    // The main window's page client, through which online playlists, site pages and the
    // service's requests are fetched. Without one, every fetch fails with a message.
    void SetPageClient(TPageClient *client) { pageClient_ = client; }

    // --- catalogue and items (WizardCatalogue.cpp) ---

    // Appends a catalogue entry for a playlist file: the path as it stands, the title from
    // the file's name. With createEmpty the playlist file is made empty (0 bytes).
    void addPlaylistEntry(const QString &path, bool createEmpty);
    // Makes path the current playlist and shows its items; a web address is fetched and
    // shown read-only.
    void loadItems(const QString &path);

    void FormShow();
    void loadPlaylists();
    void deletePlaylistEntry(int k);
    void appendItem(const QString &path, const QString &title, const QString &filename,
                    const QString &picture);
    // Overwrites the lines of item k of the current playlist and reloads its items.
    void replaceItem(int k, const QString &title, const QString &filename, const QString &picture);
    void deleteItem(const QString &path, int k);

    void SpeedButton1Click(); // "New"
    void SpeedButton6Click(); // "Add"
    void SpeedButton5Click(); // "Add online"
    void Button4Click();      // "Add" on the Add Online List panel
    void Button3Click();      // "Cancel" on that panel
    void SpeedButton2Click(); // "Delete"
    void playlistsClick();
    void itemsClick();
    void SpeedButton3Click(); // "-"
    void Button1Click();      // "Close"

    // --- item editor (WizardItemEditor.cpp) ---

    // Shows item k in the tab its address belongs to.
    void editItem(int k);
    void SpeedButton4Click(); // "+"
    void Button2Click();      // the action button: "Add" or "Edit"
    void clearItemFields();
    void RadioButton1Click(); // Stage6: lookup mode
    void RadioButton2Click(); // Stage6: manual mode
    void RadioButton3Click(); // Podnix: manual mode
    void RadioButton4Click(); // Podnix: lookup mode
    void RadioButton5Click(); // Joox: manual mode
    void RadioButton6Click(); // Joox: lookup mode

    // --- account box (WizardAccount.cpp) ---

    void Button7Click(); // "Login" / "Log out"
    void Button6Click(); // "Create Account"
    void Button8Click(); // "?"
    void Button5Click(); // "Upload Selected List"
    bool LoggedIn() const { return loggedIn; }

    // --- the request under way (WizardRequests.cpp) ---

    // Whether a page the wizard asked for is still to come.
    bool RequestUnderWay() const { return request_ != nullptr; }
    // Drops the request under way (Escape): its answer will be ignored.
    void CancelRequest();

    // The account page is handed to the desktop through this (tests capture it); false
    // when no web browser could be started.
    std::function<bool(const QString &address)> openInBrowser;

    // --- state, read by tests ---
    const QStringList &PlaylistPaths() const { return playlistPaths; }
    const QStringList &ItemFiles() const { return itemFiles; }
    const QStringList &ItemPictures() const { return itemPictures; }
    const QString &CurrentPlaylist() const { return currentPlaylist; }
    bool OnlineList() const { return onlineList; }

    // --- controls ---
    QGroupBox *userWizardGroup = nullptr;  // " User Wizard "
    QGroupBox *playlistsGroup = nullptr;   // " Playlists "
    QFrame *playlistsFrame = nullptr;
    QListWidget *playlists = nullptr;
    QToolButton *SpeedButton5 = nullptr;   // "Add online"
    QToolButton *SpeedButton1 = nullptr;   // "New"
    QToolButton *SpeedButton6 = nullptr;   // "Add"
    QToolButton *SpeedButton2 = nullptr;   // "Delete"
    QPushButton *Button5 = nullptr;        // "Upload Selected List"
    QGroupBox *itemsGroup = nullptr;       // " Items "
    QFrame *itemsFrame = nullptr;
    QListWidget *items = nullptr;
    QToolButton *SpeedButton4 = nullptr;   // "+"
    QToolButton *SpeedButton3 = nullptr;   // "-"
    QTabWidget *PageControl1 = nullptr;    // the site tabs
    QPushButton *Button2 = nullptr;        // "Edit" / "Add"
    QWidget *addonline = nullptr;          // the Add Online List panel
    QLineEdit *Onlineurl = nullptr;
    QLineEdit *onlineti = nullptr;
    QPushButton *Button4 = nullptr;        // "Add"
    QPushButton *Button3 = nullptr;        // "Cancel"
    QPushButton *Button1 = nullptr;        // "Close"
    QLabel *requestStatus = nullptr;       // "Connecting..." while a request is under way

    // The account box.
    QGroupBox *GroupBox5 = nullptr;
    QLineEdit *Edit1 = nullptr;            // user name
    QLineEdit *Edit2 = nullptr;            // password
    QCheckBox *CheckBox1 = nullptr;        // "Remember account information"
    QPushButton *Button7 = nullptr;        // "Login" / "Log out"
    QPushButton *Button6 = nullptr;        // "Create Account"
    QPushButton *Button8 = nullptr;        // "?"

    // The site tabs, in tab order: Stage6, Youtube, Google video, Dailymotion, Guba,
    // Podnix, Joox, Other.
    QLineEdit *Stage6ti = nullptr, *Stage6th = nullptr, *stage6url = nullptr, *Stage6 = nullptr;
    QRadioButton *RadioButton1 = nullptr;  // "Stage6 Url:"
    QRadioButton *RadioButton2 = nullptr;  // "Title:"
    QLineEdit *youtubeti = nullptr, *Youtubeth = nullptr, *Youtubeurl = nullptr;
    QLineEdit *googleti = nullptr, *Googleth = nullptr, *Googleurl = nullptr;
    QLineEdit *dailymotionti = nullptr, *dailymotionth = nullptr, *dailymotionurl = nullptr;
    QLineEdit *gubati = nullptr, *gubath = nullptr, *gubaurl = nullptr;
    QLineEdit *podnixti = nullptr, *podnixth = nullptr, *podnixurl = nullptr, *podnix = nullptr;
    QRadioButton *RadioButton3 = nullptr;  // "Title:"
    QRadioButton *RadioButton4 = nullptr;  // "Podnix Url"
    QLineEdit *jooxti = nullptr, *jooxth = nullptr, *jooxurl = nullptr, *joox = nullptr;
    QRadioButton *RadioButton5 = nullptr;  // "Title:"
    QRadioButton *RadioButton6 = nullptr;  // "Joox Url"
    QLineEdit *otherti = nullptr, *otherth = nullptr, *otherurl = nullptr;

    // Tab indexes.
    enum SiteTab { Stage6Tab, YoutubeTab, GoogleTab, DailymotionTab, GubaTab, PodnixTab, JooxTab, OtherTab };

    // The title, thumbnail and address fields of a tab.
    struct TabFields {
        QLineEdit *title;
        QLineEdit *thumbnail;
        QLineEdit *address;
    };
    TabFields fieldsOf(int tab) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape drops the request under way (WizardRequests.cpp).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildCatalogueControls();
    void buildItemControls();
    void buildSiteTabs();
    void buildAddOnlinePanel();
    void buildAccountBox();
    void connectHandlers();

    // Runs a handler; a failure it throws is shown as the program shows failures, and
    // the window goes on.
    void guarded(void (Twizzard::*handler)());
    void guarded(const std::function<void()> &work);
    // A handler the user started: it drops the request under way first (the newer action
    // wins), unless it is one that cannot change what that request's answer acts on.
    void userAction(void (Twizzard::*handler)());

    // The row of the selected line of a list box, or -1 when none is selected.
    static int selectedRow(const QListWidget *list);

    // --- the request under way (WizardRequests.cpp) ---
    // Fetches the page at url with the page client and hands the answer (the page or its
    // failure: PageAnswer::take) to then, which runs as a handler does. Drops the request
    // under way first. The held controls are disabled until the answer comes or the request
    // is dropped. Redirects are followed quietly: no redirect of the wizard's requests
    // reaches what the main window plays.
    void fetchPageThen(const QString &url, const QList<QWidget *> &held, std::function<void(const PageAnswer &)> then);
    // Ends the request under way, if any: its answer is dropped and its controls given back.
    void dropRequest();
    void buildRequestStatus();
    // An online playlist's text; a failure names the list by its title and says why.
    QString onlineListText(const PageAnswer &answer, const QString &address);
    QString catalogueFile() const;
    QString playlistFolder() const;
    // Shows the message for a list edit that did not save; true when it did.
    bool reportListResult(ListFileResult result);

    // --- catalogue and items (WizardCatalogue.cpp) ---
    // Asks an OK/Cancel question before an entry leaves a list; true for OK.
    bool confirmRemoval(const QString &question);
    void hideItemEditor();
    void showCatalogue(const QList<WizardListEntry> &entries);
    void showItems(const QList<WizardListEntry> &entries);
    // No playlist is open: the items are emptied and nothing can be added or changed
    // until one is selected.
    void clearCurrentPlaylist();
    // Reads the catalogue and the current playlist again and shows what changed; the
    // selected catalogue entry stays selected while the catalogue still holds it.
    void rereadLists();
    // Whether entry k of file is still the entry shown at k (shown is what the wizard
    // read). When it is not, the lists are read again and the user is told that nothing
    // was changed.
    bool stillAsShown(const QString &file, const QString &rootName, const QList<WizardListEntry> &shown, int k);
    // Whether a list file can take one more entry at its end: it is blank, or a
    // well-formed list with that root. Otherwise says why and returns false.
    bool acceptsAppend(const QString &file, const QString &rootName);
    // Shows the result of a removal or replacement of an entry the wizard has read: one
    // that left the file as it was could not find that entry where the edit works.
    bool reportEntryEdit(ListFileResult result);

    // --- item editor (WizardItemEditor.cpp) ---
    void setTabLookupMode(int tab, bool lookup);
    void addFromSelectedTab();
    void changeFromSelectedTab(int k);

    // --- account box (WizardAccount.cpp) ---
    void showAccountState(bool loggedIn, const QString &caption);
    // The password box holds the clear text only while the window is shown: it is filled
    // when shown (what it held before, else the stored password) and emptied when hidden,
    // keeping what it held in protected form only.
    void fillPasswordBox();
    void emptyPasswordBox();
    void rememberAccount();
    // Asks the service at path with the query and hands its answer to then; a failure is
    // shown without the query in the message (it carries the password).
    void askServiceThen(const QString &path, const QString &query, const QList<QWidget *> &held,
                        std::function<void(const QString &answer)> then);

    TPageClient *pageClient_ = nullptr;
    // What the request under way is for: destroying it aborts the request and drops its
    // answer.
    std::unique_ptr<QObject> request_;
    // Controls disabled while the request runs, with whether they were enabled before.
    QList<QPair<QPointer<QWidget>, bool>> heldControls_;

    QStringList playlistPaths;  // parallel to playlists: each entry's filename
    QStringList itemFiles;      // parallel to items: each item's filename
    QStringList itemPictures;   // parallel to items: each item's picture
    QString currentPlaylist;    // the playlist whose items are shown
    bool onlineList = false;    // the shown playlist was fetched from the web (read-only)
    QList<WizardListEntry> shownCatalogue_; // the catalogue as last read, row by row
    QList<WizardListEntry> shownItems_;     // the current playlist as last read, row by row
    int handlerDepth_ = 0;      // > 0 while a handler runs
    // Activated while a handler ran or a request was under way: read the lists after it.
    bool rereadPending_ = false;
    bool loggedIn = false;
    bool passwordHeld = false;   // the box was used in this run: heldPassword is its content
    QString heldPassword;        // protected form
};
