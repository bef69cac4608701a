// The download window: its controls, the progress line and bar worked out from the client's
// events, the close and cancel strips under a real pointer, dragging, showing without taking
// the focus, and the progress on the task bar entry over a private session bus.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include "common/SkinFrames.h"
#include "downloads/DownloadForm.h"
#include "downloads/DownloadProgress.h"
#include "platform/LauncherProgress.h"
#include "playback/Skin.h"
#include "playback/SkinImage.h"

namespace {
// Every wait, retry and process timeout here is in milliseconds and uses this one budget, so a
// slow run still passes without making a real failure hang for long.
constexpr int kLong = 30000;   // generous: the machine is shared

// A clock the test moves by hand.
struct ManualClock {
    // The tests only ever move this value forward by adding to it after a transfer begins.
    qint64 nowMs = 1000000;
    // The lambda captures this, so the clock reads nowMs live on every call. The ManualClock must
    // outlive whatever keeps the clock; each test declares it before the form or progress object,
    // so it is destroyed after them.
    DownloadProgress::Clock clock()
    {
        return [this] { return nowMs; };
    }
};

template <typename T>
T *child(const QWidget &form, const char *name)
{
    // Searches all descendants by object name and returns null if none matches or the type
    // differs. Callers dereference the result unchecked, so every name passed in must exist in the
    // form.
    return form.findChild<T *>(QLatin1String(name));
}

// The frame the window shows for the strip, or -1 when it shows none of them.
int frameOnShow(TdldForm &form, const QWidget *panel, const QString &file)
{
    return StripFrameOnShow(form, panel, file);
}

// A private session bus for the test, gone with it.
class PrivateBus
{
public:
    ~PrivateBus()
    {
        // The destructor body runs before any member is destroyed, and folder_ is declared first,
        // so the socket folder is removed last, after the daemon is killed and reaped.
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished(kLong);
        }
    }
    bool start()
    {
        // Fails rather than throws when the daemon is not on the PATH or the temporary folder
        // could not be made; the caller then skips the test.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty() || !folder_.isValid())
            return false;
        // --nofork keeps the daemon as this child process so kill() reaches it. --print-address=1
        // makes it write its address to standard output, and the socket lives inside folder_.
        daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1"),
                                QStringLiteral("--address=unix:path=") + folder_.filePath(QStringLiteral("bus"))});
        if (!daemon_.waitForStarted(kLong))
            return false;
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        // Reads until a full line has arrived, the budget runs out, or the daemon exits. Each wait
        // is at most one second, so the elapsed time and the process state are checked again
        // often.
        while (!out.contains('\n') && waited.elapsed() < kLong && daemon_.state() == QProcess::Running) {
            daemon_.waitForReadyRead(1000);
            out += daemon_.readAllStandardOutput();
        }
        // Only the first line is the address. If no address arrived, address_ stays empty and
        // start() reports failure.
        address_ = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
        return !address_.isEmpty();
    }
    QString address() const { return address_; }

private:
    // Holds the bus socket file and is deleted together with it when the object goes.
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

} // namespace

// What the desktop was told: each Update signal's address and properties.
class LauncherListener : public QObject
{
    Q_OBJECT
public:
    // One received signal. progress is -1 when the key was absent, and hasBoth records whether the
    // sender included both keys.
    struct Update {
        QString appUri;
        double progress = -1;
        bool visible = false;
        bool hasBoth = false;
    };
    // Kept in order of arrival so the test can check the exact sequence of updates.
    QList<Update> updates;

public slots:
    // Its parameters must match the signal's arguments, a string and a property map, or QtDBus
    // will not deliver the signal to this slot.
    void onUpdate(const QString &appUri, const QVariantMap &properties)
    {
        Update update;
        update.appUri = appUri;
        update.progress = properties.value(QStringLiteral("progress"), -1.0).toDouble();
        // An absent key gives an invalid QVariant, which converts to false.
        update.visible = properties.value(QStringLiteral("progress-visible")).toBool();
        update.hasBoth = properties.contains(QStringLiteral("progress"))
                         && properties.contains(QStringLiteral("progress-visible"));
        updates.append(update);
    }
};

