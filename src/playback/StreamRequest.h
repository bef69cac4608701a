#pragma once
#include <QByteArray>
#include <QtGlobal>

// Reading a request head sent to the loopback stream server, without the socket: what is
// asked for and which bytes of it.

// The request line and the one header the server follows.
struct StreamRequest {
    enum class Method { Other, Get, Head };
    Method method = Method::Other;
    // The view named by a target "/<token>/<number>"; 0 when the target is anything else
    // (another token above all), so it names no view (views are numbered from 1).
    int viewId = 0;
    // The value of the last Range header, blanks around it removed; empty when none.
    QByteArray range;
};

// Reads a request head (up to, without, the blank line that ends it). The method and the
// target are the first two words of the first line, split at single blanks; a header
// name is matched without regard to case or blanks around it.
StreamRequest ParseStreamRequest(const QByteArray &head, const QByteArray &token);

// Which bytes of a stream of the given size (known, >= 0) a Range value asks for. Only a
// single "bytes=first-" or "bytes=first-last" range is followed; anything else (several
// ranges, a suffix range, another unit, no range at all) gets the whole stream. A last
// byte before the first, or past the end, means up to the end; a first byte at or past
// the end cannot be served.
struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable };
    Kind kind = Kind::Whole;
    qint64 first = 0;   // Whole and Partial: the bytes first..last, both included
    qint64 last = -1;
};
ByteRange ResolveByteRange(const QByteArray &range, qint64 size);
