// The wizard inside the running program: opened from the menu's User TV screen, a playlist
// made in it shows on that screen and its item plays in the real engine.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "common/MenuDriver.h"
#include "common/ProgramFixture.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/FolderDialogs.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "wizard/WizardForm.h"

namespace {

// Timeout in milliseconds for every QTRY_*_WITH_TIMEOUT wait on the menu, the wizard and the
// engine.
constexpr int kLong = 60000; // generous: the machine is shared

// Clicks the first row whose text matches exactly, at its centre in the viewport, so selection
// goes through the list's own mouse handling; if no row matches, the test fails with the text as
// its message.
void clickRow(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.constFirst()).center());
}

} // namespace

class TestWizardMenu : public QObject
{
    Q_OBJECT
private slots:
    void playlistMadeInTheWizardPlaysFromUserTv()
    {
        const QString clip = TestMedia::ShortVideo();
        BoxRecorder boxes;
        ProgramFixture program;
        TMainForm *main = program.main();
        MenuDriver menu(main->Player);
        // The USER TV click is only made once the menu reports the home view.
        QTRY_COMPARE_WITH_TIMEOUT(menu.text("view"), QStringLiteral("home"), kLong);
        QVERIFY(menu.click(menu.need(QStringLiteral("home_2")))); // USER TV
        QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("usertv"), kLong);

        // The screen's add button opens the wizard.
        Twizzard *wizard = Forms().wizzard;
        QVERIFY(menu.click(menu.need(QStringLiteral("addButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(wizard->isVisible(), kLong);

        // The wizard lists this file as "Evening", after its base name.
        const QString list = program.programFolder() + QStringLiteral("data/playlists/Evening.vsl");
        // The stub answers the New button's dialog with this path, and is cleared right after so
        // no later dialog gets it.
        FolderDialogs::SetHandlerForTesting([&](const FolderDialogs::Request &) { return list; });
        QTest::mouseClick(wizard->SpeedButton1, Qt::LeftButton); // "New"
        FolderDialogs::SetHandlerForTesting({});
        QTRY_VERIFY(!wizard->playlists->findItems(QStringLiteral("Evening"), Qt::MatchExactly).isEmpty());
        clickRow(wizard->playlists, QStringLiteral("Evening"));
        // CurrentPlaylist holds the full path of the selected file, not its title.
        QCOMPARE(wizard->CurrentPlaylist(), list);

        // "+", the Other tab, title and address, then the action button.
        QTest::mouseClick(wizard->SpeedButton4, Qt::LeftButton);
        // After "+", the tabbed editor is shown and the action button reads "Add".
        QTRY_VERIFY(wizard->PageControl1->isVisible());
        QCOMPARE(wizard->Button2->text(), QStringLiteral("Add"));
        wizard->PageControl1->setCurrentIndex(Twizzard::OtherTab);
        QTest::keyClicks(wizard->otherti, QStringLiteral("Colour test"));
        QTest::keyClicks(wizard->otherurl, clip);
        QTest::mouseClick(wizard->Button2, Qt::LeftButton);
        // Polled until the wizard has added the item and listed it.
        QTRY_COMPARE(wizard->items->count(), 1);
        QCOMPARE(wizard->items->item(0)->text(), QStringLiteral("Colour test"));
        QTest::mouseClick(wizard->Button1, Qt::LeftButton); // "Close"
        // Close hides the wizard at once, so no wait is needed.
        QVERIFY(!wizard->isVisible());

        // The menu reads the catalogue again when the screen is opened again.
        QVERIFY(menu.click(menu.need(QStringLiteral("homeButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(menu.text("view"), QStringLiteral("home"), kLong);
        QVERIFY(menu.click(menu.need(QStringLiteral("home_2"))));
        QTRY_VERIFY_WITH_TIMEOUT(menu.titles().contains(QStringLiteral("Evening")), kLong);
        // Opening the playlist's card shows its items, here exactly the one added in the wizard.
        QVERIFY(menu.click(menu.card(QStringLiteral("Evening"))));
        QTRY_COMPARE_WITH_TIMEOUT(menu.titles(), QStringList{QStringLiteral("Colour test")}, kLong);

        // The spy is made before the click, so the first fsCommand it records is the one that
        // click sends.
        QSignalSpy commands(main->Player, &TShockwaveFlashEx::fsCommand);
        QVERIFY(menu.click(menu.card(QStringLiteral("Colour test"))));
        QTRY_VERIFY_WITH_TIMEOUT(!commands.isEmpty(), kLong);
        // The command's first argument names the action and its second carries the clip's address,
        // as typed into the Other tab.
        QCOMPARE(commands.constFirst().at(0).toString(), QStringLiteral("playItem"));
        QCOMPARE(commands.constFirst().at(1).toString(), clip);
        QTRY_COMPARE_WITH_TIMEOUT(program.core()->engineState, esPlaying, kLong);
        QCOMPARE(program.core()->videoWidth, 320);
        // Stops playback from the main window; the wait ends once the engine no longer runs.
        main->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
        // No message box may have appeared at any step; on failure their texts are shown.
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('\n'))));
    }
};

// The moc output is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWizardMenu)
#include "tst_wizardmenu.moc"
