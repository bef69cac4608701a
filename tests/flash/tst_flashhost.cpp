// The movie host control: loading scenes, variables, commands, stopping, the mouse rules,
// and writing the scenes out of the program's resources.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestSupport.h"
#include "flash/MovieFiles.h"
#include "flash/ShockwaveFlashEx.h"
#include "settings/SiteHosts.h"
#include "settings/SettingsFile.h"

namespace {

// Timeouts in milliseconds for the QTRY_* waits below. These return as soon as the condition
// holds, so the large value only costs time when a check fails.
constexpr int kLong = 30000;  // generous deadlines: the machine is shared

// A scene that shows what reached it: presses, releases, clicks, its clock, and the
// variables the host set. Keys make it send commands.
const char *const kProbeScene =
    "import QtQuick\n"
    "Rectangle {\n"
    "    id: probe\n"
    "    objectName: \"probe\"\n"
    "    color: \"black\"\n"
    "    focus: true\n"
    "    property string version: \"%1\"\n"
    "    property int presses: 0\n"
    "    property int rightPresses: 0\n"
    "    property int releases: 0\n"
    "    property int clicks: 0\n"
    "    property int doubleClicks: 0\n"
    "    property int moves: 0\n"
    "    property int ticks: 0\n"
    "    property int resets: 0\n"
    "    property string greeting: host.vars.greeting === undefined ? \"\" : String(host.vars.greeting)\n"
    "    MouseArea {\n"
    "        anchors.fill: parent\n"
    "        acceptedButtons: Qt.AllButtons\n"
    "        hoverEnabled: true\n"
    "        onPressed: function (m) { if (m.button === Qt.RightButton) probe.rightPresses++; else probe.presses++; }\n"
    "        onReleased: probe.releases++\n"
    "        onClicked: probe.clicks++\n"
    "        onDoubleClicked: probe.doubleClicks++\n"
    "        onEntered: probe.moves++\n"
    "        onPositionChanged: probe.moves++\n"
    "    }\n"
    "    Timer {\n"
    "        objectName: \"clock\"\n"
    "        interval: 40\n"
    "        repeat: true\n"
    "        running: host.playing\n"
    "        onTriggered: {\n"
    "            probe.ticks++;\n"
    "            if (String(host.vars.cmd) === \"1\") { host.vars.cmd = \"0\"; probe.resets++; }\n"
    "        }\n"
    "    }\n"
    "    Keys.onPressed: function (e) {\n"
    "        if (e.key === Qt.Key_C)\n"
    "            host.fsCommand(\"hello\", 'a||b & <c> \"q\"');\n"
    "        if (e.key === Qt.Key_R) {\n"
    "            host.fsCommand(\"reload\", \"\");\n"
    "            host.fsCommand(\"after\", \"\");\n"
    "        }\n"
    "        if (e.key === Qt.Key_S)\n"
    "            host.vars.fromScene = \"set by scene\";\n"
    "    }\n"
    "}\n"
    "\n";

// Fills the scene's single %1 with version. loadProbe waits for this property to match, which
// tells a newly read file apart from a scene loaded before.
QByteArray probeScene(const QString &version)
{
    return QString::fromLatin1(kProbeScene).arg(version).toUtf8();
}



// Returns -1 when there is no item, so a missing scene makes count checks fail instead of
// dereferencing null.
int intOf(QQuickItem *item, const char *name)
{
    return item ? item->property(name).toInt() : -1;
}

} // namespace

// Each slot runs between init and cleanup and gets a new control, shown at 400 by 300, and a new
// temporary folder holding probe.qml. The mouse and variable tests drive the probe scene and read
// back its counters.
class TestFlashHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void movieResourcesAreLinked();
    void writeMovieIntoDataFolder();
    void writeMovieFallsBackToPrivateFolder();
    void writeMovieFailsWhenNothingTakesIt();

    void flashVarsParsing_data();
    void flashVarsParsing();
    void flashVarsReachTheNextScene();
    void variablesBothWays();
    void loadingAgainStartsAfresh();
    void commandsReachTheHost();
    void commandHandlerMayReplaceTheScene();
    void stopHaltsTheSceneClock();
    void brokenOrRemoteSceneLeavesControlEmpty();
    void sceneSettingsFollowTheHosts();

    void leftClickReachesSceneAndHost();
    void lockMouseClickKeepsClicksFromScene();
    void rightClickOpensPopupOnce();
    void rightPressReachesSceneOnlyWithMenu();
    void releaseWithoutPressIsNoClick();
    void mouseMovesAreReported();

