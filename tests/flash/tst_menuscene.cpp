// The menu scene in the movie host, under X: the request service and the feeds played by a
// loopback server, the list files in a temporary data folder, driven by mouse and keys.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "common/TestSupport.h"
#include "common/LoopbackHttpServer.h"
#include "flash/MovieFiles.h"
#include "flash/ShockwaveFlashEx.h"
#include "settings/SiteHosts.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Milliseconds. Every QTRY wait, need() and qWaitFor here uses it, so a wait that fails costs up
// to thirty seconds before it reports.
constexpr int kLong = 30000;  // generous deadlines: the machine is shared
// The path the request service is reached at on the loopback server. init points the host setting
// here, and requestsTo() filters the recorded requests by it to count what the menu asked for.
const QString kRequestPath = QStringLiteral("/vistrella/backend/request_new.php");
using Command = QPair<QString, QString>;
using Commands = QList<Command>;

// ---------------------------------------------------------------- test data

QByteArray png(const QColor &color)
{
    // A small picture of one colour. Its content does not matter: it only has to decode as an
    // image for the logo and thumbnail routes.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    // The QBuffer writes into bytes. It must be opened for writing before QImage::save can encode
    // into it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes the string by value so it can be rewritten in place and returned.
QString escaped(QString text)
{
    // The ampersand is replaced first. Done later, it would turn the "&lt;" and "&gt;" just
    // written into "&amp;lt;" and "&amp;gt;". For example, "a<b&c" becomes "a&lt;b&amp;c". Quotes
    // are left alone, which element text allows.
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

QByteArray crlfLines(const QStringList &lines)
{
    // Every line ends in CRLF, the last one included: {"a", "b"} gives "a\r\nb\r\n". This matches
    // the line endings of the lists the program writes.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The header of every document built here, the service answers from projects() included.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");

// One row of Local Content or of a playlist. Depending on the file, an empty picture is written as
// an empty element or as a dash.
struct Entry {
    QString filename;
    QString picture;  // empty: none
    QString title;
};

// The Local Content list in the layout the program writes.
QByteArray localContentFile(const QList<Entry> &entries)
{
    // The fields of an item go filename, picture, title, which is not playlistFile's order. An
    // empty list still yields a well-formed document with an empty root, as init writes at start.
    QStringList lines{kDeclaration, QStringLiteral("<playlist>")};
    for (const Entry &e : entries) {
        // An entry with no picture gets the self-closing "<picture />" element, not an empty pair
        // of tags.
        lines << QStringLiteral("  <item>") << QStringLiteral("    <filename>") + escaped(e.filename) + QStringLiteral("</filename>")
              << (e.picture.isEmpty() ? QStringLiteral("    <picture />")
                                      : QStringLiteral("    <picture>") + escaped(e.picture) + QStringLiteral("</picture>"))
              << QStringLiteral("    <title>") + escaped(e.title) + QStringLiteral("</title>") << QStringLiteral("  </item>");
    }
    lines << QStringLiteral("</playlist>");
    return crlfLines(lines);
}

// The User TV catalogue: address and title per entry.
QByteArray catalogueFile(const QList<QPair<QString, QString>> &entries)
{
    // The catalogue's root is "playlists" and each record is a capitalised "Playlist" element,
    // unlike the "item" elements of the other two layouts.
    QStringList lines{kDeclaration, QStringLiteral("<playlists>")};
    for (const auto &[address, title] : entries)
        lines << QStringLiteral("  <Playlist>") << QStringLiteral("    <filename>") + escaped(address) + QStringLiteral("</filename>")
              << QStringLiteral("    <title>") + escaped(title) + QStringLiteral("</title>") << QStringLiteral("  </Playlist>");
    lines << QStringLiteral("</playlists>");
    return crlfLines(lines);
}

// A playlist file: title, filename, picture per item.
QByteArray playlistFile(const QList<Entry> &entries)
{
    // Here the order is title, filename, picture. A missing picture is written as "-", not left
    // empty, and the download command later carries that dash through (see userTvOpensPlaylists).
    QStringList lines{kDeclaration, QStringLiteral("<playlist>")};
    for (const Entry &e : entries)
        lines << QStringLiteral("  <item>") << QStringLiteral("    <title>") + escaped(e.title) + QStringLiteral("</title>")
              << QStringLiteral("    <filename>") + escaped(e.filename) + QStringLiteral("</filename>")
              << QStringLiteral("    <picture>") + escaped(e.picture.isEmpty() ? QStringLiteral("-") : e.picture)
                     + QStringLiteral("</picture>")
              << QStringLiteral("  </item>");
    lines << QStringLiteral("</playlist>");
    return crlfLines(lines);
}

// One record of the request service's answer; fields in the order given.
QByteArray project(const QList<QPair<QString, QString>> &fields)
{
    // The record is built as text with LF line endings, unlike the CRLF list files. The fields
    // keep the order of the list passed in.
    QString text = QStringLiteral("  <project>\n");
    for (const auto &[name, value] : fields)
        text += QStringLiteral("    <%1>%2</%1>\n").arg(name, escaped(value));
    return (text + QStringLiteral("  </project>\n")).toUtf8();
}

QByteArray projects(const QList<QByteArray> &records)
{
    // Records are concatenated as given. With none, the answer is just the declaration and an
    // empty "projects" root, which the "no records" row of serviceTroubleEndsInVisibleState
    // expects the menu to show as no data.
    QByteArray text = kDeclaration.toUtf8() + "\n<projects>\n";
    for (const QByteArray &record : records)
        text += record;
    return text + "</projects>\n";
}

// A category record holds only a title and an id. Clicking one makes the menu send that id in a
// category element, as featuredContentAndCategories checks.
QByteArray category(const QString &id, const QString &title)
{
    return project({{"title", title}, {"id", id}});
}

QByteArray video(const QString &id, const QString &title, const QString &duration = QStringLiteral("205"),
                 const QString &site = QStringLiteral("youtube"))
{
    // The picture field is present but empty, and the rating is fixed at 4. The fields appear in
    // this order in the answer.
    return project({{"filename", QStringLiteral("http://video.example/watch?v=") + id},
                    {"picture", QString()},
                    {"title", title},
                    {"duration", duration},
                    {"rating", QStringLiteral("4")},
                    {"id", id},
                    {"site", site}});
}

// The exact body the menu is expected to POST: each field line on its own line, tab-indented, with
// no newline after the closing tag. body({}) is "<request>\n</request>", and
// body({"<dead>78</dead>"}) puts that one line between the two tags.
QByteArray body(const QStringList &fieldLines)
{
    QByteArray text = "<request>\n";
    for (const QString &line : fieldLines)
        text += "\t" + line.toUtf8() + "\n";
    return text + "</request>";
}

// ---------------------------------------------------------------- QML warnings

QStringList *collectedWarnings = nullptr;
// The handler in place before initTestCase. It is kept so that every message is passed on and
// still printed.
QtMessageHandler previousHandler = nullptr;

// Installed for the whole run by initTestCase. It records a message only while collectedWarnings
// points at a list. The message must be a warning or worse, and must either mention the menu file
// or come from a category starting with "qml" or equal to "js".
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // context.category may be null. The empty category then fails both category tests, and only
    // the message text can match.
    const QByteArray category(context.category ? context.category : "");
    if (collectedWarnings && type != QtDebugMsg && type != QtInfoMsg
        && (message.contains(QStringLiteral("menu.qml")) || category.startsWith("qml") || category == "js"))
        collectedWarnings->append(message);
    // Every message, collected or not, goes on to the earlier handler, so the test log still shows
    // it.
    if (previousHandler)
        previousHandler(type, context, message);
}


} // namespace

// Each test runs against a fresh server, temporary data folder and control built in init() and
// torn down in cleanup(). A test calls start() to load the menu, drives it with the helpers below,
// and checks scene properties, recorded requests and the fsCommand pairs gathered in commands.
class TestMenuScene : public QObject
{
    Q_OBJECT

private slots:
    // Installs the warning collector once, for all tests.
    void initTestCase();
    // Restores the earlier handler and detaches the list, so no later message is appended to it.
    void cleanupTestCase();
    void init();
    void cleanup();

    void homeScreen();
    void featuredContentAndCategories();
    void playingAnItemSendsThreeCommands_data();
    void playingAnItemSendsThreeCommands();
    void downloadSpotSendsAddressPictureTitle();
    void deadLinkIsReported();
    void serviceTroubleEndsInVisibleState_data();
    void serviceTroubleEndsInVisibleState();
    void hugeAnswerIsShownWhole();
    void everyEntryOfALongListIsReachable_data();
    void everyEntryOfALongListIsReachable();
    void hoverLightsOnlyWhilePointed();
    void websitesAndTheirListings();
    void rssFeeds_data();
    void rssFeeds();
    void userTvOpensPlaylists();
    void deleteSpotsAndAddButtons_data();
    void deleteSpotsAndAddButtons();
    void localContentScrolls();
    void listFilesWithoutDataShowNoData_data();
    void listFilesWithoutDataShowNoData();
    void keysNavigate();
    void keyHintsSayWhatTheKeysDoHere();
    void menuLoadedAgainComesBackWhereItWas();
    void cmdLoadHdReloadsLocalContentOnce();
    void stillMenuRunsNoClock();
    void stoppedMenuActsOnNoVariable();
    void lockMouseClickKeepsClicksFromMenu();
    void rightClickOpensPopupOverMenu();
    void stageFollowsTheControl_data();
    void stageFollowsTheControl();

private:
    // Loads the menu and waits until it shows home with keyboard focus. Tests that change routes
    // or list files do so before this call, because the menu reads them once it runs.
    void start();
    // Null until a movie has loaded a scene. The helpers below check for that.
    QQuickItem *root() const { return control->scene(); }
    // Gives empty text while there is no scene, so QTRY comparisons keep waiting instead of
    // crashing.
    QString rootText(const char *name) const { return root() ? root()->property(name).toString() : QString(); }
    // Gives -1 without a scene. No count, index or serial checked in these tests takes that value.
    int rootInt(const char *name) const { return root() ? root()->property(name).toInt() : -1; }
    // Searches once and returns null when nothing matches. It is used to prove an item is absent
    // without waiting.
    QQuickItem *find(const QString &name, QQuickItem *from = nullptr) const;
    // The same, waiting for it to be on show (lists lay out their items a moment after
    // their data arrived).
    QQuickItem *need(const QString &name, QQuickItem *from = nullptr) const;
    // Waits for row i of the current list. Rows are named "item_" plus their index in the whole
    // list, so item(2499) names the last of 2500 entries even when only a few rows are on show.
    QQuickItem *item(int i) const { return need(QStringLiteral("item_%1").arg(i)); }
    // Waits first for row i and then for a named child inside it.
    QQuickItem *spot(int i, const QString &name) const;
    // Waits for the row but not for the child, so a spot that should be missing is reported at
    // once, not after kLong.
    QQuickItem *spotNow(int i, const QString &name) const { return find(name, item(i)); }
    // Gives empty text for a null item, so a comparison fails with a message rather than a crash.
    static QString propOf(QQuickItem *item, const char *name) { return item ? item->property(name).toString() : QString(); }
    QPoint centreOf(QQuickItem *item) const;
    void click(QQuickItem *item);
    void hover(QQuickItem *item);
    void key(int key);
    void wheel(int angle);
    void pointerAway();
    QStringList titles() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    // Builds a path inside the temporary folder. A subpath such as "playlists/x.vsl" points into a
    // subfolder the caller must create first.
    QString dataFile(const QString &name) const { return data->path() + QLatin1Char('/') + name; }
    void writeData(const QString &name, const QByteArray &bytes);
    void openHomeEntry(int k, const QString &screen);

    // Recreated for every test in init. The host settings point the menu at it.
    std::unique_ptr<LoopbackHttpServer> server;
    // Holds the menu movie and the list files. It is removed with its contents in cleanup.
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<TShockwaveFlashEx> control;
    QString menuPath;
    // Every fsCommand the control emitted since init, as (command, argument) pairs in order. Tests
    // clear it between steps so they compare only what followed.
    Commands commands;
    // An optional hook run on each fsCommand after it is recorded. init resets it to null, so one
    // test's reaction does not carry into the next.
    std::function<void(const QString &, const QString &)> onCommand;
    // Filled by collectWarnings. cleanup fails the test if it holds anything.
    QStringList warnings;
};

void TestMenuScene::initTestCase()
{
    // From here on the handler appends to this object's list, which lives for the whole run.
    collectedWarnings = &warnings;
    // qInstallMessageHandler returns the handler it replaces. That handler is kept both to forward
    // to and to restore in cleanupTestCase.
    previousHandler = qInstallMessageHandler(collectWarnings);
}

void TestMenuScene::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    collectedWarnings = nullptr;
}

