/*
 * Parses a stream server request head into a method, a view number and a Range value, and turns a
 * Range value into the bytes to send for a known stream size.
 */
#include "playback/StreamRequest.h"

#include <QList>

StreamRequest ParseStreamRequest(const QByteArray &head, const QByteArray &token)
{
    StreamRequest request;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    if (method == "GET")
        request.method = StreamRequest::Method::Get;
    else if (method == "HEAD")
        request.method = StreamRequest::Method::Head;

    const QByteArray prefix = "/" + token + "/";
    bool numberOk = false;
    // With token "abc": "/abc/12" gives 12; "/abc/12x" fails toInt, and any other target gives 0.
    const int id = target.startsWith(prefix) ? target.mid(prefix.size()).toInt(&numberOk) : 0;
    request.viewId = numberOk ? id : 0;

    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines that start with ':'; a later Range header overwrites an earlier
        // one.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
            request.range = line.mid(colon + 1).trimmed();
    }
    return request;
}

ByteRange ResolveByteRange(const QByteArray &range, qint64 size)
{
    ByteRange bytes;
    bytes.last = size - 1;
    if (!range.startsWith("bytes=") || range.contains(','))
        return bytes;
    const QList<QByteArray> bounds = range.mid(6).split('-');
    bool firstOk = false;
    bool lastOk = false;
    const qint64 from = bounds.value(0).toLongLong(&firstOk);
    const qint64 to = bounds.value(1).toLongLong(&lastOk);
    if (!firstOk)
        return bytes;
    // Size 500 with "bytes=500-" cannot be served, because byte 500 is past the end.
    if (from >= size) {
        bytes.kind = ByteRange::Kind::Unsatisfiable;
        return bytes;
    }
    bytes.kind = ByteRange::Kind::Partial;
    bytes.first = from;
    // Size 500: "bytes=100-9999" gives 100..499; "bytes=100-50" keeps last at 499.
    if (lastOk && to >= from)
        bytes.last = qMin(to, size - 1);
    return bytes;
}