private:
    // Rewrites probe.qml with the given version, loads it and waits until that version is running.
    void loadProbe(const QString &version = QStringLiteral("v1"));
    void focusControl();
    // The centre in the control's own coordinates, which is what the QTest mouse calls expect.
    QPoint centre() const { return control->rect().center(); }

    // Owned by the test and replaced in every init.
    QTemporaryDir *folder = nullptr;
    TShockwaveFlashEx *control = nullptr;
    QString scenePath;
};

// Writes the probe file first, so that loadProbe and the slots always have a scene file at
// scenePath.
void TestFlashHost::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    scenePath = folder->filePath(QStringLiteral("probe.qml"));
    QVERIFY(WriteFile(scenePath, probeScene(QStringLiteral("v1"))));
    control = new TShockwaveFlashEx;
    control->resize(400, 300);
    control->show();
    // Mouse and key events from QTest need a window that is really on screen; without this wait,
    // early events could be lost.
    QVERIFY(QTest::qWaitForWindowExposed(control));
}

void TestFlashHost::cleanup()
{
    // The control goes before the folder, so its scene is gone before the file it came from is
    // removed.
    delete control;
    control = nullptr;
    delete folder;
    folder = nullptr;
    // Host addresses loaded by one slot must not carry over into the next.
    ResetSiteHosts();
}

void TestFlashHost::loadProbe(const QString &version)
{
    // The same path is rewritten each time, so only the version property shows which contents were
    // loaded.
    QVERIFY(WriteFile(scenePath, probeScene(version)));
    control->setMovie(scenePath);
    // Both conditions are needed: a scene from an earlier load may still be present with the old
    // version until the new one is ready.
    QTRY_VERIFY_WITH_TIMEOUT(control->scene() && control->scene()->property("version") == version, kLong);
}

void TestFlashHost::focusControl()
{
    // Keys go to the focused widget of the active window, so the window is activated before focus
    // is set.
    control->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(control));
    control->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(control->hasFocus(), kLong);
}

// ---------------------------------------------------------------- writing the scenes

void TestFlashHost::movieResourcesAreLinked()
{
    // The movies must be compiled into the program's resources for the writing tests to have
    // anything to copy.
    QVERIFY(QFile(QStringLiteral(":/movies/menu.qml")).exists());
    QVERIFY(QFile(QStringLiteral(":/movies/player.qml")).exists());
}

void TestFlashHost::writeMovieIntoDataFolder()
{
    // The data folder ends in a separator, because WriteMovie receives folder and file name
    // separately.
    const QString data = folder->path() + QLatin1Char('/');
    // Something longer is there already: it must be replaced, not overwritten in part.
    QVERIFY(WriteFile(data + QStringLiteral("menu.qml"), QByteArray(400000, 'x')));
    // The full comparison below shows that the longer old file did not leave a tail behind the new
    // contents.
    const QString written = WriteMovie(QStringLiteral(":/movies/menu.qml"), data, QStringLiteral("menu.qml"));
    QCOMPARE(written, data + QStringLiteral("menu.qml"));
    QCOMPARE(ReadFile(written), ReadFile(QStringLiteral(":/movies/menu.qml")));

    // A later start finds the same bytes and leaves the file alone, time stamp and all;
    // a file of the same size but other bytes is still replaced.
    const QDateTime earlier = QDateTime::currentDateTime().addDays(-3);
    // Backdates the file by three days, so any rewrite would show up as a newer modification time.
    QFile stamped(written);
    QVERIFY(stamped.open(QIODevice::ReadWrite));
    QVERIFY(stamped.setFileTime(earlier, QFileDevice::FileModificationTime));
    stamped.close();
    QCOMPARE(WriteMovie(QStringLiteral(":/movies/menu.qml"), data, QStringLiteral("menu.qml")), written);
    // An unchanged time shows that WriteMovie left a byte-identical file alone.
    QCOMPARE(QFileInfo(written).lastModified(), earlier);
    QByteArray changed = ReadFile(written);
    // Flips the middle byte, keeping the size: an 'x' becomes 'y' and anything else becomes 'x',
    // so only a content comparison can notice the change.
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'x' ? 'y' : 'x';
    QVERIFY(WriteFile(written, changed));
    QCOMPARE(WriteMovie(QStringLiteral(":/movies/menu.qml"), data, QStringLiteral("menu.qml")), written);
    QCOMPARE(ReadFile(written), ReadFile(QStringLiteral(":/movies/menu.qml")));
}

