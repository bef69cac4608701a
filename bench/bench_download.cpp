// Download benchmark: a 1 GiB file from a loopback server, saved by the download worker
// and by curl from the same server in the same run.
//  - throughput of the worker against curl's (goal: at least 0.95 of curl);
//  - the program's peak memory (VmHWM) while the worker runs (goal: flat, not growing
//    with the file: the body goes to the file as it arrives).
// The file is sparse and made at run time; the server is a child process that sends it
// with sendfile, so neither its memory nor its work counts for the program.
// Usage: bench_download [size in MiB, default 1024] [rounds, default 4]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "downloads/DownloadWorker.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qint64 PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The child's whole life: answer every connection with the file, then close it.
[[noreturn]] void Serve(int listener, const QByteArray &path, qint64 size)
{
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        char head[8192];
        qsizetype got = 0;
        while (got < qsizetype(sizeof head)) {
            const ssize_t n = ::read(client, head + got, sizeof head - got);
            if (n <= 0)
                break;
            got += n;
            if (QByteArray::fromRawData(head, got).contains("\r\n\r\n"))
                break;
        }
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: video/x-msvideo\r\nContent-Length: "
                                + QByteArray::number(size) + "\r\nConnection: close\r\n\r\n";
        if (::write(client, answer.constData(), answer.size()) == answer.size()) {
            const int file = ::open(path.constData(), O_RDONLY);
            off_t offset = 0;
            while (file >= 0 && offset < size)
                if (::sendfile(client, file, &offset, size - offset) <= 0)
                    break;
            if (file >= 0)
                ::close(file);
        }
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }
}

struct Run {
    double seconds = 0;
    qint64 bytes = 0;
    bool ok = false;
};

Run WorkerRun(const QString &address, const QString &folder)
{
    DownloadJob job;
    job.address = address;
    job.title = QStringLiteral("bench");
    job.folder = folder;
    job.programFolder = folder;
    TMyThread worker(job);
    qint64 events = 0;
    QObject::connect(&worker, &TMyThread::work, &worker, [&](qint64) { ++events; });
    QEventLoop loop;
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    worker.start();
    loop.exec();
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.ok = worker.outcome() == TMyThread::Outcome::Succeeded;
    if (QFile *file = worker.TargetStream())
        file->close();
    run.bytes = QFileInfo(worker.TargetPath()).size();
    QFile::remove(worker.TargetPath());
    return run;
}

Run CurlRun(const QString &address, const QString &folder)
{
    const QString target = folder + QStringLiteral("curl.avi");
    QElapsedTimer clock;
    clock.start();
    const int code = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target, address});
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.ok = code == 0;
    run.bytes = QFileInfo(target).size();
    QFile::remove(target);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 4;
    const qint64 size = mebibytes * 1024 * 1024;

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString source = folder + QStringLiteral("source.bin");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            std::fprintf(stderr, "cannot make the %lld-byte source file\n", size);
            return 1;
        }
    }

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const pid_t server = ::fork();
    if (server == 0)
        Serve(listener, QFile::encodeName(source), size);
    ::close(listener);
    const QString url = QStringLiteral("http://127.0.0.1:%1/file.avi").arg(ntohs(address.sin_port));

    double bestWorker = 1e18, bestCurl = 1e18;
    bool ok = true;
    const qint64 peakBefore = PeakMemoryKiB();
    qint64 peakAfter = peakBefore;
    for (int round = 0; round < rounds; ++round) {
        // Turn about, so that neither always meets the other's writes still going to disk.
        Run curl, worker;
        if (round % 2 == 0) {
            curl = CurlRun(url, folder);
            worker = WorkerRun(url, folder);
        } else {
            worker = WorkerRun(url, folder);
            curl = CurlRun(url, folder);
        }
        peakAfter = PeakMemoryKiB();
        ok = ok && curl.ok && worker.ok && curl.bytes == size && worker.bytes == size;
        bestCurl = std::min(bestCurl, curl.seconds);
        bestWorker = std::min(bestWorker, worker.seconds);
        std::printf("round %d: curl %.2f s (%.0f MiB/s), worker %.2f s (%.0f MiB/s), VmHWM %lld KiB\n", round + 1,
                    curl.seconds, mebibytes / curl.seconds, worker.seconds, mebibytes / worker.seconds, peakAfter);
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);

    const double ratio = bestCurl / bestWorker;
    std::printf("file %lld MiB: best curl %.0f MiB/s, best worker %.0f MiB/s, ratio %.3f (goal >= 0.95) %s\n",
                mebibytes, mebibytes / bestCurl, mebibytes / bestWorker, ratio, ratio >= 0.95 ? "met" : "NOT met");
    std::printf("peak memory: %lld KiB before, %lld KiB after, growth %lld KiB (goal: flat)\n", peakBefore, peakAfter,
                peakAfter - peakBefore);
    if (!ok) {
        std::printf("a transfer did not complete with all %lld bytes\n", size);
        return 1;
    }
    return 0;
}
