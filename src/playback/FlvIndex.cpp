/*
 * Indexes an FLV file as it grows on disk and rewrites what is served from it. parse is called
 * repeatedly with the count of bytes available; it checks the header once, then walks tags from
 * parsedEnd_, recording each tag's offset and time, the seek points, the first AVC and AAC setup
 * tags and the metadata duration. A stream can then start at a seek point: streamStart gives a
 * fresh header plus the setup tags, and shiftTimes makes tag times in each served chunk count from
 * the chosen point.
 */
#include "playback/FlvIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Each tag is an 11-byte header (type, data size, time, stream id), its data, then the 4-byte
// trailer.
constexpr int kTagHeaderSize = 11;
constexpr int kTagTrailerSize = 4;        // the size of the tag, repeated after it
// Bytes read per pass (1 MiB); a single larger tag raises one read to its own size.
constexpr qint64 kParseChunk = 1 << 20;

// Tag types, from the low five bits of a tag's first byte; any other value ends indexing.
enum TagType : quint8 { AudioTag = 8, VideoTag = 9, ScriptTag = 18 };

quint32 be24(const uchar *p) { return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2]; }
quint32 be32(const uchar *p) { return (quint32(p[0]) << 24) | be24(p + 1); }

// Just enough of AMF0 to read the length out of the metadata and step over the rest.
class AmfReader
{
public:
    // Keeps a reference to bytes, which must outlive the reader. Every read goes through take, so
    // after one failure all later reads fail too.
    explicit AmfReader(const QByteArray &bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

    quint8 u8() { return quint8(take(1).at(0)); }
    quint16 u16()
    {
        const QByteArray b = take(2);
        return ok_ ? quint16((quint8(b[0]) << 8) | quint8(b[1])) : 0;
    }
    quint32 u32()
    {
        const QByteArray b = take(4);
        return ok_ ? be32(reinterpret_cast<const uchar *>(b.constData())) : 0;
    }
    // AMF0 numbers are big-endian IEEE doubles: the eight bytes are gathered most significant
    // first, then their bits copied into a double.
    double number()
    {
        const QByteArray b = take(8);
        if (!ok_)
            return 0;
        quint64 bits = 0;
        for (char c : b)
            bits = (bits << 8) | quint8(c);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QByteArray text(qint64 length) { return take(length); }

    // Steps over one value of the given type marker.
    bool skipValue(quint8 type, int depth = 0)
    {
        if (depth > 16)
            return ok_ = false;
        switch (type) {
        case 0: take(8); break;                    // number
        case 1: take(1); break;                    // boolean
        case 2: take(u16()); break;                // string
        case 3: skipPairs(depth); break;           // object
        case 5: case 6: break;                     // null, undefined
        case 7: take(2); break;                    // reference
        case 8: u32(); skipPairs(depth); break;    // associative array
        case 10: {                                 // strict array
            const quint32 count = u32();
            for (quint32 i = 0; ok_ && i < count; ++i)
                skipValue(u8(), depth + 1);
            break;
        }
        case 11: take(10); break;                  // date
        case 12: take(u32()); break;               // long string
        default: ok_ = false;
        }
        return ok_;
    }

private:
    void skipPairs(int depth)
    {
        while (ok_) {
            const quint16 keyLength = u16();
            take(keyLength);
            const quint8 type = u8();
            // An object ends with an empty key followed by the end marker 9.
            if (keyLength == 0 && type == 9)
                return;
            skipValue(type, depth + 1);
        }
    }

    // count bytes; on a short read the reader fails and gives zeros for the small
    // fields (at most 8 bytes), nothing for anything longer.
    QByteArray take(qint64 count)
    {
        if (!ok_ || count < 0 || pos_ + count > bytes_.size()) {
            ok_ = false;
            return count >= 0 && count <= 8 ? QByteArray(int(count), '\0') : QByteArray();
        }
        const QByteArray part = bytes_.mid(pos_, count);
        pos_ += count;
        return part;
    }

    const QByteArray &bytes_;
    qint64 pos_ = 0;
    bool ok_ = true;
};

// The tag's bytes with its time set to 0.
QByteArray atTimeZero(QByteArray tag)
{
    // Bytes 4..7 of a tag header hold its time, so a setup tag found late still carries time 0 at
    // a stream's start.
    for (int i = 4; i < 8; ++i)
        tag[i] = 0;
    return tag;
}


} // namespace

bool TFlvIndex::parseHeader(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // The data offset (bytes 5..8) must be at least 9, the header's own size; parse calls this
    // only with 13 bytes in hand.
    const quint32 dataOffset = be32(p + 5);
    if (!bytes.startsWith("FLV") || dataOffset < 9) {
        notFlv_ = true;
        return false;
    }
    isFlv_ = true;
    headerFlags_ = p[4];
    // The first tag follows the 4-byte size field after the header: with data offset 9, it starts
    // at byte 13.
    parsedEnd_ = qint64(dataOffset) + kTagTrailerSize;
    return true;
}

void TFlvIndex::parse(QIODevice &file, qint64 available)
{
    if (notFlv_ || broken_)
        return;
    if (!isFlv_) {
        if (available < 3)
            return;
        file.seek(0);
        const QByteArray head = file.read(13);
        // Three bytes are enough to reject a file; an FLV waits until all 13 header bytes are
        // there.
        if (!head.startsWith("FLV") && head.size() >= 3) {
            notFlv_ = true;
            return;
        }
        if (head.size() < 13 || !parseHeader(head))
            return;
    }

    qint64 wanted = kParseChunk;
    while (parsedEnd_ + kTagHeaderSize <= available) {
        file.seek(parsedEnd_);
        const QByteArray chunk = file.read(qMin(available - parsedEnd_, wanted));
        const auto *base = reinterpret_cast<const uchar *>(chunk.constData());
        qint64 pos = 0;
        bool needMore = false;
        while (pos + kTagHeaderSize <= chunk.size()) {
            const uchar *p = base + pos;
            const quint8 type = p[0] & 0x1f;
            const qint64 dataSize = be24(p + 1);
            const qint64 timeMs = qint64(be24(p + 4)) | (qint64(p[7]) << 24);
            // A tag with 100 bytes of data takes 11 + 100 + 4 = 115 bytes.
            const qint64 tagSize = kTagHeaderSize + dataSize + kTagTrailerSize;
            if (type != AudioTag && type != VideoTag && type != ScriptTag) {
                // Not a tag: what follows is not indexed (it is still served, unchanged).
                parsedEnd_ += pos;
                broken_ = true;
                return;
            }
            if (pos + tagSize > chunk.size()) {
                // Incomplete in this chunk: read it whole next time if the file has it.
                needMore = pos == 0 && parsedEnd_ + tagSize <= available;
                wanted = qMax(kParseChunk, tagSize);
                break;
            }
            const Tag tag{parsedEnd_ + pos, timeMs};
            tags_.append(tag);
            if (firstMediaOffset_ < 0 && type != ScriptTag)
                firstMediaOffset_ = tag.offset;
            lastTimeMs_ = qMax(lastTimeMs_, timeMs);
            const uchar *body = p + kTagHeaderSize;
            if (type == VideoTag && dataSize >= 1) {
                if (!sawVideo_) {
                    sawVideo_ = true;
                    seekPoints_.clear(); // audio points stood in only while there was no video
                }
                // AVC (codec 7) with packet type 0 is the decoder setup; only the first one is
                // kept. Keyframes (frame type 1) become seek points, in non-decreasing time.
                const bool avcSetup = (body[0] & 0x0f) == 7 && dataSize >= 2 && body[1] == 0;
                if (avcSetup) {
                    if (videoSetup_.isEmpty())
                        videoSetup_ = atTimeZero(chunk.mid(pos, tagSize));
                } else if ((body[0] >> 4) == 1
                           && (seekPoints_.isEmpty() || seekPoints_.last().timeMs <= timeMs)) {
                    seekPoints_.append(tag);
                }
            } else if (type == AudioTag && dataSize >= 1) {
                // AAC (format 10) with packet type 0 is its setup. Other audio tags are seek
                // points only while no video was seen and the header's video flag (bit 0) is
                // clear.
                const bool aacSetup = (body[0] >> 4) == 10 && dataSize >= 2 && body[1] == 0;
                if (aacSetup) {
                    if (audioSetup_.isEmpty())
                        audioSetup_ = atTimeZero(chunk.mid(pos, tagSize));
                } else if (!sawVideo_ && !(headerFlags_ & 0x01)
                           && (seekPoints_.isEmpty() || seekPoints_.last().timeMs <= timeMs)) {
                    seekPoints_.append(tag);
                }
            } else if (type == ScriptTag && metaDuration_ <= 0) {
                readMetadata(chunk.mid(pos + kTagHeaderSize, dataSize));
            }
            pos += tagSize;
        }
        parsedEnd_ += pos;
        if (pos == 0 && !needMore)
            return;
    }
}

void TFlvIndex::readMetadata(const QByteArray &body)
{
    AmfReader amf(body);
    // Expects the string onMetaData, then an object (3) or an associative array (8, its count
    // skipped). Keys are read in order until a numeric duration, or until a value cannot be
    // stepped over.
    if (amf.u8() != 2 || amf.text(amf.u16()) != "onMetaData")
        return;
    const quint8 container = amf.u8();
    if (container == 8)
        amf.u32();
    else if (container != 3)
        return;
    while (amf.ok() && !amf.atEnd()) {
        const QByteArray key = amf.text(amf.u16());
        const quint8 type = amf.u8();
        if (key.isEmpty() && type == 9)
            return;
        if (key == "duration" && type == 0) {
            const double seconds = amf.number();
            if (amf.ok() && std::isfinite(seconds) && seconds > 0)
                metaDuration_ = seconds;
            return;
        }
        if (!amf.skipValue(type))
            return;
    }
}

// upper_bound finds the first point after timeMs: with points at 0, 2000 and 4000 ms, 3500 gives
// the 2000 one. A time before every point gives the first, and no points gives offset -1.
TFlvIndex::Tag TFlvIndex::seekPointAtOrBefore(qint64 timeMs) const
{
    if (seekPoints_.isEmpty())
        return Tag{-1, 0};
    auto after = std::upper_bound(seekPoints_.cbegin(), seekPoints_.cend(), timeMs,
                                  [](qint64 t, const Tag &tag) { return t < tag.timeMs; });
    return after == seekPoints_.cbegin() ? seekPoints_.first() : *(after - 1);
}

QByteArray TFlvIndex::streamHeader() const
{
    // 13 bytes: the signature with version 1, the parsed flags, data offset 9 and a zero
    // previous-tag size.
    QByteArray header("FLV\x01", 4);
    header += char(headerFlags_);
    header += QByteArray("\x00\x00\x00\x09" "\x00\x00\x00\x00", 8);
    return header;
}

QByteArray TFlvIndex::streamStart() const
{
    return streamHeader() + videoSetup_ + audioSetup_;
}

void TFlvIndex::shiftTimes(QByteArray &chunk, qint64 chunkOffset, qint64 baseMs) const
{
    if (baseMs <= 0 || chunk.isEmpty())
        return;
    // tags_ is in file order, so it is sorted by offset. A tag at offset o keeps its time in bytes
    // o+4..o+7, which touch the chunk when o >= chunkOffset-7 and o+4 < chunkEnd. A field split
    // across two chunks is written byte by byte.
    const qint64 chunkEnd = chunkOffset + chunk.size();
    // The first tag whose time field (bytes 4..7 of its header) may reach into the chunk.
    auto it = std::lower_bound(tags_.cbegin(), tags_.cend(), chunkOffset - 7,
                               [](const Tag &tag, qint64 at) { return tag.offset < at; });
    for (; it != tags_.cend() && it->offset + 4 < chunkEnd; ++it) {
        // Times count from baseMs, and earlier tags get 0: a tag at 5000 ms with base 3000 gets
        // 2000.
        const quint32 t = quint32(qMax<qint64>(0, it->timeMs - baseMs));
        const char field[4] = {char(t >> 16), char(t >> 8), char(t), char(t >> 24)};
        for (int i = 0; i < 4; ++i) {
            const qint64 at = it->offset + 4 + i - chunkOffset;
            if (at >= 0 && at < chunk.size())
                chunk[at] = field[i];
        }
    }
}