void TestMenuScene::init()
{
    // A new server per test, so requests() and requestCount() start from zero in each test.
    server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server->isListening());
    // Any path under these prefixes answers with a PNG, so logos and thumbnails load whatever file
    // name the menu asks for. The two colours only tell the two kinds apart.
    server->servePrefix(QStringLiteral("/images/sitelogos/"), HttpResponse::text(png(Qt::darkCyan), "image/png"));
    server->servePrefix(QStringLiteral("/thumbs/"), HttpResponse::text(png(Qt::darkYellow), "image/png"));

    // Starts from the defaults and redirects only the service, logo and feed addresses to the
    // loopback server, so the menu reaches nothing outside. Other fields keep their defaults, and
    // ResetSiteHosts in cleanup undoes the change.
    SiteHosts hosts = DefaultSiteHosts();
    hosts.MenuRequestUrl = server->url(kRequestPath);
    hosts.SiteLogoUrl = server->url(QStringLiteral("/images/sitelogos/"));
    hosts.DailymotionFeedUrl = server->url(QStringLiteral("/dailymotion/rss"));
    hosts.YouTubeFeedUrl = server->url(QStringLiteral("/youtube/rss/global/recently_featured.rss"));
    SetSiteHosts(hosts);

    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    // Copies the menu from the resources into the temporary folder, next to the list files. The
    // comparison checks it landed at the path dataFile gives.
    menuPath = WriteMovie(QStringLiteral(":/movies/menu.qml"), data->path() + QLatin1Char('/'), QStringLiteral("menu.qml"));
    QCOMPARE(menuPath, dataFile(QStringLiteral("menu.qml")));
    // The two lists as the program creates them at start.
    writeData(QStringLiteral("harddisk.xml"), localContentFile({}));
    writeData(QStringLiteral("usertv.xml"), catalogueFile({}));

    // Cleared here as well as in the tests, because members keep their values from one test to the
    // next.
    commands.clear();
    onCommand = nullptr;
    control = std::make_unique<TShockwaveFlashEx>();
    // The command is recorded before the hook runs, so a hook that reacts to it still finds it in
    // commands.
    connect(control.get(), &TShockwaveFlashEx::fsCommand, this, [this](const QString &command, const QString &argument) {
        commands.append({command, argument});
        if (onCommand)
            onCommand(command, argument);
    });
    // The size at which the scene's stageScale is 1.0, as the first row of stageFollowsTheControl
    // checks.
    control->resize(550, 400);
    control->show();
    QVERIFY(QTest::qWaitForWindowExposed(control.get()));
    // Messages from building and showing the control are dropped. Only what happens between here
    // and cleanup counts against the test.
    warnings.clear();
}

void TestMenuScene::cleanup()
{
    // Copied before the teardown, so messages emitted while the scene is destroyed are not counted
    // against the test.
    const QStringList seen = warnings;
    // The control goes first, before the server it fetches from and the folder its movie and lists
    // live in.
    control.reset();
    server.reset();
    data.reset();
    ResetSiteHosts();
    // Fails only after the teardown, so every member is released even when warnings were seen. The
    // failure message lists them one per line.
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
}

void TestMenuScene::start()
{
    // Loads the copy written in init, so the menu reads its lists from the temporary folder.
    control->setMovie(menuPath);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), QStringLiteral("home"), kLong);
    control->activateWindow();
    control->setFocus();
    // Waits until the control holds focus before any test presses keys.
    QTRY_VERIFY_WITH_TIMEOUT(control->hasFocus(), kLong);
    // Moves the pointer off the entries, so a window that opened under it highlights nothing.
    pointerAway();
}

QQuickItem *TestMenuScene::find(const QString &name, QQuickItem *from) const
{
    // The search starts at the whole scene unless a row or another item is given.
    QQuickItem *start = from ? from : root();
    if (!start)
        return nullptr;
    // Only items on show: delegates of a list that was replaced may linger a moment.
    QList<QQuickItem *> todo{start};
    // Breadth first: taking from the front and appending children visits the tree level by level,
    // so the match nearest the start wins when names repeat.
    while (!todo.isEmpty()) {
        QQuickItem *it = todo.takeFirst();
        // Both a window and visibility are required. A match that is hidden or detached is passed
        // over and the search goes on.
        if (it->objectName() == name && it->window() && it->isVisible())
            return it;
        todo.append(it->childItems());
    }
    return nullptr;
}

QQuickItem *TestMenuScene::need(const QString &name, QQuickItem *from) const
{
    QQuickItem *found = nullptr;
    // Polls find() until it returns an item or kLong passes. The lambda stores each result in
    // found, so whatever the last try returned is what this returns.
    if (!QTest::qWaitFor([&] { return (found = find(name, from)) != nullptr; }, kLong))
        qWarning("%s did not appear", qPrintable(name));
    return found;
}

QQuickItem *TestMenuScene::spot(int i, const QString &name) const
{
    // Returns null when the row never appeared, in which case need() has already warned.
    QQuickItem *card = item(i);
    return card ? need(name, card) : nullptr;
}

QPoint TestMenuScene::centreOf(QQuickItem *item) const
{
    // The item's centre in scene coordinates, rounded to whole pixels by toPoint(). QTest then
    // uses it as a position on the control.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void TestMenuScene::click(QQuickItem *item)
{
    QVERIFY(item);
    // Waits for the scene to report itself settled, so the item is not moving while its centre is
    // measured.
    QTRY_VERIFY_WITH_TIMEOUT(root()->property("settled").toBool(), kLong);
    const QPoint at = centreOf(item);
    // Fails here with this message when the centre lies outside the control's rectangle.
    QVERIFY2(control->rect().contains(at), "the item is off the control");
    // The pointer moves first, so the scene sees it arrive over the item before the press and
    // release, as it would with a real mouse.
    QTest::mouseMove(control.get(), at);
    QTest::mouseClick(control.get(), Qt::LeftButton, {}, at);
}

void TestMenuScene::hover(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY_WITH_TIMEOUT(root()->property("settled").toBool(), kLong);
    QTest::mouseMove(control.get(), centreOf(item));
}

// A key press and release as the control gets them (also media keys, which QTest's
// helpers do not know).
void TestMenuScene::key(int key)
{
    // Qt::Key_A to Qt::Key_Z have the codes of 'A' to 'Z', so QChar(key) is the capital letter and
    // toLower gives the typed text: Key_F yields "f". All other keys, media keys included, carry
    // no text.
    const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key)).toLower() : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    // Press and release go straight to the control through sendEvent, which handles them before
    // returning. Tests can therefore check results right after key() without waiting.
    QCoreApplication::sendEvent(control.get(), &press);
    QCoreApplication::sendEvent(control.get(), &release);
}

void TestMenuScene::wheel(int angle)
{
    // The wheel is aimed at the centre of the list, which it waits for first.
    QQuickItem *list = need(QStringLiteral("itemList"));
    QVERIFY(list);
    const QPointF at = centreOf(list);
    // An angle delta of (0, angle) with no pixel delta. A standard notch is 120 and negative
    // values scroll down, so wheel(-240) is two notches down.
    QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(control.get(), &event);
}