// QTEST_MAIN runs each private slot as a test. A slot ending in _data supplies the rows for the
// slot of the same name, which reads them back with QFETCH.
class DownloadFormTest : public QObject
{
    Q_OBJECT
private slots:
    void progressArithmetic_data()
    {
        // expected is the size announced at WorkBegin, bytes is the total received so far, and
        // elapsedMs is the time between WorkBegin and Work.
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("wholePercent");
        QTest::addColumn<int>("barWidth");

        // 1048576 bytes are 1024 KB, and 1024 KB over 4 s is 256 KB/s. A quarter of 4194304 is 25
        // %, and the bar is 57 of 228 pixels.
        QTest::newRow("a quarter after 4 s") << qint64(4194304) << qint64(1048576) << qint64(4000)
                                             << "256 KB/s 25 %" << qint64(25) << 57;
        // With less than one whole second gone the speed reads 0; the percentage does not depend
        // on time.
        QTest::newRow("first second: no speed yet") << qint64(4194304) << qint64(1048576) << qint64(999)
                                                    << "0 KB/s 25 %" << qint64(25) << 57;
        // 4999 ms counts as 4 whole seconds, so the speed stays at 256 KB/s rather than about 205.
        QTest::newRow("milliseconds dropped") << qint64(4194304) << qint64(1048576) << qint64(4999)
                                              << "256 KB/s 25 %" << qint64(25) << 57;
        // Zero bytes at zero time must give 0 KB/s, with no division by zero.
        QTest::newRow("nothing yet") << qint64(4194304) << qint64(0) << qint64(0) << "0 KB/s 0 %" << qint64(0) << 0;
        QTest::newRow("no size: speed counts, bar empty") << qint64(0) << qint64(1048576) << qint64(4000)
                                                          << "256 KB/s 0 %" << qint64(0) << 0;
        // A size of -1 is handled like no size: 2048 bytes over 2 s still give 1 KB/s, and the
        // percentage is 0.
        QTest::newRow("size below zero") << qint64(-1) << qint64(2048) << qint64(2000)
                                         << "1 KB/s 0 %" << qint64(0) << 0;
        // 1536 bytes over 1 s are 1.5 KB/s, which rounds to 2. In the next row, 1535 bytes give
        // just under 1.5, which rounds to 1.
        QTest::newRow("speed half rounds up") << qint64(0) << qint64(1536) << qint64(1000)
                                              << "2 KB/s 0 %" << qint64(0) << 0;
        QTest::newRow("speed below half rounds down") << qint64(0) << qint64(1535) << qint64(1000)
                                                      << "1 KB/s 0 %" << qint64(0) << 0;
        // 25 of 200 is 12.5 %, which shows as 13. The bar widths in these rows follow the whole
        // percent times 228 divided by 100, rounded down: 13 gives 29 and 12 gives 27.
        QTest::newRow("percent half rounds up") << qint64(200) << qint64(25) << qint64(0)
                                                << "0 KB/s 13 %" << qint64(13) << 29;
        QTest::newRow("percent below half rounds down") << qint64(1000) << qint64(124) << qint64(0)
                                                        << "0 KB/s 12 %" << qint64(12) << 27;
        // 1 % of 228 is 2.28 pixels, which rounds down to 2.
        QTest::newRow("bar width rounds down") << qint64(100) << qint64(1) << qint64(0)
                                               << "0 KB/s 1 %" << qint64(1) << 2;
        // 99.6 % rounds to 100, and the bar is drawn full at 228.
        QTest::newRow("99.6 % shows whole") << qint64(1000) << qint64(996) << qint64(0)
                                            << "0 KB/s 100 %" << qint64(100) << 228;
        // 4 MB over 2 s is 4096 KB over 2 s, that is 2048 KB/s.
        QTest::newRow("all of it") << qint64(4194304) << qint64(4194304) << qint64(2000)
                                   << "2048 KB/s 100 %" << qint64(100) << 228;
        // A server that sends more than it announced: the line says so, the bar stays in its frame.
        QTest::newRow("more than announced") << qint64(100) << qint64(150) << qint64(0)
                                             << "0 KB/s 150 %" << qint64(150) << 228;
        // Two days: the seconds keep counting past a day.
        QTest::newRow("longer than a day") << qint64(0) << qint64(1024) * 172800 << qint64(172800) * 1000
                                           << "1 KB/s 0 %" << qint64(0) << 0;
    }

