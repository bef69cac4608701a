// The wizard's requests (an online list, a site look-up, the login) against a server that
// answers late, drips its answer a byte a second, or never answers: the window takes input
// while they run, Escape, Close and the same action again drop them, an answer that comes
// after that changes nothing, and the next answer acts as always.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>

#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "platform/PageClient.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"
#include "settings/SiteHosts.h"
#include "wizard/WizardForm.h"
#include "wizard/WizardListReading.h"
#include "WizardListTexts.h"

using namespace WizardLists;

namespace {

constexpr int kLong = 30000; // generous: the machine is shared

enum class Action { OnlineList, Lookup, Login };
enum class Server { Late, Drip, Silent };
enum class Leave { Escape, Close, Again };

// A Stage6 video page with the given number and title.
QByteArray stage6Page(const QByteArray &number, const QByteArray &title)
{
    return "<html><body>\n<object><param name=\"flashvars\" value=\"video_id=" + number
           + "&amp;autoplay=1\"></object>\n<div class=\"video-title\"><h1><span class=\"label\">Video:</span>" + title
           + "</h1></div>\n</body></html>\n";
}

QByteArray onlineList(const QByteArray &title)
{
    return crlf({Decl, "<playlist>"}) + item(title, "http://h/" + title.toLower() + ".flv", "-", "    ")
           + crlf({"</playlist>"});
}

// The page each action asks for, as the slow server would give it and as the normal one does.
QByteArray pageFor(Action action, bool late)
{
    switch (action) {
    case Action::OnlineList: return onlineList(late ? "Late" : "Fast");
    case Action::Lookup: return late ? stage6Page("1111111", "Late clip") : stage6Page("2222222", "Fast clip");
    case Action::Login: return late ? "logged" : "failed";
    }
    return {};
}

// The wizard on a program folder of its own; its catalogue names a slow online list, a
// normal one and an empty playlist file; the service's root is chosen per request.
struct SlowRig {
    SlowRig(Action action, Server behaviour)
    {
        PrepareFolder();
        // Under way for as long as the test needs; nothing here may end a request but the user.
        client.setTransferTimeout(10 * 60 * 1000);
        client.setDeadline(10 * 60 * 1000);

        const QByteArray latePage = pageFor(action, true);
        const std::shared_ptr<QSemaphore> release = release_;
        const std::shared_ptr<std::atomic<int>> asked = asked_;
        server.routePrefix(QStringLiteral("/slow/"), [=](const RecordedRequest &) {
            ++*asked;
            switch (behaviour) {
            case Server::Late:
                // Answers after 20 s, or as soon as the test lets it.
                release->tryAcquire(1, 20000);
                return HttpResponse::text(latePage);
            case Server::Drip:
                return HttpResponse::throttled(latePage, 1, 1000, "text/html");
            case Server::Silent:
                break;
            }
            return HttpResponse::silent();
        });
        server.servePrefix(QStringLiteral("/fast/"), HttpResponse::text(pageFor(action, false)));

        wizard = std::make_unique<Twizzard>();
        wizard->SetPageClient(&client);
        // Every line the items list ever shows.
        QObject::connect(wizard->items->model(), &QAbstractItemModel::rowsInserted, wizard.get(),
                         [this](const QModelIndex &, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 everShown.append(wizard->items->item(row) ? wizard->items->item(row)->text()
                                                                           : QString());
                         });
        showWizard();
    }

    ~SlowRig()
    {
        release_->release(100); // the server's thread is never left waiting
        wizard.reset();
        ResetSiteHosts();
        SetProgramFolderForTesting(QString());
    }