// The pointer over the header, where it highlights nothing. Waits until the control has
// seen it arrive, so no earlier pointer event is still on its way.
void TestMenuScene::pointerAway()
{
    // Shared by all calls across all tests. Only whether it is odd or even is used.
    static int call = 0;
    // Alternates at mid-width between y = 4 (odd calls) and y = 2 (even calls), so two calls in a
    // row never aim at the point the pointer already rests on. A move there could produce no event
    // to wait for.
    const QPoint target(control->width() / 2, 2 + (++call % 2) * 2);
    // Created before the move, so the move's signal cannot be missed.
    QSignalSpy moves(control.get(), &TShockwaveFlashEx::OnMouseMove);
    QTest::mouseMove(control.get(), target);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(moves.cbegin(), moves.cend(),
                                         [&](const QList<QVariant> &move) {
                                             // The second and third arguments of OnMouseMove are
                                             // read as x and y. The wait ends once any emitted
                                             // move reached the target.
                                             return QPoint(move.at(1).toInt(), move.at(2).toInt()) == target;
                                         }),
                             kLong);
}

QStringList TestMenuScene::titles() const
{
    QVariant result;
    // The scene's own titles() function gives the title of every entry, not only the rows on show.
    // invokeMethod fails when there is no scene or no such function.
    if (!root() || !QMetaObject::invokeMethod(root(), "titles", Q_RETURN_ARG(QVariant, result)))
        return {QStringLiteral("<no scene>")};
    return result.toStringList();
}

QList<RecordedRequest> TestMenuScene::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    // Keeps the server's recording order, so last() is the most recent request to that path.
    for (const RecordedRequest &request : server->requests())
        if (request.path == path)
            found.append(request);
    return found;
}

void TestMenuScene::writeData(const QString &name, const QByteArray &bytes)
{
    QFile file(dataFile(name));
    // Truncate, so a shorter list fully replaces a longer one written earlier in the same test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write fails the test at once instead of leaving a half-written list for the menu to
    // read.
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestMenuScene::openHomeEntry(int k, const QString &screen)
{
    // Home entries are named home_0 to home_4 in the order homeScreen checks. The wait ends when
    // the scene's screen property reaches the expected name.
    click(need(QStringLiteral("home_%1").arg(k)));
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), screen, kLong);
}

// ---------------------------------------------------------------- home

void TestMenuScene::homeScreen()
{
    start();
    QStringList labels;
    // Five entries, home_0 to home_4, each carrying its text in a label property.
    for (int k = 0; k < 5; ++k) {
        QQuickItem *entry = need(QStringLiteral("home_%1").arg(k));
        QVERIFY(entry);
        labels << entry->property("label").toString();
    }
    QCOMPARE(labels, (QStringList{"FEATURED CONTENT", "BROWSE WEBSITES", "USER TV", "LOCAL CONTENT", "OPTIONS"}));
    QVERIFY(!find(QStringLiteral("backButton")));  // nowhere to go back to

    // OPTIONS only sends a command to the host. The menu itself stays home and asks the server for
    // nothing.
    click(need(QStringLiteral("home_4")));
    QCOMPARE(commands, (Commands{{"options", "0"}}));
    QCOMPARE(rootText("screen"), QStringLiteral("home"));
    QCOMPARE(server->requestCount(), 0);
}

// ---------------------------------------------------------------- the request service

void TestMenuScene::featuredContentAndCategories()
{
    // Two categories and two videos. The ampersand in "Comedy & sketches" checks that the escaped
    // text is read back as a single "&".
    const QByteArray top = projects({category("12", "Music videos"), category("13", "Comedy & sketches"),
                                     video("77", "Sunset timelapse"), video("78", "Street food tour")});
    const QByteArray inside = projects({video("81", "Concert one"), video("82", "Concert two"),
                                        video("83", "Concert three"), video("84", "Concert four"),
                                        video("85", "Concert five")});
    // Answers by the request body: a request naming category 12 gets the five concerts, and every
    // other request gets the top list.
    server->route(kRequestPath, [=](const RecordedRequest &request) {
        return HttpResponse::text(request.body.contains("<category>12</category>") ? inside : top, "text/html");
    });
    start();

    openHomeEntry(0, QStringLiteral("featured"));
    const QStringList topTitles{"Music videos", "Comedy & sketches", "Sunset timelapse", "Street food tour"};
    QTRY_COMPARE_WITH_TIMEOUT(titles(), topTitles, kLong);
    // One request so far: the one made by opening Featured Content.
    QCOMPARE(requestsTo(kRequestPath).size(), 1);
    QCOMPARE(requestsTo(kRequestPath).last().method, QByteArray("POST"));
    // The top list is asked for with an empty request body.
    QCOMPARE(requestsTo(kRequestPath).last().body, body({}));
    // The counter reads the highlighted row, counted from one, out of four. With the highlight on
    // row 0 it reads "1 of 4".
    QCOMPARE(rootText("counterText"), QStringLiteral("%1 of 4").arg(rootInt("highlight") + 1));
    QCOMPARE(propOf(need(QStringLiteral("counter")), "text"), rootText("counterText"));
    QVERIFY(need(QStringLiteral("scrollBar")));
    // Rows of this list report the kind "normal", the first row being a category.
    QCOMPARE(propOf(item(0), "itemKind"), QStringLiteral("normal"));

    click(item(0));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Concert one", "Concert two", "Concert three", "Concert four",
                                                     "Concert five"}),
                              kLong);
    // The second request: clicking the category sends its id.
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<category>12</category>"}));
    QCOMPARE(rootText("title"), QStringLiteral("Music videos"));
    QCOMPARE(rootText("counterText"), QStringLiteral("%1 of 5").arg(rootInt("highlight") + 1));
    QVERIFY(commands.isEmpty());  // opening a category plays nothing

    // Back from a category asks for its parent's list.
    click(need(QStringLiteral("backButton")));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), topTitles, kLong);
    // The third request. Going back asks again, naming the category just left as the parent,
    // instead of reusing the first answer.
    QCOMPARE(requestsTo(kRequestPath).size(), 3);
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<parent>12</parent>"}));
    QCOMPARE(rootText("screen"), QStringLiteral("featured"));

    click(need(QStringLiteral("homeButton")));
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("home"), kLong);
    QVERIFY(need(QStringLiteral("home_0")));
}

void TestMenuScene::playingAnItemSendsThreeCommands_data()
{
    // Each row gives a length as the service sends it, the text the card and playDurationString
    // show, and the seconds playDuration sends.
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("durationText");
    QTest::addColumn<QString>("seconds");

    QTest::newRow("seconds") << "205" << "3:25" << "205";
    // A length already written as minutes and seconds gives the same text and seconds as "205": 3
    // × 60 + 25 = 205.
    QTest::newRow("minutes and seconds") << "3:25" << "3:25" << "205";
    QTest::newRow("short") << "7" << "0:07" << "7";
    // 1:02:03 is 3600 + 120 + 3 = 3723 seconds. The minutes are not wrapped into hours, so the
    // text reads "62:03".
    QTest::newRow("hours") << "1:02:03" << "62:03" << "3723";
    // Without a usable length the text is empty and the seconds are sent as the text "NaN".
    QTest::newRow("missing") << "" << "" << "NaN";
    QTest::newRow("not a time") << "soon" << "" << "NaN";
}

void TestMenuScene::playingAnItemSendsThreeCommands()
{
    QFETCH(QString, duration);
    QFETCH(QString, durationText);
    QFETCH(QString, seconds);
    // The address carries "&" and quotes, which must reach playItem unchanged after the round trip
    // through escaped XML.
    const QString address = QStringLiteral("http://video.example/watch?v=9&list=\"x\"");
    QList<QPair<QString, QString>> fields{{"filename", address}, {"title", "A clip"}, {"id", "9"}};
    // The "missing" row leaves the duration element out altogether, rather than sending it empty.
    if (!duration.isEmpty())
        fields.append({"duration", duration});
    // A category before the clip puts the clip in row 1.
    server->serve(kRequestPath, HttpResponse::text(projects({category("1", "A category"), project(fields)})));
    start();
    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"A category", "A clip"}), kLong);
    QCOMPARE(rootText("counterText"), QString());  // three or fewer: no counter
    QVERIFY(!find(QStringLiteral("scrollBar")));

    // The card shows the length only when there is one.
    QCOMPARE(find(QStringLiteral("duration"), item(1)) != nullptr, !durationText.isEmpty());

    click(item(1));
    // One click sends these three commands, in this order.
    QCOMPARE(commands, (Commands{{"playItem", address}, {"playDurationString", durationText}, {"playDuration", seconds}}));
}

void TestMenuScene::downloadSpotSendsAddressPictureTitle()
{
    const QString address = QStringLiteral("http://video.example/watch?v=a&b=c");
    // A picture address with its own query string. The later request path shows it reached the
    // server exactly, after escaping in the answer and decoding in the menu.
    const QString picture = server->url(QStringLiteral("/thumbs/a.png?x=1&y=2"));
    // A title with quotes, markup characters, "||" and a line break, all of which must survive to
    // itemTitle and to the download command.
    const QString title = QStringLiteral("\"Quotes\" & <tags> || bars 'too'\nand a second line");
    server->serve(kRequestPath, HttpResponse::text(projects({project({{"filename", address},
                                                                      {"picture", picture},
                                                                      {"title", title},
                                                                      {"duration", "61"},
                                                                      {"id", "5"}})})));
    start();
    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{title}, kLong);
    QCOMPARE(propOf(item(0), "itemTitle"), title);
    // The picture is fetched for the 61 x 45 box.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(QStringLiteral("/thumbs/a.png?x=1&y=2")).size(), 1, kLong);
    QQuickItem *box = need(QStringLiteral("thumbnail"), item(0));
    QVERIFY(box);
    QCOMPARE(box->size(), QSizeF(61, 45));

    click(spot(0, QStringLiteral("downloadSpot")));
    // Address, picture and title are joined with "||" and nothing is escaped, so the title's own
    // "||" and line break appear raw in the argument.
    QCOMPARE(commands, (Commands{{"download", address + "||" + picture + "||" + title}}));
}

