#pragma once
#include <QByteArray>
#include <QFile>
#include <QHttpServerResponse>
#include <QString>

#include <memory>
#include <optional>

// A file of one of the service's folders as the answer to a GET: found by the name in the
// path (never outside the folder), with the byte range the request asks for. Nothing of
// the file is read here; the part to send goes out through a FileStream.
struct FileAnswer
{
    // Set when the file is not sent: not found, a bad name, a range it does not have.
    std::optional<QHttpServerResponse> refusal;
    // Otherwise the head of a 200 or 206 answer, the open file, and the part of it to send.
    QByteArray head;
    std::unique_ptr<QFile> file;
    qint64 offset = 0;
    qint64 length = 0;
    int status = 0;

    // encodedName is the path segment as it came; rangeHeader the request's "Range".
    static FileAnswer prepare(const QString &folder, const QString &encodedName, const QByteArray &rangeHeader);
};
