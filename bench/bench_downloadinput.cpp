// How long the program holds back user input while a download waits for the network
// (run on a display, e.g. under xvfb-run). A key press goes to the main window through
// the X server shortly after each wait begins; the time it takes to arrive is the time
// input was held.
//  1. the "download" command against a host that takes the connection and never answers
//     (the link check before the download);
//  2. a finished download whose picture comes a byte every 2.5 s (12 bytes: 30 s).
// Each is also measured for the blocking waits the program used before: the link check
// that waits on the calling thread, and a picture fetch that waits on it with the idle
// clock. Goal: the program's own figures stay under 100 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cstdio>

#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "downloads/DownloadClient.h"
#include "downloads/DownloadSession.h"
#include "common/WindowInput.h"
#include "platform/LinkCheck.h"
#include "platform/ReplyWait.h"
#include "shell/MainForm.h"

namespace {

// Sends a key press to window 100 ms from now, runs work, then waits for the press to
// arrive; the milliseconds it was held.
qint64 HeldWhile(QWidget *window, const std::function<void()> &work)
{
    WindowInput input;
    if (!input.ready())
        return -1;
    QTimer::singleShot(100, window, [&] { input.press(window); });
    work();
    QElapsedTimer limit;
    limit.start();
    while (!input.arrived() && limit.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return input.arrived() ? input.heldMs() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/never.avi"), HttpResponse::silent());
    server.serve(QStringLiteral("/video.flv"), HttpResponse::text(QByteArray(5000, 'v'), "video/x-flv"));
    server.serve(QStringLiteral("/drip.jpg"), HttpResponse::throttled(QByteArray(12, 'j'), 1, 2500, "image/jpeg"));
    BoxRecorder boxes;
    ProgramFixture program(false);
    TMainForm *main = program.main();
    DownloadSession &session = main->downloads();
    const QString never = server.url(QStringLiteral("/never.avi"));
    const QString drip = server.url(QStringLiteral("/drip.jpg"));

    const qint64 checkBlocking = HeldWhile(main, [&] { CheckLinkStatus(never, 30000); });
    const qint64 checkCommand = HeldWhile(main, [&] {
        main->PlayerFSCommand(QStringLiteral("download"), never + QStringLiteral("||-||Never"));
    });
    session.CancelDownload();

    const qint64 pictureBlocking = HeldWhile(main, [&] {
        QNetworkAccessManager client;
        PrepareDownloadClient(client);
        std::unique_ptr<QNetworkReply> reply(client.get(DownloadRequest(drip)));
        WaitForReply(*reply, {60000, ReplyClock::Idle, false});
    });
    session.DownloadThumbnail = true;
    session.DownloadActive = true;
    session.setCancelRequested(false);
    session.Start({server.url(QStringLiteral("/video.flv")), drip, QStringLiteral("Drip")});
    // From the moment the picture is asked for.
    QElapsedTimer limit;
    limit.start();
    while (!session.fetchingThumbnail() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 pictureSession = HeldWhile(main, [] {});
    QElapsedTimer ending;
    ending.start();
    while (session.workerAlive() && ending.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    std::printf("input held, link check of a host that never answers:\n");
    std::printf("  blocking check on the window's thread: %lld ms\n", static_cast<long long>(checkBlocking));
    std::printf("  the \"download\" command:               %lld ms\n", static_cast<long long>(checkCommand));
    std::printf("input held, picture dripping a byte every 2.5 s:\n");
    std::printf("  blocking fetch on the window's thread: %lld ms\n", static_cast<long long>(pictureBlocking));
    std::printf("  the download's picture step:           %lld ms (the step ended after %lld ms)\n",
                static_cast<long long>(pictureSession), static_cast<long long>(ending.elapsed()));
    const bool met = checkCommand >= 0 && checkCommand < 100 && pictureSession >= 0 && pictureSession < 100;
    std::printf("goal (under 100 ms): %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