void TestMenuScene::deadLinkIsReported()
{
    // The ids 77 and 78 are the ones the dead-link reports must name.
    server->serve(kRequestPath, HttpResponse::text(projects({video("77", "Gone video"), video("78", "Fine video")})));
    start();
    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Gone video", "Fine video"}), kLong);
    QCOMPARE(requestsTo(kRequestPath).size(), 1);

    // Keyboard selection with the pointer on the item's dead-link spot reports it.
    hover(spot(1, QStringLiteral("deadSpot")));
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("hoverDeadIndex"), 1, kLong);
    // Enter then reports row 1 instead of playing it.
    key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), 2, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<dead>78</dead>"}));
    // The thank-you mark replaces the spot in the reported row only. Row 0 keeps its spot.
    QTRY_VERIFY_WITH_TIMEOUT(spot(1, QStringLiteral("thankYou")), kLong);
    QVERIFY(!spotNow(1, QStringLiteral("deadSpot")));
    QVERIFY(spot(0, QStringLiteral("deadSpot")));
    QVERIFY(commands.isEmpty());  // nothing played
    // Reporting leaves the list as it was.
    QCOMPARE(titles(), (QStringList{"Gone video", "Fine video"}));

    // A click on the spot reports too; once per item.
    click(spot(0, QStringLiteral("deadSpot")));
    // Reporting row 0 by a click makes a third request, and again no command is sent.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), 3, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<dead>77</dead>"}));
    QTRY_VERIFY_WITH_TIMEOUT(spot(0, QStringLiteral("thankYou")), kLong);
    QVERIFY(commands.isEmpty());
}

void TestMenuScene::serviceTroubleEndsInVisibleState_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");     // 0: no route (unreachable), -1: silent
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("detailPart");

    // Each row gives the answer, the HTTP status, the view the menu must end in, and text its
    // detail must contain (empty skips that check). An error root or an answer with no records
    // ends in "nodata"; anything unreadable or failing ends in "error".
    QTest::newRow("error root") << QByteArray("<?xml version=\"1.0\"?><error>NO DATA</error>") << 200 << "nodata"
                                << "NO DATA";
    QTest::newRow("no records") << projects({}) << 200 << "nodata" << "nothing";
    QTest::newRow("foreign root") << QByteArray("<html><body><p>Moved</p></body></html>") << 200 << "error" << "";
    QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n<<< & >>>", 16) << 200 << "error" << "";
    // The first 60 bytes of a valid answer, cut off inside the document.
    QTest::newRow("cut short") << projects({video("1", "One")}).left(60) << 200 << "error" << "";
    QTest::newRow("mismatched tags") << QByteArray("<projects><project><title>x</project></title></projects>") << 200
                                     << "error" << "";
    // An opening root followed by 100000 nested elements that never close.
    QTest::newRow("deep and open") << QByteArray("<projects>") + QByteArray("<a>").repeated(100000) << 200 << "error"
                                   << "";
    // A single comment of nine million bytes inside a valid root. By contrast,
    // hugeAnswerIsShownWhole shows that an answer of over 2.5 million bytes is still read in full.
    QTest::newRow("too large") << QByteArray("<projects><!--") + QByteArray(9000000, 'x') + "--></projects>" << 200
                               << "error" << "";
    QTest::newRow("server error") << QByteArray("oops") << 500 << "error" << "";
    QTest::newRow("unreachable") << QByteArray() << 0 << "error" << "";
    QTest::newRow("no answer") << QByteArray() << -1 << "error" << "";
}

void TestMenuScene::serviceTroubleEndsInVisibleState()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, view);
    QFETCH(QString, detailPart);

    // Status 0 points the host setting at a port where nothing listens, so the connection itself
    // fails and the server records nothing.
    if (status == 0) {
        SiteHosts hosts = Hosts();
        hosts.MenuRequestUrl = QStringLiteral("http://127.0.0.1:%1%2").arg(ClosedPort()).arg(kRequestPath);
        SetSiteHosts(hosts);
    } else if (status < 0) {
        server->serve(kRequestPath, HttpResponse::silent());
        control->setSceneSetting(QStringLiteral("requestTimeoutMs"), 1500);
    } else if (status == 200) {
        server->serve(kRequestPath, HttpResponse::text(answer, "text/xml"));
    } else {
        // Any other status gets an error response that still carries the answer bytes as its body.
        HttpResponse failing = HttpResponse::error(status);
        failing.body = answer;
        server->serve(kRequestPath, failing);
    }
    start();
    openHomeEntry(0, QStringLiteral("featured"));
    // Waits until the view has left loading for its end state.
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), view, kLong);
    QQuickItem *message = need(QStringLiteral("stateMessage"));
    QVERIFY(message);
    QVERIFY(!message->property("text").toString().isEmpty());
    if (!detailPart.isEmpty())
        QVERIFY2(rootText("detail").contains(detailPart), qPrintable(rootText("detail")));
    // No loading indicator is left over once the state is shown.
    QVERIFY(!find(QStringLiteral("loadingIndicator")));
    if (status < 0)
        QCOMPARE(rootText("message"), QStringLiteral("No answer in time"));

    if (view == QStringLiteral("error")) {
        // Trying again asks again; the way back leads home.
        const int asked = requestsTo(kRequestPath).size();
        click(need(QStringLiteral("retryButton")));
        // With the closed port nothing reaches the server, so only the view is checked.
        if (status != 0)
            QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), asked + 1, kLong);
        QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), view, kLong);
        // The error view has its own way back, which leads home.
        click(need(QStringLiteral("errorBack")));
    } else {
        // A nodata list keeps the ordinary back button, which also leads home.
        click(need(QStringLiteral("backButton")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("home"), kLong);
    QVERIFY(need(QStringLiteral("home_0")));
}

void TestMenuScene::hugeAnswerIsShownWhole()
{
    // 3000 records, each with 900 bytes of padding in its rating, make an answer of more than 2.5
    // million bytes. The count, the counter and the first and last titles show that all of it was
    // read.
    QByteArray answer = kDeclaration.toUtf8() + "<projects>";
    const QByteArray padding(900, 'p');
    for (int k = 0; k < 3000; ++k)
        answer += "<project><filename>http://video.example/" + QByteArray::number(k) + "</filename><title>Clip "
                  + QByteArray::number(k) + "</title><duration>9</duration><id>" + QByteArray::number(k)
                  + "</id><rating>" + padding + "</rating></project>";
    answer += "</projects>";
    // Fails early if the records ever shrink below the size this test is about.
    QVERIFY(answer.size() > 2500000);
    server->serve(kRequestPath, HttpResponse::text(answer, "text/xml"));
    start();
    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), QStringLiteral("list"), kLong);
    QCOMPARE(rootInt("count"), 3000);
    QCOMPARE(rootText("counterText"), QStringLiteral("%1 of 3000").arg(rootInt("highlight") + 1));
    QCOMPARE(titles().first(), QStringLiteral("Clip 0"));
    QCOMPARE(titles().last(), QStringLiteral("Clip 2999"));
}

void TestMenuScene::everyEntryOfALongListIsReachable_data()
{
    QTest::addColumn<int>("homeEntry");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("deleteCommand");

    // Each row gives the home entry, the screen name and the command the delete spot sends on that
    // screen.
    QTest::newRow("local content") << 3 << "local" << "delharddisk";
    QTest::newRow("user tv") << 2 << "usertv" << "delurl";
}

// Past a thousand entries, too: all are listed, counted, and can be reached with the keys
// and the scroll bar, played or opened, and deleted.
void TestMenuScene::everyEntryOfALongListIsReachable()
{
    QFETCH(int, homeEntry);
    QFETCH(QString, screen);
    QFETCH(QString, deleteCommand);
    // 2500 entries. Both list files are filled from the same loop, so either screen shows 2500
    // rows.
    constexpr int kEntries = 2500;
    QList<Entry> local;
    QList<QPair<QString, QString>> catalogue;
    for (int k = 0; k < kEntries; ++k) {
        local.append({QStringLiteral("/videos/%1.avi").arg(k), QString(), QStringLiteral("Video %1").arg(k)});
        // Catalogue entries point at list files in the temporary folder. Only the last one is
        // written below, and that is the only one this test opens.
        catalogue.append({dataFile(QStringLiteral("list%1.vsl").arg(k)), QStringLiteral("List %1").arg(k)});
    }
    writeData(QStringLiteral("harddisk.xml"), localContentFile(local));
    writeData(QStringLiteral("usertv.xml"), catalogueFile(catalogue));
    const int last = kEntries - 1;
    writeData(QStringLiteral("list%1.vsl").arg(last),
              playlistFile({{"http://video.example/watch?v=last", "", "In the last list"}}));
    start();
    openHomeEntry(homeEntry, screen);
    // count is the number of entries in the whole list, not the rows on show.
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), kEntries, kLong);
    QCOMPARE(rootText("counterText"), QStringLiteral("%1 of %2").arg(rootInt("highlight") + 1).arg(kEntries));
    // The item count label reads "2500 ITEMS" here.
    QCOMPARE(propOf(need(QStringLiteral("itemCount")), "text"), QStringLiteral("%1 ITEMS").arg(kEntries));
    const QString lastTitle = (screen == QStringLiteral("local") ? QStringLiteral("Video %1") : QStringLiteral("List %1")).arg(last);
    QCOMPARE(titles().last(), lastTitle);

    // End goes to the last entry, Home back to the first.
    key(Qt::Key_End);
    // End highlights the last index, 2499, and topIndex becomes 2497, so the last three rows are
    // on show.
    QCOMPARE(rootInt("highlight"), last);
    QCOMPARE(rootInt("topIndex"), kEntries - 3);
    // The counter under the list is the highlighted row's real place.
    QCOMPARE(propOf(need(QStringLiteral("counter")), "text"), QStringLiteral("%1 of %1").arg(kEntries));
    QCOMPARE(propOf(item(last), "itemTitle"), lastTitle);
    key(Qt::Key_Home);
    QCOMPARE(rootInt("highlight"), 0);
    QCOMPARE(rootInt("topIndex"), 0);
    // PageDown from row 0 moves the highlight three rows down.
    key(Qt::Key_PageDown);
    QCOMPARE(rootInt("highlight"), 3);
    QCOMPARE(propOf(need(QStringLiteral("counter")), "text"), QStringLiteral("4 of %1").arg(kEntries));

    // The scroll bar's thumb dragged to the bottom shows the last three.
    QQuickItem *bar = need(QStringLiteral("scrollBar"));
    QVERIFY(bar);
    QTRY_VERIFY_WITH_TIMEOUT(root()->property("settled").toBool(), kLong);
    // The press lands just inside the top of the bar, where the thumb sits after Home. The drag
    // ends 20 pixels below the bar's end, so the thumb is pulled as far as it goes.
    const QPointF thumbTop = bar->mapToScene(QPointF(bar->width() / 2, 2));
    const QPointF barBottom = bar->mapToScene(QPointF(bar->width() / 2, bar->height() + 20));
    QTest::mouseMove(control.get(), thumbTop.toPoint());
    QTest::mousePress(control.get(), Qt::LeftButton, {}, thumbTop.toPoint());
    QTest::mouseMove(control.get(), barBottom.toPoint());
    QTest::mouseRelease(control.get(), Qt::LeftButton, {}, barBottom.toPoint());
    // topIndex is 2497 again: the last three rows are on show.
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("topIndex"), kEntries - 3, kLong);
    // The pointer leaves the bar, so nothing stays hovered before the next click.
    pointerAway();

    click(spot(last, QStringLiteral("deleteSpot")));
    // The argument is the row's index in the whole list, here 2499.
    QCOMPARE(commands, (Commands{{deleteCommand, QString::number(last)}}));
    commands.clear();
    // onCommand is null in this test, so the files are unchanged and the list keeps all its
    // entries and its position.
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), kEntries, kLong);   // the host removed nothing
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("topIndex"), kEntries - 3, kLong);

    // On Local Content the click plays a file with no length. On User TV it opens the one list
    // file written for the last entry.
    click(item(last));
    if (screen == QStringLiteral("local")) {
        QCOMPARE(commands, (Commands{{"playItem", QStringLiteral("/videos/%1.avi").arg(last)},
                                     {"playDurationString", ""},
                                     {"playDuration", "NaN"}}));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"In the last list"}, kLong);
    }
}