    void PrepareFolder()
    {
        SetProgramFolderForTesting(folder.path());
        playlist = folder.path() + QStringLiteral("/lists/mine.vsl");
        QVERIFY(WriteFile(playlist, QByteArray()));
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/data/usertv.xml"),
                          crlf({Decl, "<playlists>"}) + catalogueEntry(slowList().toUtf8(), "slow", "    ")
                              + catalogueEntry(fastList().toUtf8(), "fast") + catalogueEntry(playlist.toUtf8(), "mine")
                              + crlf({"</playlists>"})));
    }

    QString slowList() const { return server.url(QStringLiteral("/slow/list.vsl")); }
    QString fastList() const { return server.url(QStringLiteral("/fast/list.vsl")); }

    void showWizard()
    {
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard.get(), kLong));
        QCOMPARE(wizard->playlists->count(), 3);
    }

    static void useService(const QString &root)
    {
        SiteHosts hosts = DefaultSiteHosts();
        hosts.serviceRoot = root;
        SetSiteHosts(hosts);
    }

    // Starts the action against the slow server or the normal one. fresh: as from a
    // wizard just shown; else the action is repeated as the user repeats it.
    void start(Action action, bool late, bool fresh)
    {
        Twizzard &w = *wizard;
        switch (action) {
        case Action::OnlineList:
            clickRow(w.playlists, late ? 0 : 1);
            return;
        case Action::Lookup:
            if (fresh) {
                clickRow(w.playlists, 2);
                QCOMPARE(w.CurrentPlaylist(), playlist);
                QTest::mouseClick(w.SpeedButton4, Qt::LeftButton);
                QVERIFY(w.RadioButton1->isChecked());
            }
            w.Stage6->setText(server.url(late ? QStringLiteral("/slow/video/1") : QStringLiteral("/fast/video/2")));
            QTest::mouseClick(w.Button2, Qt::LeftButton);
            return;
        case Action::Login:
            useService(server.url(late ? QStringLiteral("/slow") : QStringLiteral("/fast")));
            if (fresh) {
                w.Edit1->setText(QStringLiteral("someone"));
                w.Edit2->setText(QStringLiteral("secret"));
                // Remembered only when the service takes the login.
                w.CheckBox1->setChecked(true);
            }
            QTest::mouseClick(w.Button7, Qt::LeftButton);
            return;
        }
    }

    // The requests to the slow server that it has answered or seen given up.
    QList<RecordedRequest> slowRequests() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &r : server.requests())
            if (r.path.startsWith(QLatin1String("/slow/")))
                found.append(r);
        return found;
    }

    void letTheLateAnswerGo() { release_->release(); }
    int asked() const { return asked_->load(); }

    BoxRecorder boxes;
    QTemporaryDir folder;
    QString playlist;
    LoopbackHttpServer server;
    TPageClient client;
    std::unique_ptr<Twizzard> wizard;
    QStringList everShown;

private:
    std::shared_ptr<QSemaphore> release_ = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic<int>> asked_ = std::make_shared<std::atomic<int>>(0);
};

const char *actionName(Action action)
{
    switch (action) {
    case Action::OnlineList: return "online list";
    case Action::Lookup: return "lookup";
    case Action::Login: return "login";
    }
    return "";
}

const char *serverName(Server server)
{
    switch (server) {
    case Server::Late: return "answers after 20 s";
    case Server::Drip: return "drips a byte a second";
    case Server::Silent: return "never answers";
    }
    return "";
}

// The window takes a click and typing while the request runs, and the request goes on.
void verifyTakesInput(Twizzard &w)
{
    QVERIFY(w.RequestUnderWay());
    QVERIFY(w.requestStatus->isVisible());
    QCOMPARE(w.requestStatus->text(), QStringLiteral("Connecting..."));
    QTest::mouseClick(w.SpeedButton5, Qt::LeftButton); // "Add online": only shows its panel
    QVERIFY(w.Onlineurl->isVisible());
    w.Onlineurl->setFocus();
    QTest::keyClicks(w.Onlineurl, QStringLiteral("typed"));
    QCOMPARE(w.Onlineurl->text(), QStringLiteral("http://typed"));
    QTest::mouseClick(w.Button3, Qt::LeftButton); // the panel's "Cancel"
    QVERIFY(!w.addonline->isVisible());
    QVERIFY(w.RequestUnderWay());
}

