// The program's message boxes and file choices, shown for real on the X server: whom they
// belong to, where they stack against the program's windows that stay on top (the main
// window with "Always On Top", the download window), and how they show text that came
// from outside.
//
// Without a window manager (as under a bare virtual display) nothing enforces the band of
// windows that stay on top. What the test sees then is what a window manager acts on: the
// box's owner (WM_TRANSIENT_FOR), its stays-on-top state (_NET_WM_STATE_ABOVE), and the
// stacking order the X server keeps (XQueryTree), in which the box must be above the
// program's other windows and have its buttons uncovered. With a window manager running,
// the order is the one it keeps (_NET_CLIENT_LIST_STACKING).
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <functional>

#include "common/ProgramFixture.h"
#include "downloads/DownloadForm.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "shell/OwnedWindows.h"
#include "windows/LogForm.h"

namespace {

constexpr int kLong = 20000;

// What the X server knows of the top-level windows, through a connection of the test's own.
class XServerView
{
public:
    XServerView()
    {
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(connection_))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
    }
    ~XServerView() { xcb_disconnect(connection_); }
    bool available() const { return root_ != 0; }

    // The top-level windows, bottom to top: as a window manager keeps them, when one runs
    // (_NET_CLIENT_LIST_STACKING), else the root's children.
    QList<xcb_window_t> stacking() const
    {
        QList<xcb_window_t> order;
        for (quint32 window : property(root_, atom("_NET_CLIENT_LIST_STACKING"), 4096))
            order.append(window);
        if (!order.isEmpty())
            return order;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree)
            return order;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            order.append(children[i]);
        free(tree);
        return order;
    }

    xcb_window_t transientFor(xcb_window_t window) const
    {
        const QList<quint32> values = property(window, atom("WM_TRANSIENT_FOR"));
        return values.isEmpty() ? 0 : values.first();
    }

    bool statesAbove(xcb_window_t window) const
    {
        return property(window, atom("_NET_WM_STATE")).contains(atom("_NET_WM_STATE_ABOVE"));
    }

private:
    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        free(reply);
        return value;
    }

    // A property of 32-bit values (windows, atoms).
    QList<quint32> property(xcb_window_t window, xcb_atom_t name, uint32_t longest = 64) const
    {
        QList<quint32> values;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, longest), nullptr);
        if (!reply)
            return values;
        if (reply->format == 32) {
            const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                values.append(data[i]);
        }
        free(reply);
        return values;
    }

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// Waits, while a dialog runs, for it to be on the screen; then `look` inspects it and
// `answer` closes it as a person would. Neither runs if no dialog came within the deadline.
template <typename Dialog>
class DialogWatch : public QObject
{
public:
    DialogWatch(std::function<bool(Dialog *)> ready, std::function<void(Dialog *)> look,
                std::function<void(Dialog *)> answer)
        : ready_(std::move(ready)), look_(std::move(look)), answer_(std::move(answer))
    {
        clock_.start();
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &DialogWatch::poll);
        timer_.start();
    }
    bool seen = false;
    qint64 shownAfterMs = -1;   // from the watch's start to the dialog's first exposure

private:
    void poll()
    {
        Dialog *dialog = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<Dialog *>(window); candidate && candidate->isVisible())
                dialog = candidate;
        if (!dialog)
            return;
        const bool exposed = dialog->windowHandle() && dialog->windowHandle()->isExposed();
        if (exposed && shownAfterMs < 0)
            shownAfterMs = clock_.elapsed();
        // Past the deadline the dialog is looked at as it is, and closed.
        if (!(exposed && ready_(dialog)) && clock_.elapsed() < kLong)
            return;
        timer_.stop();
        seen = exposed;
        look_(dialog);
        answer_(dialog);
    }

    std::function<bool(Dialog *)> ready_;
    std::function<void(Dialog *)> look_;
    std::function<void(Dialog *)> answer_;
    QTimer timer_;
    QElapsedTimer clock_;
};

// Where a box stands against the program's other windows.
struct Standing {
    bool transientForMain = false;   // Qt's owner and the X server's WM_TRANSIENT_FOR: the
                                     // main window, or the window the box is expected to belong to
    bool staysOnTop = false;         // the flag and _NET_WM_STATE_ABOVE
    bool aboveOthers = false;        // above every other shown window of the program
    bool buttonsUncovered = false;   // no window of the program above it covers a button
    bool onScreen = false;           // the whole box within the screen
};

// The X window of a top-level window: its native window's, which is the one the window
// system knows (a widget's own id may name an earlier native window).
xcb_window_t xid(const QWidget *window)
{
    return xcb_window_t(window->windowHandle()->winId());
}

// The program's shown top-level windows other than `except`.
QList<QWidget *> otherShownWindows(const QWidget *except)
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != except && window->isVisible() && window->windowType() != Qt::ToolTip
            && window->windowType() != Qt::Popup && window->windowHandle())
            windows.append(window);
    return windows;
}