// A hovered entry lights while the pointer is on it and goes dark when it leaves, on the
// home screen and in lists alike; the keys light the highlight again.
void TestMenuScene::hoverLightsOnlyWhilePointed()
{
    // Four videos, one more than the three rows on show.
    server->serve(kRequestPath, HttpResponse::text(projects({video("1", "One"), video("2", "Two"), video("3", "Three"),
                                                             video("4", "Four")})));
    start();
    // Gives the names of the entries prefix0 to prefix(count-1) whose lit property is true. find()
    // skips entries not on show.
    const auto lit = [this](const QString &prefix, int count) {
        QStringList on;
        for (int k = 0; k < count; ++k) {
            QQuickItem *entry = find(prefix + QString::number(k));
            if (entry && entry->property("lit").toBool())
                on << entry->objectName();
        }
        return on;
    };
    hover(need(QStringLiteral("home_2")));
    QTRY_COMPARE_WITH_TIMEOUT(lit(QStringLiteral("home_"), 5), QStringList{"home_2"}, kLong);
    pointerAway();
    QTRY_COMPARE_WITH_TIMEOUT(lit(QStringLiteral("home_"), 5), QStringList(), kLong);
    key(Qt::Key_Down);
    // Down from the last hovered home entry, 2, lights 3, because hovering had moved the highlight
    // there.
    QCOMPARE(lit(QStringLiteral("home_"), 5), QStringList{"home_3"});

    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"One", "Two", "Three", "Four"}), kLong);
    pointerAway();
    hover(item(1));
    QTRY_COMPARE_WITH_TIMEOUT(lit(QStringLiteral("item_"), 4), QStringList{"item_1"}, kLong);
    QCOMPARE(rootInt("highlight"), 1);   // Enter would select what the pointer is on
    pointerAway();
    QTRY_COMPARE_WITH_TIMEOUT(lit(QStringLiteral("item_"), 4), QStringList(), kLong);
    // Enter with nothing lit and nothing pointed at shows what it would select first.
    key(Qt::Key_Return);
    // Enter lit row 1, the highlight the pointer left there, and played nothing.
    QCOMPARE(lit(QStringLiteral("item_"), 4), QStringList{"item_1"});
    QVERIFY(commands.isEmpty());

    // The pointer leaving the control altogether puts the light out too.
    hover(item(2));
    QTRY_COMPARE_WITH_TIMEOUT(lit(QStringLiteral("item_"), 4), QStringList{"item_2"}, kLong);
    // A Leave event sent to the control, as when the pointer exits the window.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(control.get(), &leave);
    QTRY_COMPARE_WITH_TIMEOUT(lit(QStringLiteral("item_"), 4), QStringList(), kLong);
    key(Qt::Key_Down);
    // Down goes on from the last hovered row, 2.
    QCOMPARE(lit(QStringLiteral("item_"), 4), QStringList{"item_3"});
}

void TestMenuScene::websitesAndTheirListings()
{
    // A category whose id is a full address with a query. Its "&" tests escaping in the request
    // body.
    const QString categoryAddress = QStringLiteral("http://www.podnix.com/en/videos/list?c=1&p=2");
    const QByteArray listing = projects({category(categoryAddress, "Drama"), video("p1", "Podnix clip", "65", "podnix")});
    const QByteArray inside = projects({video("p2", "Drama clip", "30", "podnix")});
    server->route(kRequestPath, [=](const RecordedRequest &request) {
        // Any body naming the category's query gets the inner listing. All other requests get the
        // site's listing.
        return HttpResponse::text(request.body.contains("list?c=1") ? inside : listing);
    });
    start();

    openHomeEntry(1, QStringLiteral("websites"));
    // The Websites list: the domain from the host settings, then three fixed entries. They come
    // without any request to the service.
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{Hosts().JooxDomain, "Podnix", "Dailymotion Rss", "Youtube Rss"}),
                              kLong);
    QCOMPARE(propOf(item(0), "itemKind"), QStringLiteral("online"));
    QCOMPARE(rootText("counterText"), QStringLiteral("%1 of 4").arg(rootInt("highlight") + 1));
    // Logos for the first three entries are fetched under the loopback logo prefix.
    for (const char *logo : {"joox.jpg", "podnix.jpg", "dailymotion.jpg"})
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(QStringLiteral("/images/sitelogos/") + logo).isEmpty(), kLong);
    // Every request so far is one of those logos, plus however many fetched the fourth logo. So
    // the service was not asked for this screen.
    QCOMPARE(server->requestCount(), 3 + requestsTo(QStringLiteral("/images/sitelogos/youtube.jpg")).size());

    // Podnix: the listing of its home address.
    click(item(1));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Drama", "Podnix clip"}), kLong);
    // Opening a site asks for the listing of its home address.
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<site>http://www.podnix.com/</site>"}));
    QCOMPARE(rootText("screen"), QStringLiteral("site"));
    QCOMPARE(propOf(item(1), "itemKind"), QStringLiteral("site"));
    // Inside a site, the logo is fetched again under a .png name.
    QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(QStringLiteral("/images/sitelogos/podnix.png")).isEmpty(), kLong);

    // A category inside: the listing of its address, written as XML text.
    click(item(0));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"Drama clip"}, kLong);
    // The "&" from the category's address arrives escaped as "&amp;" inside the site element.
    QCOMPARE(requestsTo(kRequestPath).last().body,
             body({"<site>http://www.podnix.com/en/videos/list?c=1&amp;p=2</site>"}));
    click(item(0));
    QCOMPARE(commands, (Commands{{"playItem", "http://video.example/watch?v=p2"},
                                 {"playDurationString", "0:30"},
                                 {"playDuration", "30"}}));

    // Backspace asks for the site's home listing afresh, and a second Backspace returns to
    // Websites.
    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Drama", "Podnix clip"}), kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<site>http://www.podnix.com/</site>"}));
    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("websites"), kLong);

    // Joox, by its domain.
    click(item(0));
    // The fourth request to the service, after site home, category and back.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo(kRequestPath).size(), 4, kLong);
    QCOMPARE(requestsTo(kRequestPath).last().body,
             body({QStringLiteral("<site>http://www.%1/</site>").arg(Hosts().JooxDomain)}));
    QCOMPARE(rootText("title"), Hosts().JooxDomain);
}

void TestMenuScene::rssFeeds_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    // Each row gives the entry's place among the four Websites entries, the path its feed is
    // served at, and the screen title expected.
    QTest::newRow("dailymotion") << 2 << "/dailymotion/rss" << "Dailymotion Rss";
    QTest::newRow("youtube") << 3 << "/youtube/rss/global/recently_featured.rss" << "Youtube Rss";
}

