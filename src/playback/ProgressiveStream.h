#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

#include "playback/FlvIndex.h"

class QNetworkReply;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QTemporaryFile;

// A progressive download played through a loopback HTTP server.
//
// open(address) fetches an http(s) address into a private temporary file (or takes a
// local file as it is) and serves it on 127.0.0.1 with Range support; the media player
// plays `source`. For an FLV stream the tags are indexed as they arrive, and seek()
// serves a fresh stream that starts at the keyframe at or before the asked time, so a
// seek lands where asked even in an FLV without an index of its own. The media time at
// the start of the served stream is `offset`: the time shown is offset + the player's
// position. Other streams are served whole and the player seeks in them by Range.
//
// The served addresses carry a random token, so other local users cannot read the stream.
// A connection must send its whole request head within a few seconds, and only so many
// connections are kept: beyond that the oldest is closed (one still without its request
// first), so idle or stalled local connections never crowd out the player's own.
class TProgressiveStream : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(double offset READ offset NOTIFY sourceChanged)
    Q_PROPERTY(double bytesLoaded READ bytesLoaded NOTIFY progressChanged)
    Q_PROPERTY(double bytesTotal READ bytesTotal NOTIFY progressChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY progressChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY progressChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY progressChanged)
    Q_PROPERTY(bool flv READ flv NOTIFY progressChanged)
    Q_PROPERTY(double duration READ duration NOTIFY progressChanged)
    Q_PROPERTY(double loadedSeconds READ loadedSeconds NOTIFY progressChanged)
public:
    explicit TProgressiveStream(QObject *parent = nullptr);
    ~TProgressiveStream() override;

    QString address() const { return address_; }
    // Empty until the first bytes are in.
    QUrl source() const { return source_; }
    double offset() const { return offsetMs_ / 1000.0; }
    double bytesLoaded() const { return double(loaded_); }
    // 0 while the length is unknown.
    double bytesTotal() const { return double(total_); }
    bool complete() const { return complete_; }
    bool failed() const { return failed_; }
    // Why the stream failed, in words for the user; empty while it has not.
    QString failure() const { return failure_; }
    bool flv() const { return index_.isFlv(); }
    // Seconds: an FLV's metadata length, else the time of its last tag once complete;
    // NaN when unknown (and always for other kinds, whose length the player knows).
    double duration() const;
    // Seconds of FLV media in the loaded part; NaN for other kinds.
    double loadedSeconds() const;

    // Plays address from its start: a new download unless it is the one already loaded
    // or loading, in which case only a new stream from the start is served.
    Q_INVOKABLE void open(const QString &address);
    // FLV: serves a stream from the keyframe at or before seconds (within the loaded
    // part) and returns the time it starts at; -1 when this stream cannot do that (not
    // an FLV, nothing loaded yet): the player then seeks itself.
    Q_INVOKABLE double seek(double seconds);
    // Ends the download and the serving.
    Q_INVOKABLE void close();

    // Connections being served now (for tests).
    int activeConnections() const { return int(connections_.size()); }

    // The most connections kept at once, and how long one may take to send its request head.
    static constexpr int kMaxConnections = 64;
    static constexpr int kRequestHeadTimeoutMs = 5000;

signals:
    void addressChanged();
    void sourceChanged();
    void progressChanged();

private:
    struct View {
        int id = 0;
        QByteArray prefix;   // bytes served before the file's
        qint64 fileStart = 0;
        qint64 baseMs = 0;   // subtracted from the tag times
    };
    struct Connection;

    bool startServer();
    void startDownload(const QUrl &url);
    void openLocal(const QString &path);
    void onReadyRead();
    void onFinished();
    void fail(const QString &why);
    void dropReply();
    void dataArrived();
    void serveView(const View &view);
    // The stream from the media's start.
    View startView() const;
    bool readyToServe() const;

    void acceptConnections();
    void readRequest(Connection *c);
    void answer(Connection *c, const QByteArray &head);
    void pump(Connection *c);
    void dropConnection(Connection *c);
    // Makes room for one more connection within kMaxConnections.
    void makeRoomForConnection();
    // Closes the connections whose request head is overdue.
    void closeStalledConnections();

    qint64 availableFileBytes() const;
    qint64 viewSize(const View &view) const;     // -1 while unknown
    QByteArray readView(const View &view, qint64 pos, qint64 count);

    QString address_;
    QUrl source_;
    qint64 offsetMs_ = 0;
    qint64 loaded_ = 0;
    qint64 total_ = 0;
    bool complete_ = false;
    bool failed_ = false;
    QString failure_;

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QTemporaryFile> download_;
    QFile reader_;
    TFlvIndex index_;

    QTcpServer *server_ = nullptr;
    QByteArray token_;
    QList<View> views_;
    int nextViewId_ = 0;
    QList<Connection *> connections_; // oldest first
    QTimer *headTimer_ = nullptr;      // runs while a request head is awaited
};

// Makes the player scene's own types known to QML (module "Vistrella.Player" 1.0).
void RegisterPlayerSceneTypes();
