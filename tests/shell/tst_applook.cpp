// One look across the program: every window, popup menu and message box is drawn in the
// skin's dark colours, and every window has a title in words.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/ProgramFixture.h"
#include "downloads/DownloadForm.h"
#include "platform/Dialogs.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "shell/VistrellaApplication.h"
#include "windows/AboutForm.h"
#include "windows/LogForm.h"
#include "windows/NewVersionForm.h"
#include "wizard/WizardForm.h"

namespace {

// Thirty seconds, the longest these tests wait for a window, menu or box to be exposed on screen.
constexpr int kLong = 30000;

// The mean lightness (0 to 1) of what the widget shows on screen.
double meanLightness(QWidget *widget)
{
    // Converting to 32-bit RGB lets every scan line below be read as packed QRgb values. A null
    // grab returns -1, which callers reject with their lightness >= 0 check.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return -1;
    // Sums the HSL lightness of every pixel and divides by the pixel count. For example, a 2x2
    // grab with lightnesses 0.1, 0.1, 0.1 and 0.5 gives 0.8 / 4 = 0.2.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += QColor(line[x]).lightnessF();
    }
    return sum / (double(image.width()) * image.height());
}

// Light text on a dark ground, far apart.
void verifyDarkWithLightText(const QPalette &palette, const char *what)
{
    // Three pairs are checked: Window/WindowText, Base/Text and Button/ButtonText. Grounds must be
    // under 0.25 (buttons under 0.3) and text above 0.75, so each pair is at least 0.45 apart. The
    // label names the failing window in the report.
    const double ground = palette.color(QPalette::Window).lightnessF();
    const double text = palette.color(QPalette::WindowText).lightnessF();
    QVERIFY2(ground < 0.25, what);
    QVERIFY2(text > 0.75, what);
    QVERIFY2(palette.color(QPalette::Base).lightnessF() < 0.25, what);
    QVERIFY2(palette.color(QPalette::Text).lightnessF() > 0.75, what);
    QVERIFY2(palette.color(QPalette::Button).lightnessF() < 0.3, what);
    QVERIFY2(palette.color(QPalette::ButtonText).lightnessF() > 0.75, what);
}

} // namespace

class AppLookTest : public QObject
{
    Q_OBJECT
private slots:
    // One row per form reached through Forms(). The row name is also the key windowsWearTheSkin
    // uses to pick the window.
    void windowsWearTheSkin_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *name : {"options", "log", "wizard", "about", "download", "new version"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void windowsWearTheSkin()
    {
        QFETCH(QString, which);
        ProgramFixture program;
        // Any name not matched earlier falls through to the new version form, so a new row needs
        // its own arm in this chain as well as its data row.
        QWidget *window = which == QLatin1String("options") ? static_cast<QWidget *>(Forms().OptionsFrm)
                        : which == QLatin1String("log")     ? static_cast<QWidget *>(Forms().LogForm)
                        : which == QLatin1String("wizard")  ? static_cast<QWidget *>(Forms().wizzard)
                        : which == QLatin1String("about")   ? static_cast<QWidget *>(Forms().about)
                        : which == QLatin1String("download") ? static_cast<QWidget *>(Forms().dldForm)
                                                            : static_cast<QWidget *>(Forms().newversion);
        QVERIFY(window);
        // The log form gets one line so its grab shows text as well as an empty ground.
        if (which == QLatin1String("log"))
            Forms().LogForm->AppendLogLine(QStringLiteral("command line:"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, kLong));
        // A failing QVERIFY2 inside the helper only returns from the helper. The test therefore
        // checks currentTestFailed and stops here instead of going on to grab the window.
        verifyDarkWithLightText(window->palette(), qPrintable(which));
        if (QTest::currentTestFailed())
            return;
        const double lightness = meanLightness(window);
        // The lower bound rejects the -1 that meanLightness returns for a null grab. The 0.3 bound
        // keeps the whole window mostly dark, text included.
        QVERIFY2(lightness >= 0 && lightness < 0.3, qPrintable(QString::number(lightness)));

        // A title in words, not the name the code knows it by.
        const QString title = window->windowTitle();
        QVERIFY(!title.isEmpty());
        // The title must differ from the object name and must not contain Form or Frm, so a title
        // copied from the code's own naming fails.
        QVERIFY2(title != window->objectName(), qPrintable(title));
        QVERIFY2(!title.contains(QLatin1String("Form")) && !title.contains(QLatin1String("Frm")), qPrintable(title));
        window->hide();
    }

    void popupMenusWearTheSkin()
    {
        ProgramFixture program;
        // PopupMenu2 is opened at point (20, 20) of the main window, mapped to screen coordinates,
        // so it appears over the program.
        QMenu *menu = program.main()->PopupMenu2;
        QVERIFY(menu);
        menu->popup(program.main()->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu, kLong));
        verifyDarkWithLightText(menu->palette(), "popup menu");
        if (QTest::currentTestFailed())
            return;
        const double lightness = meanLightness(menu);
        QVERIFY2(lightness >= 0 && lightness < 0.3, qPrintable(QString::number(lightness)));
        menu->hide();
    }

