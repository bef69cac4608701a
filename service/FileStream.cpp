/*
 * Sends part of a file over a socket without holding it all in memory. send writes the head, then
 * topUp reads pieces while the socket's unwritten bytes stay under kHighWater. topUp runs again on
 * each bytesWritten, until the announced length is sent or the stream is cut.
 */
#include "FileStream.h"

#include <QTcpSocket>

FileStream *FileStream::open(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 offset, qint64 length)
{
    // When the seek fails, no stream is made and the file is released with its pointer.
    if (offset > 0 && !file->seek(offset))
        return nullptr;
    return new FileStream(socket, std::move(file), length);
}

void FileStream::send(const QByteArray &head)
{
    socket_->write(head);
    topUp();
}

FileStream::FileStream(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 length)
    : QObject(socket)
    , socket_(socket)
    , file_(std::move(file))
    , left_(length)
{
    connect(socket_, &QTcpSocket::bytesWritten, this, &FileStream::topUp);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void FileStream::topUp()
{
    // deleteLater is deferred, so a bytesWritten that arrives after the end or a cut must be
    // ignored.
    if (done_)
        return;
    while (left_ > 0 && socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() < kHighWater) {
        const qint64 want = qMin(kPiece, left_);
        piece_.resize(want);
        const qint64 got = file_->read(piece_.data(), want);
        if (got <= 0) {
            // The file shrank or cannot be read: the length the head announced cannot be
            // kept, and only a cut connection tells the client so.
            cut();
            return;
        }
        socket_->write(piece_.constData(), got);
        left_ -= got;
    }
    if (left_ > 0)
        return;
    done_ = true;
    file_.reset();
    piece_ = QByteArray();
    emit finished();
    deleteLater();
}

void FileStream::cut()
{
    done_ = true;
    file_.reset();
    socket_->abort();
    deleteLater();
}
