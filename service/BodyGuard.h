#pragma once
#include "RequestFraming.h"
#include "ServiceOptions.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// The listening socket, and a watch on every connection it hands to the HTTP server, which
// itself neither limits time nor counts connections:
// - each request's head is looked at before the HTTP server reads it; one that announces a
//   body over the limit, or one of unknown length, is answered (413, 411) and its
//   connection closed before the body arrives, since the HTTP server keeps whole bodies in
//   memory;
// - a request must have come whole within the request time-out of its first byte (else
//   408), a new connection must have sent one within it, and a kept-alive connection with
//   nothing under way is closed after the idle time-out;
// - at most maxConnections are open: a new one closes the longest idle connection, or is
//   answered 503 when every connection is busy;
// - a request that asks for its connection to be closed has it closed once its answer is
//   out (the HTTP server would keep it open);
// - a connection the HTTP server gave up on (a request it could not read) is answered 400
//   and closed rather than left open;
// - while a file answer streams out (see FileStream), the connection is busy, its bytes
//   draining keep it alive, and a request sent behind it is left unanswered: its answer
//   would land inside the file. The connection is closed once the file is out, and the
//   client asks again on a new one.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit GuardedTcpServer(const ConnectionLimits &limits, QObject *parent = nullptr);

    int openConnections() const { return int(connections_.size()); }

    // A file answer starts or stops streaming out on this connection.
    void streamStarted(QTcpSocket *socket);
    void streamEnded(QTcpSocket *socket);
    bool isStreaming(QTcpSocket *socket) const;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Connection
    {
        QPointer<QTcpSocket> socket;  // empty once deleted, whoever deleted it
        RequestFraming framing;
        qint64 deadline = 0;  // on clock_
        QMetaObject::Connection reader;
        bool closeWhenAnswered = false;
        bool streaming = false;
    };

    void arrived(QTcpSocket *socket);
    void sent(QTcpSocket *socket);
    void sweep();
    bool makeRoom();
    // Stops watching and closes, with an answer when status is set.
    void close(QTcpSocket *socket, int status, const QByteArray &reason);

    ConnectionLimits limits_;
    QHash<QTcpSocket *, Connection> connections_;
    QElapsedTimer clock_;
    QTimer sweeper_;
};