void TestMenuScene::rssFeeds()
{
    QFETCH(int, entry);
    QFETCH(QString, path);
    QFETCH(QString, title);
    const QString thumb2 = server->url(QStringLiteral("/thumbs/2.jpg"));
    const QString thumb3 = server->url(QStringLiteral("/thumbs/3.jpg"));
    // The feed mixes item shapes: one with no thumbnail, one with no title, a CDATA title with its
    // thumbnail inside a media group, a title padded with whitespace and quoted with single
    // quotes, and a last one again with no thumbnail. Only the two with a title, a player and a
    // thumbnail are expected in the list.
    const QByteArray feed = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>The feed</title>\n"
        "<item><title>First</title><media:player url=\"http://v.example/1\"/></item>\n"
        "<item><description>no title here</description><media:player url=\"http://v.example/x\"/></item>\n"
        "<item><title><![CDATA[Second & \"best\" <3]]></title><media:group>"
        "<media:player url=\"http://v.example/2?a=1&amp;b=2\" /><media:thumbnail url=\"%1\" width=\"120\"/>"
        "</media:group></item>\n"
        "<item>\n  <title>\n    Third\n  </title>\n  <media:player url='http://v.example/3'/>"
        "<media:thumbnail url='%2'/></item>\n"
        "<item><title>Last</title><media:player url=\"http://v.example/4\"/></item>\n"
        "</channel></rss>\n")
                              .arg(thumb2, thumb3)
                              .toUtf8();
    server->serve(path, HttpResponse::text(feed, "application/rss+xml"));
    start();
    openHomeEntry(1, QStringLiteral("websites"));
    // Waits for the four Websites entries.
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), 4, kLong);

    // By keys, so the fourth entry needs no scrolling by hand.
    pointerAway();
    // Four Up presses reach row 0 from any of the four rows.
    for (int k = 0; k < 4; ++k)
        key(Qt::Key_Up);
    QCOMPARE(rootInt("highlight"), 0);
    for (int k = 0; k < entry; ++k)
        key(Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("highlight"), entry, kLong);
    key(Qt::Key_Return);
    // The CDATA title is kept literally, markup characters included, and the padded title is
    // trimmed.
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Second & \"best\" <3", "Third"}), kLong);
    QCOMPARE(rootText("screen"), QStringLiteral("rss"));
    QCOMPARE(rootText("title"), title);
    // One request to the feed path, made as a POST with an empty body.
    QCOMPARE(requestsTo(path).size(), 1);
    QCOMPARE(requestsTo(path).first().method, QByteArray("POST"));
    QCOMPARE(requestsTo(path).first().body, QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(QStringLiteral("/thumbs/3.jpg")).isEmpty(), kLong);

    click(item(0));
    // The "&amp;" in the player attribute reaches playItem as a plain "&". A feed item has no
    // length, so the text is empty and the seconds are "NaN".
    QCOMPARE(commands, (Commands{{"playItem", "http://v.example/2?a=1&b=2"},
                                 {"playDurationString", ""},
                                 {"playDuration", "NaN"}}));
    commands.clear();
    click(spot(1, QStringLiteral("downloadSpot")));
    // This thumbnail was given outside a media group.
    QCOMPARE(commands, (Commands{{"download", "http://v.example/3||" + thumb3 + "||Third"}}));
    QVERIFY(!spotNow(0, QStringLiteral("deadSpot")));  // nothing to report a feed's items to
}

// ---------------------------------------------------------------- User TV and Local Content

void TestMenuScene::userTvOpensPlaylists()
{
    // The local playlist lives in a subfolder of the data folder, with spaces and "&" in its name.
    QVERIFY(QDir(data->path()).mkpath(QStringLiteral("playlists")));
    const QString localList = dataFile(QStringLiteral("playlists/Road trip & more.vsl"));
    {
        // Scoped, so the file is closed and flushed before the menu reads it.
        QFile file(localList);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(playlistFile({{"http://video.example/watch?v=r1", "", "Leaving town"},
                                 {"http://video.example/watch?v=r2&t=3", server->url("/thumbs/r2.jpg"), "Desert road"},
                                 {"http://video.example/watch?v=r3", "", "Arrival"}}));
    }
    // The second list is fetched from the server over HTTP.
    server->serve(QStringLiteral("/lists/shared.vsl"),
                  HttpResponse::text(playlistFile({{"http://video.example/watch?v=s1", "", "Shared one"}}), "text/plain"));
    writeData(QStringLiteral("usertv.xml"),
              catalogueFile({{localList, "Road trip & more"}, {server->url("/lists/shared.vsl"), "Shared"}}));
    start();

    openHomeEntry(2, QStringLiteral("usertv"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Road trip & more", "Shared"}), kLong);
    QCOMPARE(propOf(item(0), "itemKind"), QStringLiteral("usertv"));
    // User TV offers an add button. An opened playlist does not, as checked below.
    QVERIFY(need(QStringLiteral("addButton")));

    click(item(0));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Leaving town", "Desert road", "Arrival"}), kLong);
    QCOMPARE(rootText("screen"), QStringLiteral("playlist"));
    QCOMPARE(rootText("title"), QStringLiteral("Road trip & more"));
    QVERIFY(!find(QStringLiteral("addButton")));
    click(item(1));
    QCOMPARE(commands, (Commands{{"playItem", "http://video.example/watch?v=r2&t=3"},
                                 {"playDurationString", ""},
                                 {"playDuration", "NaN"}}));
    commands.clear();
    click(spot(2, QStringLiteral("downloadSpot")));
    // The entry with no picture was written as "-" in the playlist file, and the dash is passed on
    // as the picture.
    QCOMPARE(commands, (Commands{{"download", "http://video.example/watch?v=r3||-||Arrival"}}));

    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Road trip & more", "Shared"}), kLong);
    click(item(1));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"Shared one"}, kLong);
    // The remote list is fetched once, by GET, unlike the service requests, which are POSTs.
    QCOMPARE(requestsTo(QStringLiteral("/lists/shared.vsl")).size(), 1);
    QCOMPARE(requestsTo(QStringLiteral("/lists/shared.vsl")).first().method, QByteArray("GET"));
}

void TestMenuScene::deleteSpotsAndAddButtons_data()
{
    QTest::addColumn<int>("homeEntry");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("deleteCommand");
    QTest::addColumn<QString>("addCommand");

    // Each row gives the home entry, the screen, and the commands for a delete spot and for the
    // add button.
    QTest::newRow("user tv") << 2 << "usertv" << "delurl" << "urlwizard";
    QTest::newRow("local content") << 3 << "local" << "delharddisk" << "addlocal";
}

void TestMenuScene::deleteSpotsAndAddButtons()
{
    QFETCH(int, homeEntry);
    QFETCH(QString, screen);
    QFETCH(QString, deleteCommand);
    QFETCH(QString, addCommand);

    const QStringList names{"Zero", "One", "Two"};
    // Writes both files from the same names, so either screen lists the same titles.
    auto writeLists = [&](const QStringList &keep) {
        QList<Entry> local;
        QList<QPair<QString, QString>> catalogue;
        for (const QString &name : keep) {
            local.append({QStringLiteral("/videos/") + name + QStringLiteral(".avi"), QString(), name});
            catalogue.append({QStringLiteral("/lists/") + name + QStringLiteral(".vsl"), name});
        }
        writeData(QStringLiteral("harddisk.xml"), localContentFile(local));
        writeData(QStringLiteral("usertv.xml"), catalogueFile(catalogue));
    };
    writeLists(names);
    // The host removes the entry before the menu reads its list again.
    onCommand = [&](const QString &command, const QString &argument) {
        if (command == deleteCommand) {
            QStringList keep = names;
            // The argument is the row index as text: "1" drops "One", and both files are rewritten
            // with the names left.
            keep.removeAt(argument.toInt());
            writeLists(keep);
        }
    };
    start();
    openHomeEntry(homeEntry, screen);
    QTRY_COMPARE_WITH_TIMEOUT(titles(), names, kLong);

    // loadSerial counts how often the menu read its list. The delete must cause exactly one more
    // read.
    const int loads = rootInt("loadSerial");
    click(spot(1, QStringLiteral("deleteSpot")));
    QCOMPARE(commands, (Commands{{deleteCommand, "1"}}));
    // The list read again after the host's change shows the two remaining names, on the same
    // screen.
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Zero", "Two"}), kLong);
    QCOMPARE(rootInt("loadSerial"), loads + 1);
    QCOMPARE(rootText("screen"), screen);

    commands.clear();
    click(need(QStringLiteral("addButton")));
    // The add button's command carries an empty argument.
    QCOMPARE(commands, (Commands{{addCommand, ""}}));
}

void TestMenuScene::localContentScrolls()
{
    // The thumbnail is a local file, saved in PNG format whatever its name says.
    const QString thumbFile = dataFile(QStringLiteral("downloads/thumbnails/Clip & more.jpg"));
    QVERIFY(QDir(data->path()).mkpath(QStringLiteral("downloads/thumbnails")));
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(thumbFile, "PNG"));
    // Titles with "&" and a backslash path check escaping, and that the path reaches playItem
    // unchanged.
    writeData(QStringLiteral("harddisk.xml"),
              localContentFile({{"/home/user/Videos/Holiday & friends.avi", "", "Holiday & friends.avi"},
                                {"C:\\Program Files\\Vistrella\\data\\downloads\\Clip & more.flv", thumbFile, "Clip & more"},
                                {"/home/user/Videos/c.mpg", "", "c.mpg"},
                                {"/home/user/Videos/d.divx", "", "d.divx"}}));
    start();
    openHomeEntry(3, QStringLiteral("local"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Holiday & friends.avi", "Clip & more", "c.mpg", "d.divx"}), kLong);
    QCOMPARE(propOf(item(0), "itemKind"), QStringLiteral("hd"));
    QCOMPARE(rootText("counterText"), QStringLiteral("%1 of 4").arg(rootInt("highlight") + 1));
    // Local Content rows have no download spot.
    QVERIFY(!spotNow(0, QStringLiteral("downloadSpot")));

    // The wheel moves one item per notch, as far as the last three.
    wheel(-120);
    // One notch down: topIndex 1.
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("topIndex"), 1, kLong);
    // Two more notches would go past the end. With four entries and three on show, topIndex stays
    // at 1.
    wheel(-240);
    QTRY_VERIFY_WITH_TIMEOUT(root()->property("settled").toBool(), kLong);
    QCOMPARE(rootInt("topIndex"), 1);
    QQuickItem *list = need(QStringLiteral("itemList"));
    QVERIFY(list);
    // The list's own scroll offset after settling, compared as a whole number.
    QCOMPARE(list->property("contentY").toInt(), 67);

    click(spot(3, QStringLiteral("deleteSpot")));
    // The argument is the index in the whole list, 3, with rows 1 to 3 on show.
    QCOMPARE(commands, (Commands{{"delharddisk", "3"}}));
    commands.clear();
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), 4, kLong);  // the host removed nothing
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("topIndex"), 1, kLong);  // still where it was

    // Row 1 plays, with no length known.
    click(item(1));
    QCOMPARE(commands, (Commands{{"playItem", "C:\\Program Files\\Vistrella\\data\\downloads\\Clip & more.flv"},
                                 {"playDurationString", ""},
                                 {"playDuration", "NaN"}}));
    // One notch up returns to the top.
    wheel(120);
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("topIndex"), 0, kLong);
}

