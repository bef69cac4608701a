// The web service's featured answer under load, beside nginx serving the same bytes as a
// static file: 50 kept-alive clients for N seconds against each, taking turns (service,
// nginx, service, nginx, ...), medians of requests a second and of p50/p99 latency.
// Goal: the service answers at least half as many requests a second as nginx.
//
//   bench_service [seconds per round = 5] [rounds = 3] [clients = 50]
//
// BENCH_SERVICE_PROGRAM=<path> measures another build of the service instead of this one's.
// Needs nginx (Debian package nginx); it runs unprivileged with its own configuration in
// a private folder. The service runs with a private data folder (the demo catalogue is made
// on the first start, which takes a while).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The path the service answers the featured request at; nginx's copy of the answer is written
// under the same path, so both servers get the identical request.
const char kRequestPath[] = "/vistrella/backend/request_new.php";
// What the menu posts for its featured screen: a request with no field set.
const char kFeaturedBody[] = "<request>\n</request>";

// Builds the one HTTP/1.1 request every client sends; Content-Length is taken from the body, so it
// stays right if the body changes (here 9 + 1 + 10 = 20 bytes).
std::string featuredRequest()
{
    const std::string body = kFeaturedBody;
    return std::string("POST ") + kRequestPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
           + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Where a complete answer ends in what has arrived, or 0 while it is incomplete; sets the
// status, the body and whether the server closes after it.
size_t answerEnd(const std::string &in, int &status, size_t &bodyStart, size_t &bodyLength, bool &closes)
{
    // Without the blank line that ends the headers nothing can be judged yet, so 0 means keep
    // reading.
    const size_t headEnd = in.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    // The status code begins at offset 9, after "HTTP/1.1 ": for "HTTP/1.1 200 OK", atoi reads
    // 200. Input of 12 bytes or fewer leaves it 0.
    status = in.size() > 12 ? std::atoi(in.c_str() + 9) : 0;
    bodyLength = 0;
    closes = false;
    // line holds the CRLF that ends the previous line, and each header starts two bytes after it;
    // the loop stops when line reaches headEnd, which is the CRLF ending the last header.
    size_t line = in.find("\r\n");
    while (line < headEnd) {
        const size_t next = in.find("\r\n", line + 2);
        const std::string header = in.substr(line + 2, next - line - 2);
        std::string lower = header;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // Header names are matched without regard to case on a lowered copy, while the number is
        // read from the original; 15 is the length of "content-length:", and strtoull skips the
        // space after it.
        if (lower.rfind("content-length:", 0) == 0)
            bodyLength = std::strtoull(header.c_str() + 15, nullptr, 10);
        else if (lower.rfind("connection:", 0) == 0 && lower.find("close") != std::string::npos)
            closes = true;
        line = next;
    }
    // Worked: if the blank line starts at offset 96, bodyStart is 100; with Content-Length 20 the
    // answer is complete once 120 bytes are in, and 120 is returned. A missing Content-Length
    // counts as an empty body.
    bodyStart = headEnd + 4;
    return in.size() >= bodyStart + bodyLength ? bodyStart + bodyLength : 0;
}

// One request and its whole answer, blocking: how the benchmark learns the featured bytes.
std::string fetchOnce(quint16 port, int *statusOut)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    // connectTo leaves the socket nonblocking; clearing O_NONBLOCK makes send and recv wait, so
    // the loop below needs no polling.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const std::string request = featuredRequest();
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        ::close(fd);
        return {};
    }
    std::string in;
    char buffer[65536];
    int status = 0;
    size_t bodyStart = 0, bodyLength = 0;
    bool closes = false;
    for (;;) {
        // Reads until answerEnd reports a whole answer, or until the peer closes or an error ends
        // the read.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        in.append(buffer, size_t(n));
        if (answerEnd(in, status, bodyStart, bodyLength, closes))
            break;
    }
    ::close(fd);
    *statusOut = status;
    // Returns the body only, cut at the offsets answerEnd last set; a status of 0, meaning no
    // headers were seen, gives an empty string.
    return status ? in.substr(bodyStart, bodyLength) : std::string();
}

// Totals of one load run; answered and latencyMicros grow together, with one latency for each
// correct answer.
struct Result
{
    // Measured wall time of the run, which can pass the requested time by up to one epoll_wait
    // timeout plus the handling of its events.
    double seconds = 0;
    qint64 answered = 0;
    qint64 failures = 0;     // wrong status or body length, or a broken connection
    qint64 reconnects = 0;   // connections the server closed between answers
    std::vector<uint32_t> latencyMicros;

