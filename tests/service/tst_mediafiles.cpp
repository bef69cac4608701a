// Media files as clients take them: streamed from disk in pieces, whatever their size and
// however slowly the clients read, with ranges and pipelined requests kept apart, against
// the real process on loopback.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "ServiceHarness.h"

namespace {

// What answering a 200 MB file to many clients may add: half of one copy of it.
constexpr qint64 kFileMemoryBoundKb = 100 * 1024;

// Clients that ask for a file and then read nothing: its answer waits in the service.
// Plain sockets with small receive buffers, so that the test itself reads nothing either.
class StalledReaders
{
public:
    bool open(quint16 port, int count, const QByteArray &request)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            fds_.push_back(fd);
            const int small = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
                || ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
                return false;
        }
        return true;
    }
    // How many have the start of an answer waiting for them.
    int answered() const
    {
        int n = 0;
        for (const int fd : fds_) {
            int waiting = 0;
            n += ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0 ? 1 : 0;
        }
        return n;
    }
    void close()
    {
        for (const int fd : fds_)
            ::close(fd);
        fds_.clear();
    }
    ~StalledReaders() { close(); }

private:
    std::vector<int> fds_;
};

// A large clip in a folder, sparse but for a few marks at known places.
struct MarkedFile
{
    static constexpr qint64 kSize = 200 * 1024 * 1024;
    QList<std::pair<qint64, QByteArray>> marks = {
        {0, "FIRST"}, {kSize / 2 + 7, "MIDDLE"}, {kSize - 4, "LAST"}};

    bool make(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.resize(kSize))
            return false;
        for (const auto &[offset, text] : marks) {
            if (!file.seek(offset) || file.write(text) != text.size())
                return false;
        }
        return true;
    }
};

// Reads a whole answer over a plain socket without keeping it: its head, the body's
// length, and the bytes found where the marks should be.
struct CountedAnswer
{
    QByteArray head;
    qint64 bodyBytes = 0;
    QList<QByteArray> marksFound;
};

CountedAnswer readCounted(quint16 port, const QByteArray &request, const MarkedFile &file)
{
    CountedAnswer result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval deadline{kAnswerDeadlineMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return result;
    }
    for (qsizetype i = 0; i < file.marks.size(); ++i)
        result.marksFound.append(QByteArray());
    QByteArray start;  // until the head has ended
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), 0);
        if (n <= 0)
            break;
        QByteArrayView piece(buffer.constData(), n);
        if (result.head.isEmpty()) {
            start += piece;
            const qsizetype end = start.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            result.head = start.left(end);
            piece = QByteArrayView(start).sliced(end + 4);
        }
        // Marks are short: each lies in one piece or across two, gathered byte by byte.
        for (qsizetype m = 0; m < file.marks.size(); ++m) {
            const auto &[offset, text] = file.marks.at(m);
            for (qint64 at = qMax(offset, result.bodyBytes); at < qMin(offset + text.size(), result.bodyBytes + piece.size()); ++at)
                result.marksFound[m] += piece.at(at - result.bodyBytes);
        }
        result.bodyBytes += piece.size();
    }
    ::close(fd);
    return result;
}

} // namespace

class TestMediaFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void largeFilesStreamInFlatMemory();
    void aRequestBehindAFileIsNotMixedIntoIt();

private:
    QTemporaryDir data_;
    std::unique_ptr<ServiceProcess> service_;
};

void TestMediaFiles::initTestCase()
{
    QVERIFY(data_.isValid());
    QVERIFY(QDir(data_.path()).mkpath(QStringLiteral("media")));
    service_ = std::make_unique<ServiceProcess>();
    QVERIFY2(service_->start(data_.path(), {"--no-demo"}), service_->errors().constData());
}

void TestMediaFiles::cleanupTestCase()
{
    service_.reset();
}