void TestFlashHost::writeMovieFallsBackToPrivateFolder()
{
    // A data folder below a plain file cannot take anything, not even for root.
    QVERIFY(WriteFile(folder->filePath(QStringLiteral("plain")), "x"));
    // No folder can be made below a regular file, so writing into this data folder must fail and
    // WriteMovie must choose another place.
    const QString data = folder->filePath(QStringLiteral("plain/data/"));
    const QString written = WriteMovie(QStringLiteral(":/movies/player.qml"), data, QStringLiteral("player.qml"));
    QVERIFY(!written.isEmpty());
    // The fallback copy lies outside the requested folder but still holds the same bytes.
    QVERIFY(!written.startsWith(data));
    QCOMPARE(ReadFile(written), ReadFile(QStringLiteral(":/movies/player.qml")));

    const QFileInfo place(QFileInfo(written).absolutePath());
    // The fallback must be a folder of its own, not the system temporary folder itself.
    QVERIFY2(place.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath(),
             "the shared temporary folder itself");
    // No group or other permission bits may be set on the fallback folder, while the owner can
    // still write there.
    QCOMPARE(place.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                    | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    QVERIFY(place.permissions() & QFile::WriteOwner);
    // The second movie of the run goes to the same private folder.
    const QString second = WriteMovie(QStringLiteral(":/movies/menu.qml"), data, QStringLiteral("menu.qml"));
    // A second movie written during the same run lands in the same fallback folder.
    QCOMPARE(QFileInfo(second).absolutePath(), place.absoluteFilePath());
}

void TestFlashHost::writeMovieFailsWhenNothingTakesIt()
{
    const QString data = folder->path() + QLatin1Char('/');
    // A missing resource gives an empty string and leaves no file behind.
    QCOMPARE(WriteMovie(QStringLiteral(":/movies/none.qml"), data, QStringLiteral("none.qml")), QString());
    QVERIFY(!QFile::exists(data + QStringLiteral("none.qml")));
    // A name no folder can take.
    QCOMPARE(WriteMovie(QStringLiteral(":/movies/menu.qml"), data, QStringLiteral("missing/menu.qml")), QString());
}

// ---------------------------------------------------------------- variables and commands

void TestFlashHost::flashVarsParsing_data()
{
    QTest::addColumn<QString>("text");
    // The pairs are flattened so that a whole result compares as one list.
    QTest::addColumn<QStringList>("expected");  // name, value, name, value, ...

    QTest::newRow("one") << "url=http://a/b.flv" << QStringList{"url", "http://a/b.flv"};
    QTest::newRow("two") << "a=1&b=2" << QStringList{"a", "1", "b", "2"};
    // Percent-decoding happens after splitting, so "%26" and "%3D" give '&' and '=' inside a name
    // or value: "t=x%20y%26z" yields t and "x y&z".
    QTest::newRow("decoded") << "t=x%20y%26z&n%3D=%3D" << QStringList{"t", "x y&z", "n=", "="};
    // Only the first '=' splits, so the value keeps any later ones.
    QTest::newRow("first equals splits") << "q=a=b" << QStringList{"q", "a=b"};
    QTest::newRow("empty pairs skipped") << "&&a=1&&" << QStringList{"a", "1"};
    QTest::newRow("no value") << "flag" << QStringList{"flag", ""};
    // '+' is not turned into a blank, unlike in form encoding.
    QTest::newRow("plus stays") << "u=a+b" << QStringList{"u", "a+b"};
    QTest::newRow("nothing") << "" << QStringList{};
}

void TestFlashHost::flashVarsParsing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList flat;
    // Each element is a name/value pair, which the structured binding takes apart.
    for (const auto &[name, value] : TShockwaveFlashEx::ParseFlashVars(text))
        flat << name << value;
    QCOMPARE(flat, expected);
}

