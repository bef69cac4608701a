// The menu inside the real program window: the keyboard after another window of the
// program closes, and where the menu comes back after a clip.
#include <QAction>
#include <QPushButton>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "common/MenuDriver.h"
#include "common/ProgramFixture.h"
#include "common/RealInput.h"
#include "common/TestSupport.h"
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

QTEST_MAIN(MenuInWindowTest)
#include "tst_menuinwindow.moc"