void TestMediaFiles::largeFilesStreamInFlatMemory()
{
    const MarkedFile clip;
    const QString path = QDir(data_.path()).filePath(QStringLiteral("media/large-clip.avi"));
    QVERIFY(clip.make(path));
    const auto removeClip = qScopeGuard([&] { QFile::remove(path); });
    const QByteArray get = "GET /media/large-clip.avi HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const qint64 pid = service_->process().processId();
    const int descriptorsBefore = openDescriptors(pid);
    const qint64 peakBefore = statusKb(pid, "VmHWM");
    QVERIFY(peakBefore > 0);
    const auto growth = [&] { return statusKb(pid, "VmHWM") - peakBefore; };
    const auto growthText = [&] { return qPrintable(QStringLiteral("the peak memory grew by %1 kB").arg(growth())); };

    // Fifty clients ask for the file and read nothing: every answer has started, and the
    // service keeps no copy of the file for any of them.
    StalledReaders stalled;
    QVERIFY(stalled.open(service_->port(), 50, get + "\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(stalled.answered(), 50, kAnswerDeadlineMs);
    QCOMPARE(exchange(service_->port(), "GET", "/health").status, 200);
    // A range far into the file is a seek.
    const auto &[middle, middleMark] = clip.marks.at(1);
    const HttpAnswer ranged =
        exchange(service_->port(), "GET", "/media/large-clip.avi", {},
                 {"Range: bytes=" + QByteArray::number(middle) + '-' + QByteArray::number(middle + middleMark.size() - 1)});
    QCOMPARE(ranged.status, 206);
    QCOMPARE(ranged.body, middleMark);
    QVERIFY2(growth() < kFileMemoryBoundKb, growthText());
    QVERIFY(statusKb(pid, "VmRSS") < kFileMemoryBoundKb + 50 * 1024);

    // Gone with their connections: their files are closed too.
    stalled.close();
    QTRY_VERIFY_WITH_TIMEOUT(openDescriptors(pid) <= descriptorsBefore, kAnswerDeadlineMs);

    // A client that reads gets the whole file, every mark in its place.
    const CountedAnswer whole = readCounted(service_->port(), get + "Connection: close\r\n\r\n", clip);
    QVERIFY2(whole.head.startsWith("HTTP/1.1 200 "), whole.head.constData());
    QCOMPARE(whole.head.contains("\r\nContent-Length: " + QByteArray::number(MarkedFile::kSize)), true);
    QCOMPARE(whole.bodyBytes, MarkedFile::kSize);
    QList<QByteArray> expected;
    for (const auto &mark : clip.marks)
        expected << mark.second;
    QCOMPARE(whole.marksFound, expected);
    QVERIFY2(growth() < kFileMemoryBoundKb, growthText());
}

void TestMediaFiles::aRequestBehindAFileIsNotMixedIntoIt()
{
    // Large enough to be still going out when the request behind it is read.
    const QString path = QDir(data_.path()).filePath(QStringLiteral("media/pattern.avi"));
    QByteArray pattern;
    for (int i = 0; i < 4 * 1024 * 1024; ++i)
        pattern += char(i % 251);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        QCOMPARE(file.write(pattern), pattern.size());
    }
    const auto removeFile = qScopeGuard([&] { QFile::remove(path); });
    const QByteArray file = "GET /media/pattern.avi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

    // Sent together: the file comes whole, with nothing inside it or after it; the request
    // behind it is left for the client to send again, on a new connection.
    bool closed = false;
    const HttpAnswer first = rawExchange(service_->port(), file + health, &closed);
    QCOMPARE(first.status, 200);
    QVERIFY(first.body == pattern);
    QVERIFY(closed);

    // The other way round both are answered, in order, on a connection kept open.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), service_->port());
    QVERIFY(socket.waitForConnected(kAnswerDeadlineMs));
    socket.write(health + file);
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    const QByteArray healthAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n\r\nok\n";
    QTRY_VERIFY_WITH_TIMEOUT(received.endsWith(pattern) || socket.state() != QAbstractSocket::ConnectedState,
                             kAnswerDeadlineMs);
    QVERIFY(received.startsWith(healthAnswer + "HTTP/1.1 200 OK\r\n"));
    QCOMPARE(received.size() - received.indexOf("\r\n\r\n", healthAnswer.size()) - 4, pattern.size());
    QVERIFY(received.endsWith(pattern));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

QTEST_GUILESS_MAIN(TestMediaFiles)
#include "tst_mediafiles.moc"
