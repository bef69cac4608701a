#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "flash/MenuFetch.h"
#include "flash/MenuLevels.h"
#include "flash/MenuItemModel.h"
#include "flash/MenuRecords.h"

// Where the menu is and what it shows: the screens the user has opened (home, featured
// content and its categories, the websites and their listings, the feeds, User TV and its
// playlists, Local Content), the list on show as a model, and the state of the screen
// (loading, the list, an error, no data). It does the reading and the requests, and sends
// the commands for the host ("playItem", "download", "delurl" ...) through the scene's
// host object.
//
// The view owns the pointer and the animations; the highlight (the entry Enter selects)
// and the first of the three items on show are kept here, since going back restores them.
class TMenuNavigator : public QObject
{
    Q_OBJECT
    // The scene's host (its fsCommand and its variables) and the addresses it gives.
    Q_PROPERTY(QObject *host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QVariantMap sites READ sites WRITE setSites NOTIFY sitesChanged)
    // The folder the menu was loaded from: its list files lie there.
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)

    Q_PROPERTY(TMenuItemModel *items READ items CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Under a long list: the highlighted row's place in it ("4 of 13").
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterChanged)
    // home featured websites site rss usertv playlist local
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    // home loading list error nodata
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY screenChanged)
    Q_PROPERTY(QString crumbs READ crumbs NOTIFY screenChanged)
    Q_PROPERTY(QString note READ note NOTIFY screenChanged)
    Q_PROPERTY(QString loadingNote READ loadingNote NOTIFY viewChanged)
    Q_PROPERTY(QString message READ message NOTIFY viewChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY viewChanged)
    Q_PROPERTY(int highlight READ highlight WRITE setHighlight NOTIFY highlightChanged)
    Q_PROPERTY(int topIndex READ topIndex NOTIFY topIndexChanged)
    Q_PROPERTY(int loadSerial READ loadSerial NOTIFY loadSerialChanged)

public:
    // How many items a list shows at a time.
    static constexpr int kVisibleItems = 3;

    explicit TMenuNavigator(QObject *parent = nullptr);
    ~TMenuNavigator() override;

    QObject *host() const { return host_; }
    void setHost(QObject *host);
    QVariantMap sites() const { return sites_; }
    void setSites(const QVariantMap &sites);
    QUrl folder() const { return folder_; }
    void setFolder(const QUrl &folder);

    TMenuItemModel *items() const { return items_; }
    int count() const { return items_->count(); }
    QString counterText() const;
    QString screen() const { return screen_; }
    QString view() const { return view_; }
    QString title() const { return title_; }
    QString crumbs() const { return crumbs_; }
    QString note() const { return note_; }
    QString loadingNote() const { return loadingNote_; }
    QString message() const { return message_; }
    QString detail() const { return detail_; }
    int highlight() const { return highlight_; }
    void setHighlight(int highlight);
    int topIndex() const { return topIndex_; }
    int loadSerial() const { return loadSerial_; }

    Q_INVOKABLE void showHome();
    // Where the menu was when it was last on show in this host (the host keeps it across
    // loads of the menu): the same list, with the played item highlighted. Home the first
    // time.
    Q_INVOKABLE void resume();
    // The five home entries: featured content, browse websites, User TV, Local Content,
    // options (which only sends "options").
    Q_INVOKABLE void openHomeEntry(int entry);
    // Local Content afresh, from the home screen (the host added to it).
    Q_INVOKABLE void openLocalContent();
    // A click on an item: open it (a website, a playlist, a category) or play it.
    Q_INVOKABLE void activate(int i);
    Q_INVOKABLE void back();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void download(int i);
    // The delete spot: asks the host to remove the entry, then reads the list again.
    Q_INVOKABLE void removeEntry(int i);
    Q_INVOKABLE void reportDead(int i);
    // The add button of User TV and Local Content.
    Q_INVOKABLE void addEntry();
    // Enter: what the highlight is on, or the dead-link report of the item whose spot the
    // pointer is on (-1: none).
    Q_INVOKABLE void select(int deadSpotIndex);

    // Scrolling: the first item on show, kept within the list; the highlight follows.
    Q_INVOKABLE void scrollTo(int top);
    Q_INVOKABLE void moveHighlight(int step);
    // A wheel turn, in eighths of a degree: a notch (120) scrolls one item.
    Q_INVOKABLE void wheel(int angle);

    // Acts on the host's variable CMDLoadHD ("1": Local Content changed) and sets it back
    // to "0". Runs by itself soon after the host sets the variable, and once after the
    // host is given (for a value set before the scene was loaded).
    Q_INVOKABLE void takeHostCommand();

    Q_INVOKABLE QStringList titles() const;
    Q_INVOKABLE QVariantMap entry(int i) const;

signals:
    void hostChanged();
    void sitesChanged();
    void folderChanged();
    void countChanged();
    void counterChanged();
    void screenChanged();
    void viewChanged();
    void highlightChanged();
    void topIndexChanged();
    void loadSerialChanged();
    // A new list is being fetched: the view drops what it knew of the old one.
    void listCleared();
    // The first item on show moved; animated for a scroll, at once for a restored list.
    void scrolled(bool animated);
    // A state was entered (also the same one again): the view fades it in.
    void viewShown();

private:
    using Source = MenuSource;
    using Level = MenuLevel;
    struct Restore {
        int top = 0;
        int highlight = 0;
    };

    void openLevel(const Level &next);
    void enter(const Level &target, const Source &source, const Restore *restore);
    // Hands the host the place on show, with the given row highlighted (-1: as kept).
    void keepPlace(int highlighted = -1);
    void load(const Source &source, const Restore *restore);
    void readLocalList(const QString &path, const Source &source, const Restore *restore);
    void answerArrived(const QString &text);
    void requestFailed(TMenuFetch::Failure failure);
    // fromOutside: the records came from the network rather than the user's own files.
    void fill(const QList<MenuRecord> &records, bool reportable, bool fromOutside, const Restore *restore);
    void showNoData();
    void showError(const QString &kind);
    void showMessage(const QString &state, const QString &headline, const QString &text);
    void setView(const QString &view);
    void setScreen(const Level &level);
    void setTopIndex(int top);
    void cancelRequest();
    void sendCommand(const QString &command, const QString &argument);
    QString site(const char *name) const;
    int requestTimeoutMs() const;
    QUrl listUrl(const QString &name) const;
    QList<MenuRecord> websiteRecords() const;

    void hostVariableSet(const QString &name);

    QPointer<QObject> host_;
    QMetaObject::Connection hostVariables_;
    QVariantMap sites_;
    QUrl folder_;
    TMenuItemModel *items_;
    TMenuFetch *fetch_;

    QList<Level> levels_;
    QString screen_ = QStringLiteral("home");
    QString view_ = QStringLiteral("home");
    QString title_ = QStringLiteral("Home");
    QString crumbs_;
    QString note_;
    QString loadingNote_;
    QString message_;
    QString detail_;
    int highlight_ = 0;
    int topIndex_ = 0;
    int loadSerial_ = 0;
    int wheelRest_ = 0;

    // What the request in flight is for: how to read its answer and where to put it.
    enum class Reading { None, Service, Feed, List };
    Reading reading_ = Reading::None;
    QString readingRoot_;
    bool restorePending_ = false;
    Restore pendingRestore_;
};

// Makes the menu's types known to scenes: import Vistrella.Menu 1.0 (MenuNavigator).
void RegisterMenuSceneTypes();
