// What every test of the web service needs: the real vistrella-service process on a free
// loopback port with a private data folder, and raw HTTP exchanges with it.
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>

namespace ServiceHarness {

inline constexpr int kStartDeadlineMs = 180000;  // the first start makes the demo clips
inline constexpr int kAnswerDeadlineMs = 60000;

inline const QByteArray kRequestPath = "/vistrella/backend/request_new.php";

// The service started as a user would start it; stopped with SIGTERM.
class ServiceProcess
{
public:
    bool start(const QString &dataFolder, const QStringList &extra = {})
    {
        process_.setProgram(QStringLiteral(VISTRELLA_SERVICE_BIN));
        process_.setArguments(QStringList{"--data", dataFolder, "--listen", "127.0.0.1:0"} + extra);
        process_.start();
        if (!process_.waitForStarted(kAnswerDeadlineMs))
            return false;
        QElapsedTimer timer;
        timer.start();
        static const QRegularExpression line(QStringLiteral("^listening http://127\\.0\\.0\\.1:(\\d+)$"),
                                             QRegularExpression::MultilineOption);
        while (timer.elapsed() < kStartDeadlineMs) {
            out_ += process_.readAllStandardOutput();
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(out_));
            if (m.hasMatch()) {
                port_ = quint16(m.captured(1).toUInt());
                return port_ != 0;
            }
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(1000);
        }
        return false;
    }

    bool stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return true;
        process_.terminate();
        return process_.waitForFinished(kAnswerDeadlineMs);
    }

    QByteArray errors()
    {
        err_ += process_.readAllStandardError();
        return err_;
    }
    quint16 port() const { return port_; }
    QProcess &process() { return process_; }
    ~ServiceProcess()
    {
        if (!stop()) {
            process_.kill();
            process_.waitForFinished();
        }
    }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
    quint16 port_ = 0;
};

struct HttpAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// Bytes written to the service as they stand, and its answer: the head, and the body as
// long as its Content-Length says (or up to the close).
inline HttpAnswer rawExchange(quint16 port, const QByteArray &request, bool *closedByServer = nullptr)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    HttpAnswer answer;
    if (!socket.waitForConnected(kAnswerDeadlineMs))
        return answer;
    socket.write(request);

    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (timer.elapsed() < kAnswerDeadlineMs) {
        received += socket.readAll();
        if (headEnd < 0 && (headEnd = received.indexOf("\r\n\r\n")) >= 0) {
            answer.head = received.left(headEnd);
            answer.status = answer.head.mid(9, 3).toInt();
            const QByteArray l = answer.header("Content-Length");
            length = l.isEmpty() ? -1 : l.toLongLong();
        }
        if (headEnd >= 0 && length >= 0 && received.size() - headEnd - 4 >= length)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(500);
    }
    if (headEnd >= 0)
        answer.body = received.mid(headEnd + 4, length >= 0 ? length : -1);
    if (closedByServer) {
        while (timer.elapsed() < kAnswerDeadlineMs && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForDisconnected(500);
        *closedByServer = socket.state() == QAbstractSocket::UnconnectedState;
    }
    return answer;
}

// One request written as it stands on the wire, so that paths reach the server unchanged.
inline HttpAnswer exchange(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                    const QList<QByteArray> &headers = {})
{
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const QByteArray &h : headers)
        request += h + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request += "Content-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return rawExchange(port, request + "\r\n" + body);
}

} // namespace ServiceHarness

using namespace ServiceHarness;