    double perSecond() const { return seconds > 0 ? answered / seconds : 0; }
    // Nearest-rank percentile on a copy, so the stored latencies keep their order: 1000 latencies
    // at p 0.99 give k 990, the 991st smallest, and the min keeps p 1.0 inside the vector.
    // nth_element orders the copy only far enough to place element k.
    double percentileMs(double p) const
    {
        if (latencyMicros.empty())
            return 0;
        std::vector<uint32_t> sorted = latencyMicros;
        const size_t k = std::min(sorted.size() - 1, size_t(p * double(sorted.size())));
        std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(k), sorted.end());
        return sorted[k] / 1000.0;
    }
};

// Clients that each send the next request as soon as the last answer is in, on kept-alive
// connections, for the given time; one thread and epoll, so that the load generator costs
// little of the machine the servers share.
Result load(quint16 port, int clients, double seconds, size_t expectedLength)
{
    // Per-connection state: the bytes received since the current request went out, how much of
    // that request is written, and when it started.
    struct Client
    {
        int fd = -1;
        std::string in;
        size_t sent = 0;
        Clock::time_point started;
    };
    const std::string request = featuredRequest();
    Result result;
    // One epoll set for all clients; each event carries the client's index in data.u64, which maps
    // it back into all.
    const int poll = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Client> all(static_cast<size_t>(clients));

    // Writes what is left of the request and returns false only on a real error; EAGAIN just means
    // the rest goes out on a later EPOLLOUT.
    const auto send = [&](size_t i) {
        Client &c = all[i];
        const ssize_t n = ::send(c.fd, request.data() + c.sent, request.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0)
            c.sent += size_t(n);
        return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    };
    // Connects client i afresh and registers it for reading and writing; the latency of its first
    // request includes the connect.
    const auto open = [&](size_t i) {
        Client &c = all[i];
        c.fd = connectTo(port);
        c.in.clear();
        c.sent = 0;
        c.started = Clock::now();
        epoll_event event{};
        // Without EPOLLET the events are level-triggered, so EPOLLOUT keeps firing while the
        // socket is writable; the sent < size check below stops a finished request from being sent
        // again.
        event.events = EPOLLIN | EPOLLOUT;
        event.data.u64 = i;
        ::epoll_ctl(poll, EPOLL_CTL_ADD, c.fd, &event);
    };
    const auto close = [&](size_t i) {
        ::epoll_ctl(poll, EPOLL_CTL_DEL, all[i].fd, nullptr);
        ::close(all[i].fd);
        all[i].fd = -1;
    };

    // About a million slots, so pushing latencies rarely reallocates inside the timed loop.
    result.latencyMicros.reserve(1 << 20);
    for (size_t i = 0; i < all.size(); ++i)
        open(i);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    epoll_event events[256];
    char buffer[65536];
    while (Clock::now() < end) {
        // The 50 ms timeout lets the loop notice the end time even when no event arrives.
        const int ready = ::epoll_wait(poll, events, 256, 50);
        for (int e = 0; e < ready; ++e) {
            const size_t i = events[e].data.u64;
            Client &c = all[i];
            if (c.fd < 0)
                continue;
            if ((events[e].events & EPOLLOUT) && c.sent < request.size() && !send(i)) {
                ++result.failures;
                close(i);
                open(i);
                continue;
            }
            if (!(events[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
                continue;
            bool broken = false;
            // Drains the socket until EAGAIN. A zero read (the peer closed) or any other error
            // marks the connection broken, and the bytes already read are kept.
            for (;;) {
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    c.in.append(buffer, size_t(n));
                    continue;
                }
                broken = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            int status = 0;
            size_t bodyStart = 0, bodyLength = 0;
            bool closes = false;
            // Each connection has only one request outstanding, so bytes past the first answer, a
            // status other than 200, or a body length other than the featured answer's all count
            // as failures.
            const size_t used = answerEnd(c.in, status, bodyStart, bodyLength, closes);
            if (used) {
                const Clock::time_point now = Clock::now();
                if (status == 200 && bodyLength == expectedLength && c.in.size() == used) {
                    ++result.answered;
                    result.latencyMicros.push_back(
                        uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(now - c.started).count()));
                } else {
                    ++result.failures;
                }
                // A server that announces close, or has already closed, gets a fresh connection,
                // counted as a reconnect; the answer itself was already judged above.
                if (closes || broken) {
                    ++result.reconnects;
                    close(i);
                    open(i);
                } else {
                    c.in.clear();
                    c.sent = 0;
                    // The next request's latency is timed from here; a partial write is finished
                    // by later EPOLLOUT events.
                    c.started = now;
                    if (!send(i)) {
                        ++result.failures;
                        close(i);
                        open(i);
                    }
                }
            } else if (broken) {
                // A connection that ends before a whole answer arrives is a failure and is
                // replaced.
                ++result.failures;
                close(i);
                open(i);
            }
        }
    }
    // Taken before the clients are closed, so closing does not count toward the rate.
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].fd >= 0)
            close(i);
    }
    ::close(poll);
    return result;
}