bool aboveOthers(const XServerView &x, const QWidget *dialog)
{
    const QList<xcb_window_t> order = x.stacking();
    const qsizetype at = order.indexOf(xid(dialog));
    if (at < 0)
        return false;
    for (const QWidget *other : otherShownWindows(dialog))
        if (order.indexOf(xid(other)) > at)
            return false;
    return true;
}

Standing standingOf(const XServerView &x, QWidget *dialog, const QWidget *owner, const QList<QAbstractButton *> &buttons)
{
    Standing s;
    const xcb_window_t id = xid(dialog);
    s.transientForMain = dialog->windowHandle()->transientParent() == owner->windowHandle()
                         && x.transientFor(id) == xid(owner);
    s.staysOnTop = dialog->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) && x.statesAbove(id);
    s.aboveOthers = aboveOthers(x, dialog);

    const QList<xcb_window_t> order = x.stacking();
    const qsizetype at = order.indexOf(id);
    s.buttonsUncovered = !buttons.isEmpty();
    for (const QAbstractButton *button : buttons) {
        const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
        for (const QWidget *other : otherShownWindows(dialog))
            if (order.indexOf(xid(other)) > at && other->frameGeometry().intersects(place))
                s.buttonsUncovered = false;
    }
    const QRect screen = dialog->screen()->geometry();
    s.onScreen = screen.contains(dialog->frameGeometry());
    return s;
}

} // namespace

class DialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs the X server");
        QVERIFY(x_.available());
        program_ = std::make_unique<ProgramFixture>(StartOptions{false, QString(), QString()});
    }

    void cleanupTestCase() { program_.reset(); }

    void init()
    {
        Dialogs::SetHandlerForTesting({});
        FolderDialogs::SetHandlerForTesting({});
    }

    void cleanup()
    {
        TMainForm *main = program_->main();
        if (main->AlwayOnTop1->isChecked())
            main->AlwayOnTop1->trigger();
        Forms().dldForm->hide();
        Forms().LogForm->hide();
    }

    void aBoxIsAboveTheWindowsItMustNotHideBehind_data()
    {
        QTest::addColumn<bool>("alwaysOnTop");
        QTest::addColumn<bool>("downloading");   // the download window on the screen
        QTest::addColumn<bool>("askedForMain");  // the box asked for with the main window
        QTest::addColumn<bool>("staysOnTop");    // the box must stay on top itself
        QTest::newRow("plain main window") << false << false << false << false;
        QTest::newRow("main window always on top") << true << false << false << true;
        QTest::newRow("asked for the main window, always on top") << true << false << true << true;
        QTest::newRow("while a download runs") << false << true << false << true;
        QTest::newRow("always on top while a download runs") << true << true << false << true;
    }

    void aBoxIsAboveTheWindowsItMustNotHideBehind()
    {
        QFETCH(bool, alwaysOnTop);
        QFETCH(bool, downloading);
        QFETCH(bool, askedForMain);
        QFETCH(bool, staysOnTop);
        TMainForm *main = program_->main();
        if (alwaysOnTop) {
            main->AlwayOnTop1->trigger();   // the menu item, as the user turns it on
            QVERIFY(main->AlwayOnTop1->isChecked());
            QVERIFY(main->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        }
        if (downloading) {
            Forms().dldForm->ShowForDownload(QStringLiteral("Holiday"));
            QVERIFY(QTest::qWaitForWindowExposed(Forms().dldForm, kLong));
        }
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main, kLong));

        Standing standing;
        DialogWatch<QMessageBox> watch(
            [this](QMessageBox *box) { return aboveOthers(x_, box); },
            [&](QMessageBox *box) { standing = standingOf(x_, box, main, box->buttons()); },
            [](QMessageBox *box) { QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton); });
        const Dialogs::Answer answer = Dialogs::Ask(
            askedForMain ? main : nullptr,
            {QStringLiteral("This will cancel your current download. Do you want to continue?"),
             QStringLiteral("Caution"), Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning});

        qInfo("owned by the main window %d, stays on top %d, above the program's windows %d, buttons uncovered %d",
              standing.transientForMain, standing.staysOnTop, standing.aboveOthers, standing.buttonsUncovered);
        QVERIFY(watch.seen);
        QCOMPARE(answer, Dialogs::Answer::Cancel);
        QVERIFY(standing.transientForMain);
        QCOMPARE(standing.staysOnTop, staysOnTop);
        QVERIFY(standing.aboveOthers);
        QVERIFY(standing.buttonsUncovered);
        QVERIFY(standing.onScreen);
    }

    void aBoxBelongsToTheWindowTheUserWorksIn()
    {
        // The log window, opened from the main window kept on top, is where the user works.
        TMainForm *main = program_->main();
        main->AlwayOnTop1->trigger();
        QWidget *log = Forms().LogForm;
        ShowOwnedWindow(log, main);
        QVERIFY(QTest::qWaitForWindowExposed(log, kLong));
        log->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(log, kLong));

        Standing standing;
        DialogWatch<QMessageBox> watch(
            [this](QMessageBox *box) { return aboveOthers(x_, box); },
            [&](QMessageBox *box) { standing = standingOf(x_, box, log, box->buttons()); },
            [](QMessageBox *box) { QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); });
        ReportFailure(QStringLiteral("Unable to write to /home/me/vistrella.ini: No space left on device"));

        QVERIFY(watch.seen);
        QVERIFY(standing.transientForMain);
        QVERIFY(standing.staysOnTop);
        QVERIFY(standing.aboveOthers);
        QVERIFY(standing.buttonsUncovered);
    }

    void aFolderChoiceIsAboveTheMainWindowOnTop()
    {
        TMainForm *main = program_->main();
        main->AlwayOnTop1->trigger();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main, kLong));
        QTemporaryDir start;

        Standing standing;
        DialogWatch<QFileDialog> watch(
            [this](QFileDialog *dialog) { return aboveOthers(x_, dialog); },
            [&](QFileDialog *dialog) { standing = standingOf(x_, dialog, main, dialog->findChildren<QAbstractButton *>()); },
            [](QFileDialog *dialog) { dialog->reject(); });
        const QString chosen = BrowseForFolder(QStringLiteral("Download folder"), start.path());

        QVERIFY(watch.seen);
        QVERIFY(chosen.isEmpty());
        QVERIFY(standing.transientForMain);
        QVERIFY(standing.staysOnTop);
        QVERIFY(standing.aboveOthers);
    }

    void outsideTextIsShownPlainAndShortened_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString note = QStringLiteral("\n... (shortened)");

        const QString page = QStringLiteral(
            "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1>"
            "<p>The proxy server received an invalid response.</p><img src=\"/logo.png\"></body></html>");
        QTest::newRow("an HTML error page") << QStringLiteral("The web service answered: ") + page
                                            << QStringLiteral("The web service answered: ") + page;

        QStringList lines{QStringLiteral("The web service answered:")};
        for (int i = 1; i <= 20000; ++i)
            lines.append(QStringLiteral("line %1 of the answer").arg(i));
        QTest::newRow("a 20,000-line answer") << lines.join(QLatin1Char('\n'))
                                              << lines.mid(0, 30).join(QLatin1Char('\n')) + note;

        const QString address = QStringLiteral("Vistrella could not read a video from http://www.example.test/")
                                + QString(5000, QLatin1Char('a'));
        QTest::newRow("an address of 5,000 characters") << address << address.left(2000) + note;

        // A long line fills several lines of the box and counts as many.
        QStringList wide;
        for (int i = 0; i < 20; ++i)
            wide.append(QString(200, QLatin1Char('a' + i)));
        QTest::newRow("long lines") << wide.join(QLatin1Char('\n')) << wide.mid(0, 10).join(QLatin1Char('\n')) + note;

        QTest::newRow("the program's own text") << QStringLiteral("Download complete!") << QStringLiteral("Download complete!");
        QTest::newRow("a path with markup characters") << QStringLiteral("/home/me/<b>Videos</b> can not be found!")
                                                       << QStringLiteral("/home/me/<b>Videos</b> can not be found!");
    }

    void outsideTextIsShownPlainAndShortened()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QString labelText;
        Qt::TextFormat format = Qt::AutoText;
        QRect boxPlace;
        QRect okPlace;
        QRect screen;
        DialogWatch<QMessageBox> watch(
            [](QMessageBox *) { return true; },
            [&](QMessageBox *box) {
                const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                if (label) {
                    labelText = label->text();
                    format = label->textFormat();
                }
                boxPlace = box->frameGeometry();
                okPlace = QRect(box->button(QMessageBox::Ok)->mapToGlobal(QPoint(0, 0)), box->button(QMessageBox::Ok)->size());
                screen = box->screen()->availableGeometry();
            },
            [](QMessageBox *box) { QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); });
        Dialogs::Notice(nullptr, text);

        QVERIFY(watch.seen);
        qInfo("the box was on the screen %lld ms after it was asked for (%dx%d)", watch.shownAfterMs,
              boxPlace.width(), boxPlace.height());
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(labelText, shown);
        QVERIFY2(boxPlace.height() <= screen.height() && boxPlace.width() <= screen.width(),
                 qPrintable(QStringLiteral("box %1x%2").arg(boxPlace.width()).arg(boxPlace.height())));
        QVERIFY(screen.contains(okPlace));
    }

    void theAnswererIsGivenWhatTheBoxShows()
    {
        QStringList lines;
        for (int i = 1; i <= 500; ++i)
            lines.append(QStringLiteral("row %1").arg(i));
        QStringList given;
        Dialogs::SetHandlerForTesting([&given](const Dialogs::Request &request) {
            given.append(request.text);
            return Dialogs::Answer::Ok;
        });
        ReportFailure(lines.join(QLatin1Char('\n')));
        Dialogs::Notice(nullptr, QStringLiteral("Download complete!"));
        QCOMPARE(given, (QStringList{lines.mid(0, 30).join(QLatin1Char('\n')) + QStringLiteral("\n... (shortened)"),
                                     QStringLiteral("Download complete!")}));
    }

private:
    XServerView x_;
    std::unique_ptr<ProgramFixture> program_;
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