void TestFlashHost::flashVarsReachTheNextScene()
{
    // Set before loading, so the scene's host.vars already holds the values when its greeting
    // binding is first evaluated.
    control->setFlashVars(QStringLiteral("greeting=hello%20there&url=http%3A%2F%2Fa%2Fb%3Fc%3D1"));
    // FlashVars returns the raw text still encoded, while the variables themselves are decoded.
    QCOMPARE(control->FlashVars(), QStringLiteral("greeting=hello%20there&url=http%3A%2F%2Fa%2Fb%3Fc%3D1"));
    loadProbe();
    QCOMPARE(control->scene()->property("greeting").toString(), QStringLiteral("hello there"));
    QCOMPARE(control->GetVariable(QStringLiteral("url")), QStringLiteral("http://a/b?c=1"));
}

void TestFlashHost::variablesBothWays()
{
    // With no scene loaded, any variable reads as an empty string.
    QCOMPARE(control->GetVariable(QStringLiteral("greeting")), QString());  // no scene yet
    loadProbe();
    QCOMPARE(control->GetVariable(QStringLiteral("nothing")), QString());

    control->SetVariable(QStringLiteral("greeting"), QStringLiteral("hi & <bye>"));
    // Waited for, not compared at once, because the scene's binding must pick up the new value
    // first; '&' and '<' pass through unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(control->scene()->property("greeting").toString(), QStringLiteral("hi & <bye>"), kLong);

    focusControl();
    // The S key makes the scene set fromScene on host.vars, which GetVariable then reads back.
    QTest::keyClick(control, Qt::Key_S);
    QTRY_COMPARE_WITH_TIMEOUT(control->GetVariable(QStringLiteral("fromScene")), QStringLiteral("set by scene"), kLong);

    // A command variable: the scene takes it on its next frame and sets it back.
    control->SetVariable(QStringLiteral("cmd"), QStringLiteral("1"));
    // The scene's timer runs only while host.playing; on a tick it sees "1", writes "0" and counts
    // one reset.
    QTRY_COMPARE_WITH_TIMEOUT(control->GetVariable(QStringLiteral("cmd")), QStringLiteral("0"), kLong);
    // Exactly one reset shows that the command was taken once and not again on later ticks.
    QCOMPARE(intOf(control->scene(), "resets"), 1);
}

void TestFlashHost::loadingAgainStartsAfresh()
{
    loadProbe();
    QQuickItem *first = control->scene();
    control->SetVariable(QStringLiteral("greeting"), QStringLiteral("old"));
    // More than three ticks shows that the first run's clock was really advancing before the
    // reload.
    QTRY_VERIFY_WITH_TIMEOUT(intOf(first, "ticks") > 3, kLong);

    // Same path again: a new run from the start, variables set since are gone.
    control->setMovie(scenePath);
    // Reloading the same path must still give a new scene object, not keep the running one.
    QTRY_VERIFY_WITH_TIMEOUT(control->scene() != nullptr, kLong);
    QVERIFY(control->scene() != first);
    // At most one tick is allowed, since the new clock may fire once before this check.
    QVERIFY(intOf(control->scene(), "ticks") <= 1);
    QCOMPARE(control->GetVariable(QStringLiteral("greeting")), QString());
    QCOMPARE(control->scene()->property("greeting").toString(), QString());

    // The file changed on disk: the new version is what runs, not a remembered one.
    loadProbe(QStringLiteral("v2"));
    QCOMPARE(control->scene()->property("version").toString(), QStringLiteral("v2"));
}

