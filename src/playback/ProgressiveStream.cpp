/*
 * Fetches a media address into a private temporary file, or opens a local file, and serves it to
 * the media player over a loopback HTTP server that honours byte ranges. Downloaded chunks go from
 * onReadyRead into the temporary file and then to dataArrived, which extends the FLV index,
 * publishes the first view once enough is known and pumps every open connection. A view is a
 * prefix, a file offset and a time base; seek() adds one that starts at a keyframe and switches
 * the source to it. Each connection gets one request, answered from the view its path names, and
 * pump() then feeds it as the file grows until its range or the stream ends.
 */
#include "playback/ProgressiveStream.h"

#include "flash/MovieFiles.h"
#include "platform/PageClient.h"
#include "playback/SoftwareVideoView.h"
#include "playback/StreamRequest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kServeChunk = 64 * 1024;
constexpr qint64 kSocketHighWater = 256 * 1024; // queued bytes per connection before waiting
// A head still without its blank line past this size ends the connection.
constexpr int kMaxRequestHead = 16 * 1024;
// Only this many of the newest views stay servable; a request for an older one gets 404.
constexpr int kMaxViews = 16;

// Sixteen system-random bytes, filled as four 32-bit words, become the 32-character hex token in
// every served path.
QByteArray randomToken()
{
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return bytes.toHex();
}

} // namespace

// ---------------------------------------------------------------- the stream

struct TProgressiveStream::Connection {
    QTcpSocket *socket = nullptr;
    QDeadlineTimer headDue; // the request head must be in by then
    QByteArray request;
    bool answered = false;
    bool done = false;
    // A copy taken when the request is answered, so later seeks or pruning of views_ do not change
    // what this connection sends.
    View view;
    qint64 pos = 0;
    qint64 end = -1; // exclusive; -1: up to the stream's end, wherever that turns out to be
};

TProgressiveStream::TProgressiveStream(QObject *parent)
    : QObject(parent)
{
}

TProgressiveStream::~TProgressiveStream()
{
    const QSignalBlocker quiet(this); // nobody is to hear of a stream that is going away
    close();
}

double TProgressiveStream::duration() const
{
    if (!index_.isFlv())
        return std::numeric_limits<double>::quiet_NaN();
    if (index_.metadataDuration() > 0)
        return index_.metadataDuration();
    // Without a metadata length, the last tag's time is the length only once the whole file is in.
    if (complete_ && !index_.tags().isEmpty())
        return index_.lastTimeMs() / 1000.0;
    return std::numeric_limits<double>::quiet_NaN();
}

double TProgressiveStream::loadedSeconds() const
{
    if (!index_.isFlv())
        return std::numeric_limits<double>::quiet_NaN();
    return index_.lastTimeMs() / 1000.0;
}

bool TProgressiveStream::startServer()
{
    // The server and token are made once per object and kept across opens; a later call reports
    // the first listen's result without listening again.
    if (server_)
        return server_->isListening();
    server_ = new QTcpServer(this);
    token_ = randomToken();
    headTimer_ = new QTimer(this);
    headTimer_->setInterval(500);
    connect(headTimer_, &QTimer::timeout, this, &TProgressiveStream::closeStalledConnections);
    connect(server_, &QTcpServer::newConnection, this, &TProgressiveStream::acceptConnections);
    return server_->listen(QHostAddress::LocalHost, 0);
}

void TProgressiveStream::open(const QString &address)
{
    if (address.isEmpty())
        return;
    // The same address, still loading or complete and not failed, is not fetched again. If a
    // source is already out, a fresh start view gives the player a new address to restart from;
    // otherwise dataArrived serves the first view when it is ready.
    if (address == address_ && !failed_ && (reply_ || complete_)) {
        if (!source_.isEmpty())
            serveView(startView());
        return;
    }
    close();
    address_ = address;
    emit addressChanged();
    if (!startServer()) {
        fail(QStringLiteral("the video could not be served on this computer"));
        return;
    }
    // http and https are downloaded, a file URL is opened by its local path, and anything else is
    // taken as a path.
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        startDownload(url);
    else if (scheme == QLatin1String("file"))
        openLocal(url.toLocalFile());
    else
        openLocal(QDir::fromNativeSeparators(address));
}

void TProgressiveStream::startDownload(const QUrl &url)
{
    QString folder = PrivateTempFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    // The temporary file is deleted when close() resets download_; reader_ opens it again by name
    // so serving can seek and read apart from the writes.
    download_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("stream-XXXXXX"));
    if (!download_->open()) {
        fail(QStringLiteral("no room for the video in the temporary folder"));
        return;
    }
    reader_.setFileName(download_->fileName());
    if (!reader_.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("no room for the video in the temporary folder"));
        return;
    }
    QNetworkRequest request = ProgramRequest(url);
    // The bytes as the server has them: the lengths and offsets must be the file's.
    request.setRawHeader("Accept-Encoding", "identity");
    reply_ = manager_.get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &TProgressiveStream::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &TProgressiveStream::onFinished);
}