    // Each row sets a size, moves the clock by the row's elapsed time, and then reports the bytes
    // received so far.
    void progressArithmetic()
    {
        QFETCH(qint64, expected);
        QFETCH(qint64, bytes);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        QFETCH(qint64, wholePercent);
        QFETCH(int, barWidth);

        // Declared before the progress object, so the clock outlives it.
        ManualClock clock;
        DownloadProgress progress(clock.clock());
        progress.WorkBegin(expected);
        clock.nowMs += elapsedMs;
        const DownloadProgress::Display display = progress.Work(bytes);
        QCOMPARE(display.text, text);
        QCOMPARE(display.wholePercent, wholePercent);
        QCOMPARE(display.barWidth, barWidth);
    }

    // Each transfer starts its own clock and size; after its end a late event has no size.
    void eachTransferStartsAfresh()
    {
        ManualClock clock;
        DownloadProgress progress(clock.clock());
        progress.WorkBegin(1000);
        clock.nowMs += 10000;
        // 500 bytes over 10 s is well under 1 KB/s, so the speed reads 0, while the share is 50 %.
        QCOMPARE(progress.Work(500).text, QStringLiteral("0 KB/s 50 %"));
        progress.WorkEnd();
        // After WorkEnd the size of 1000 no longer applies, so the same 500 bytes give 0 %.
        QCOMPARE(progress.Work(500).text, QStringLiteral("0 KB/s 0 %"));

        progress.WorkBegin(2048);
        // No time has passed since the new WorkBegin. A clock still running from the first
        // transfer would count 10 s here.
        QCOMPARE(progress.Work(1024).text, QStringLiteral("0 KB/s 50 %"));
        clock.nowMs += 1000;
        // 1024 bytes in 1 s is 1 KB/s. With the old start time, 11 s would have passed and the
        // speed would read 0.
        QCOMPARE(progress.Work(1024).text, QStringLiteral("1 KB/s 50 %"));
    }

    // Each geometry is relative to the named parent.
    void controlsAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");