void TestFlashHost::commandsReachTheHost()
{
    loadProbe();
    // Connected after loading, so only the key press below is counted.
    QSignalSpy commands(control, &TShockwaveFlashEx::fsCommand);
    focusControl();
    QTest::keyClick(control, Qt::Key_C);
    // Checked without waiting: the signal is emitted while the scene handles the key, inside
    // keyClick.
    QCOMPARE(commands.count(), 1);  // delivered before the scene's script went on
    QCOMPARE(commands.at(0).at(0).toString(), QStringLiteral("hello"));
    // '|', '&', '<', '>' and quotes all pass through unchanged in the argument.
    QCOMPARE(commands.at(0).at(1).toString(), QStringLiteral("a||b & <c> \"q\""));
}

void TestFlashHost::commandHandlerMayReplaceTheScene()
{
    loadProbe();
    QStringList seen;
    // The handler replaces the scene from within the signal that the old scene's script raised.
    connect(control, &TShockwaveFlashEx::fsCommand, this, [&](const QString &command, const QString &) {
        seen << command;
        if (command == QStringLiteral("reload"))
            control->setMovie(scenePath);  // as the stop handler loads the menu again
    });
    QQuickItem *first = control->scene();
    focusControl();
    // R makes the scene send "reload" and then "after" from the same handler.
    QTest::keyClick(control, Qt::Key_R);
    // The old scene's script went on after the handler, but its later command went nowhere.
    QCOMPARE(seen, QStringList{QStringLiteral("reload")});
    // The replacement may come later, so this waits until a different scene object is present.
    QTRY_VERIFY_WITH_TIMEOUT(control->scene() && control->scene() != first, kLong);
    // A ticking clock shows that the new scene is running, not just created.
    QTRY_VERIFY_WITH_TIMEOUT(intOf(control->scene(), "ticks") > 2, kLong);
    // 4 is the state the control reports after a successful load, as the ready-state signals
    // checked further on also show.
    QCOMPARE(control->ReadyState(), 4);
}

void TestFlashHost::stopHaltsTheSceneClock()
{
    loadProbe();
    // The Timer is found by its objectName "clock" among the scene's children.
    auto *clock = control->scene()->findChild<QObject *>(QStringLiteral("clock"));
    QVERIFY(clock);
    QTRY_VERIFY_WITH_TIMEOUT(intOf(control->scene(), "ticks") > 1, kLong);
    QVERIFY(clock->property("running").toBool());
    control->Stop();
    // Checked at once: Stop turns host.playing off, and the timer's running property is bound to
    // it.
    QVERIFY(!clock->property("running").toBool());
    const int ticks = intOf(control->scene(), "ticks");
    control->SetVariable(QStringLiteral("cmd"), QStringLiteral("1"));
    // Gives a stopped timer a chance to fire; ticks and cmd must both stay as they were.
    QCoreApplication::processEvents();
    QCOMPARE(intOf(control->scene(), "ticks"), ticks);
    QCOMPARE(control->GetVariable(QStringLiteral("cmd")), QStringLiteral("1"));
    // Stopping halts the scene's clock but still leaves the scene showing.
    QVERIFY(control->scene()->isVisible());  // still on show
}

