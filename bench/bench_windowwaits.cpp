// How long the window goes without taking the user's input while pages are fetched for it
// (run on a display, e.g. under xvfb-run). Three slow web servers stand in, as the proxy,
// for every site: one answers after 20 s, one sends the headers and then drips a byte a
// second (20 bytes), one takes the connection and never answers. Against each, these run
// one after the other:
//   - the router's own page (a Veoh page, chosen in the menu);
//   - a site link (a YouTube page, chosen in the menu);
//   - the download's address lookup (the "download" command on a YouTube page);
//   - the download's link check (the "download" command on a file's address);
//   - the wizard's requests: an online list, a Stage6 look-up, the login.
// While each runs, two instruments watch the window's thread: a 5 ms timer records the
// longest interval between its ticks (the event loop's gap), and a key press goes to the
// main window through the X server every 100 ms, recording the longest any press took to
// arrive (how long user input was held). "Before" is the same page fetched the way the
// window used to: the waiting TPageClient::Get of the window (CheckLinkStatus for the link
// check), which runs timers but leaves user input queued until the answer is complete.
// "Now" is the window's own step, watched for a few seconds and then ended with Stop (or
// by cancelling the download), so the benchmark does not wait for the server.
// Last, with a page on its way, the window is closed: the time until the program's event
// loop has returned and its windows are gone.
//
// Usage: bench_windowwaits [seconds each "now" case is watched (5)]
//                          [--before-ms N: the "before" with a client of its own whose
//                           deadline and transfer time-out are N ms, to save time]
// Goal: under 50 ms for every "now" figure.
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxy>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "downloads/DownloadSession.h"
#include "platform/LinkCheck.h"
#include "platform/PageClient.h"
#include "playback/MediaRouter.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "wizard/WizardForm.h"

namespace {

enum class Behaviour { Late, Drip, Never };

const char *BehaviourText(Behaviour behaviour)
{
    switch (behaviour) {
    case Behaviour::Late: return "answers after 20 s";
    case Behaviour::Drip: return "drips 1 byte/s (20)";
    case Behaviour::Never: return "never answers";
    }
    return "";
}

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// A web server on 127.0.0.1, on a thread of its own, that answers every request the same
// slow way, whatever its address; as the application proxy it stands in for every site.
// One request per connection; the answer closes it.
class SlowServer
{
public:
    static constexpr int LateMs = 20000;
    static constexpr int DripBytes = 20;

    explicit SlowServer(Behaviour behaviour)
        : behaviour_(behaviour)
    {
        home_ = new QObject;
        home_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(home_, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~SlowServer()
    {
        QMetaObject::invokeMethod(home_, [this] { delete home_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    SlowServer(const SlowServer &) = delete;
    SlowServer &operator=(const SlowServer &) = delete;

    Behaviour behaviour() const { return behaviour_; }
    QNetworkProxy proxy() const { return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port_); }
    int requests() const { return requests_; }
    int openConnections() const { return open_; }
    // When the client last closed a connection (ms since the epoch; 0: never).
    qint64 lastClosedAt() const { return lastClosedAt_; }

private:
    void listen()
    {
        auto *listener = new QTcpServer(home_);
        listener->listen(QHostAddress::LocalHost);
        port_ = listener->serverPort();
        QObject::connect(listener, &QTcpServer::newConnection, home_, [this, listener] {
            while (QTcpSocket *socket = listener->nextPendingConnection())
                take(socket);
        });
    }

    void take(QTcpSocket *socket)
    {
        ++open_;
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            const bool answering = head->contains("\r\n\r\n");
            *head += socket->readAll();
            if (!answering && head->contains("\r\n\r\n")) {
                ++requests_;
                answer(socket);
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --open_;
            lastClosedAt_ = NowMs();
            socket->deleteLater();
        });
    }

    static QByteArray Head(qint64 bodySize)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(bodySize)
               + "\r\nConnection: close\r\n\r\n";
    }

    void answer(QTcpSocket *socket)
    {
        static const QByteArray body = QByteArray("<p>slow page</p>").leftJustified(DripBytes, ' ');
        switch (behaviour_) {
        case Behaviour::Late:
            QTimer::singleShot(LateMs, socket, [socket] {
                socket->write(Head(body.size()) + body);
                socket->disconnectFromHost();
            });
            break;
        case Behaviour::Drip: {
            socket->write(Head(body.size()));
            auto *drip = new QTimer(socket);
            auto sent = std::make_shared<int>(0);
            QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, sent] {
                socket->write(body.mid((*sent)++, 1));
                if (*sent == body.size()) {
                    drip->stop();
                    socket->disconnectFromHost();
                }
            });
            drip->start(1000);
            break;
        }
        case Behaviour::Never:
            break;
        }
    }

