/*
 * Turns a GET for a file in one folder into either a ready refusal or an open file with the exact
 * bytes to send and a raw HTTP head for them. prepare checks the name with safeName and confirms
 * that the canonical path sits inside the folder. It then opens the file and lets parseRange
 * choose between a whole-file 200, a 206 for one range, or a 416 refusal. The head built by headOf
 * carries the Content-Length that the streamed part has to match.
 */
#include "FileAnswer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

using Status = QHttpServerResponse::StatusCode;

const QByteArray kText = "text/plain; charset=utf-8";

QHttpServerResponse textAnswer(const QByteArray &text, Status status)
{
    return QHttpServerResponse(kText, text, status);
}

QByteArray mimeTypeOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("flv")) return "video/x-flv";
    if (suffix == QLatin1String("avi")) return "video/x-msvideo";
    if (suffix == QLatin1String("mp4")) return "video/mp4";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
    if (suffix == QLatin1String("png")) return "image/png";
    return "application/octet-stream";
}

// A file name from a path segment, or nothing when it could point anywhere but at a file
// right inside its folder.
std::optional<QString> safeName(const QString &encoded)
{
    // The name is decoded first, so an encoded "%2e%2e" or "%2f" is checked as ".." or "/". A
    // leading dot rejects "." and ".." as well as hidden files, and invalid UTF-8, which decodes
    // to U+FFFD, is refused too.
    const QString name = QUrl::fromPercentEncoding(encoded.toUtf8());
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)) || name.contains(QChar(0xFFFD)))
        return std::nullopt;
    return name;
}

struct ByteRange
{
    qint64 first = 0;
    qint64 last = 0;
};

enum class RangeKind { None, Satisfiable, Unsatisfiable };

// One "bytes=" range of a file of the given size. A header that is not a single byte range
// is not honoured (the whole file is sent), as HTTP allows.
RangeKind parseRange(const QByteArray &header, qint64 size, ByteRange &range)
{
    // For a 1000-byte file, "bytes=-200" gives 800-999 and "-2000" gives 0-999. "100-" gives
    // 100-999, and "100-5000" is trimmed to 100-999. "1000-" is unsatisfiable, while "500-100" and
    // the unmatched "0-1,5-6" both send the whole file.
    static const QRegularExpression form(QStringLiteral("^bytes=\\s*(\\d*)-(\\d*)\\s*$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(header));
    if (header.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return RangeKind::None;
    bool ok1 = true, ok2 = true;
    if (m.captured(1).isEmpty()) {  // the last n bytes
        const qint64 n = m.captured(2).toLongLong(&ok2);
        // A zero-length suffix or an empty file has no last bytes to give. A number too large for
        // qint64 fails to parse and lands here too.
        if (!ok2 || n == 0 || size == 0)
            return RangeKind::Unsatisfiable;
        range.first = qMax<qint64>(0, size - n);
        range.last = size - 1;
        return RangeKind::Satisfiable;
    }
    range.first = m.captured(1).toLongLong(&ok1);
    range.last = m.captured(2).isEmpty() ? size - 1 : m.captured(2).toLongLong(&ok2);
    if (!ok1 || !ok2)
        return RangeKind::Unsatisfiable;
    if (range.first >= size)
        return RangeKind::Unsatisfiable;
    if (range.last < range.first)
        return RangeKind::None;
    range.last = qMin(range.last, size - 1);
    return RangeKind::Satisfiable;
}

QByteArray headOf(int status, const QByteArray &mimeType, qint64 length, const QByteArray &contentRange)
{
    // Builds a raw status line and headers, ended by the blank line, to be written before the
    // body.
    QByteArray head = status == 206 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    head += "Content-Type: " + mimeType + "\r\n";
    if (!contentRange.isEmpty())
        head += "Content-Range: " + contentRange + "\r\n";
    head += "Accept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    return head;
}

} // namespace

FileAnswer FileAnswer::prepare(const QString &folder, const QString &encodedName, const QByteArray &rangeHeader)
{
    FileAnswer answer;
    const std::optional<QString> name = safeName(encodedName);
    if (!name) {
        answer.refusal = textAnswer("bad file name\n", Status::BadRequest);
        return answer;
    }
    // canonicalFilePath is empty for a path that does not exist. Comparing with the root plus a
    // slash keeps out a sibling folder whose name merely begins with the root's.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(QDir(folder).filePath(*name));
    const QString canonical = info.canonicalFilePath();
    // A link inside the folder must not lead out of it either.
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')) || !info.isFile()) {
        answer.refusal = textAnswer("not found\n", Status::NotFound);
        return answer;
    }
    // Unbuffered: the stream reads its pieces straight into its own buffer.
    auto file = std::make_unique<QFile>(canonical);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        answer.refusal = textAnswer("not found\n", Status::NotFound);
        return answer;
    }
    const qint64 size = file->size();

    ByteRange range;
    switch (parseRange(rangeHeader, size, range)) {
    case RangeKind::Unsatisfiable: {
        QHttpServerResponse r = textAnswer("range not satisfiable\n", Status::RequestRangeNotSatisfiable);
        // The 416 answer carries the file size, so the client can ask again within it.
        r.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
        answer.refusal = std::move(r);
        return answer;
    }
    case RangeKind::Satisfiable:
        answer.status = 206;
        answer.offset = range.first;
        // The bounds are inclusive, so 100-999 gives 900 bytes.
        answer.length = range.last - range.first + 1;
        answer.head = headOf(206, mimeTypeOf(canonical), answer.length,
                             "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.last) + '/'
                                 + QByteArray::number(size));
        break;
    case RangeKind::None:
        answer.status = 200;
        answer.length = size;
        answer.head = headOf(200, mimeTypeOf(canonical), size, {});
        break;
    }
    answer.file = std::move(file);
    return answer;
}
