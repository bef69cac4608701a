// The menu inside the real program window: the keyboard after another window of the
// program closes, and where the menu comes back after a clip.
#include <QAction>
#include <QApplication>
#include <QMenu>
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
#include "common/WindowManager.h"
#include "engine/Core.h"
#include "flash/ShockwaveFlashEx.h"
#include "playback/SkinImage.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "wizard/WizardForm.h"

namespace {

constexpr int kLong = 60000;
constexpr unsigned long kKeyDown = 0xff54;
constexpr unsigned long kKeyBackspace = 0xff08;

// A Local Content list of that many clips that are not there (enough to move through).
QByteArray LocalList(int count, const QByteArray &fifth = QByteArray())
{
    QByteArray list = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n";
    for (int k = 0; k < count; ++k) {
        const QByteArray file = k == 4 && !fifth.isEmpty() ? fifth : "/nowhere/clip" + QByteArray::number(k) + ".avi";
        list += "  <item>\r\n    <filename>" + file + "</filename>\r\n    <picture />\r\n    <title>Clip "
                + QByteArray::number(k) + "</title>\r\n  </item>\r\n";
    }
    return list + "</playlist>\r\n";
}

// Where the pointer rests while keys are typed: off the window, so it lights no row.
QPoint OffWindow(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect screen = window->screen()->geometry();
    return QPoint(frame.right() + 20 < screen.right() ? frame.right() + 20 : 2, screen.bottom() - 2);
}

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
    QTest::addColumn<bool>("managed");
    QTest::newRow("normal window") << false << false;
    QTest::newRow("always on top") << true << false;
    QTest::newRow("normal window, window manager") << false << true;
    QTest::newRow("always on top, window manager") << true << true;
}

// Started as the run command starts it, the user opens the wizard and closes it with its
// "Close" button; the keys typed next, through the X server as the user types them, work
// the menu without a click on it first. Without a window manager nobody activates the
// window; with one (openbox, started on the test's display for those rows), it hands the
// keyboard back to the main window itself, and the wizard is opened from the window menu
// with real clicks: the click on its button (which takes no focus) lands on the window.
void MenuInWindowTest::arrowKeysWorkOnceTheWizardCloses()
{
    QFETCH(bool, onTop);
    QFETCH(bool, managed);
    RealInput input;
    if (!input.available())
        QSKIP("XTest is not available on this display");
    WindowManager windowManager;
    if (managed) {
        if (!WindowManager::installed())
            QSKIP("openbox is not installed (tools/bootstrap.sh installs it): no window manager to test under");
        QString why;
        if (!windowManager.start(&why))
            QSKIP(qPrintable(why));
    }
    BoxRecorder boxes;
    ProgramFixture program;
    TMainForm *main = program.main();
    QVERIFY(WriteFile(program.programFolder() + QStringLiteral("data/harddisk.xml"), LocalList(8)));
    if (onTop)
        main->AlwayOnTop1->trigger();
    MenuDriver menu(main->Player);
    QTRY_COMPARE_WITH_TIMEOUT(menu.text("view"), QStringLiteral("home"), kLong);

    Twizzard *wizard = Forms().wizzard;
    if (managed) {
        // The list's keys work, then the wizard comes from the window menu's button.
        QVERIFY(QTest::qWaitForWindowActive(main, kLong));
        QVERIFY(menu.click(menu.need(QStringLiteral("home_3"))));
        QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("local"), kLong);
        QTRY_COMPARE_WITH_TIMEOUT(menu.titles().size(), 8, kLong);
        const int first = menu.root()->property("highlight").toInt();
        input.moveAndPressKey(OffWindow(main), kKeyDown);
        QTRY_VERIFY_WITH_TIMEOUT(menu.root()->property("highlight").toInt() != first, kLong);
        // The window menu's button, where no other part of the skin lies over it.
        QWidget *button = main->Image3;
        QPoint at;
        for (int x = 2; x < button->width() && at.isNull(); ++x) {
            const QPoint global = button->mapToGlobal(QPoint(x, button->height() / 2));
            if (QApplication::widgetAt(global) == button)
                at = global;
        }
        QVERIFY(!at.isNull());
        input.click(at);
        QTRY_VERIFY_WITH_TIMEOUT(main->PopupMenu2->isVisible(), kLong);
        QMenu *windowMenu = main->PopupMenu2;
        input.click(windowMenu->mapToGlobal(windowMenu->actionGeometry(main->Playlistwizard1).center()));
    } else {
        QVERIFY(menu.click(menu.need(QStringLiteral("home_2"))));
        QTRY_COMPARE_WITH_TIMEOUT(menu.text("screen"), QStringLiteral("usertv"), kLong);
        QVERIFY(menu.click(menu.need(QStringLiteral("addButton"))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(wizard->isVisible(), kLong);
    QVERIFY(QTest::qWaitForWindowActive(wizard, kLong));

    QPushButton *close = wizard->Button1;
    input.click(close->mapToGlobal(close->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->isVisible(), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), kLong);
    QVERIFY(main->Player->hasFocus());

    // Back home with Backspace, then down one entry; the pointer rests off the window,
    // where the wizard's button was.
    const QPoint away = OffWindow(main);
    QVERIFY(!main->frameGeometry().contains(away));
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
    QVERIFY(WriteFile(program.programFolder() + QStringLiteral("data/harddisk.xml"), LocalList(6, clip.toUtf8())));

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