void TestFlashHost::brokenOrRemoteSceneLeavesControlEmpty()
{
    // Connected before the load, so both changes are recorded: first 0, then 4.
    QSignalSpy ready(control, &TShockwaveFlashEx::readyStateChange);
    loadProbe();
    QCOMPARE(ready.count(), 2);
    QCOMPARE(ready.at(0).at(0).toInt(), 0);
    QCOMPARE(ready.at(1).at(0).toInt(), 4);
    QCOMPARE(control->ReadyState(), 4);

    const QString broken = folder->filePath(QStringLiteral("broken.qml"));
    QVERIFY(WriteFile(broken, "import QtQuick\nRectangle { width: \n"));
    // The warning is expected and kept out of the log; if it never appears, the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be loaded")));
    control->setMovie(broken);
    // A scene that fails to load leaves no scene and state 0, yet Movie still reports the path
    // that was asked for.
    QCOMPARE(control->scene(), nullptr);
    QCOMPARE(control->ReadyState(), 0);
    QCOMPARE(control->Movie(), broken);
    QCOMPARE(control->GetVariable(QStringLiteral("greeting")), QString());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("missing.qml could not be loaded")));
    // A missing file fails the same way as a broken one.
    control->setMovie(folder->filePath(QStringLiteral("missing.qml")));
    QCOMPARE(control->scene(), nullptr);

    // A scene is program code: one named by a web address is not fetched and run.
    control->setMovie(QStringLiteral("http://127.0.0.1:9/scene.qml"));
    // A web address gives no scene and state 0.
    QCOMPARE(control->scene(), nullptr);
    QCOMPARE(control->ReadyState(), 0);

    // And the control recovers with the next good one.
    loadProbe(QStringLiteral("v3"));
    // After the failures, a good file loads normally again.
    QCOMPARE(control->ReadyState(), 4);
}

void TestFlashHost::sceneSettingsFollowTheHosts()
{
    // A settings file in the slot's temporary folder, so nothing outside the test is touched.
    const QString ini = folder->filePath(QStringLiteral("vistrella.ini"));
    QVERIFY(WriteFile(ini, "[hosts]\nMenuServiceHost=127.0.0.1:8001\nDailymotionHost=127.0.0.1:8002\n"
                           "ServiceHost=127.0.0.1:8003\nYouTubeFeedUrl=http://127.0.0.1:8004/yt.rss\n"
                           "SiteLogoUrl=http://127.0.0.1:8005/logos\nJooxDomain=joox.test\n"));
    // The [hosts] keys replace the built-in addresses until ResetSiteHosts is called.
    LoadSiteHosts(TIniFile(ini));
    const QVariantMap settings = control->sceneSettings();
    // The request address is the configured host with a fixed path appended.
    QCOMPARE(settings.value("requestUrl").toString(),
             QStringLiteral("http://127.0.0.1:8001/vistrella/backend/request_new.php"));
    // The feed address is built from the configured host with "/rss" appended.
    QCOMPARE(settings.value("dailymotionFeedUrl").toString(), QStringLiteral("http://127.0.0.1:8002/rss"));
    QCOMPARE(settings.value("youTubeFeedUrl").toString(), QStringLiteral("http://127.0.0.1:8004/yt.rss"));
    // A trailing '/' is added to the configured logo address.
    QCOMPARE(settings.value("logoUrl").toString(), QStringLiteral("http://127.0.0.1:8005/logos/"));
    QCOMPARE(settings.value("jooxLabel").toString(), QStringLiteral("joox.test"));
    QCOMPARE(settings.value("jooxHome").toString(), QStringLiteral("http://www.joox.test/"));
    // Some entries have no key in the file and keep fixed values.
    QCOMPARE(settings.value("podnixHome").toString(), QStringLiteral("http://www.podnix.com/"));
    // Only the start of this feed address is compared.
    QVERIFY(settings.value("gubaFeedUrl").toString().startsWith(
        QStringLiteral("http://beta.guba.com/rss_feed/rss.xml?type=rss&pp=100&duration_step=0&fields=8&&query=-264677763")));

    // Without an address of its own the logo folder follows the service's host.
    QVERIFY(WriteFile(ini, "[hosts]\nServiceHost=127.0.0.1:8003\n"));
    // This second file sets only ServiceHost, and the other keys fall back to their defaults.
    LoadSiteHosts(TIniFile(ini));
    // Without SiteLogoUrl, the logo address is built from ServiceHost plus a fixed folder path.
    QCOMPARE(control->sceneSettings().value("logoUrl").toString(), QStringLiteral("http://127.0.0.1:8003/images/sitelogos/"));

    // Reset first, so the defaults are checked without the values loaded above.
    ResetSiteHosts();
    const SiteHosts defaults = DefaultSiteHosts();
    QCOMPARE(defaults.MenuRequestUrl, QStringLiteral("http://www.vistrella.com/vistrella/backend/request_new.php"));
    QCOMPARE(defaults.SiteLogoUrl, QStringLiteral("http://www.vistrella.net/images/sitelogos/"));
    QCOMPARE(defaults.YouTubeFeedUrl, QStringLiteral("http://www.youtube.com/rss/global/recently_featured.rss"));
    QCOMPARE(defaults.DailymotionFeedUrl, QStringLiteral("http://www.dailymotion.com/rss"));

    // A value given to the control wins, and the scene finds it.
    control->setSceneSetting(QStringLiteral("requestTimeoutMs"), 1234);
    // A value set directly on the control appears in sceneSettings alongside the host-derived
    // ones.
    QCOMPARE(control->sceneSettings().value("requestTimeoutMs").toInt(), 1234);
}

