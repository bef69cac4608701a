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
        if (refusal.status == 0)
            return;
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