void TestMenuScene::listFilesWithoutDataShowNoData_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("homeEntry");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QByteArray>("content");  // empty: no file at all

    // A list file whose root is an error element, written in the program's CRLF layout.
    const QByteArray errorRoot = crlfLines({kDeclaration, "<error>NO DATA</error>"});
    // Builds the same five rows for each list file from its name, home entry and screen. The rows
    // are named, for example, "local: missing" and "usertv: not xml".
    for (const auto &[file, entry, screen] : {std::tuple{QStringLiteral("harddisk.xml"), 3, QStringLiteral("local")},
                                              std::tuple{QStringLiteral("usertv.xml"), 2, QStringLiteral("usertv")}}) {
        // For the wrong-root row each file is given the other file's layout with one entry, and
        // that entry must not be shown.
        const QByteArray wrongRoot = file == QStringLiteral("harddisk.xml")
                                         ? catalogueFile({{"/a.vsl", "A list"}})
                                         : localContentFile({{"/a.avi", "", "A video"}});
        // A well-formed file of the right layout with no entries.
        const QByteArray empty = file == QStringLiteral("harddisk.xml") ? localContentFile({}) : catalogueFile({});
        const char *name = file == QStringLiteral("harddisk.xml") ? "local" : "usertv";
        QTest::addRow("%s: missing", name) << file << entry << screen << QByteArray();
        QTest::addRow("%s: error root", name) << file << entry << screen << errorRoot;
        QTest::addRow("%s: wrong root", name) << file << entry << screen << wrongRoot;
        QTest::addRow("%s: no entries", name) << file << entry << screen << empty;
        QTest::addRow("%s: not xml", name) << file << entry << screen << QByteArray("just & text <<");
    }
}

void TestMenuScene::listFilesWithoutDataShowNoData()
{
    QFETCH(QString, file);
    QFETCH(int, homeEntry);
    QFETCH(QString, screen);
    QFETCH(QByteArray, content);
    // An empty content row deletes the file init wrote.
    if (content.isEmpty())
        QVERIFY(QFile::remove(dataFile(file)));
    else
        writeData(file, content);
    start();
    openHomeEntry(homeEntry, screen);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), QStringLiteral("nodata"), kLong);
    QVERIFY(need(QStringLiteral("stateMessage")));
    QVERIFY(!rootText("message").isEmpty());
    QVERIFY(need(QStringLiteral("addButton")));  // adding stays possible
    // No rows at all.
    QCOMPARE(rootInt("count"), 0);
}

// ---------------------------------------------------------------- keys, variables, mouse rules

void TestMenuScene::keysNavigate()
{
    // Five clips 60 to 64 seconds long, so clip 1 plays as "1:01".
    QList<QByteArray> records;
    for (int k = 0; k < 5; ++k)
        records << video(QString::number(k), QStringLiteral("Clip %1").arg(k), QString::number(60 + k));
    server->serve(kRequestPath, HttpResponse::text(projects(records)));
    start();

    // The window may have opened under the pointer: start from the top.
    for (int k = 0; k < 4; ++k)
        key(Qt::Key_Up);
    QCOMPARE(rootInt("highlight"), 0);
    // Two Down presses reach USER TV, index 2.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    QCOMPARE(rootInt("highlight"), 2);
    key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("usertv"), kLong);
    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("home"), kLong);
    key(Qt::Key_Backspace);  // nothing behind home
    QCOMPARE(rootText("screen"), QStringLiteral("home"));
    key(Qt::Key_Up);
    QCOMPARE(rootInt("highlight"), 0);

    // Media play/pause selects like Enter.
    key(Qt::Key_MediaTogglePlayPause);
    // Play/pause on home_0 opened Featured Content with its five clips, highlighting row 0.
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), 5, kLong);
    QCOMPARE(rootInt("highlight"), 0);
    for (int k = 0; k < 3; ++k)
        key(Qt::Key_Down);
    QCOMPARE(rootInt("highlight"), 3);
    QCOMPARE(rootInt("topIndex"), 1);  // the highlight stays on show
    for (int k = 0; k < 5; ++k)
        key(Qt::Key_Down);
    QCOMPARE(rootInt("highlight"), 4);
    // Down past the end stays on row 4, with rows 2 to 4 on show.
    QCOMPARE(rootInt("topIndex"), 2);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    // Three Up presses from 4 give highlight 1, and the rows on show move up to start at it.
    QCOMPARE(rootInt("highlight"), 1);
    QCOMPARE(rootInt("topIndex"), 1);
    // Key_Enter, the keypad key, plays just as Return does.
    key(Qt::Key_Enter);
    QCOMPARE(commands, (Commands{{"playItem", "http://video.example/watch?v=1"},
                                 {"playDurationString", "1:01"},
                                 {"playDuration", "61"}}));
    commands.clear();

    // F and media stop go to the host as "dofs" and "stop" with empty arguments, and the screen
    // does not change.
    key(Qt::Key_F);
    key(Qt::Key_MediaStop);
    QCOMPARE(commands, (Commands{{"dofs", ""}, {"stop", ""}}));
    QCOMPARE(rootText("screen"), QStringLiteral("featured"));
    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("home"), kLong);
}

// The hints along the bottom name the keys that act on the screen on show, with what
// they do there; F, which does nothing while the menu is on show, is not among them.
void TestMenuScene::keyHintsSayWhatTheKeysDoHere()
{
    // Category requests fail with status 500. Every other request gets one category and one clip.
    server->route(kRequestPath, [](const RecordedRequest &request) {
        if (request.body.contains("<category>"))
            return HttpResponse::error(500);
        return HttpResponse::text(projects({category("1", "A category"), video("2", "A clip")}));
    });
    start();
    // Reads the text form of the hints.
    const auto hints = [this] { return rootText("keyHintText"); };
    // At home the hints are the arrows and Enter, with no Backspace.
    QCOMPARE(hints(), QStringLiteral("\u2191\u2193 select, Enter open"));

    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), 2, kLong);
    for (int k = 0; k < 2; ++k)
        key(Qt::Key_Up);
    // Row 0 is the category, so Enter opens.
    QCOMPARE(hints(), QStringLiteral("\u2191\u2193 select, Enter open, Backspace back"));
    key(Qt::Key_Down);
    // Row 1 is the clip, so Enter plays.
    QCOMPARE(hints(), QStringLiteral("\u2191\u2193 select, Enter play, Backspace back"));

    // A category the service cannot answer for: Enter tries again.
    key(Qt::Key_Up);
    // Enter on the category. Its request answers 500, so the error view shows.
    key(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), QStringLiteral("error"), kLong);
    QCOMPARE(hints(), QStringLiteral("Enter retry, Backspace back"));

    // What is drawn is what the text says: one key cap per hint, no F among them.
    QQuickItem *bar = need(QStringLiteral("keyHints"));
    QVERIFY(bar);
    // Two key caps, one for each hint in the text. Each entry is a list whose first element is the
    // key's label.
    QTRY_COMPARE_WITH_TIMEOUT(bar->property("keys").toList().size(), 2, kLong);
    for (const QVariant &hint : bar->property("keys").toList())
        QVERIFY(hint.toStringList().value(0) != QLatin1String("F"));

    // Local Content without videos: only Backspace acts.
    writeData(QStringLiteral("harddisk.xml"), localContentFile({}));
    // Two Backspace presses from the error view lead home.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("home"), kLong);
    openHomeEntry(3, QStringLiteral("local"));
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), QStringLiteral("nodata"), kLong);
    QCOMPARE(hints(), QStringLiteral("Backspace back"));
}

// The host loads the menu anew after every clip. It comes back to the list the clip was
// chosen from (asking the service again), with the clip's row lit, and its way back
// still leads through the lists above it. A menu that went home comes back home, and a
// new control starts at home.
void TestMenuScene::menuLoadedAgainComesBackWhereItWas()
{
    // The same answers and routing as featuredContentAndCategories.
    const QByteArray top = projects({category("12", "Music videos"), video("77", "Sunset timelapse")});
    const QByteArray inside = projects({video("81", "Concert one"), video("82", "Concert two"),
                                        video("83", "Concert three"), video("84", "Concert four"),
                                        video("85", "Concert five")});
    server->route(kRequestPath, [=](const RecordedRequest &request) {
        return HttpResponse::text(request.body.contains("<category>12</category>") ? inside : top, "text/html");
    });
    start();
    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), 2, kLong);
    click(item(0));
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("count"), 5, kLong);
    // Home, then three Down presses, highlight row 3, "Concert four", whose id is 84.
    key(Qt::Key_Home);
    for (int k = 0; k < 3; ++k)
        key(Qt::Key_Down);
    key(Qt::Key_Return);
    QCOMPARE(commands.value(0), Command(QStringLiteral("playItem"), QStringLiteral("http://video.example/watch?v=84")));
    const int shownFrom = rootInt("topIndex");
    // Playing row 3 leaves rows 1 to 3 on show.
    QCOMPARE(shownFrom, 1);

    const int asked = requestsTo(kRequestPath).size();
    // Loads the movie again on the same control, as the host does after a clip.
    control->setMovie(menuPath);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), QStringLiteral("list"), kLong);
    QCOMPARE(rootText("screen"), QStringLiteral("featured"));
    QCOMPARE(rootText("title"), QStringLiteral("Music videos"));
    // Exactly one new request, naming category 12 again.
    QCOMPARE(requestsTo(kRequestPath).size(), asked + 1);
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<category>12</category>"}));
    QCOMPARE(rootInt("highlight"), 3);
    QCOMPARE(rootInt("topIndex"), shownFrom);
    QCOMPARE(propOf(item(3), "itemTitle"), QStringLiteral("Concert four"));
    // The list appeared under the resting pointer: the row stays lit until it moves.
    // (It rests over row 1, where "Music videos" was clicked.)
    QTRY_VERIFY_WITH_TIMEOUT(root()->property("settled").toBool(), kLong);
    // Still 3 after settling: the resting pointer does not take the highlight.
    QCOMPARE(rootInt("highlight"), 3);
    hover(item(2));
    // Moving the pointer over row 2 does take it.
    QTRY_COMPARE_WITH_TIMEOUT(rootInt("highlight"), 2, kLong);

    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"Music videos", "Sunset timelapse"}), kLong);
    // Back asks for the parent list, just as on the first visit.
    QCOMPARE(requestsTo(kRequestPath).last().body, body({"<parent>12</parent>"}));
    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("home"), kLong);

    // The menu is at home now, so a reload comes back home.
    control->setMovie(menuPath);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("view"), QStringLiteral("home"), kLong);

    // A second control, never shown. Its scene still loads and reports home.
    TShockwaveFlashEx fresh;
    fresh.resize(550, 400);
    fresh.setMovie(menuPath);
    QTRY_VERIFY_WITH_TIMEOUT(fresh.scene(), kLong);
    QCOMPARE(fresh.scene()->property("screen").toString(), QStringLiteral("home"));
}