void TProgressiveStream::openLocal(const QString &path)
{
    reader_.setFileName(path);
    if (!QFileInfo(path).isFile()) {
        fail(QStringLiteral("file not found"));
        return;
    }
    if (!reader_.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("the file cannot be read"));
        return;
    }
    loaded_ = total_ = reader_.size();
    complete_ = true;
    dataArrived();
}

void TProgressiveStream::onReadyRead()
{
    if (!reply_)
        return;
    // Checked on every chunk: for 300 and above the body is drained and dropped, and onFinished
    // turns the status into the failure.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300) {
        reply_->readAll(); // an error page or a redirect's body, not the media
        return;
    }
    // The length comes from the first chunk that carries one; a missing or zero length leaves
    // total_ at 0, meaning unknown.
    if (total_ == 0) {
        const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > 0)
            total_ = length;
    }
    const QByteArray bytes = reply_->readAll();
    if (bytes.isEmpty())
        return;
    // Flushing each chunk lets reader_, a separate handle on the file, see the bytes that
    // dataArrived will read.
    if (download_->write(bytes) != bytes.size() || !download_->flush()) {
        // The disk is full or gone: the stream ends where the file does.
        fail(QStringLiteral("no room for the video in the temporary folder"));
        return;
    }
    loaded_ += bytes.size();
    dataArrived();
}

void TProgressiveStream::onFinished()
{
    QNetworkReply *reply = reply_;
    if (!reply)
        return;
    // If writing the last bytes failed, fail() has already dropped the reply.
    onReadyRead();
    if (failed_)
        return;
    // Cleared before any fail() below, so dropReply leaves this finished reply alone.
    reply_ = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(QStringLiteral("the server answered %1%2 for %3")
                 .arg(status)
                 .arg(phrase.isEmpty() ? QString() : QLatin1Char(' ') + phrase, address_));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("network error: ") + reply->errorString());
        return;
    }
    complete_ = true;
    total_ = loaded_;
    dataArrived();
}