    const Behaviour behaviour_;
    QThread thread_;
    QObject *home_ = nullptr; // lives on thread_
    quint16 port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<int> open_{0};
    std::atomic<qint64> lastClosedAt_{0};
};

// The instruments on the window's thread, while it lives: a 5 ms timer that records the
// longest interval between its ticks, and a key press (Shift: it types nothing into the
// field that has the keyboard) sent to a window through the X server every 100 ms, from a
// connection of its own, recording how long each took to arrive. A wait that holds user
// input back leaves the presses queued until it ends.
class LoopProbe : public QObject
{
public:
    explicit LoopProbe(QWidget *window)
        : window_(window)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        clock_.start();
        qApp->installEventFilter(this);
        tick_.setTimerType(Qt::PreciseTimer);
        connect(&tick_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            longestTick_ = qMax(longestTick_, now - lastTick_);
            lastTick_ = now;
        });
        tick_.start(5);
        connect(&press_, &QTimer::timeout, this, [this] { press(); });
        press_.start(100);
    }
    ~LoopProbe() override
    {
        qApp->removeEventFilter(this);
        if (connection_)
            xcb_disconnect(connection_);
    }

    bool ready() const { return connection_ && !xcb_connection_has_error(connection_); }
    void stopPressing() { press_.stop(); }
    bool allArrived() const { return sent_.isEmpty(); }
    qint64 longestTickGap() const { return longestTick_; }
    // The longest a press took to arrive; a press still on its way counts with its age.
    qint64 longestInputHeld() const
    {
        return sent_.isEmpty() ? longestHeld_ : qMax(longestHeld_, clock_.elapsed() - sent_.first());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && qobject_cast<QWindow *>(watched) && !sent_.isEmpty())
            longestHeld_ = qMax(longestHeld_, clock_.elapsed() - sent_.takeFirst());
        return false;
    }

private:
    void press()
    {
        if (!ready())
            return;
        xcb_key_press_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_KEY_PRESS;
        event.detail = 50; // the left Shift in the server's default key map
        event.time = XCB_CURRENT_TIME;
        event.root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        event.event = xcb_window_t(window_->window()->winId());
        event.same_screen = 1;
        xcb_send_event(connection_, 0, event.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(connection_);
        sent_.append(clock_.elapsed());
    }

    QWidget *window_;
    xcb_connection_t *connection_ = nullptr;
    QElapsedTimer clock_;
    QTimer tick_;
    QTimer press_;
    qint64 lastTick_ = 0;
    qint64 longestTick_ = 0;
    QList<qint64> sent_; // send times of the presses that have not arrived, oldest first
    qint64 longestHeld_ = 0;
};

// Runs the window's event loop (all events, user input included) for milliseconds.
void RunLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until done() holds or milliseconds have passed; whether it held.
bool RunLoopUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < milliseconds)
        RunLoop(10);
    return done();
}

struct Gaps
{
    qint64 input = -1; // the longest a key press was held (ms)
    qint64 loop = -1;  // the longest interval between the 5 ms timer's ticks (ms)
    qint64 took = 0;   // how long start() itself took
};

// Watches the window's thread while start() runs (it may wait) and for watchMs after it
// began, then until the presses sent meanwhile have arrived.
Gaps Measure(QWidget *window, const std::function<void()> &start, int watchMs)
{
    LoopProbe probe(window);
    if (!probe.ready())
        return {};
    QElapsedTimer clock;
    clock.start();
    start();
    Gaps gaps;
    gaps.took = clock.elapsed();
    RunLoop(int(qMax<qint64>(200, watchMs - clock.elapsed())));
    probe.stopPressing();
    RunLoopUntil([&] { return probe.allArrived(); }, 2000);
    gaps.input = probe.longestInputHeld();
    gaps.loop = probe.longestTickGap();
    return gaps;
}

struct Row
{
    QString what;
    Behaviour behaviour = Behaviour::Late;
    Gaps before;
    QString beforeNote;
    Gaps now;
    bool control = false;      // the idle window, no fetch: what the machine itself adds
    bool underWay = false;     // the step's request was still on its way when the watch ended
    qint64 droppedAfterMs = -1; // from the cancel until the server saw the connection close
};

