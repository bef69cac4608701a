// The loopback stream server's reading of a request head, on any bytes:
// - only a head that carries the server's token names a view (another token, or none,
//   names nothing);
// - a request the player would send reads back as what it asks (method, view, range);
// - the bytes served are always inside the stream: a partial answer lies within it, a
//   whole one is the stream, an unsatisfiable one asked for a start past its end; and a
//   plain "bytes=first-last" range gives exactly the bytes it names.
//
// Input: byte 0 picks the stream's size class and bytes 1 to 8 its size; the rest is the
// request head. A second, well-formed request is built from the same bytes.
#include "FuzzCheck.h"
#include "playback/StreamRequest.h"

#include <QList>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

const QByteArray kToken("5f0c9a7e21d84b36a0e9c4f1b27d3e68");
const QByteArray kOtherToken("5f0c9a7e21d84b36a0e9c4f1b27d3e69");

void checkRange(const QByteArray &range, qint64 size)
{
    const ByteRange bytes = ResolveByteRange(range, size);
    switch (bytes.kind) {
    case ByteRange::Kind::Whole:
        FUZZ_CHECK(bytes.first == 0 && bytes.last == size - 1);
        break;
    case ByteRange::Kind::Partial:
        FUZZ_CHECK(range.startsWith("bytes="));
        FUZZ_CHECK(0 <= bytes.first && bytes.first <= bytes.last && bytes.last < size);
        break;
    case ByteRange::Kind::Unsatisfiable:
        FUZZ_CHECK(range.startsWith("bytes="));
        // Only a start at or past the end is refused.
        FUZZ_CHECK(range.mid(6).split('-').value(0).trimmed().toLongLong() >= size);
        break;
    }
    // What the answer's Content-Length says is what is served, and no more than there is.
    if (bytes.kind != ByteRange::Kind::Unsatisfiable) {
        const qint64 length = bytes.last - bytes.first + 1;
        FUZZ_CHECK(length >= 0 && length <= size);
    }
}

// The number as a request carries it, and what it is worth.
qint64 numberFrom(const uint8_t *data, size_t size, size_t at)
{
    quint64 value = 0;
    for (size_t i = 0; i < 8 && at + i < size; ++i)
        value = value << 8 | data[at + i];
    return qint64(value >> (value & 1 ? 1 : 40));   // large or small, never negative
}

// A request as the player sends it, with the bytes it asks for.
void checkWellFormedRequest(const uint8_t *data, size_t size, qint64 streamSize, const QByteArray &junk)
{
    const int id = int(numberFrom(data, size, 9) % 100000) + 1;
    const qint64 first = numberFrom(data, size, 17);
    const bool withLast = size > 25 && (data[25] & 1);
    const qint64 last = numberFrom(data, size, 26);
    const bool head = size > 34 && (data[34] & 1);
    QByteArray range = "bytes=" + QByteArray::number(first) + "-";
    if (withLast)
        range += QByteArray::number(last);
    // Header values never hold a line end.
    QByteArray agent = junk.left(200);
    agent.replace('\r', ' ');
    agent.replace('\n', ' ');
    const QByteArray text = (head ? "HEAD" : "GET") + QByteArray(" /") + kToken + "/" + QByteArray::number(id)
                          + " HTTP/1.1\r\nHost: 127.0.0.1:40123\r\nUser-Agent: x" + agent
                          + "\r\nrange:  " + range + " \r\nIcy-MetaData: 1";
    const StreamRequest request = ParseStreamRequest(text, kToken);
    FUZZ_CHECK(request.method == (head ? StreamRequest::Method::Head : StreamRequest::Method::Get));
    FUZZ_CHECK(request.viewId == id);
    FUZZ_CHECK(request.range == range);
    FUZZ_CHECK(ParseStreamRequest(text, kOtherToken).viewId == 0);

    const ByteRange bytes = ResolveByteRange(range, streamSize);
    if (first >= streamSize) {
        FUZZ_CHECK(bytes.kind == ByteRange::Kind::Unsatisfiable);
        return;
    }
    FUZZ_CHECK(bytes.kind == ByteRange::Kind::Partial);
    FUZZ_CHECK(bytes.first == first);
    FUZZ_CHECK(bytes.last == (withLast && last >= first ? std::min(last, streamSize - 1) : streamSize - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    quint64 raw = 0;
    std::memcpy(&raw, data + 1, 8);
    qint64 streamSize = 0;
    switch (data[0] % 4) {
    case 0: streamSize = qint64(raw % 4); break;                  // empty and tiny
    case 1: streamSize = qint64(raw % 100000); break;
    case 2: streamSize = qint64(raw >> 1); break;                 // anything an int64 holds
    default: streamSize = std::numeric_limits<qint64>::max() - qint64(raw % 4); break;
    }
    const QByteArray head(reinterpret_cast<const char *>(data + 9), qsizetype(size - 9));

    const StreamRequest request = ParseStreamRequest(head, kToken);
    // A view is named only through the token.
    if (request.viewId != 0)
        FUZZ_CHECK(head.contains("/" + kToken + "/"));
    const StreamRequest other = ParseStreamRequest(head, kOtherToken);
    if (other.viewId != 0)
        FUZZ_CHECK(head.contains("/" + kOtherToken + "/"));
    FUZZ_CHECK(request.method == other.method && request.range == other.range);
    FUZZ_CHECK(request.range == request.range.trimmed());
    if (!head.contains(':'))
        FUZZ_CHECK(request.range.isEmpty());

    checkRange(request.range, streamSize);
    checkRange(head, streamSize);
    checkWellFormedRequest(data, size, streamSize, head);
    return 0;
}
