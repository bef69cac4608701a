// The web service under clients that cost it most: large files asked for by clients that
// read nothing, and XML tags with thousands of attributes. Prints the service's memory and
// the time other requests wait meanwhile.
//
//   bench_service_hostile [slow clients = 50] [file MB = 200]
//
// Goals: with the slow clients connected the service's resident memory stays under 150 MB
// and /health answers within 100 ms; a menu request with 6,000 attributes and an upload with
// 22,000 are refused within 50 and 100 ms, and /health behind five such uploads answers within
// 200 ms.
// BENCH_SERVICE_PROGRAM=<path> measures another build of the service instead of this one's.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval deadline{120, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True only when a single send call took every byte.
bool sendAll(int fd, const QByteArray &bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// Milliseconds from sending the request until the answer's status line is in; -1 on failure.
double timeToAnswer(quint16 port, const QByteArray &request, QByteArray *statusLine = nullptr)
{
    // The timer starts before connecting, so the time includes the connect and the sending of the
    // request.
    QElapsedTimer timer;
    timer.start();
    const int fd = connectTo(port);
    if (fd < 0 || !sendAll(fd, request))
        return -1;
    QByteArray received;
    char buffer[4096];
    // Only the status line is awaited; the rest of the answer is never read.
    while (!received.contains("\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ::close(fd);
    // The text before the first CRLF, which is the answer's status line.
    if (statusLine)
        *statusLine = received.left(received.indexOf("\r\n"));
    // Returns -1 when the connection closed, timed out or failed before a full status line
    // arrived.
    return received.contains("\r\n") ? ms : -1;
}

QByteArray health()
{
    // Connection: close tells the service to end the connection after answering.
    return "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// Worked: count 3 and seed 0 give ` a0="0" a1="1" a2="2"`; the seed shifts every value, since each
// is (i + seed) % 10.
QByteArray attributes(int count, int seed)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + QByteArray::number((i + seed) % 10) + '"';
    return out;
}

// Different each time, so that no answer is taken from the service's short-lived cache.
QByteArray menuRequest(int seed)
{
    const QByteArray body = "<request><category" + attributes(6000, seed) + ">1</category></request>";
    return "POST /vistrella/backend/request_new.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: text/xml\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray upload(int seed)
{
    // The playlist goes percent-encoded into the query string of a GET, so all 22,000 attributes
    // arrive in the request line.
    const QByteArray list = "<playlist><item" + attributes(22000, seed) + "><filename>x</filename></item></playlist>";
    return "GET /backend/addlist.php?id=vslplayer&username=nobody&password=whatever12&filename=x.vsl&file="
           + list.toPercentEncoding() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// Values in /proc/<pid>/status are in kB, so "VmRSS:  153600 kB" gives 150; returns -1 when the
// file or the field is missing.
qint64 statusMb(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Returns -1 for no values, the same mark timeToAnswer gives for a failure, so the goal checks
    // treat both as missed.
    return values.empty() ? -1 : values[values.size() / 2];
}

const char *verdict(bool met)
{
    return met ? "" : "  BELOW THE GOAL";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int slowClients = argc > 1 ? std::atoi(argv[1]) : 50;
    const qint64 fileMb = argc > 2 ? std::atoll(argv[2]) : 200;
    if (slowClients <= 0 || fileMb <= 0) {
        std::fprintf(stderr, "usage: bench_service_hostile [slow clients] [file MB]\n");
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("media")))
        return 1;
    QFile clip(folder.filePath(QStringLiteral("media/large.avi")));
    // resize sets the file's length without writing its bytes.
    if (!clip.open(QIODevice::WriteOnly) || !clip.resize(fileMb * 1024 * 1024))
        return 1;
    clip.close();

    QProcess service;
    const QString program = qEnvironmentVariable("BENCH_SERVICE_PROGRAM", QStringLiteral(VISTRELLA_SERVICE_BIN));
    service.start(program, {"--data", folder.path(), "--listen", "127.0.0.1:0", "--no-demo"});
    static const QRegularExpression listening(QStringLiteral("listening http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QRegularExpressionMatch m;
    // Reads standard output until the listening line and its port appear, waiting up to 30 s for
    // each chunk; a service that stops or stays silent ends the loop without a match.
    while (!(m = listening.match(QString::fromUtf8(out))).hasMatch() && service.waitForReadyRead(30000))
        out += service.readAllStandardOutput();
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the service did not start: %s\n", service.readAllStandardError().constData());
        return 1;
    }
    const quint16 port = quint16(m.captured(1).toUInt());
    const qint64 pid = service.processId();
    std::printf("service %s; resident memory at start: %lld MB\n", qPrintable(program),
                static_cast<long long>(statusMb(pid, "VmRSS")));

    // Clients that ask for the large file and read nothing.
    std::vector<int> slow;
    const QByteArray get = "GET /media/large.avi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < slowClients; ++i) {
        const int fd = connectTo(port);
        // A 4 KB receive buffer fills quickly, so the service's writes to these clients soon stall
        // while the file's bytes are still queued on its side.
        const int small = 4096;
        if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0 || !sendAll(fd, get))
            return 1;
        slow.push_back(fd);
    }
    const double healthMs = timeToAnswer(port, health());
    ::usleep(2000 * 1000);  // time for every answer to have started
    // VmRSS is the resident memory now and VmHWM its peak since start; both are read after the
    // wait, so every slow answer has begun.
    const qint64 rss = statusMb(pid, "VmRSS");
    const qint64 peak = statusMb(pid, "VmHWM");
    std::printf("%d clients not reading a %lld MB file: /health in %.1f ms%s; resident %lld MB, peak %lld MB%s\n",
                slowClients, static_cast<long long>(fileMb), healthMs, verdict(healthMs >= 0 && healthMs < 100),
                static_cast<long long>(rss), static_cast<long long>(peak), verdict(peak < 150));
    for (const int fd : slow)
        ::close(fd);

    std::vector<double> menu, uploads;
    QByteArray status;
    // Seven runs of each, so the median is the fourth fastest; status keeps the status line of the
    // last menu answer.
    for (int i = 0; i < 7; ++i) {
        menu.push_back(timeToAnswer(port, menuRequest(i), &status));
        uploads.push_back(timeToAnswer(port, upload(i)));
    }
    std::printf("menu request with 6,000 attributes: median %.1f ms (%s)%s\n", median(menu), status.constData(),
                verdict(median(menu) >= 0 && median(menu) < 50));
    std::printf("upload with 22,000 attributes: median %.1f ms%s\n", median(uploads),
                verdict(median(uploads) >= 0 && median(uploads) < 100));

    std::vector<int> crowd;
    // Five uploads are sent and never read, so /health is asked while the service still has them
    // to handle.
    for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(port);
        if (fd < 0 || !sendAll(fd, upload(100 + i)))
            return 1;
        crowd.push_back(fd);
    }
    const double behind = timeToAnswer(port, health());
    std::printf("/health behind five of those uploads: %.1f ms%s\n", behind, verdict(behind >= 0 && behind < 200));
    for (const int fd : crowd)
        ::close(fd);

    service.terminate();
    service.waitForFinished(10000);
    return 0;
}