        // Each strip is three frames side by side (33 = 3 × 11, 138 = 3 × 46) inside a panel one
        // frame wide, so only one frame shows at a time. The bar pictures sit at x = 1 in Panel3.
        QTest::newRow("Image1") << "Image1" << "dldForm" << QRect(0, 0, 400, 50);
        QTest::newRow("caption") << "caption" << "dldForm" << QRect(4, 1, 377, 13);
        QTest::newRow("time") << "time" << "dldForm" << QRect(243, 26, 100, 13);
        QTest::newRow("closepan") << "closepan" << "dldForm" << QRect(387, 3, 11, 10);
        QTest::newRow("closebutton") << "closebutton" << "closepan" << QRect(0, 0, 33, 10);
        QTest::newRow("Panel1") << "Panel1" << "dldForm" << QRect(346, 22, 46, 21);
        QTest::newRow("cancel") << "cancel" << "Panel1" << QRect(0, 0, 138, 21);
        QTest::newRow("Panel3") << "Panel3" << "dldForm" << QRect(10, 28, 229, 10);
        QTest::newRow("pbar") << "pbar" << "Panel3" << QRect(1, 0, 228, 10);
        QTest::newRow("pbardld") << "pbardld" << "Panel3" << QRect(0, 0, 1, 10);
        QTest::newRow("pbarfull") << "pbarfull" << "Panel3" << QRect(1, 0, 228, 10);
    }

    void controlsAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);

        TdldForm form;
        // Searches all descendants, so controls nested in panels are found too.
        auto *control = form.findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        // This checks both where the control sits and which panel clips it.
        QCOMPARE(control->parentWidget()->objectName(), parentName);
        QCOMPARE(control->geometry(), geometry);
    }

    // The window as created: hidden, borderless, black, and its texts and pictures in place.
    void windowAsCreated()
    {
        TdldForm form;
        QCOMPARE(form.objectName(), QStringLiteral("dldForm"));
        QVERIFY(form.isHidden());
        // The expected window height of 48 is less than Image1's 50, so the bottom of the
        // background falls outside the window.
        QCOMPARE(form.size(), QSize(400, 48));
        QCOMPARE(form.windowTitle(), QStringLiteral("Download"));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(child<QWidget>(form, "cancel")->toolTip(), QStringLiteral("Cancel"));
        QVERIFY(child<QWidget>(form, "pbarfull")->isHidden());
        for (const char *name : {"caption", "time"}) {
            auto *label = child<QLabel>(form, name);
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(135, 133, 133));
            QVERIFY(!label->autoFillBackground());
        }
        QVERIFY(child<QLabel>(form, "time")->alignment() & Qt::AlignHCenter);

        // Every picture is drawn from the skin at its size, and the strips' frames differ.
        const struct { const char *name; QSize size; } pictures[] = {
            {"Image1", {400, 50}}, {"closebutton", {33, 10}}, {"cancel", {138, 21}},
            {"pbar", {228, 10}}, {"pbarfull", {228, 10}}};
        // A picture counts as drawn if any pixel across its middle row is fully opaque.
        for (const auto &p : pictures) {
            const QPixmap pixmap = child<QLabel>(form, p.name)->pixmap();
            QCOMPARE(pixmap.size(), p.size);
            const QImage image = pixmap.toImage();
            bool drawn = false;
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, image.height() / 2)) == 255;
            QVERIFY2(drawn, p.name);
        }
        // Each strip is cut into thirds. All three frames must differ pairwise, so hover and press
        // are visible on screen.
        for (const char *name : {"closebutton", "cancel"}) {
            const QImage strip = child<QLabel>(form, name)->pixmap().toImage();
            const int w = strip.width() / 3;
            const QImage f0 = strip.copy(0, 0, w, strip.height());
            const QImage f1 = strip.copy(w, 0, w, strip.height());
            const QImage f2 = strip.copy(2 * w, 0, w, strip.height());
            QVERIFY2(f0 != f1 && f1 != f2 && f0 != f2, name);
        }
    }

    // The client's events reach the labels and the bar; the bar is drawn as wide as worked out.
    void windowShowsProgress()
    {
        ManualClock clock;
        // The form takes the test's clock, so speeds can be checked exactly.
        TdldForm form(clock.clock());
        form.ShowForDownload(QStringLiteral("A clip with a long title"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(child<QLabel>(form, "caption")->text(), QStringLiteral("A clip with a long title"));

        auto *time = child<QLabel>(form, "time");
        auto *pbarfull = child<QLabel>(form, "pbarfull");
        // This is the same case as the first arithmetic row, now checked through the labels and
        // the bar.
        form.IdHTTP1WorkBegin(4194304);
        clock.nowMs += 4000;
        form.IdHTTP1Work(1048576);
        QCOMPARE(time->text(), QStringLiteral("256 KB/s 25 %"));
        QVERIFY(pbarfull->isVisible());
        QCOMPARE(pbarfull->geometry(), QRect(0, 0, 57, 10));

        // The clock has not moved, so 2048 KB over the same 4 s is 512 KB/s. The bar doubles to
        // 114.
        form.IdHTTP1Work(2097152);
        QCOMPARE(time->text(), QStringLiteral("512 KB/s 50 %"));
        QCOMPARE(pbarfull->geometry(), QRect(0, 0, 114, 10));

        // Drawn: the filled picture up to the bar's width, the empty one after it.
        const QImage window = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage filled = SkinPicture(QStringLiteral("download-bar-filled.svg"), QSize(228, 10)).toImage();
        const QImage empty = SkinPicture(QStringLiteral("download-bar-empty.svg"), QSize(228, 10)).toImage();
        const QPoint bar(10, 28);   // Panel3 in the window
        const int y = 5;
        // These are columns 60 and 112 of Panel3, both inside the 114-pixel filled part.
        QCOMPARE(window.pixel(bar + QPoint(60, y)), filled.pixel(60, y));
        QCOMPARE(window.pixel(bar + QPoint(112, y)), filled.pixel(112, y));
        // The empty picture sits at x = 1 in Panel3, so Panel3's column 150 is the picture's
        // column 149.
        QCOMPARE(window.pixel(bar + QPoint(150, y)), empty.pixel(149, y));
        // Without this, the colour checks above could pass even if the filled and empty pictures
        // were the same.
        QVERIFY(filled.pixel(60, y) != empty.pixel(59, y));

        // And the screen shows what the window drew.
        const auto onScreen = [&form] {
            QScreen *screen = form.screen();
            // The whole screen is grabbed and the window's rectangle is cut from it, using
            // coordinates relative to the screen's top-left corner.
            const QPoint at = form.mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
            return screen->grabWindow(0).toImage().copy(QRect(at, form.size())).convertToFormat(QImage::Format_RGB32);
        };
        // Retried because the window system may show the new frame some time after the window drew
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(onScreen() == window, kLong);
        const QString folder = QStringLiteral(VISTRELLA_TEST_BUILD_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        onScreen().save(folder + QStringLiteral("/download.png"));

        // A transfer that announces no size: an empty bar, the speed still counting.
        form.IdHTTP1WorkEnd();
        form.IdHTTP1WorkBegin(0);
        clock.nowMs += 2000;
        // 4096 bytes over 2 s is 2 KB/s.
        form.IdHTTP1Work(4096);
        QCOMPARE(time->text(), QStringLiteral("2 KB/s 0 %"));
        QCOMPARE(pbarfull->width(), 0);
    }

    // The rates are exact multiples of 1024: 12943360 / 1024 = 12640, and 996147200 / 1024 =
    // 972800.
    void fastSpeedShownWhole_data()
    {
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<QString>("text");
        QTest::newRow("12 MB/s") << qint64(12943360) << "12640 KB/s 100 %";
        QTest::newRow("100 MB/s") << qint64(104857600) << "102400 KB/s 100 %";
        QTest::newRow("950 MB/s") << qint64(996147200) << "972800 KB/s 100 %";
    }

    // The speed and percentage fit their label whole, in the room between the bar and the
    // cancel button.
    void fastSpeedShownWhole()
    {
        QFETCH(qint64, bytesPerSecond);
        QFETCH(QString, text);
        ManualClock clock;
        TdldForm form(clock.clock());
        form.ShowForDownload(QStringLiteral("Fast"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *time = child<QLabel>(form, "time");
        // Announcing two seconds' worth of bytes and receiving all of them after 2 s gives the
        // row's rate at 100 %, which is the widest text for that rate.
        form.IdHTTP1WorkBegin(bytesPerSecond * 2);
        clock.nowMs += 2000;
        form.IdHTTP1Work(bytesPerSecond * 2);
        QCOMPARE(time->text(), text);
        // The text must fit within the label's contents rect, not just its outer geometry.
        QVERIFY2(time->fontMetrics().horizontalAdvance(text) <= time->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px for %2 px").arg(time->fontMetrics().horizontalAdvance(text))
                                .arg(time->contentsRect().width())));
        // Beside the bar and the cancel button, not over them.
        QVERIFY(!time->geometry().intersects(child<QWidget>(form, "Panel3")->geometry()));
        // The label must stay clear of Panel3, Panel1 and the window's edges.
        QVERIFY(!time->geometry().intersects(child<QWidget>(form, "Panel1")->geometry()));
        QVERIFY(form.rect().contains(time->geometry()));
        const QString folder = QStringLiteral(VISTRELLA_TEST_BUILD_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        // The file name carries the rate, so each row leaves its own screenshot.
        form.grab().save(folder + QStringLiteral("/download-fast-%1.png").arg(bytesPerSecond));
    }

    // A title from the web that looks like markup is shown as written, not laid out.
    void titleShownAsWritten()
    {
        TdldForm form;
        const QString title = QStringLiteral("<i>Clip</i> &amp; <b>more</b>");
        form.ShowForDownload(title);
        auto *caption = child<QLabel>(form, "caption");
        // text() returns the raw string whether or not the label lays it out as markup, so this
        // alone proves nothing; the width check below does.
        QCOMPARE(caption->text(), title);
        // Laid out as markup, the title would read "Clip & more" and be narrower than the literal
        // characters. A size hint at least as wide as the literal text shows it was not laid out.
        const int literalWidth = QFontMetrics(caption->font()).horizontalAdvance(title);
        QVERIFY2(caption->sizeHint().width() >= literalWidth,
                 qPrintable(QStringLiteral("%1 < %2").arg(caption->sizeHint().width()).arg(literalWidth)));
    }

    // The strips under a real pointer: over (1), pressed (2), released (1), back on the
    // background (0); released away from the strip it does not cancel.
    void stripFrames_data()
    {
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("file");
        QTest::newRow("close") << "closebutton" << "download-close.svg";
        QTest::newRow("cancel") << "cancel" << "download-cancel.svg";
    }

    void stripFrames()
    {
        QFETCH(QString, strip);
        QFETCH(QString, file);

        TdldForm form;
        QSignalSpy cancelled(&form, &TdldForm::cancelClicked);
        form.ShowForDownload(QStringLiteral("Frames"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The strip is the wide picture; its parent panel is the one-frame window onto it.
        auto *button = form.findChild<TSkinImage *>(strip);
        auto *image1 = child<QWidget>(form, "Image1");
        QWidget *panel = button->parentWidget();

        // Starts with the pointer over the background, so the strip shows its resting frame.
        QTest::mouseMove(image1, QPoint(150, 40));
        QCOMPARE(frameOnShow(form, panel, file), 0);

        // The panel's centre is used because the strip is wider than its panel; only the part
        // inside the panel can be pointed at.
        const QPoint global = panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() / 2));
        QTest::mouseMove(button, button->mapFromGlobal(global));
        // Retried because the hover state may follow the move only after pending events run.
        QTRY_COMPARE_WITH_TIMEOUT(frameOnShow(form, panel, file), 1, kLong);

        QTest::mousePress(button, Qt::LeftButton, {}, button->mapFromGlobal(global));
        QCOMPARE(frameOnShow(form, panel, file), 2);

        // Let go beside the strip, over the background.
        const QPoint away = image1->mapToGlobal(QPoint(150, 40));
        // The release goes to the strip that took the press, but at a point over the background.
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(away));
        QCOMPARE(frameOnShow(form, panel, file), 1);
        QCOMPARE(cancelled.count(), 0);
        QVERIFY(form.isVisible());

        QTest::mouseMove(image1, QPoint(200, 44));
        // Retried for the same reason as the hover above.
        QTRY_COMPARE_WITH_TIMEOUT(frameOnShow(form, panel, file), 0, kLong);
    }

    // A click on either strip asks to cancel once and closes the window.
    void stripClickCancels_data()
    {
        QTest::addColumn<QString>("strip");
        QTest::newRow("close") << "closebutton";
        QTest::newRow("cancel") << "cancel";
    }

    void stripClickCancels()
    {
        QFETCH(QString, strip);
        TdldForm form;
        QSignalSpy cancelled(&form, &TdldForm::cancelClicked);
        bool visibleWhenAsked = false;
        // Runs when the signal is emitted and records whether the window was still shown at that
        // moment.
        connect(&form, &TdldForm::cancelClicked, &form, [&] { visibleWhenAsked = form.isVisible(); });
        form.ShowForDownload(QStringLiteral("Click"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        auto *button = form.findChild<TSkinImage *>(strip);
        QWidget *panel = button->parentWidget();
        // The panel's centre, as in the frames test, so press and release land on the visible
        // frame.
        const QPoint global = panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() / 2));
        QTest::mousePress(button, Qt::LeftButton, {}, button->mapFromGlobal(global));
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(global));
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(visibleWhenAsked);   // first the owner cancels, then the window closes
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kLong);
        // Checked again after the window closes, so closing must not emit the signal a second
        // time.
        QCOMPARE(cancelled.count(), 1);
    }

    // Shown on top without taking the focus from the window the user works in; centred the
    // first time, left where it was put afterwards.
    void showsWithoutActivation()
    {
        QWidget other;
        other.setGeometry(20, 20, 300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // The other window must be active before the form appears, or the check below would prove
        // nothing.
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), kLong);

        TdldForm form;
        form.ShowForDownload(QStringLiteral("Quietly"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Runs pending events so that any late activation of the form would have happened before
        // the checks.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(other.isActiveWindow());
        QVERIFY(!form.isActiveWindow());
        QCOMPARE(QApplication::activeWindow(), &other);

        const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        // Allows up to 2 pixels of difference, because halving odd sizes can leave the centres a
        // pixel apart.
        QVERIFY((form.geometry().center() - desktop.center()).manhattanLength() <= 2);

        form.close();
        // Moved while hidden. The next show must keep this place and not centre the window again.
        form.move(30, 40);
        form.ShowForDownload(QStringLiteral("Again"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.pos(), QPoint(30, 40));
        QCOMPARE(child<QLabel>(form, "caption")->text(), QStringLiteral("Again"));
    }

    // What the window tells the window manager when it appears (a bare X server has none to
    // act on it): keep it above the others, and do not give it the focus (a user time of 0).
    void asksWindowManagerForTopmostWithoutFocus()
    {
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        // The properties are X window properties read with xprop, so any other platform, or a
        // machine without xprop, skips.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || xprop.isEmpty())
            QSKIP("needs an X server and xprop");
        TdldForm form;
        form.ShowForDownload(QStringLiteral("Hints"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        const auto property = [&](const QString &window, const char *name) {
            QProcess run;
            // xprop prints the named property of the window with this id; the output is trimmed
            // before comparing.
            run.start(xprop, {QStringLiteral("-id"), window, QLatin1String(name)});
            run.waitForFinished(kLong);
            return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
        };
        // winId is passed as a decimal number.
        const QString window = QString::number(form.winId());
        QVERIFY2(property(window, "_NET_WM_STATE").contains(QLatin1String("_NET_WM_STATE_ABOVE")),
                 qPrintable(property(window, "_NET_WM_STATE")));
        // The user time may live on a helper window the main window names.
        QString timeWindow = window;
        // If the window names a helper window for its user time, xprop prints that window's hex
        // id, and the user time is read from there.
        const QRegularExpressionMatch named = QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)"))
                                                  .match(property(window, "_NET_WM_USER_TIME_WINDOW"));
        if (named.hasMatch())
            timeWindow = named.captured(1);
        // A user time of 0 asks the window manager not to give the window the focus.
        QCOMPARE(property(timeWindow, "_NET_WM_USER_TIME"), QStringLiteral("_NET_WM_USER_TIME(CARDINAL) = 0"));
    }

    // Dragging the background or the caption moves the window (followed by the program
    // where the window system does not do it, as on a bare X server).
    void dragMovesTheWindow_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QPoint>("grabAt");
        QTest::newRow("background") << "Image1" << QPoint(120, 42);
        QTest::newRow("caption") << "caption" << QPoint(60, 6);
    }

    void dragMovesTheWindow()
    {
        QFETCH(QString, handle);
        QFETCH(QPoint, grabAt);
        TdldForm form;
        form.ShowForDownload(QStringLiteral("Drag me"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Placed at a known position first, and waited for, so the expected end point is exact.
        form.move(100, 100);
        QTRY_COMPARE_WITH_TIMEOUT(form.pos(), QPoint(100, 100), kLong);

        auto *widget = form.findChild<QWidget *>(handle);
        const QPoint start = widget->mapToGlobal(grabAt);
        // Dragged 40 right and 25 down, so the window should end at (140, 125).
        const QPoint to = start + QPoint(40, 25);
        QTest::mousePress(widget, Qt::LeftButton, {}, grabAt);
        QTest::mouseMove(widget, widget->mapFromGlobal(to));
        // Retried because the move may be carried out by the window system rather than at once.
        QTRY_COMPARE_WITH_TIMEOUT(form.pos(), QPoint(140, 125), kLong);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(to));
        // Let go: the pointer no longer carries it.
        QTest::mouseMove(widget, widget->mapFromGlobal(to + QPoint(30, 30)));
        // After release the pointer keeps moving, but the window must not follow.
        QCOMPARE(form.pos(), QPoint(140, 125));
    }

    // The task bar entry learns the share done in whole percent, once per change, and loses
    // the bar when the window closes; a transfer without a size shows none.
    void taskBarProgressOnSessionBus()
    {
        PrivateBus bus;
        if (!bus.start())
            QSKIP("dbus-daemon is not available here");
        // Two named connections to the same private bus, so the signal really travels through the
        // daemon to a separate receiver.
        QDBusConnection sender = QDBusConnection::connectToBus(bus.address(), QStringLiteral("dl-sender"));
        QDBusConnection listening = QDBusConnection::connectToBus(bus.address(), QStringLiteral("dl-listener"));
        QVERIFY(sender.isConnected());
        QVERIFY(listening.isConnected());
        LauncherListener listener;
        // An empty service name accepts the signal from any sender on this path and interface.
        QVERIFY(listening.connect(QString(), QLatin1String(LauncherProgress::ObjectPath),
                                  QLatin1String(LauncherProgress::Interface), QStringLiteral("Update"),
                                  &listener, SLOT(onUpdate(QString, QVariantMap))));

        {
            ManualClock clock;
            TdldForm form(clock.clock());
            form.taskBarProgress().UseBus(sender);
            form.ShowForDownload(QStringLiteral("On the task bar"));
            QVERIFY(QTest::qWaitForWindowExposed(&form));

            // A size of 0 gives no share to show, so the first transfer sends nothing.
            form.IdHTTP1WorkBegin(0);   // a transfer without a size: nothing to show
            form.IdHTTP1Work(100);
            form.IdHTTP1WorkEnd();
            form.IdHTTP1WorkBegin(1000);
            // 250 of 1000 is 25 %, sent as 0.25. 251 is still 25 %, so nothing is sent; 500 sends
            // 0.5. Closing sends 0 with the bar hidden, which makes three updates.
            form.IdHTTP1Work(250);
            form.IdHTTP1Work(251);      // still 25 %
            form.IdHTTP1Work(500);
            form.close();
            QTRY_COMPARE_WITH_TIMEOUT(listener.updates.size(), 3, kLong);
        }
        // Nothing more arrives: give the bus a round trip to deliver any stray signal.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        // A reply on each connection means the daemon has handled everything sent before it, and
        // the listener has read everything delivered before the reply. processEvents then runs any
        // queued slot.
        QCOMPARE(sender.call(ping).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(listening.call(ping).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
        QCOMPARE(listener.updates.size(), 3);

        // These are exact binary fractions, so comparing the doubles directly is exact.
        const double progress[] = {0.25, 0.5, 0.0};
        const bool visible[] = {true, true, false};
        for (int i = 0; i < 3; ++i) {
            const LauncherListener::Update &u = listener.updates.at(i);
            QCOMPARE(u.appUri, QStringLiteral("application://vistrella.desktop"));
            QVERIFY(u.hasBoth);
            QCOMPARE(u.progress, progress[i]);
            QCOMPARE(u.visible, visible[i]);
        }
        // The named connections are removed so their names do not stay registered after the test.
        QDBusConnection::disconnectFromBus(QStringLiteral("dl-sender"));
        QDBusConnection::disconnectFromBus(QStringLiteral("dl-listener"));
    }

    // Without a bus the window works as ever and nothing complains.
    void noBusNoFailure()
    {
        // Any warning that mentions a bus fails the test, whatever its case.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("bus"), QRegularExpression::CaseInsensitiveOption));
        // The path does not exist, so the connection is expected to fail.
        const QDBusConnection none = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/vistrella-test-bus"), QStringLiteral("dl-none"));
        QVERIFY(!none.isConnected());

        LauncherProgress launcher(none);
        // With no bus connection, Show is expected to report failure and leave nothing shown. Hide
        // is still expected to report success.
        QVERIFY(!launcher.Show(0.5));
        QVERIFY(!launcher.shown());
        QVERIFY(launcher.Hide());

        TdldForm form;
        form.taskBarProgress().UseBus(none);
        form.ShowForDownload(QStringLiteral("No bus"));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.IdHTTP1WorkBegin(100);
        form.IdHTTP1Work(50);
        // Progress in the window is unaffected: 50 of 100 is 50 %, and no time has passed, so the
        // speed is 0.
        QCOMPARE(child<QLabel>(form, "time")->text(), QStringLiteral("0 KB/s 50 %"));
        form.close();
        QVERIFY(!form.isVisible());
        QDBusConnection::disconnectFromBus(QStringLiteral("dl-none"));
    }
};

// Creates the application object and runs every test slot. The moc include below is needed because
// both QObject classes are declared in this source file.
QTEST_MAIN(DownloadFormTest)
#include "tst_downloadform.moc"
