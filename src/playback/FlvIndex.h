#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QList>

// What the FLV tags of a download tell, learnt tag by tag as the bytes arrive: where each
// tag starts and its time, the keyframes a stream can start at, the codec set-up tags a
// decoder needs before anything else, and the length from the metadata.
class TFlvIndex
{
public:
    struct Tag {
        qint64 offset = 0;  // of the tag header in the file
        qint64 timeMs = 0;
    };

    // Reads the complete tags in [parsedEnd(), available) from file.
    void parse(QIODevice &file, qint64 available);
    void reset() { *this = TFlvIndex(); }

    bool isFlv() const { return isFlv_; }
    // False once the bytes have shown not to be an FLV stream.
    bool undecided() const { return !isFlv_ && !notFlv_; }
    // End of the last complete tag (with its trailing size field).
    qint64 parsedEnd() const { return parsedEnd_; }
    qint64 lastTimeMs() const { return lastTimeMs_; }
    // Seconds from the metadata; 0 when it has none (yet).
    double metadataDuration() const { return metaDuration_; }
    const QList<Tag> &seekPoints() const { return seekPoints_; }
    const QList<Tag> &tags() const { return tags_; }

    // The last seek point at or before timeMs (the first one when all are later);
    // an offset of -1 when there is none yet.
    Tag seekPointAtOrBefore(qint64 timeMs) const;
    // Where the first audio or video tag starts; -1 until one is complete.
    qint64 firstMediaOffset() const { return firstMediaOffset_; }
    // An FLV header (with the file's audio and video flags) and no tags.
    QByteArray streamHeader() const;
    // The header and the codec set-up tags, at time 0: the start of a stream that goes
    // on with the tags from a seek point.
    QByteArray streamStart() const;
    // Rewrites the times of the tags whose headers lie (partly) in chunk, which holds the
    // file's bytes from chunkOffset on, to their time minus baseMs (never below 0).
    void shiftTimes(QByteArray &chunk, qint64 chunkOffset, qint64 baseMs) const;

private:
    bool parseHeader(const QByteArray &bytes);
    void readMetadata(const QByteArray &body);

    bool isFlv_ = false;
    bool notFlv_ = false;
    bool broken_ = false;           // bytes that are no tag were met
    quint8 headerFlags_ = 0;
    qint64 parsedEnd_ = 0;
    qint64 lastTimeMs_ = 0;
    qint64 firstMediaOffset_ = -1;
    double metaDuration_ = 0;
    bool sawVideo_ = false;
    QList<Tag> tags_;
    QList<Tag> seekPoints_;       // video keyframes; audio tags while no video was seen
    QByteArray videoSetup_;       // AVC sequence header tag
    QByteArray audioSetup_;       // AAC sequence header tag
};
