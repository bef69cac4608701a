// Where the program's file and folder choices open: in the program's own folders (its
// playlists, the download folder), never in the folder the program was started from.
// The running program with a program folder of its own; the choices are answered through
// the dialogs' seam, and once the real dialog is opened and looked at.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "platform/FolderDialogs.h"
#include "platform/ProgramFolder.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "wizard/WizardForm.h"

namespace {

constexpr int kLong = 30000;

// The working folder is another one while the test runs, as when the program is started
// from a source checkout.
class WorkingFolderElsewhere
{
public:
    WorkingFolderElsewhere()
        : before_(QDir::currentPath())
    {
        ok = elsewhere_.isValid() && QDir::setCurrent(elsewhere_.path());
    }
    ~WorkingFolderElsewhere() { QDir::setCurrent(before_); }
    QString path() const { return QDir::cleanPath(elsewhere_.path()); }
    bool ok = false;

private:
    QTemporaryDir elsewhere_;
    QString before_;
};

} // namespace

class StartFoldersTest : public QObject
{
    Q_OBJECT
private slots:
    void choicesOpenInTheProgramsFolders_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("opensOn"); // below the program folder, or "videos"
        QTest::newRow("new playlist") << "wizard New" << "data/playlists";
        QTest::newRow("add playlist") << "wizard Add" << "data/playlists";
        QTest::newRow("add video") << "addlocal" << "videos";
        QTest::newRow("download folder") << "download folder" << "videos";
        // A choice without a folder of its own opens on the data folder.
        QTest::newRow("subtitle file") << "subtitle" << "data";
    }

    void choicesOpenInTheProgramsFolders()
    {
        QFETCH(QString, choice);
        QFETCH(QString, opensOn);
        QTemporaryDir folder;
        const QString videos = folder.path() + QStringLiteral("/My Videos");
        QVERIFY(QDir().mkpath(videos));
        QVERIFY(WriteFile(folder.path() + QStringLiteral("/vistrella.ini"),
                          ("[main]\ndownloadpath=" + videos + "/\n").toUtf8()));
        BoxRecorder boxes;
        ProgramFixture program({false, folder.path(), QString()});
        WorkingFolderElsewhere elsewhere;
        QVERIFY(elsewhere.ok);

        QList<FolderDialogs::Request> asked;
        FolderDialogs::SetHandlerForTesting([&asked](const FolderDialogs::Request &request) {
            asked.append(request);
            return QString(); // cancelled: nothing changes
        });
        const auto restore = qScopeGuard([] { FolderDialogs::SetHandlerForTesting({}); });

        if (choice == QLatin1String("wizard New"))
            Forms().wizzard->SpeedButton1Click();
        else if (choice == QLatin1String("wizard Add"))
            Forms().wizzard->SpeedButton6Click();
        else if (choice == QLatin1String("addlocal"))
            program.main()->PlayerFSCommand(QStringLiteral("addlocal"), QString());
        else if (choice == QLatin1String("download folder"))
            Forms().OptionsFrm->SpeedButton1Click();
        else
            Forms().OptionsFrm->SpeedButton2Click();

        QCOMPARE(asked.size(), 1);
        const QString expected =
            opensOn == QLatin1String("videos") ? videos : QDir::cleanPath(program.programFolder() + opensOn);
        QCOMPARE(asked.constFirst().startFolder, expected);
        QVERIFY(QFileInfo(expected).isDir());
        QVERIFY(!asked.constFirst().startFolder.startsWith(elsewhere.path()));
        QVERIFY(boxes.texts.isEmpty());
    }

    // The real dialog opens on the folder asked for; one that is gone opens on the nearest
    // folder above it, and none (or a relative one) on the data folder.
    void theRealDialogOpensThere_data()
    {
        QTest::addColumn<QString>("asked");   // below the test's folder; "" none, "~rel" relative
        QTest::addColumn<QString>("opensOn"); // below the test's folder, or "data"
        QTest::newRow("existing") << "lists" << "lists";
        QTest::newRow("gone") << "lists/gone/deeper" << "lists";
        QTest::newRow("none") << "" << "data";
        QTest::newRow("relative") << "~rel" << "data";
    }

    void theRealDialogOpensThere()
    {
        QFETCH(QString, asked);
        QFETCH(QString, opensOn);
        QTemporaryDir folder;
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/lists")));
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/data")));
        SetProgramFolderForTesting(folder.path());
        const auto unset = qScopeGuard([] { SetProgramFolderForTesting(QString()); });
        WorkingFolderElsewhere elsewhere;
        QVERIFY(elsewhere.ok);
        QVERIFY(QDir().mkpath(elsewhere.path() + QStringLiteral("/rel")));

        const QString start = asked.isEmpty()                  ? QString()
                            : asked == QLatin1String("~rel") ? QStringLiteral("rel")
                                                               : folder.path() + QLatin1Char('/') + asked;
        QString shownFolder;
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFileDialog *>(window);
                if (!dialog || !dialog->isVisible() || seen)
                    continue;
                seen = true;
                shownFolder = QDir::cleanPath(dialog->directory().absolutePath());
                dialog->reject();
            }
        });
        poll.start();
        const QString chosen = FolderDialogs::ChooseFileToSave(nullptr, QStringLiteral("Save Playlist As.."),
                                                               QStringLiteral("Vistrella Playlist File (*.vsl)|*.vsl"),
                                                               QStringLiteral("vsl"), start);
        poll.stop();
        QVERIFY(seen);
        QVERIFY(chosen.isEmpty());
        QCOMPARE(shownFolder, QDir::cleanPath(folder.path() + QLatin1Char('/') + opensOn));
    }
};

QTEST_MAIN(StartFoldersTest)
#include "tst_startfolders.moc"