// Lets the system choose an unused port by listening on port 0; the probe closes when the function
// returns, which leaves the port free for nginx. serverPort gives 0 if listening failed.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Repeats the featured request every 100 ms, for up to 30 s while the process runs, until an
// answer has status 200; that answer's body is left in body.
bool waitForAnswer(quint16 port, QProcess &process, std::string *body)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && process.state() == QProcess::Running) {
        int status = 0;
        *body = fetchOnce(port, &status);
        if (status == 200)
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool startService(QProcess &service, const QString &folder, quint16 *port)
{
    // Another build of the service may be measured in its place, to compare two versions.
    const QString other = qEnvironmentVariable("BENCH_SERVICE_PROGRAM");
    service.setProgram(other.isEmpty() ? QStringLiteral(VISTRELLA_SERVICE_BIN) : other);
    // Port 0 lets the service pick its own port, which it reports on standard output and
    // startService reads from there.
    service.setArguments({"--data", folder + "/data", "--listen", "127.0.0.1:0"});
    // A log line per request, as in use; written to a file so nobody has to drain a pipe.
    service.setStandardErrorFile(folder + "/service.log");
    service.start();
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // Allows up to five minutes because the first start builds the demo catalogue; the loop ends
    // early if the service exits.
    while (timer.elapsed() < 300000 && service.state() != QProcess::NotRunning) {
        service.waitForReadyRead(1000);
        out += service.readAllStandardOutput();
        const qsizetype at = out.indexOf("listening http://127.0.0.1:");
        const qsizetype end = out.indexOf('\n', at);
        if (at >= 0 && end > at) {
            *port = quint16(out.mid(at + 27, end - at - 27).toUInt());
            return *port != 0;
        }
    }
    return false;
}

bool startNginx(QProcess &nginx, const QString &folder, const std::string &featured, quint16 port)
{
    const QString nginxProgram = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
    if (nginxProgram.isEmpty()) {
        std::fprintf(stderr, "nginx is not installed (Debian package nginx)\n");
        return false;
    }
    const QString root = folder + "/root";
    QDir().mkpath(root + "/vistrella/backend");
    QDir().mkpath(folder + "/temp");
    // Started by root, nginx's workers run as an unprivileged user: they must be able to
    // read the answer file.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Walks up from the backend folder, giving each folder read and search rights for group and
    // others, and stops once the path is shorter than the system temp path.
    for (QString dir = root + "/vistrella/backend"; dir.size() >= QDir::tempPath().size(); dir = QFileInfo(dir).path())
        QFile::setPermissions(dir, readable);
    // Placed at the root plus the request path, so nginx maps the request URI to exactly this
    // file.
    QFile answer(root + QString::fromLatin1(kRequestPath));
    if (!answer.open(QIODevice::WriteOnly) || answer.write(featured.data(), qint64(featured.size())) != qint64(featured.size()))
        return false;
    answer.close();
    answer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Static files do not take POST: the 405 is turned into the file itself, so that nginx
    // answers the menu's POST with the same bytes. Logs a line per request, as the service.
    const QString config = QStringLiteral(R"(
daemon off;
master_process on;
worker_processes 2;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 1024; }
http {
  access_log %1/access.log;
  client_body_temp_path %1/temp/body;
  proxy_temp_path %1/temp/proxy;
  fastcgi_temp_path %1/temp/fastcgi;
  uwsgi_temp_path %1/temp/uwsgi;
  scgi_temp_path %1/temp/scgi;
  keepalive_requests 1000000;
  keepalive_timeout 65;
  types { }
  default_type "text/xml; charset=utf-8";
  server {
    listen 127.0.0.1:%2;
    root %3;
    location = %4 {
      error_page 405 =200 $uri;
    }
  }
}
)").arg(folder).arg(port).arg(root, QString::fromLatin1(kRequestPath));
    // The placeholders are filled in order: %1 the folder (pid, logs and temp paths, so nothing is
    // written elsewhere), %2 the port, %3 the root and %4 the request path. The empty types block
    // makes default_type apply to the answer file, and the large keepalive_requests keeps nginx
    // from closing connections during a run, which would show as reconnects.
    QFile file(folder + "/nginx.conf");
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return false;
    file.close();
    nginx.setProgram(nginxProgram);
    // -p sets the prefix and -e the error log, so even messages written before the configuration
    // is read stay in the private folder.
    nginx.setArguments({"-p", folder, "-e", folder + "/error.log", "-c", folder + "/nginx.conf"});
    // nginx's own output goes straight to this program's stdout and stderr.
    nginx.setProcessChannelMode(QProcess::ForwardedChannels);
    nginx.start();
    // This only means the process was launched; whether it listens is checked afterwards by
    // waitForAnswer.
    return nginx.waitForStarted(10000);
}

