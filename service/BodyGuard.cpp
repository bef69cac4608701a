#include "BodyGuard.h"

#include "RequestLog.h"

#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a closed connection may take to hand over its last bytes before it is cut.
constexpr int kCloseGraceMs = 5000;
// How long accepting pauses when the system has no descriptor left.
constexpr int kAcceptPauseMs = 100;

QByteArray statusText(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

QByteArray closingAnswer(int status, const QByteArray &reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status)
           + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(reason.size())
           + "\r\nConnection: close\r\n\r\n" + reason;
}

void logRefusal(const QHostAddress &client, const QByteArray &requestLine, int status, qint64 nanoseconds)
{
    const QList<QByteArray> parts = requestLine.split(' ');
    LogRequest(client, parts.value(0, "-"), parts.size() > 1 ? parts.at(1) : QByteArray("-"), status, nanoseconds);
}

} // namespace

GuardedTcpServer::GuardedTcpServer(const ConnectionLimits &limits, QObject *parent)
    : QTcpServer(parent)
    , limits_(limits)
{
    // Room in the queue for a crowd that connects at once, before it is taken.
    setListenBacklogSize(qBound(50, limits_.maxConnections, 4096));
    clock_.start();
    sweeper_.setInterval(qBound(20, limits_.requestTimeoutMs / 4, 250));
    connect(&sweeper_, &QTimer::timeout, this, &GuardedTcpServer::sweep);
    sweeper_.start();
    // With no descriptor left, accepting stops; it starts again once some may be free.
    connect(this, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(kAcceptPauseMs, this, [this] {
            if (isListening())
                resumeAccepting();
        });
    });
}

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor)
{
    if (connections_.size() >= limits_.maxConnections && !makeRoom()) {
        // Every connection is busy: this one is answered at once, without a socket object.
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        ::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&peer), &peerSize);
        const QByteArray answer = closingAnswer(503, "too many connections, try again later\n");
        [[maybe_unused]] const ssize_t written =
            ::send(int(socketDescriptor), answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(int(socketDescriptor));
        LogRequest(QHostAddress(reinterpret_cast<sockaddr *>(&peer)), "-", "-", 503, 0);
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        ::close(int(socketDescriptor));
        return;
    }
    Connection &connection = *connections_.insert(socket, Connection{});
    connection.socket = socket;
    connection.deadline = clock_.elapsed() + limits_.requestTimeoutMs;
    // Connected before the HTTP server's own reader, so this sees every byte first.
    connection.reader = connect(socket, &QTcpSocket::readyRead, this, [this, socket] { arrived(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { sent(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { connections_.remove(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::arrived(QTcpSocket *socket)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    // What the HTTP server has not read yet: the bytes that came since the last time.
    const RequestFraming::Progress progress = it->framing.feed(socket->peek(socket->bytesAvailable()));
    if (progress.refusal.status != 0) {
        close(socket, progress.refusal.status, progress.refusal.reason);
        return;
    }
    const qint64 now = clock_.elapsed();
    if (it->framing.phase() == RequestFraming::Phase::Between) {
        if (progress.completed > 0) {
            it->deadline = now + limits_.idleTimeoutMs;
            // A request behind a streaming file goes unanswered (see dispatch): the
            // connection ends after the file, so that its client asks again.
            it->closeWhenAnswered = it->framing.wantsClose() || it->streaming;
        }
    } else if (progress.started > 0) {
        it->deadline = now + limits_.requestTimeoutMs;
    }
}

void GuardedTcpServer::streamStarted(QTcpSocket *socket)
{
    const auto it = connections_.find(socket);
    if (it != connections_.end())
        it->streaming = true;
}

void GuardedTcpServer::streamEnded(QTcpSocket *socket)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    it->streaming = false;
    sent(socket);
}

bool GuardedTcpServer::isStreaming(QTcpSocket *socket) const
{
    const auto it = connections_.constFind(socket);
    return it != connections_.cend() && it->streaming;
}

void GuardedTcpServer::sent(QTcpSocket *socket)
{
    // An answer going out keeps its connection from counting as idle.
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    if (it->streaming) {
        // The socket drains between the pieces of a file: its answer is not out yet.
        it->deadline = clock_.elapsed() + limits_.idleTimeoutMs;
        return;
    }
    if (it->framing.phase() != RequestFraming::Phase::Between)
        return;
    if (it->closeWhenAnswered && socket->bytesToWrite() == 0)
        close(socket, 0, {});
    else
        it->deadline = clock_.elapsed() + limits_.idleTimeoutMs;
}

void GuardedTcpServer::sweep()
{
    const qint64 now = clock_.elapsed();
    QList<QTcpSocket *> expired;
    QList<QTcpSocket *> abandoned;
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (!it->socket) {
            it = connections_.erase(it);
            continue;
        }
        if (!it->reader)
            abandoned.append(it.key());
        else if (it->deadline <= now)
            expired.append(it.key());
        ++it;
    }
    for (QTcpSocket *socket : abandoned) {
        // The HTTP server cut every tie to it (it could not read the request); nobody else
        // would ever close or delete it.
        close(socket, 400, "bad request\n");
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        else
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    for (QTcpSocket *socket : expired) {
        const auto it = connections_.constFind(socket);
        if (it->framing.phase() == RequestFraming::Phase::Between || it->streaming)
            close(socket, 0, {});
        else
            close(socket, 408, "request timed out\n");
    }
}

bool GuardedTcpServer::makeRoom()
{
    // Connections deleted since the last sweep hold nothing any more.
    if (connections_.removeIf([](const auto &entry) { return !entry.value().socket; }) > 0)
        return true;
    // The connection with nothing under way that would be closed soonest anyway.
    QTcpSocket *idlest = nullptr;
    qint64 soonest = 0;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it) {
        if (it->framing.phase() == RequestFraming::Phase::Body || it->streaming || it->socket->bytesToWrite() > 0)
            continue;
        if (!idlest || it->deadline < soonest) {
            idlest = it.key();
            soonest = it->deadline;
        }
    }
    if (!idlest)
        return false;
    const bool partialHead = connections_.value(idlest).framing.phase() == RequestFraming::Phase::Head;
    close(idlest, partialHead ? 408 : 0, partialHead ? QByteArray("request timed out\n") : QByteArray());
    return true;
}

void GuardedTcpServer::close(QTcpSocket *socket, int status, const QByteArray &reason)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    const QByteArray requestLine = it->framing.requestLine();
    // An answer written now would land inside the file going out.
    const bool streaming = it->streaming;
    connections_.erase(it);
    // Nobody reads from it any more.
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    disconnect(socket, nullptr, this, nullptr);
    if (streaming) {
        if (status != 0)
            logRefusal(socket->peerAddress(), requestLine, status, 0);
        socket->abort();
        return;
    }
    if (status != 0) {
        socket->write(closingAnswer(status, reason));
        logRefusal(socket->peerAddress(), requestLine, status, 0);
    } else if (socket->bytesToWrite() > 0) {
        socket->abort();  // an answer nobody has taken for the whole idle time-out
        return;
    }
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}