// The result of the normal answer, the same as with a server that answers at once, and no
// trace of the slow one.
void verifyNormalResult(SlowRig &rig, Action action)
{
    Twizzard &w = *rig.wizard;
    QVERIFY(!w.RequestUnderWay());
    QVERIFY(!w.requestStatus->isVisible());
    QVERIFY2(rig.boxes.texts.isEmpty(), qPrintable(rig.boxes.texts.join(QLatin1Char('|'))));
    switch (action) {
    case Action::OnlineList:
        QCOMPARE(w.CurrentPlaylist(), rig.fastList());
        QVERIFY(w.OnlineList());
        QCOMPARE(shown(w.items), QStringList{QStringLiteral("Fast")});
        QVERIFY(!w.SpeedButton4->isEnabled());
        QVERIFY(!w.SpeedButton3->isEnabled());
        QVERIFY2(!rig.everShown.contains(QStringLiteral("Late")), qPrintable(rig.everShown.join(QLatin1Char('|'))));
        break;
    case Action::Lookup: {
        QCOMPARE(shown(w.items), QStringList{QStringLiteral("Fast clip")});
        QStringList written;
        for (const WizardListEntry &entry : ReadWizardListFile(rig.playlist, QStringLiteral("playlist")).entries)
            written.append(entry.title);
        QCOMPARE(written, QStringList{QStringLiteral("Fast clip")});
        QCOMPARE(w.Button2->text(), QStringLiteral("Edit"));
        QVERIFY2(!rig.everShown.contains(QStringLiteral("Late clip")), qPrintable(rig.everShown.join(QLatin1Char('|'))));
        break;
    }
    case Action::Login:
        // Had the slow "logged" been taken, the button would have logged out instead.
        QVERIFY(!w.LoggedIn());
        QCOMPARE(w.GroupBox5->title(), QStringLiteral(" User Options - Login Failure!"));
        QCOMPARE(w.Button7->text(), QStringLiteral("Login"));
        QVERIFY(w.Edit1->isEnabled());
        QVERIFY(w.Edit2->isEnabled());
        QVERIFY(w.CheckBox1->isEnabled());
        int fastLogins = 0;
        for (const RecordedRequest &r : rig.server.requests())
            fastLogins += r.path.startsWith(QLatin1String("/fast/check.php")) ? 1 : 0;
        QCOMPARE(fastLogins, 1);
        // Nor was the account remembered for a login taken in between.
        QVERIFY(!ReadFile(rig.folder.path() + QStringLiteral("/vistrella.ini")).contains("someone"));
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Server)
Q_DECLARE_METATYPE(Leave)

class WizardSlowServerTest : public QObject
{
    Q_OBJECT
private slots:
    void leftRequestChangesNothing_data();
    void leftRequestChangesNothing();
    void slowAnswerStillCounts_data();
    void slowAnswerStillCounts();
    void listsWaitForTheAnswer();
};

void WizardSlowServerTest::leftRequestChangesNothing_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Server>("behaviour");
    QTest::addColumn<Leave>("leave");
    for (Action action : {Action::OnlineList, Action::Lookup, Action::Login}) {
        for (Server behaviour : {Server::Late, Server::Drip, Server::Silent}) {
            for (const auto &[leave, name] : {std::pair{Leave::Escape, "Escape"}, std::pair{Leave::Close, "Close"},
                                              std::pair{Leave::Again, "the same action again"}})
                QTest::addRow("%s, %s, %s", actionName(action), serverName(behaviour), name)
                    << action << behaviour << leave;
        }
    }
}

// The user leaves a request that does not come: Escape, Close, or the same action again
// (another list, the look-up again, the login again) end it at once, the server sees the
// client go, and the slow answer, let go after that, changes nothing. The next normal
// answer acts as it always does.
void WizardSlowServerTest::leftRequestChangesNothing()
{
    QFETCH(Action, action);
    QFETCH(Server, behaviour);
    QFETCH(Leave, leave);

    SlowRig rig(action, behaviour);
    Twizzard &w = *rig.wizard;
    const QByteArray playlistBefore = ReadFile(rig.playlist);

    rig.start(action, true, true);
    // The click came back while the request runs.
    QTRY_COMPARE_WITH_TIMEOUT(rig.asked(), 1, kLong);
    verifyTakesInput(w);

    switch (leave) {
    case Leave::Escape:
        QTest::keyClick(w.Stage6->isVisible() ? static_cast<QWidget *>(w.Stage6) : w.playlists, Qt::Key_Escape);
        QVERIFY(!w.RequestUnderWay());
        QVERIFY(!w.requestStatus->isVisible());
        break;
    case Leave::Close:
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.RequestUnderWay());
        break;
    case Leave::Again:
        rig.start(action, false, false);
        break;
    }
    QVERIFY2(rig.boxes.texts.isEmpty(), qPrintable(rig.boxes.texts.join(QLatin1Char('|'))));
    if (action == Action::Lookup)
        QCOMPARE(ReadFile(rig.playlist), playlistBefore);
    if (action == Action::Login && leave != Leave::Again) {
        QVERIFY(!w.LoggedIn());
        QCOMPARE(w.GroupBox5->title(), QStringLiteral(" User Options - not logged in! "));
        QVERIFY(w.Edit1->isEnabled());
    }

    // The slow server answers now, or sees that nobody waits any more.
    rig.letTheLateAnswerGo();
    if (behaviour == Server::Late) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.slowRequests().size(), 1, kLong);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!rig.slowRequests().isEmpty() && rig.slowRequests().first().clientClosedEarly, kLong);
        QVERIFY(!rig.slowRequests().first().answerComplete);
    }

    // The next request gets its answer as always; a late answer acting before it would
    // show in what it leaves.
    if (leave == Leave::Close)
        rig.showWizard();
    if (leave != Leave::Again)
        rig.start(action, false, leave == Leave::Close);
    QTRY_VERIFY_WITH_TIMEOUT(!w.RequestUnderWay(), kLong);
    verifyNormalResult(rig, action);
    QCOMPARE(rig.asked(), 1);
}