// One of the window's steps, as the user starts and ends it.
struct Case
{
    QString what;
    QWidget *window = nullptr;          // where the user's keys go
    QString address;                    // what the "before" fetches
    bool linkCheck = false;             // the "before" is the blocking link check
    std::function<void()> prepare;      // what the user did before, not measured
    std::function<void()> start;        // the window's own step
    std::function<bool()> underWay;     // whether the step still waits for its page
    std::function<void()> cancel;       // the user's way of ending it
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int watchMs = 5000;
    int beforeMs = 0;
    QString only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--before-ms") == 0 && i + 1 < argc)
            beforeMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else if (std::atoi(argv[i]) > 0)
            watchMs = std::atoi(argv[i]) * 1000;
    }

    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    RunLoop(3000); // the menu scene settles after the window shows
    const QString veoh = QStringLiteral("http://www.veoh.com/videos/v2");
    const QString youtube = QStringLiteral("http://www.youtube.com/watch?v=abc");
    const QString file = QStringLiteral("http://files.example/clip.avi");

    auto cancelDownload = [main] {
        main->CancelDownload();
        RunLoopUntil([main] { return !main->downloads().workerAlive(); }, 30000);
    };
    QList<Case> cases{
        {QStringLiteral("router: Veoh page"), main, veoh, false, {}, [=] { main->PlayMedia(veoh); },
         [main] { return main->router().fetching(); }, [main] { main->StopClicked(); }},
        {QStringLiteral("site link: YouTube page"), main, youtube, false, {}, [=] { main->PlayMedia(youtube); },
         [main] { return main->router().fetching(); }, [main] { main->StopClicked(); }},
        {QStringLiteral("download: address lookup"), main, youtube, false, {},
         [=] { main->PlayerFSCommand(QStringLiteral("download"), youtube + QStringLiteral("||-||Title")); }, {},
         cancelDownload},
        {QStringLiteral("download: link check"), main, file, true, {},
         [=] { main->PlayerFSCommand(QStringLiteral("download"), file + QStringLiteral("||-||Clip")); }, {},
         cancelDownload},
    };

    // The wizard, open over the window, with an empty playlist of the user's to add to.
    Twizzard *wizard = Forms().wizzard;
    const QString playlist = program.programFolder() + QStringLiteral("data/playlists/bench list.vsl");
    wizard->addPlaylistEntry(playlist, true);
    const QString onlineList = QStringLiteral("http://lists.example/shows.xml");
    const QString stage6Page = QStringLiteral("http://stage6.divx.com/user/someone/video/1234567/a-clip");
    const QString login = QStringLiteral("http://www.vistrella.net/check.php?username=user&password=secret");
    auto showWizard = [main, wizard] {
        main->ShowWizard();
        if (!QTest::qWaitForWindowExposed(wizard, 10000))
            std::fprintf(stderr, "the wizard's window was not exposed\n");
    };
    auto wizardUnderWay = [wizard] { return wizard->RequestUnderWay(); };
    auto wizardCancel = [wizard] { wizard->CancelRequest(); };
    cases += {
        {QStringLiteral("wizard: online list"), wizard, onlineList, false, showWizard,
         [=] { wizard->loadItems(onlineList); }, wizardUnderWay, wizardCancel},
        {QStringLiteral("wizard: Stage6 look-up"), wizard, stage6Page, false,
         [=] {
             showWizard();
             wizard->playlists->setCurrentRow(int(wizard->PlaylistPaths().indexOf(playlist)));
             wizard->playlistsClick();
             wizard->SpeedButton4Click();
             wizard->PageControl1->setCurrentIndex(Twizzard::Stage6Tab);
             wizard->RadioButton1->click();
             wizard->Stage6->setText(stage6Page);
         },
         [=] { wizard->Button2Click(); }, wizardUnderWay, wizardCancel},
        {QStringLiteral("wizard: login"), wizard, login, false,
         [=] {
             showWizard();
             wizard->Edit1->setText(QStringLiteral("user"));
             wizard->Edit2->setText(QStringLiteral("secret"));
             wizard->CheckBox1->setChecked(false);
         },
         [=] { wizard->Button7Click(); }, wizardUnderWay, wizardCancel},
    };

    QList<Row> rows;
    for (Behaviour behaviour : {Behaviour::Late, Behaviour::Drip, Behaviour::Never}) {
        SlowServer server(behaviour);
        ScopedApplicationProxy proxy(server.proxy());
        // The same watch of the window with nothing on its way, for comparison on a busy
        // machine: the gaps the scheduler adds to any program.
        Row control;
        control.what = QStringLiteral("idle window (control)");
        control.behaviour = behaviour;
        control.control = true;
        control.now = Measure(main, [] {}, watchMs);
        rows.append(control);
        for (const Case &step : cases) {
            if (!step.what.contains(only))
                continue;
            Row row;
            row.what = step.what;
            row.behaviour = behaviour;
            std::fprintf(stderr, "%s, %s ...\n", qPrintable(step.what), BehaviourText(behaviour));

            // Before: the waiting fetch on the window's thread.
            if (step.prepare)
                step.prepare();
            row.before = Measure(step.window, [&] {
                try {
                    if (step.linkCheck) {
                        const int limit = beforeMs > 0 ? beforeMs : 30000;
                        row.beforeNote = QStringLiteral("CheckLinkStatus, %1 ms").arg(limit);
                        CheckLinkStatus(step.address, limit);
                    } else if (beforeMs > 0) {
                        TPageClient client;
                        client.setDeadline(beforeMs);
                        client.setTransferTimeout(beforeMs);
                        row.beforeNote = QStringLiteral("Get, cut at %1 ms").arg(beforeMs);
                        client.Get(step.address);
                    } else {
                        row.beforeNote = QStringLiteral("the window's Get");
                        main->IdHTTP2->Get(step.address);
                    }
                } catch (const std::exception &) {
                    // The time-out or the deadline ended it: what is measured is the wait.
                }
            }, 0);
            row.beforeNote += QStringLiteral(", waited %1 ms").arg(row.before.took);
            RunLoopUntil([&] { return server.openConnections() == 0; }, 5000);

            // Now: the window's own step, watched, then ended by the user.
            if (step.prepare)
                step.prepare();
            const int requestsBefore = server.requests();
            row.now = Measure(step.window, step.start, watchMs);
            row.underWay = server.requests() > requestsBefore && server.openConnections() > 0
                           && (!step.underWay || step.underWay());
            const qint64 cancelledAt = NowMs();
            step.cancel();
            if (RunLoopUntil([&] { return server.openConnections() == 0; }, 5000))
                row.droppedAfterMs = qMax<qint64>(0, server.lastClosedAt() - cancelledAt);
            rows.append(row);
        }
    }

    // Closing the window while a page is on its way: the program's own end is its event
    // loop returning (the window's close quits it) and then its windows going.
    qint64 quitMs = -1, endMs = -1, droppedMs = -1;
    {
        SlowServer server(Behaviour::Never);
        ScopedApplicationProxy proxy(server.proxy());
        main->PlayMedia(veoh);
        RunLoopUntil([&] { return server.openConnections() > 0; }, 5000);
        const bool underWay = main->router().fetching() && server.openConnections() > 0;
        QElapsedTimer closing;
        qint64 closedAt = 0;
        QTimer::singleShot(0, main, [&] {
            closedAt = NowMs();
            closing.start();
            main->close();
        });
        QTimer guard; // a close that does not end the loop is a failure, not a hang
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &app, [] { QCoreApplication::exit(2); });
        guard.start(30000);
        const int exitCode = QApplication::exec();
        quitMs = exitCode == 0 ? closing.elapsed() : -1;
        program.Close();
        endMs = closing.elapsed();
        if (RunLoopUntil([&] { return server.openConnections() == 0; }, 5000))
            droppedMs = qMax<qint64>(0, server.lastClosedAt() - closedAt);
        if (!underWay)
            quitMs = -1;
    }

    auto number = [](qint64 value) { return value < 0 ? QStringLiteral("-") : QString::number(value); };
    std::printf("\nThe window's thread while pages are fetched (ms); 'now' watched for %d ms, then cancelled.\n",
                watchMs);
    std::printf("input held: longest a key press through the X server took to arrive;\n"
                "loop gap: longest interval between the ticks of a 5 ms timer;\n"
                "idle window (control): the same watch with nothing on its way (not counted in the goal).\n\n");
    std::printf("%-26s %-20s %12s %10s %12s %10s %9s %9s %-5s  %s\n", "case", "server", "before:input", "before:loop",
                "now:input", "now:loop", "under way", "dropped", "goal", "before measured as");
    bool met = true;
    for (const Row &row : rows) {
        const bool rowMet = row.now.input >= 0 && row.now.input < 50 && row.now.loop >= 0 && row.now.loop < 50
                            && (row.underWay || row.control);
        if (!row.control)
            met = met && rowMet;
        std::printf("%-26s %-20s %12s %10s %12s %10s %9s %9s %-5s  %s\n", qPrintable(row.what),
                    BehaviourText(row.behaviour), qPrintable(number(row.before.input)),
                    qPrintable(number(row.before.loop)), qPrintable(number(row.now.input)),
                    qPrintable(number(row.now.loop)), row.control ? "-" : row.underWay ? "yes" : "NO",
                    qPrintable(number(row.droppedAfterMs)), rowMet ? "met" : "MISS", qPrintable(row.beforeNote));
    }
    std::printf("\nclosing the window with a page on its way (server never answers):\n");
    std::printf("  event loop returned after %s ms, windows gone after %s ms, request dropped after %s ms\n",
                qPrintable(number(quitMs)), qPrintable(number(endMs)), qPrintable(number(droppedMs)));
    // A choice the user ended says nothing afterwards; a box here is worth a look.
    std::printf("message boxes shown: %d\n", int(boxes.texts.size()));
    for (const QString &text : std::as_const(boxes.texts))
        std::printf("  %s\n", qPrintable(text));
    const bool closeMet = quitMs >= 0 && endMs < 1000;
    std::printf("goal (every 'now' under 50 ms while the request is under way; the close within 1 s): %s\n",
                met && closeMet ? "met" : "missed");
    return met && closeMet ? 0 : 1;
}