void TProgressiveStream::dropReply()
{
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    // A reply that has failed already ends by itself; aborting it would fail it twice.
    if (reply->error() == QNetworkReply::NoError && !reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

void TProgressiveStream::fail(const QString &why)
{
    dropReply();
    failed_ = true;
    failure_ = why;
    // What was loaded stays playable; the connections end where it ends.
    for (Connection *c : QList<Connection *>(connections_))
        if (connections_.contains(c))
            pump(c);
    emit progressChanged();
}

void TProgressiveStream::dataArrived()
{
    // An FLV is parsed on every arrival so new tags get their times; another kind is no longer
    // parsed once decided.
    if (index_.undecided() || index_.isFlv())
        index_.parse(reader_, loaded_);
    // Only the first view is served here; later ones come from open() on the same address or from
    // seek().
    if (source_.isEmpty() && readyToServe())
        serveView(startView());
    // Iterates a copy and rechecks membership, since pump() can end in disconnectFromHost, whose
    // disconnected signal may drop and delete a connection.
    for (Connection *c : QList<Connection *>(connections_))
        if (connections_.contains(c))
            pump(c);
    emit progressChanged();
}

void TProgressiveStream::serveView(const View &view)
{
    View v = view;
    v.id = ++nextViewId_;
    views_.append(v);
    // Ids start at 1, so view 0 never matches; after the seventeenth view, view 1 is gone and its
    // address answers 404.
    while (views_.size() > kMaxViews)
        views_.removeFirst();
    offsetMs_ = v.baseMs;
    source_ = QUrl(QStringLiteral("http://127.0.0.1:%1/%2/%3")
                       .arg(server_->serverPort())
                       .arg(QString::fromLatin1(token_))
                       .arg(v.id));
    emit sourceChanged();
}

// An FLV is served without its metadata: the player would take the keyframe index in it
// for its own seeks, and the FLV demuxer mishandles those on a network stream. Lengths
// and seeks are this class's business.
TProgressiveStream::View TProgressiveStream::startView() const
{
    View view;
    if (index_.isFlv() && index_.firstMediaOffset() > 0) {
        view.prefix = index_.streamHeader();
        view.fileStart = index_.firstMediaOffset();
    }
    return view;
}

bool TProgressiveStream::readyToServe() const
{
    // While loading, an FLV waits until its first media tag is found so the start view can skip
    // the metadata, and another kind waits until the index has decided.
    if (complete_ || failed_)
        return loaded_ > 0;
    if (index_.isFlv())
        return index_.firstMediaOffset() > 0;
    return !index_.undecided() && loaded_ > 0;
}

double TProgressiveStream::seek(double seconds)
{
    if (!index_.isFlv() || source_.isEmpty() || !std::isfinite(seconds))
        return -1;
    // Negative times count as 0; 12.5 asks for the seek point at or before 12500 ms.
    const TFlvIndex::Tag point = index_.seekPointAtOrBefore(qint64(std::max(0.0, seconds) * 1000));
    if (point.offset < 0)
        return -1;
    // At or before the first seek point: the media from its start, times unchanged.
    View view = startView();
    const bool fromStart = point.timeMs == index_.seekPoints().first().timeMs && seconds * 1000 <= point.timeMs;
    // A later point gets the stream start as prefix and the file from that keyframe, with the
    // keyframe's time as base; a point at 12000 ms makes seek return 12.0 and offset 12.
    if (!fromStart && point.timeMs > 0) {
        view.prefix = index_.streamStart();
        view.fileStart = point.offset;
        view.baseMs = point.timeMs;
    }
    serveView(view);
    // Returns 0 when served from the start; a new view goes out either way, so the source changes.
    return view.baseMs / 1000.0;
}

void TProgressiveStream::close()
{
    dropReply();
    for (Connection *c : QList<Connection *>(connections_))
        dropConnection(c);
    reader_.close();
    download_.reset();
    index_.reset();
    views_.clear();
    const bool hadAddress = !address_.isEmpty();
    const bool hadSource = !source_.isEmpty() || offsetMs_ != 0;
    address_.clear();
    source_.clear();
    offsetMs_ = 0;
    loaded_ = total_ = 0;
    complete_ = failed_ = false;
    failure_.clear();
    if (hadAddress)
        emit addressChanged();
    if (hadSource)
        emit sourceChanged();
    emit progressChanged();
}

qint64 TProgressiveStream::availableFileBytes() const
{
    // Once the download is over, all loaded bytes are available; an undecided kind serves none.
    if (complete_ || failed_)
        return loaded_;
    if (index_.isFlv())
        return index_.parsedEnd(); // tags whose times are known, so they can be shifted
    return index_.undecided() ? 0 : loaded_;
}

qint64 TProgressiveStream::viewSize(const View &view) const
{
    // Unknown while a download without Content-Length runs; a 1000-byte file served from offset
    // 300 with a 20-byte prefix is 20 + 700 = 720 bytes.
    const qint64 fileSize = total_ > 0 ? total_ : (complete_ ? loaded_ : -1);
    if (fileSize < 0)
        return -1;
    return view.prefix.size() + qMax<qint64>(0, fileSize - view.fileStart);
}

QByteArray TProgressiveStream::readView(const View &view, qint64 pos, qint64 count)
{
    QByteArray out;
    // With prefix 20, fileStart 300, pos 15 and count 10, this gives prefix bytes 15–19 and then
    // file bytes 300–304.
    if (pos < view.prefix.size()) {
        out = view.prefix.mid(pos, count);
        pos += out.size();
        count -= out.size();
    }
    if (count > 0) {
        const qint64 filePos = view.fileStart + pos - view.prefix.size();
        if (!reader_.seek(filePos))
            return out;
        QByteArray data = reader_.read(count);
        // Tag times in these bytes are rebased by the view's baseMs before sending.
        index_.shiftTimes(data, filePos, view.baseMs);
        out += data;
    }
    return out;
}

// ---------------------------------------------------------------- the loopback server

void TProgressiveStream::acceptConnections()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        makeRoomForConnection();
        auto *c = new Connection;
        c->socket = socket;
        c->headDue = QDeadlineTimer(kRequestHeadTimeoutMs);
        connections_.append(c);
        if (!headTimer_->isActive())
            headTimer_->start();
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            if (connections_.contains(c))
                readRequest(c);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
            if (connections_.contains(c))
                pump(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            if (connections_.contains(c))
                dropConnection(c);
        });
        readRequest(c);
    }
}

void TProgressiveStream::readRequest(Connection *c)
{
    c->request += c->socket->readAll();
    if (c->answered)
        return; // one request per connection; anything after it is ignored
    const qsizetype headEnd = c->request.indexOf("\r\n\r\n");
    // Without the blank line, a head over kMaxRequestHead ends the connection; otherwise it waits,
    // within the head deadline.
    if (headEnd < 0) {
        if (c->request.size() > kMaxRequestHead)
            dropConnection(c);
        return;
    }
    answer(c, c->request.left(headEnd));
}

