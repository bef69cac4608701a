// vistrella-hosts, run as the run command runs it, on real settings files.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestSupport.h"
#include "settings/SettingsFile.h"
#include "settings/SiteHosts.h"

namespace {

const QString kGubaQuery = QStringLiteral("/rss_feed/rss.xml?type=rss&pp=100&duration_step=0&fields=8&&"
                                          "query=-264677763&sb=7&set=5&sf=0&size_step=0");

// The lines the tool writes for a root, in its order.
QList<QByteArray> ourLines(const QString &root)
{
    return {("serviceRoot=" + root).toUtf8(),
            ("MenuRequestUrl=" + root + "/vistrella/backend/request_new.php").toUtf8(),
            ("DailymotionFeedUrl=" + root + "/rss").toUtf8(),
            ("YouTubeFeedUrl=" + root + "/rss/global/recently_featured.rss").toUtf8(),
            ("GubaFeedUrl=" + root + kGubaQuery).toUtf8()};
}

QByteArray joined(const QList<QByteArray> &lines, const QByteArray &eol)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + eol;
    return text;
}

struct Run {
    int exitCode = -1;
    QByteArray errors;
};

Run runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(VISTRELLA_HOSTS_BIN), arguments);
    Run run;
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    run.errors = tool.readAllStandardError();
    return run;
}

const QString kOld = QStringLiteral("http://127.0.0.1:1111");
const QString kNew = QStringLiteral("http://127.0.0.1:2222");

} // namespace

class HostPointingTest : public QObject
{
    Q_OBJECT
private slots:
    // One run of the tool on a settings file and its memory of the last run.
    void pointsOnlyWhatIsNotTheUsers_data()
    {
        QTest::addColumn<QByteArray>("iniBefore");    // empty: no file yet
        QTest::addColumn<QByteArray>("stateBefore");  // empty: no earlier run
        QTest::addColumn<QByteArray>("iniAfter");

        const QList<QByteArray> oldLines = ourLines(kOld);
        const QList<QByteArray> newLines = ourLines(kNew);

        QTest::newRow("no file yet") << QByteArray() << QByteArray() << "[hosts]\n" + joined(newLines, "\n");

        QTest::newRow("our old values follow the new port")
            << "[hosts]\r\n" + joined(oldLines, "\r\n") << "[written]\n" + joined(oldLines, "\n")
            << "[hosts]\r\n" + joined(newLines, "\r\n");

        // Everything else in the file stays byte for byte: other sections, comments, lines
        // that are no setting, the Windows line endings, a last line without one.
        const QByteArray main = "; kept comment\r\n[main]\r\niniversion=3\r\nwidth=700\r\n\r\n";
        const QByteArray login = "[login]\r\nusername=alice\r\nnot a setting\r\n[other]\r\nx=1";
        QTest::newRow("other content untouched")
            << main + "[hosts]\r\n" + oldLines.at(0) + "\r\nYouTubeHost=127.0.0.1:9\r\n" + login
            << "[written]\nserviceRoot=" + kOld.toUtf8() + "\n"
            << main + "[hosts]\r\n" + newLines.at(0) + "\r\nYouTubeHost=127.0.0.1:9\r\n" + newLines.at(1) + "\r\n"
                   + newLines.at(2) + "\r\n" + newLines.at(4) + "\r\n" + login;

        const QByteArray mine = "YouTubeFeedUrl=http://feeds.example/featured.rss";
        QTest::newRow("a key the user set is kept")
            << "[hosts]\n" + mine + "\n" << QByteArray()
            << "[hosts]\n" + mine + "\n" + joined({newLines.at(0), newLines.at(1), newLines.at(2), newLines.at(4)}, "\n");

        // The user changed a value the tool wrote: from now on it is theirs.
        QTest::newRow("our value changed by the user")
            << "[hosts]\n" + joined({"serviceRoot=http://service.example", oldLines.at(1), oldLines.at(2),
                                     oldLines.at(3), oldLines.at(4)},
                                    "\n")
            << "[written]\n" + joined(oldLines, "\n")
            << "[hosts]\n" + joined({"serviceRoot=http://service.example", newLines.at(1), newLines.at(2),
                                     newLines.at(3), newLines.at(4)},
                                    "\n");

        // A host the user set leads the addresses built from it: the tool's own value goes.
        QTest::newRow("the user's host keys lead")
            << "[hosts]\n" + joined(oldLines, "\n") + "ServiceHost=service.example\nMenuServiceHost=menu.example\n"
            << "[written]\n" + joined(oldLines, "\n")
            << "[hosts]\n" + joined({"serviceRoot=", "MenuRequestUrl=", newLines.at(2), newLines.at(3), newLines.at(4)}, "\n")
                   + "ServiceHost=service.example\nMenuServiceHost=menu.example\n";

        QTest::newRow("empty values are free")
            << QByteArray("[hosts]\nserviceRoot=\n") << QByteArray() << "[hosts]\n" + joined(newLines, "\n");
    }