void WizardSlowServerTest::slowAnswerStillCounts_data()
{
    QTest::addColumn<Action>("action");
    for (Action action : {Action::OnlineList, Action::Lookup, Action::Login})
        QTest::addRow("%s", actionName(action)) << action;
}

// A late answer that the user waited for acts as an answer at once would, and the window
// took input meanwhile.
void WizardSlowServerTest::slowAnswerStillCounts()
{
    QFETCH(Action, action);

    SlowRig rig(action, Server::Late);
    Twizzard &w = *rig.wizard;
    rig.start(action, true, true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.asked(), 1, kLong);
    verifyTakesInput(w);

    rig.letTheLateAnswerGo();
    QTRY_VERIFY_WITH_TIMEOUT(!w.RequestUnderWay(), kLong);
    QVERIFY(!w.requestStatus->isVisible());
    QVERIFY2(rig.boxes.texts.isEmpty(), qPrintable(rig.boxes.texts.join(QLatin1Char('|'))));
    switch (action) {
    case Action::OnlineList:
        QCOMPARE(w.CurrentPlaylist(), rig.slowList());
        QVERIFY(w.OnlineList());
        QCOMPARE(shown(w.items), QStringList{QStringLiteral("Late")});
        break;
    case Action::Lookup:
        QCOMPARE(shown(w.items), QStringList{QStringLiteral("Late clip")});
        QCOMPARE(ReadWizardListFile(rig.playlist, QStringLiteral("playlist")).entries.size(), 1);
        break;
    case Action::Login:
        QVERIFY(w.LoggedIn());
        QCOMPARE(w.GroupBox5->title(), QStringLiteral(" User Options - Logged in "));
        QVERIFY(ReadFile(rig.folder.path() + QStringLiteral("/vistrella.ini")).contains("someone"));
        break;
    }
}

// The window activated while a change by look-up waits for its page: the lists are read
// again only after the answer, so the change still knows which item the user chose; the
// item was removed outside meanwhile, and the change says so and writes nothing.
void WizardSlowServerTest::listsWaitForTheAnswer()
{
    SlowRig rig(Action::Lookup, Server::Late);
    Twizzard &w = *rig.wizard;
    QVERIFY(WriteFile(rig.playlist, crlf({Decl, "<playlist>"}) + item("a", "/a.avi", "-", "    ")
                                        + item("b", "/b.avi", "-") + crlf({"</playlist>"})));
    clickRow(w.playlists, 2);
    QCOMPARE(shown(w.items), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    clickRow(w.items, 1);
    QCOMPARE(w.Button2->text(), QStringLiteral("Edit"));
    w.PageControl1->setCurrentIndex(Twizzard::Stage6Tab);
    QTest::mouseClick(w.RadioButton1, Qt::LeftButton);
    w.Stage6->setText(rig.server.url(QStringLiteral("/slow/video/1")));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig.asked(), 1, kLong);
    QVERIFY(w.RequestUnderWay());

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other, kLong));
    QCOMPARE(RemovePlaylistItem(rig.playlist, 0), ListFileResult::Saved);
    const QByteArray changedOutside = ReadFile(rig.playlist);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w, kLong));
    QCOMPARE(shown(w.items), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    rig.letTheLateAnswerGo();
    QTRY_VERIFY_WITH_TIMEOUT(!w.RequestUnderWay(), kLong);
    QCOMPARE(rig.boxes.texts, QStringList{QStringLiteral("The list was changed outside the wizard; it has been read "
                                                         "again. Nothing was changed.")});
    QCOMPARE(ReadFile(rig.playlist), changedOutside);
    QCOMPARE(shown(w.items), QStringList{QStringLiteral("b")});
}

QTEST_MAIN(WizardSlowServerTest)
#include "tst_wizardslowserver.moc"
