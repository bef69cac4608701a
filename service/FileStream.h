#pragma once
#include <QByteArray>
#include <QFile>
#include <QObject>

#include <memory>

class QTcpSocket;

// One file answer going out on a connection: the head, then a part of the file read piece
// by piece as the socket drains, so that the service holds a few hundred kilobytes per
// answer whatever the file's size and however slowly the client reads. A range is a seek.
// The stream is a child of its socket and ends with it.
class FileStream : public QObject
{
    Q_OBJECT
public:
    // The socket's unsent bytes are kept below about this much; the rest waits in the file.
    static constexpr qint64 kHighWater = 256 * 1024;
    static constexpr qint64 kPiece = 64 * 1024;

    // A stream of length bytes from offset; null when the file cannot be read there.
    static FileStream *open(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 offset, qint64 length);
    // Writes the head and starts sending; the stream deletes itself when done (it may be
    // done before this returns).
    void send(const QByteArray &head);

signals:
    // The last byte is with the socket (it may still be on its way to the client).
    void finished();

private:
    FileStream(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 length);
    void topUp();
    void cut();

    QTcpSocket *socket_;
    std::unique_ptr<QFile> file_;
    qint64 left_;
    QByteArray piece_;
    bool done_ = false;
};