    void pointsOnlyWhatIsNotTheUsers()
    {
        QFETCH(QByteArray, iniBefore);
        QFETCH(QByteArray, stateBefore);
        QFETCH(QByteArray, iniAfter);
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("dist/vistrella.ini"));
        const QString state = folder.filePath(QStringLiteral("service-data/hosts-written.ini"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("dist"))));  // the build makes the program folder
        if (!iniBefore.isEmpty())
            QVERIFY(WriteFile(ini, iniBefore));
        if (!stateBefore.isEmpty())
            QVERIFY(WriteFile(state, stateBefore));

        const QStringList arguments{"--ini", ini, "--state", state, "--root", kNew};
        const Run run = runTool(arguments);
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        QCOMPARE(ReadFile(ini), iniAfter);

        // A second start on the same port changes nothing.
        QCOMPARE(runTool(arguments).exitCode, 0);
        QCOMPARE(ReadFile(ini), iniAfter);
    }

    // The program, reading what the tool wrote, talks to the service for the menu, the
    // version check and the feeds.
    void theProgramFollowsThePointedHosts()
    {
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("vistrella.ini"));
        QVERIFY(WriteFile(ini, "[main]\niniversion=2\n"));
        QCOMPARE(runTool({"--ini", ini, "--state", folder.filePath(QStringLiteral("state.ini")), "--root", kNew + "/"})
                     .exitCode,
                 0);
        LoadSiteHosts(TIniFile(ini));
        const SiteHosts &hosts = Hosts();
        QCOMPARE(hosts.serviceRoot, kNew);
        QCOMPARE(hosts.MenuRequestUrl, kNew + QStringLiteral("/vistrella/backend/request_new.php"));
        QCOMPARE(hosts.SiteLogoUrl, kNew + QStringLiteral("/images/sitelogos/"));
        QCOMPARE(hosts.DailymotionFeedUrl, kNew + QStringLiteral("/rss"));
        QCOMPARE(hosts.YouTubeFeedUrl, kNew + QStringLiteral("/rss/global/recently_featured.rss"));
        QCOMPARE(hosts.GubaFeedUrl, kNew + kGubaQuery);
        // The sites' own hosts stay the program's.
        QCOMPARE(hosts.YouTubeHost, DefaultSiteHosts().YouTubeHost);
        ResetSiteHosts();
    }

    // Over several starts: a key the user takes over stays theirs even once it holds the
    // old value again; --clear empties only what is still the tool's.
    void ownershipOverSeveralStarts()
    {
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("vistrella.ini"));
        const QString state = folder.filePath(QStringLiteral("state.ini"));
        const auto point = [&](const QString &root) {
            return runTool({"--ini", ini, "--state", state, "--root", root}).exitCode;
        };
        QCOMPARE(point(kOld), 0);
        TIniFile file(ini);
        QVERIFY(file.WriteString(QStringLiteral("hosts"), QStringLiteral("DailymotionFeedUrl"),
                                 QStringLiteral("http://feeds.example/dm")));
        QCOMPARE(point(kNew), 0);
        QCOMPARE(file.ReadString(QStringLiteral("hosts"), QStringLiteral("DailymotionFeedUrl"), {}),
                 QStringLiteral("http://feeds.example/dm"));
        QCOMPARE(file.ReadString(QStringLiteral("hosts"), QStringLiteral("serviceRoot"), {}), kNew);

        // The user now sets it to what the tool once wrote: still theirs.
        QVERIFY(file.WriteString(QStringLiteral("hosts"), QStringLiteral("DailymotionFeedUrl"), kOld + "/rss"));
        QCOMPARE(point(kNew), 0);
        QCOMPARE(file.ReadString(QStringLiteral("hosts"), QStringLiteral("DailymotionFeedUrl"), {}), kOld + "/rss");

        const Run cleared = runTool({"--ini", ini, "--state", state, "--clear"});
        QVERIFY2(cleared.exitCode == 0, cleared.errors.constData());
        QCOMPARE(ReadFile(ini), "[hosts]\n" + joined({"serviceRoot=", "MenuRequestUrl=", "DailymotionFeedUrl=" + kOld.toUtf8() + "/rss",
                                                      "YouTubeFeedUrl=", "GubaFeedUrl="},
                                                     "\n"));
        // Pointed again after a clear: the emptied keys are free again.
        QCOMPARE(point(kNew), 0);
        QCOMPARE(file.ReadString(QStringLiteral("hosts"), QStringLiteral("YouTubeFeedUrl"), {}),
                 kNew + QStringLiteral("/rss/global/recently_featured.rss"));
    }

    // The run command's --new-version: the program's next start asks the service for its
    // version (the start that reads iniversion=4 asks; every fifth start otherwise). Only
    // that key changes; without the flag the count is left alone.
    void versionCheckAtTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("iniBefore");
        QTest::addColumn<bool>("askNow");
        QTest::addColumn<QByteArray>("mainAfter");  // the file but its [hosts] section
        const QByteArray login = "[login]\r\nusername=alice\r\n";
        QTest::newRow("asked, after two starts")
            << "[main]\r\niniversion=2\r\nwidth=700\r\n" + login << true
            << "[main]\r\niniversion=4\r\nwidth=700\r\n" + login;
        QTest::newRow("asked, first start") << QByteArray() << true << QByteArray("[main]\niniversion=4\n");
        QTest::newRow("asked, just checked")
            << "[main]\r\niniversion=0\r\n" + login << true << "[main]\r\niniversion=4\r\n" + login;
        QTest::newRow("not asked") << "[main]\r\niniversion=2\r\nwidth=700\r\n" + login << false
                                   << "[main]\r\niniversion=2\r\nwidth=700\r\n" + login;
    }
    void versionCheckAtTheNextStart()
    {
        QFETCH(QByteArray, iniBefore);
        QFETCH(bool, askNow);
        QFETCH(QByteArray, mainAfter);
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("vistrella.ini"));
        if (!iniBefore.isEmpty())
            QVERIFY(WriteFile(ini, iniBefore));
        QStringList arguments{"--ini", ini, "--state", folder.filePath(QStringLiteral("state.ini")), "--root", kNew};
        if (askNow)
            arguments << "--version-check-now";
        const Run run = runTool(arguments);
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        const QByteArray after = ReadFile(ini);
        QVERIFY2(after.contains(mainAfter), after.constData());
        QCOMPARE(TIniFile(ini).ReadString(QStringLiteral("hosts"), QStringLiteral("serviceRoot"), {}), kNew);
    }

    void badUseIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no root") << QStringList{"--ini", "x.ini", "--state", "s.ini"} << 2;
        QTest::newRow("root and clear") << QStringList{"--ini", "x.ini", "--state", "s.ini", "--root", "http://a", "--clear"} << 2;
        QTest::newRow("not an address") << QStringList{"--ini", "x.ini", "--state", "s.ini", "--root", "127.0.0.1:80"} << 2;
        QTest::newRow("clear and version check")
            << QStringList{"--ini", "x.ini", "--state", "s.ini", "--clear", "--version-check-now"} << 2;
        QTest::newRow("unknown") << QStringList{"--ini", "x.ini", "--state", "s.ini", "--root", "http://a", "--force"} << 2;
        QTest::newRow("ini in a missing folder")
            << QStringList{"--ini", "no/such/folder/x.ini", "--state", "s.ini", "--root", "http://a"} << 1;
    }

    void badUseIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QTemporaryDir folder;
        for (QString &a : arguments)
            if (a.endsWith(QLatin1String(".ini")))
                a = folder.filePath(a);
        const Run run = runTool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(!run.errors.isEmpty());
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("x.ini"))));
    }
};

QTEST_GUILESS_MAIN(HostPointingTest)
#include "tst_hostpointing.moc"
