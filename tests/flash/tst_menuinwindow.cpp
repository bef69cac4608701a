// The menu inside the real program window: the keyboard after another window of the
// program closes, and where the menu comes back after a clip.
#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "common/MenuDriver.h"
#include "common/ProgramFixture.h"
#include "common/RealInput.h"
#include "common/TestMedia.h"
#include "common/TestSupport.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "wizard/WizardForm.h"

namespace {

constexpr int kLong = 60000;
constexpr unsigned long kKeyDown = 0xff54;
constexpr unsigned long kKeyBackspace = 0xff08;

} // namespace

class MenuInWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void arrowKeysWorkOnceTheWizardCloses_data();
    void arrowKeysWorkOnceTheWizardCloses();
    void menuComesBackToTheListAfterAClip_data();
    void menuComesBackToTheListAfterAClip();
};

void MenuInWindowTest::arrowKeysWorkOnceTheWizardCloses_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("normal window") << false;
    QTest::newRow("always on top") << true;
}

// Started as the run command starts it (on a display without a window manager, nobody
// activates the window), the user opens the wizard with the menu's "Add playlist" button
// and closes it with its "Close" button; the keys typed next, through the X server as
// the user types them, work the menu without a click on it first.
void MenuInWindowTest::arrowKeysWorkOnceTheWizardCloses()
{
    QFETCH(bool, onTop);
    RealInput input;
    if (!input.available())
        QSKIP("XTest is not available on this display");
    BoxRecorder boxes;
    ProgramFixture program;
    TMainForm *main = program.main();
    if (onTop)
        main->AlwayOnTop1->trigger();
    MenuDriver menu(main->Player);
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("view"), QStringLiteral("home"), kLong);

    QVERIFY(menu.click(menu.need(QStringLiteral("home_2"))));
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("usertv"), kLong);
    QVERIFY(menu.click(menu.need(QStringLiteral("addButton"))));
    Twizzard *wizard = Forms().wizzard;
    QVERIFY(QTest::qWaitForWindowActive(wizard, kLong));

    QPushButton *close = wizard->Button1;
    input.click(close->mapToGlobal(close->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->isVisible(), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), kLong);
    QVERIFY(main->Player->hasFocus());

    // Back home with Backspace, then down one entry; the pointer rests off the window,
    // where the wizard's button was.
    const QRect frame = main->frameGeometry();
    const QRect screen = main->screen()->geometry();
    const QPoint away(frame.right() + 20 < screen.right() ? frame.right() + 20 : 2, screen.bottom() - 2);
    QVERIFY(!frame.contains(away));
    input.moveAndPressKey(away, kKeyBackspace);
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("home"), kLong);
    const int before = menu.root()->property("highlight").toInt();
    QVERIFY(before < 4);
    input.moveAndPressKey(away, kKeyDown);
    QTRY_COMPARE_WITH_TIMEOUT(menu.root()->property("highlight").toInt(), before + 1, kLong);
}

void MenuInWindowTest::menuComesBackToTheListAfterAClip_data()
{
    QTest::addColumn<bool>("broken");
    QTest::newRow("played to its end") << false;
    QTest::newRow("cannot be played") << true;
}

// A clip chosen from the fifth row of Local Content plays in the engine to its end (or
// fails); the menu then shows Local Content again with that row lit, not Home, and going
// back from there leads home.
void MenuInWindowTest::menuComesBackToTheListAfterAClip()
{
    QFETCH(bool, broken);
    BoxRecorder boxes;
    ProgramFixture program;
    TMainForm *main = program.main();
    const QString brokenClip = program.programFolder() + QStringLiteral("broken.avi");
    QVERIFY(WriteFile(brokenClip, QByteArray("this is no video\n").repeated(200)));
    const QString clip = broken ? brokenClip : TestMedia::ShortVideo();
    QByteArray list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n";
    for (int k = 0; k < 6; ++k) {
        const QByteArray file = k == 4 ? clip.toUtf8() : "/nowhere/clip" + QByteArray::number(k) + ".avi";
        list += "  <item>\r\n    <filename>" + file + "</filename>\r\n    <picture />\r\n    <title>Clip "
                + QByteArray::number(k) + "</title>\r\n  </item>\r\n";
    }
    QVERIFY(WriteFile(program.programFolder() + QStringLiteral("data/harddisk.xml"), list + "</playlist>\r\n"));

    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main, kLong));
    MenuDriver menu(main->Player);
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("view"), QStringLiteral("home"), kLong);
    QVERIFY(menu.click(menu.need(QStringLiteral("home_3"))));
    QTRY_COMPARE_WITH_TIMEOUT(menu.titles().size(), 6, kLong);
    // Down to the fifth row with the keys; the list scrolls it into view.
    main->Player->setFocus();
    QTest::keyClick(main->Player, Qt::Key_Home);
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(main->Player, Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(menu.root()->property("highlight").toInt(), 4, kLong);
    const int top = menu.root()->property("topIndex").toInt();
    QVERIFY(top > 0);
    const QPointer<QQuickItem> before = menu.root();
    QTest::keyClick(main->Player, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(program.core()->EngineRunning(), kLong);

    // The end of the run (or its failure) returns to the menu, loaded anew.
    QTRY_VERIFY_WITH_TIMEOUT(before.isNull() && menu.root(), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(!program.core()->EngineRunning(), kLong);
    QCOMPARE(program.core()->engineState, broken ? esError : esStopped);
    QVERIFY(main->Player->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("view"), QStringLiteral("list"), kLong);
    QCOMPARE(menu.text("screen"), QStringLiteral("local"));
    QCOMPARE(menu.titles().value(4), QStringLiteral("Clip 4"));
    QCOMPARE(menu.root()->property("highlight").toInt(), 4);
    QCOMPARE(menu.root()->property("topIndex").toInt(), top);
    QTRY_VERIFY_WITH_TIMEOUT(main->Player->hasFocus(), kLong);

    QTest::keyClick(main->Player, Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("home"), kLong);
}

QTEST_MAIN(MenuInWindowTest)
#include "tst_menuinwindow.moc"
