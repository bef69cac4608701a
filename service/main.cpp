// vistrella-service: the web service the player's version check and menu talk to.
#include "AccountEndpoints.h"
#include "AccountStore.h"
#include "CatalogueStore.h"
#include "DemoCatalogue.h"
#include "ListStore.h"
#include "PasswordHash.h"
#include "RequestLog.h"
#include "ServiceDatabase.h"
#include "ServiceOptions.h"
#include "ServiceServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a local socket pair, -1 until main makes it. The signal handler writes into the
// first end and the event loop reads the second; this works because a socket pair carries bytes
// both ways.
int stopPipe[2] = {-1, -1};

// Only a write is safe in a signal handler; the event loop does the rest.
void onStopSignal(int)
{
    const char byte = 1;
    // The result is not checked; the byte serves only to wake the notifier that main sets up.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[0], &byte, 1);
}

void say(FILE *to, const QString &text)
{
    // Each line is flushed at once, so a process reading the pipe sees it without waiting for the
    // buffer. The "listening" line depends on this.
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Descriptors kept for the database, media files and logs beside the connections.
constexpr rlim_t kSpareDescriptors = 64;

// Every connection holds a descriptor: the soft limit is raised as far as the system lets
// a user, and connections are capped below it.
void fitConnectionsToDescriptors(ConnectionLimits &limits)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // With no limit there is nothing to fit the connections to.
    if (limit.rlim_cur == RLIM_INFINITY)
        return;
    // A limit of 1024 leaves room for 960 connections. A limit of 100 is not above 128, so half of
    // it is used, leaving 50.
    const rlim_t room = limit.rlim_cur > 2 * kSpareDescriptors ? limit.rlim_cur - kSpareDescriptors : limit.rlim_cur / 2;
    if (rlim_t(limits.maxConnections) > room) {
        limits.maxConnections = int(room);
        say(stderr, QStringLiteral("vistrella-service: at most %1 connections at once (the descriptor limit is %2)")
                        .arg(limits.maxConnections)
                        .arg(qulonglong(limit.rlim_cur)));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vistrella-service"));

    ServiceOptions options;
    QString error;
    bool help = false;
    // The program name is skipped. A request for help also makes parsing fail, but it prints the
    // usage and exits with 0; any other error exits with 2.
    if (!ParseServiceOptions(app.arguments().mid(1), options, error, help)) {
        if (help) {
            std::fputs(ServiceUsage().toLocal8Bit().constData(), stdout);
            return 0;
        }
        say(stderr, QStringLiteral("vistrella-service: ") + error);
        return 2;
    }

    fitConnectionsToDescriptors(options.limits);

    ServiceDatabase database;
    bool opened = false;
    // When the options name a database, its password is read first. Without one, the database
    // opens in the data folder.
    if (options.database) {
        QString password;
        if (!ReadDatabasePassword(options, password, error)) {
            say(stderr, QStringLiteral("vistrella-service: ") + error);
            return 1;
        }
        opened = database.open(*options.database, password, &error);
    } else {
        opened = database.open(options.dataFolder, &error);
    }
    if (!opened) {
        say(stderr, QStringLiteral("vistrella-service: ") + error);
        return 1;
    }
    CatalogueStore store(database);
    // The demo catalogue is made before the server starts, so it is in place for the first
    // request.
    if (options.demo && !DemoCatalogue::ensure(database, store, options.dataFolder, options.ffmpeg,
                                                        options.listingAddresses, &error)) {
        say(stderr, QStringLiteral("vistrella-service: cannot make the demo catalogue: ") + error);
        return 1;
    }

    // The hashing library is readied before the account store is made.
    if (!PasswordHash::initialise()) {
        say(stderr, QStringLiteral("vistrella-service: cannot ready the password hashing library"));
        return 1;
    }
    LoginPolicy loginPolicy;
    loginPolicy.firstWaitMs = options.loginWaitMs;
    loginPolicy.longestAccountWaitMs = options.accountWaitMaxMs;
    AccountStore accounts(database, loginPolicy);
    ListStore lists(database);
    AccountEndpoints accountEndpoints(accounts, lists);

    ServiceServer server(options, store);
    server.setAccountEndpoints(&accountEndpoints);
    if (!server.start(&error)) {
        say(stderr, QStringLiteral("vistrella-service: ") + error);
        return 1;
    }

    // The pair is made before the handlers are installed, so a signal never writes to a descriptor
    // of -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) {
        say(stderr, QStringLiteral("vistrella-service: cannot set up signal handling"));
        return 1;
    }
    QSocketNotifier stopNotifier(stopPipe[1], QSocketNotifier::Read);
    // On a stop signal: drain the byte, flush the request log, stop the server and leave the event
    // loop.
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(stopPipe[1], &byte, 1);
        FlushRequestLog();
        say(stderr, QStringLiteral("vistrella-service: stopping"));
        server.stop();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts carry on rather than fail.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // The one line a caller reads to learn where the service is.
    say(stdout, QStringLiteral("listening ") + server.baseUrl());

    const int code = app.exec();
    // The log is flushed again after the loop ends, then the database is closed.
    FlushRequestLog();
    database.close();
    say(stderr, QStringLiteral("vistrella-service: stopped"));
    return code;
}
