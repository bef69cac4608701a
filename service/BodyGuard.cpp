#include "BodyGuard.h"

#include "RequestLog.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>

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

// The size of the first request, head and body, once all of it has arrived; 0 before.
qsizetype completeRequestSize(const QByteArray &arrived)
{
    static const QRegularExpression length(QStringLiteral("\\r\\ncontent-length:[ \\t]*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const qsizetype headEnd = arrived.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    const QRegularExpressionMatch m = length.match(QString::fromLatin1(arrived.left(headEnd + 2)));
    const qsizetype size = headEnd + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
    return arrived.size() >= size ? size : 0;
}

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
    // Connected before the HTTP server's own reader, so this runs first on every read.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        QElapsedTimer timer;
        timer.start();
        const QByteArray arrived = socket->peek(socket->bytesAvailable());
        const Refusal refusal = refusalFor(arrived);
        if (refusal.status == 0) {
            // The HTTP server answers a whole request in its own handler of this same read,
            // so a close queued now follows the answer; the socket sends what it holds first.
            if (completeRequestSize(arrived) > 0 && wantsClose(arrived.left(arrived.indexOf("\r\n\r\n") + 2))) {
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