// ---------------------------------------------------------------- the mouse

void TestFlashHost::leftClickReachesSceneAndHost()
{
    loadProbe();
    // The host signals carry the button, the modifiers, x and y, in that order.
    QSignalSpy downs(control, &TShockwaveFlashEx::OnMouseDown);
    QSignalSpy ups(control, &TShockwaveFlashEx::OnMouseUp);
    QSignalSpy clicks(control, &TShockwaveFlashEx::OnClick);
    const QPoint at(37, 52);
    // A shift click at (37, 52) in the control's coordinates, so the signal arguments can be
    // checked field by field.
    QTest::mouseClick(control, Qt::LeftButton, Qt::ShiftModifier, at);
    QCOMPARE(downs.count(), 1);
    QCOMPARE(downs.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(downs.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(downs.at(0).at(2).toInt(), 37);
    QCOMPARE(downs.at(0).at(3).toInt(), 52);
    QCOMPARE(ups.count(), 1);
    QCOMPARE(clicks.count(), 1);
    // The scene's counters are waited for, while the host signals are checked at once, right after
    // the click.
    QTRY_COMPARE_WITH_TIMEOUT(intOf(control->scene(), "clicks"), 1, kLong);
    QCOMPARE(intOf(control->scene(), "presses"), 1);

    // A double click is passed to the scene too.
    QTest::mouseDClick(control, Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(intOf(control->scene(), "doubleClicks"), 1, kLong);
}

void TestFlashHost::lockMouseClickKeepsClicksFromScene()
{
    loadProbe();
    QSignalSpy clicks(control, &TShockwaveFlashEx::OnClick);
    QSignalSpy downs(control, &TShockwaveFlashEx::OnMouseDown);
    // With the lock on, clicks still reach the host signals but are kept from the scene.
    control->setLockMouseClick(true);
    QVERIFY(control->LockMouseClick());
    QTest::mouseClick(control, Qt::LeftButton, {}, centre());
    // A double click as it arrives: press, release, press, double click, release.
    QTest::mouseClick(control, Qt::LeftButton, {}, centre());
    QTest::mousePress(control, Qt::LeftButton, {}, centre());
    QTest::mouseDClick(control, Qt::LeftButton, {}, centre());
    QTest::mouseRelease(control, Qt::LeftButton, {}, centre());
    // Across the whole sequence, the host counts three clicks and three presses.
    QCOMPARE(clicks.count(), 3);  // the host still hears of each click
    QCOMPARE(downs.count(), 3);
    QTest::mouseMove(control, centre() + QPoint(5, 5));
    // The move passed while the clicks did not.
    QTRY_VERIFY_WITH_TIMEOUT(intOf(control->scene(), "moves") > 0, kLong);
    QCOMPARE(intOf(control->scene(), "presses"), 0);
    QCOMPARE(intOf(control->scene(), "releases"), 0);
    QCOMPARE(intOf(control->scene(), "doubleClicks"), 0);

    // With the lock off again, clicks reach the scene; clicks reads 1 because none of the locked
    // ones were counted.
    control->setLockMouseClick(false);
    QTest::mouseClick(control, Qt::LeftButton, {}, centre());
    QTRY_COMPARE_WITH_TIMEOUT(intOf(control->scene(), "clicks"), 1, kLong);
}

void TestFlashHost::rightClickOpensPopupOnce()
{
    loadProbe();
    QMenu popup;
    popup.addAction(QStringLiteral("Go Fullscreen"));
    // The control opens this menu on a right-button release.
    control->setPopupMenu(&popup);
    QSignalSpy shown(&popup, &QMenu::aboutToShow);
    const QPoint at(60, 40);

    QTest::mousePress(control, Qt::RightButton, {}, at);
    QCOMPARE(shown.count(), 0);  // not on the press
    QTest::mouseRelease(control, Qt::RightButton, {}, at);
    QCOMPARE(shown.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(popup.isVisible(), kLong);
    // The menu opens within two pixels of the release point, in global coordinates.
    QVERIFY((popup.pos() - control->mapToGlobal(at)).manhattanLength() <= 2);
    popup.hide();

    // A second release without a press of its own opens nothing.
    QTest::mouseRelease(control, Qt::RightButton, {}, at);
    QCOMPARE(shown.count(), 1);
    // Menu is off by default, so the right press never reached the scene.
    QCOMPARE(intOf(control->scene(), "rightPresses"), 0);  // Menu is off: the scene never saw it

    // Without a popup menu a right click just does nothing.
    control->setPopupMenu(nullptr);
    // With the popup menu cleared, a full right click opens nothing.
    QTest::mouseClick(control, Qt::RightButton, {}, at);
    QCOMPARE(shown.count(), 1);
}

void TestFlashHost::rightPressReachesSceneOnlyWithMenu()
{
    loadProbe();
    // Menu starts off on a new control.
    QVERIFY(!control->Menu());
    QTest::mouseClick(control, Qt::RightButton, {}, centre());
    // The left click is a marker: once the scene counts its press, the earlier right click has
    // also been handled, so the zero below means something.
    QTest::mouseClick(control, Qt::LeftButton, {}, centre());  // a marker that passes
    QTRY_COMPARE_WITH_TIMEOUT(intOf(control->scene(), "presses"), 1, kLong);
    QCOMPARE(intOf(control->scene(), "rightPresses"), 0);

    // With Menu on, right presses are passed to the scene.
    control->setMenu(true);
    QTest::mouseClick(control, Qt::RightButton, {}, centre());
    QTRY_COMPARE_WITH_TIMEOUT(intOf(control->scene(), "rightPresses"), 1, kLong);
}

void TestFlashHost::releaseWithoutPressIsNoClick()
{
    loadProbe();
    // A second window takes the press, so the control sees only the release.
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    QSignalSpy clicks(control, &TShockwaveFlashEx::OnClick);
    QSignalSpy ups(control, &TShockwaveFlashEx::OnMouseUp);
    QTest::mousePress(&elsewhere, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(control, Qt::LeftButton, {}, centre());
    // The release alone is still reported as a mouse-up, but it gives no click.
    QCOMPARE(ups.count(), 1);
    QCOMPARE(clicks.count(), 0);

    // A click consumes the press: two releases give one click.
    QTest::mouseClick(control, Qt::LeftButton, {}, centre());
    // This release has no press of its own, because the click before it used up its press.
    QTest::mouseRelease(control, Qt::LeftButton, {}, centre());
    QCOMPARE(clicks.count(), 1);
}

void TestFlashHost::mouseMovesAreReported()
{
    loadProbe();
    QSignalSpy moves(control, &TShockwaveFlashEx::OnMouseMove);
    // Moves to a point well inside the 400 by 300 control.
    QTest::mouseMove(control, QPoint(120, 80));
    QTRY_VERIFY_WITH_TIMEOUT(!moves.isEmpty(), kLong);
    // Only the last signal is checked; its arguments 1 and 2 are x and y.
    const QList<QVariant> last = moves.last();
    QCOMPARE(last.at(1).toInt(), 120);
    QCOMPARE(last.at(2).toInt(), 80);
}

// The control is a widget, so this needs a full widget application.
QTEST_MAIN(TestFlashHost)
#include "tst_flashhost.moc"