void TestMenuScene::cmdLoadHdReloadsLocalContentOnce()
{
    server->serve(kRequestPath, HttpResponse::text(projects({video("1", "Remote clip")})));
    start();
    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"Remote clip"}, kLong);

    writeData(QStringLiteral("harddisk.xml"), localContentFile({{"/v/new.avi", "", "new.avi"}}));
    const int loads = rootInt("loadSerial");
    // The host sets CMDLoadHD to "1". The menu then goes to Local Content from another screen,
    // reads the list and writes "0" back.
    control->SetVariable(QStringLiteral("CMDLoadHD"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("local"), kLong);
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"new.avi"}, kLong);
    QCOMPARE(control->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("0"));
    // Once: neither its own reset to "0" nor another variable set by the host reads it again.
    control->SetVariable(QStringLiteral("fullscreen"), QStringLiteral("false"));
    control->SetVariable(QStringLiteral("CMDLoadHD"), QStringLiteral("0"));
    // Two rounds of events give the scene a chance to react. A second read would raise loadSerial
    // above loads + 1.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(rootInt("loadSerial"), loads + 1);

    // Again while Local Content is on show: read afresh.
    writeData(QStringLiteral("harddisk.xml"),
              localContentFile({{"/v/new.avi", "", "new.avi"}, {"/v/newer.avi", "", "newer.avi"}}));
    // Already on Local Content, the same variable still reads the list again.
    control->SetVariable(QStringLiteral("CMDLoadHD"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"new.avi", "newer.avi"}), kLong);
    QCOMPARE(control->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("0"));
    // loadSerial counts both reads.
    QCOMPARE(rootInt("loadSerial"), loads + 2);
    // Back from there leads home.
    key(Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(rootText("screen"), QStringLiteral("home"), kLong);
}

void TestMenuScene::stillMenuRunsNoClock()
{
    server->serve(kRequestPath, HttpResponse::text(projects({video("1", "Remote clip")})));
    start();
    QTRY_VERIFY_WITH_TIMEOUT(root()->property("settled").toBool(), kLong);
    // RunningClocks lists the scene's running clocks by name. The failure message shows any that
    // remain once the scene has settled at home.
    QVERIFY2(RunningClocks(root()).isEmpty(), qPrintable(RunningClocks(root()).join(QStringLiteral(", "))));
    // After a list came in and its fade ended, the menu is still again.
    openHomeEntry(0, QStringLiteral("featured"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"Remote clip"}, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(root()->property("settled").toBool(), kLong);
    QVERIFY2(RunningClocks(root()).isEmpty(), qPrintable(RunningClocks(root()).join(QStringLiteral(", "))));
    // With no clock running, the host's variable is still seen.
    writeData(QStringLiteral("harddisk.xml"), localContentFile({{"/v/still.avi", "", "still.avi"}}));
    // With no clock ticking, the menu still acts on the variable set by the host.
    control->SetVariable(QStringLiteral("CMDLoadHD"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"still.avi"}, kLong);
    QCOMPARE(control->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("0"));
}

void TestMenuScene::stoppedMenuActsOnNoVariable()
{
    start();
    // Read before Stop, so any reload would show in loadSerial.
    const int loads = rootInt("loadSerial");
    control->Stop();
    control->SetVariable(QStringLiteral("CMDLoadHD"), QStringLiteral("1"));
    // Two rounds of events, then the screen, the serial and the variable show nothing was done.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(rootText("screen"), QStringLiteral("home"));
    QCOMPARE(rootInt("loadSerial"), loads);
    // Still "1": the menu did not consume it.
    QCOMPARE(control->GetVariable(QStringLiteral("CMDLoadHD")), QStringLiteral("1"));
}

void TestMenuScene::lockMouseClickKeepsClicksFromMenu()
{
    server->serve(kRequestPath, HttpResponse::text(projects({video("1", "Clip")})));
    start();
    // OnClick is spied to show the control still reports the click while clicks are locked.
    QSignalSpy clicks(control.get(), &TShockwaveFlashEx::OnClick);
    control->setLockMouseClick(true);
    click(need(QStringLiteral("home_0")));
    QCOMPARE(clicks.count(), 1);
    // One round of events. Then the screen and the server show the menu ignored the click.
    QCoreApplication::processEvents();
    QCOMPARE(rootText("screen"), QStringLiteral("home"));
    QCOMPARE(server->requestCount(), 0);

    control->setLockMouseClick(false);
    click(need(QStringLiteral("home_0")));
    QCOMPARE(clicks.count(), 2);
    // Unlocked, the same click opens Featured Content.
    QTRY_COMPARE_WITH_TIMEOUT(titles(), QStringList{"Clip"}, kLong);
    // The locked click asked for nothing: the one request to the service is the unlocked
    // click's.
    QCOMPARE(requestsTo(kRequestPath).size(), 1);
}

void TestMenuScene::rightClickOpensPopupOverMenu()
{
    start();
    QMenu popup;
    popup.addAction(QStringLiteral("Options..."));
    control->setPopupMenu(&popup);
    // aboutToShow fires when the popup opens.
    QSignalSpy shown(&popup, &QMenu::aboutToShow);
    QQuickItem *entry = need(QStringLiteral("home_1"));
    QVERIFY(entry);
    const QPoint at = centreOf(entry);
    // A right press and release over a home entry, with no move beforehand.
    QTest::mousePress(control.get(), Qt::RightButton, {}, at);
    QTest::mouseRelease(control.get(), Qt::RightButton, {}, at);
    QCOMPARE(shown.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(popup.isVisible(), kLong);
    popup.hide();
    QCOMPARE(rootText("screen"), QStringLiteral("home"));
    // The entry under the pointer was not opened and no command was sent.
    QVERIFY(commands.isEmpty());
}

void TestMenuScene::stageFollowsTheControl_data()
{
    // Each row gives the control size and the stageScale the scene must report.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");

    QTest::newRow("the stage") << QSize(550, 400) << 1.0;
    QTest::newRow("twice") << QSize(1100, 800) << 2.0;
    QTest::newRow("wide") << QSize(1280, 600) << 1.5;
    QTest::newRow("the window's first panel") << QSize(544, 315) << 315.0 / 320.0;
}

void TestMenuScene::stageFollowsTheControl()
{
    QFETCH(QSize, size);
    QFETCH(double, scale);
    // Four entries, so the scroll bar and counter are on show next to the list.
    writeData(QStringLiteral("harddisk.xml"), localContentFile({{"/v/a.avi", "", "a.avi"},
                                                               {"/v/b.avi", "", "b.avi"},
                                                               {"/v/c.avi", "", "c.avi"},
                                                               {"/v/d.avi", "", "d.avi"}}));
    // Resized before the movie loads, so the scene starts at this size.
    control->resize(size);
    start();
    // The root takes the control's size.
    QTRY_COMPARE_WITH_TIMEOUT(root()->size(), QSizeF(size), kLong);
    // Compared within 0.001 because the last row's scale is a fraction.
    QVERIFY(qAbs(root()->property("stageScale").toDouble() - scale) < 0.001);

    openHomeEntry(3, QStringLiteral("local"));
    QTRY_COMPARE_WITH_TIMEOUT(titles(), (QStringList{"a.avi", "b.avi", "c.avi", "d.avi"}), kLong);
    // Everything that matters is on the control, and nothing touches anything else (a gap
    // of at least 3 stage pixels all round), once the scene has laid itself out.
    const QStringList names{"backButton", "homeButton", "screenTitle", "itemList", "scrollBar",
                            "itemCount", "counter", "addButton"};
    // Returns the layout problems as readable strings. An empty list means every named item is on
    // show, inside the control and apart from the others.
    const auto faults = [&] {
        QStringList found;
        QList<QRectF> boxes;
        for (const QString &name : names) {
            QQuickItem *it = find(name);
            // Stops at the first missing name, since there is no box to compare.
            if (!it)
                return QStringList{name + QStringLiteral(" is not on show")};
            // The item's box in scene coordinates, checked against the control's rectangle.
            boxes.append(it->mapRectToScene(QRectF(0, 0, it->width(), it->height())));
            if (!QRectF(control->rect()).contains(boxes.last()))
                found << name + QStringLiteral(" is off the control");
        }
        // Three stage pixels scaled to the control: 3 at scale 1, 6 at scale 2, 4.5 at scale 1.5.
        const qreal gap = 3 * scale;
        for (int a = 0; a < names.size(); ++a) {
            // Each unordered pair is checked once, because b starts after a.
            for (int b = a + 1; b < names.size(); ++b) {
                // a's box, grown by the gap on every side, must not meet b's box, so boxes closer
                // than the gap count as touching.
                if (boxes.at(a).adjusted(-gap, -gap, gap, gap).intersects(boxes.at(b)))
                    found << names.at(a) + QStringLiteral(" touches ") + names.at(b);
            }
        }
        return found;
    };
    // Polled until the layout settles with nothing found. If it never does, the failure prints
    // what was found.
    QTRY_COMPARE_WITH_TIMEOUT(faults(), QStringList(), kLong);

    click(spot(0, QStringLiteral("deleteSpot")));
    // The delete spot still works at this size and sends row 0's index.
    QCOMPARE(commands, (Commands{{"delharddisk", "0"}}));
}

// With widgets linked, QTEST_MAIN creates a QApplication, which the control and the QMenu popup
// need.
QTEST_MAIN(TestMenuScene)
#include "tst_menuscene.moc"