// Sorts a copy; for an even count it takes the upper of the two middle values, so {1, 2, 3, 4}
// gives 3. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void printRound(const char *name, const Result &r)
{
    std::printf("  %-8s %9.0f requests/s   p50 %6.2f ms   p99 %6.2f ms   (%lld answers, %lld failures, %lld reconnects)\n",
                name, r.perSecond(), r.percentileMs(0.50), r.percentileMs(0.99), static_cast<long long>(r.answered),
                static_cast<long long>(r.failures), static_cast<long long>(r.reconnects));
    std::fflush(stdout);
}

// The first three fields of /proc/loadavg, the 1, 5 and 15 minute load averages, or "?" when the
// file cannot be read.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atof and atoi give 0 for text that is not a number, so such arguments end at the usage
    // message with exit code 2.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int clients = argc > 3 ? std::atoi(argv[3]) : 50;
    if (seconds <= 0 || rounds <= 0 || clients <= 0) {
        std::fprintf(stderr, "usage: bench_service [seconds per round] [rounds] [clients]\n");
        return 2;
    }

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    QProcess service;
    quint16 servicePort = 0;
    if (!startService(service, folder.path(), &servicePort)) {
        std::fprintf(stderr, "the service did not start (see %s/service.log)\n", qPrintable(folder.path()));
        // Keeps the temporary folder so its service.log can still be read after the program exits.
        folder.setAutoRemove(false);
        return 1;
    }
    std::string featured;
    // An answer without "<projects>" is not taken as the featured screen.
    if (!waitForAnswer(servicePort, service, &featured) || featured.find("<projects>") == std::string::npos) {
        std::fprintf(stderr, "the service gave no featured answer\n");
        return 1;
    }

    QProcess nginx;
    const quint16 nginxPort = freePort();
    // nginx gets its own subfolder of the temporary folder, beside the service's data.
    if (!startNginx(nginx, folder.path() + "/nginx", featured, nginxPort)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    std::string fromNginx;
    // Byte equality makes sure both servers are measured on the same answer.
    if (!waitForAnswer(nginxPort, nginx, &fromNginx) || fromNginx != featured) {
        std::fprintf(stderr, "nginx does not answer with the service's featured bytes\n");
        nginx.terminate();
        nginx.waitForFinished(10000);
        return 1;
    }

    std::printf("featured answer: %zu bytes; %d clients, %d rounds of %.1f s each; load average before: %s\n",
                featured.size(), clients, rounds, seconds, qPrintable(loadAverage()));
    std::fflush(stdout);
    // A short warm-up against each, not counted.
    load(servicePort, clients, 1.0, featured.size());
    load(nginxPort, clients, 1.0, featured.size());

    std::vector<double> rate[2], p50[2], p99[2];
    qint64 failures[2] = {0, 0};
    // Each round runs the service and then nginx, so slow drifts in the machine's load fall on
    // both; the medians across rounds damp a single disturbed run.
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        for (int which = 0; which < 2; ++which) {
            const Result r = load(which == 0 ? servicePort : nginxPort, clients, seconds, featured.size());
            printRound(which == 0 ? "service" : "nginx", r);
            rate[which].push_back(r.perSecond());
            p50[which].push_back(r.percentileMs(0.50));
            p99[which].push_back(r.percentileMs(0.99));
            failures[which] += r.failures;
        }
    }

    // The ratio is 0 when nginx answered nothing, which then prints as below the goal.
    const double ratio = median(rate[1]) > 0 ? median(rate[0]) / median(rate[1]) : 0;
    std::printf("medians\n");
    std::printf("  service  %9.0f requests/s   p50 %6.2f ms   p99 %6.2f ms\n", median(rate[0]), median(p50[0]),
                median(p99[0]));
    std::printf("  nginx    %9.0f requests/s   p50 %6.2f ms   p99 %6.2f ms\n", median(rate[1]), median(p50[1]),
                median(p99[1]));
    std::printf("service / nginx: %.2f of nginx's requests a second (goal: at least 0.50)%s\n", ratio,
                ratio >= 0.5 ? "" : "  BELOW THE GOAL");
    std::printf("load average after: %s\n", qPrintable(loadAverage()));

    nginx.terminate();
    nginx.waitForFinished(10000);
    service.terminate();
    service.waitForFinished(10000);
    // Any failed answer makes the exit code 1, even when the ratio meets the goal.
    if (failures[0] || failures[1]) {
        std::fprintf(stderr, "failed answers: service %lld, nginx %lld\n", static_cast<long long>(failures[0]),
                     static_cast<long long>(failures[1]));
        return 1;
    }
    return 0;
}
