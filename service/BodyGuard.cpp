#include "BodyGuard.h"

#include "RequestLog.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>

namespace {

struct Refusal
{
    int status = 0;
    QByteArray reason;
};

// Looks at what has arrived for a head that announces too much. Heads are found by their
// header lines, so a head split over several reads is looked at again when the rest comes.
Refusal refusalFor(const QByteArray &arrived)
{
    static const QRegularExpression length(QStringLiteral("\\r\\ncontent-length:[ \\t]*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chunked(QStringLiteral("\\r\\ntransfer-encoding:[^\\r\\n]*chunked"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(arrived);
    for (auto it = length.globalMatch(text); it.hasNext();) {
        const QString digits = it.next().captured(1);
        if (digits.size() > 12 || digits.toLongLong() > GuardedTcpServer::kMaxBodyBytes)
            return {413, "request body too large\n"};
    }
    if (chunked.match(text).hasMatch())
        return {411, "a request body needs a Content-Length\n"};
    return {};
}

// Whether the client asked for the connection to end with the answer: "Connection:
// close", or HTTP/1.0 without "Connection: keep-alive". Streaming clients read a file up to
// the end of the connection, whatever its length says.
bool wantsClose(const QByteArray &head)
{
    static const QRegularExpression connection(QStringLiteral("\\r\\nconnection:([^\\r\\n]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(head);
    const QString options = connection.match(text).captured(1).trimmed().toLower();
    if (options.contains(QLatin1String("close")))
        return true;
    const QString requestLine = text.left(text.indexOf(QLatin1Char('\r')));
    return requestLine.endsWith(QLatin1String(" HTTP/1.0")) && !options.contains(QLatin1String("keep-alive"));
}

// Follows the requests on one connection as their bytes arrive, to learn when a request
// whose client wants the connection closed has arrived whole.
class CloseWatch
{
public:
    static constexpr qsizetype kMaxHead = 64 * 1024;

    // True when the bytes complete a request that ends the connection.
    bool arrived(QByteArray bytes)
    {
        while (!bytes.isEmpty() && !lost_) {
            if (bodyLeft_ < 0) {
                head_ += bytes;
                bytes.clear();
                const qsizetype end = head_.indexOf("\r\n\r\n");
                if (end < 0) {
                    lost_ = head_.size() > kMaxHead;  // the HTTP server refuses such a head itself
                    return false;
                }
                bytes = head_.mid(end + 4);
                close_ = wantsClose(head_.left(end + 2));
                bodyLeft_ = contentLength(head_.left(end + 2));
                head_.clear();
            }
            const qint64 take = qMin<qint64>(bodyLeft_, bytes.size());
            bodyLeft_ -= take;
            bytes.remove(0, take);
            if (bodyLeft_ == 0) {
                if (close_)
                    return true;
                bodyLeft_ = -1;
            }
        }
        return false;
    }

private:
    static qint64 contentLength(const QByteArray &head)
    {
        static const QRegularExpression length(QStringLiteral("\\r\\ncontent-length:[ \\t]*(\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = length.match(QString::fromLatin1(head));
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }

    QByteArray head_;
    qint64 bodyLeft_ = -1;  // of the request being read; -1 while its head is
    bool close_ = false;
    bool lost_ = false;
};

QByteArray statusText(int status)
{
    return status == 413 ? "Payload Too Large" : "Length Required";
}

} // namespace

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP server's own reader, so this runs first on every read and
    // sees the bytes that reader is about to take.
    auto watch = std::make_shared<CloseWatch>();
    connect(socket, &QTcpSocket::readyRead, socket, [socket, watch] {
        QElapsedTimer timer;
        timer.start();
        const QByteArray arrived = socket->peek(socket->bytesAvailable());
        const Refusal refusal = refusalFor(arrived);
        if (refusal.status == 0) {
            // The HTTP server answers a whole request in its own handler of this same read,
            // so a close queued now follows the answer; the socket sends what it holds first.
            if (watch->arrived(arrived)) {
                disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
                QMetaObject::invokeMethod(socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
            }
            return;
        }
        // Nobody reads from this connection any more; it is answered and closed.
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        const QList<QByteArray> requestLine = arrived.left(arrived.indexOf('\r')).split(' ');
        socket->write("HTTP/1.1 " + QByteArray::number(refusal.status) + ' ' + statusText(refusal.status)
                      + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(refusal.reason.size()) + "\r\nConnection: close\r\n\r\n"
                      + refusal.reason);
        socket->disconnectFromHost();
        LogRequest(socket->peerAddress(), requestLine.value(0), requestLine.value(1), refusal.status,
                   timer.nsecsElapsed());
    });
    addPendingConnection(socket);
}