void TProgressiveStream::answer(Connection *c, const QByteArray &head)
{
    c->answered = true;
    const StreamRequest request = ParseStreamRequest(head, token_);

    // Sends an empty reply with Connection: close, marks the connection done so pump() writes
    // nothing more, and closes it once that reply is out.
    const auto refuse = [c](const QByteArray &status, const QByteArray &extra = {}) {
        c->socket->write("HTTP/1.1 " + status + "\r\n" + extra
                         + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        c->done = true;
        c->socket->disconnectFromHost();
    };
    if (request.method == StreamRequest::Method::Other)
        return refuse("405 Method Not Allowed");
    const auto view = std::find_if(views_.cbegin(), views_.cend(),
                                   [id = request.viewId](const View &v) { return v.id == id; });
    // View 0, and an id never served or already pruned, get 404.
    if (request.viewId == 0 || view == views_.cend())
        return refuse("404 Not Found");
    c->view = *view;

    const qint64 size = viewSize(c->view);
    QByteArray status = "200 OK";
    QByteArray headers = "Content-Type: "
                         + QByteArray(index_.isFlv() ? "video/x-flv" : "application/octet-stream")
                         + "\r\n";
    // With the size unknown no range is resolved: a 200 without Content-Length goes out, and with
    // end at -1 the body runs until the stream ends.
    if (size >= 0) {
        const ByteRange bytes = ResolveByteRange(request.range, size);
        if (bytes.kind == ByteRange::Kind::Unsatisfiable)
            return refuse("416 Range Not Satisfiable",
                          "Content-Range: bytes */" + QByteArray::number(size) + "\r\n");
        if (bytes.kind == ByteRange::Kind::Partial) {
            status = "206 Partial Content";
            headers += "Content-Range: bytes " + QByteArray::number(bytes.first) + "-"
                       + QByteArray::number(bytes.last) + "/" + QByteArray::number(size) + "\r\n";
        }
        // A range from 100 to 719 of 720 bytes gives Content-Length 620 and, on a 206,
        // Content-Range bytes 100-719/720.
        headers += "Accept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(bytes.last - bytes.first + 1)
                   + "\r\n";
        c->pos = bytes.first;
        c->end = bytes.last + 1;
    }
    c->socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n");
    if (request.method == StreamRequest::Method::Head) {
        c->done = true;
        c->socket->disconnectFromHost();
        return;
    }
    pump(c);
}

void TProgressiveStream::pump(Connection *c)
{
    if (!c->answered || c->done)
        return;
    const qint64 size = c->end >= 0 ? c->end : std::numeric_limits<qint64>::max();
    // Writes are queued only below kSocketHighWater; the bytesWritten handler calls pump() again
    // as they drain.
    while (c->socket->bytesToWrite() < kSocketHighWater) {
        const qint64 available = c->view.prefix.size()
                                 + qMax<qint64>(0, availableFileBytes() - c->view.fileStart);
        // The connection ends when its range is sent, or when the download is over and every
        // available byte is sent, so a failed download ends at its last loaded byte.
        const bool nothingMore = c->pos >= size || (c->pos >= available && (complete_ || failed_));
        if (nothingMore) {
            c->done = true;
            c->socket->disconnectFromHost(); // after the queued bytes have gone
            return;
        }
        if (c->pos >= available)
            return; // more comes with the download
        const QByteArray bytes = readView(c->view, c->pos, std::min({kServeChunk, available - c->pos, size - c->pos}));
        // An empty read ends the connection instead of looping without progress.
        if (bytes.isEmpty()) {
            c->done = true;
            c->socket->disconnectFromHost();
            return;
        }
        c->socket->write(bytes);
        c->pos += bytes.size();
    }
}

void TProgressiveStream::dropConnection(Connection *c)
{
    connections_.removeOne(c);
    // Signals are cut before abort() so disconnected cannot reach this connection after it is
    // deleted.
    c->socket->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
    delete c;
}

void TProgressiveStream::makeRoomForConnection()
{
    while (connections_.size() >= kMaxConnections) {
        // A connection still without its request is the least likely to be the player's;
        // among the rest the oldest, since the player reads from its newest requests.
        const auto waiting = std::find_if(connections_.cbegin(), connections_.cend(),
                                          [](const Connection *c) { return !c->answered; });
        dropConnection(waiting != connections_.cend() ? *waiting : connections_.first());
    }
}

void TProgressiveStream::closeStalledConnections()
{
    bool stillWaiting = false;
    for (Connection *c : QList<Connection *>(connections_)) {
        if (c->answered)
            continue;
        if (c->headDue.hasExpired())
            dropConnection(c);
        else
            stillWaiting = true;
    }
    if (!stillWaiting)
        headTimer_->stop();
}

void RegisterPlayerSceneTypes()
{
    // Later calls return at once, so each type is registered only once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<TProgressiveStream>("Vistrella.Player", 1, 0, "ProgressiveStream");
    qmlRegisterType<TSoftwareVideoView>("Vistrella.Player", 1, 0, "SoftwareVideoView");
}
