#pragma once
#include <QTcpServer>

// The listening socket, with a look at each request's head before the HTTP server reads
// it: the HTTP server keeps a whole body in memory, so a request that announces a body
// over the limit, or one of unknown length, is answered 413 or 411 at once and its
// connection closed before the body arrives.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};