    // A disabled control reads as disabled: its text dims, and a field takes the colour of
    // the window around it instead of the darker ground of one to type in.
    void disabledControlsLookDisabled_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("text field") << QStringLiteral("field");
        QTest::newRow("check box") << QStringLiteral("check box");
        QTest::newRow("button") << QStringLiteral("button");
    }

    void disabledControlsLookDisabled()
    {
        QFETCH(QString, which);
        ProgramFixture program;
        // All three controls belong to the wizard, so one shown window serves every row. Edit1 is
        // given text so the field has something to dim.
        Twizzard *wizard = Forms().wizzard;
        QWidget *control = which == QLatin1String("field")       ? static_cast<QWidget *>(wizard->Edit1)
                         : which == QLatin1String("check box")   ? static_cast<QWidget *>(wizard->CheckBox1)
                                                                 : static_cast<QWidget *>(wizard->Button7);
        wizard->Edit1->setText(QStringLiteral("Jo Doe"));
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard, kLong));

        // The same control is grabbed enabled, then disabled, without moving, so the two images
        // line up pixel for pixel. It is re-enabled at once so the wizard is left as found.
        control->setEnabled(true);
        const QImage enabled = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        control->setEnabled(false);
        const QImage disabled = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        control->setEnabled(true);
        wizard->hide();
        // Checked only after the wizard is hidden, so a failure does not leave the window on show.
        QVERIFY(!enabled.isNull() && !disabled.isNull());

        // The text: its brightest pixels are far dimmer.
        const auto brightest = [](const QImage &image) {
            double most = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    most = qMax(most, QColor(image.pixel(x, y)).lightnessF());
            return most;
        };
        // The disabled grab's brightest pixel must be more than 0.3 below the enabled one. If the
        // enabled brightest is 0.9, the disabled one passes only under 0.6.
        QVERIFY2(brightest(disabled) < brightest(enabled) - 0.3,
                 qPrintable(QStringLiteral("%1 -> %2").arg(brightest(enabled)).arg(brightest(disabled))));

        if (which == QLatin1String("field")) {
            // Inside the frame, right of the text: the field's ground.
            const QPoint ground(enabled.width() - 6, enabled.height() / 2);
            // The wizard's active Window colour is the reference: the enabled ground must differ
            // from it, and the disabled ground must equal it exactly.
            const QColor window = wizard->palette().color(QPalette::Active, QPalette::Window);
            QVERIFY(QColor(enabled.pixel(ground)) != window);
            QCOMPARE(QColor(disabled.pixel(ground)), window);
        }
    }

    void messageBoxesWearTheSkin()
    {
        ProgramFixture program;
        // The -1 sentinel and seen stay as they are if no box is ever caught, so the checks after
        // the call fail instead of reading stale values.
        double lightness = -1;
        QPalette palette;
        bool seen = false;
        // The real box, closed by the test once it is on show.
        QTimer poll;
        poll.setInterval(50);
        // Notice blocks until its box closes, so this timer, firing every 50 ms inside the box's
        // own event loop, is what samples and closes it. The seen flag makes only the first
        // visible box count.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || seen)
                return;
            seen = true;
            palette = box->palette();
            lightness = meanLightness(box);
            // Closing with done ends the modal loop, so Notice can return.
            box->done(QMessageBox::Ok);
        });
        poll.start();
        Dialogs::Notice(program.main(), QStringLiteral("You cant download streams!"));
        poll.stop();
        QVERIFY(seen);
        // Palette and lightness were copied while the box was alive, since it may be gone once
        // Notice returns.
        verifyDarkWithLightText(palette, "message box");
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(lightness >= 0 && lightness < 0.3, qPrintable(QString::number(lightness)));
    }
};

int main(int argc, char **argv)
{
    // The tests run under the program's own application class rather than QTEST_MAIN's plain one,
    // so the windows are drawn with what that class sets up.
    VistrellaApplication app(argc, argv);
    AppLookTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_applook.moc"
