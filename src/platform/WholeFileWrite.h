#pragma once
#include <QByteArray>
#include <QString>

// Replaces the content of the file at path with bytes, all or nothing: the bytes go into
// a temporary file beside it, which is flushed to the disk and only then renamed over the
// old file. When any step fails (disk full, file size limit, no permission, the disk
// refusing to sync) the temporary file is removed, the old file stays exactly as it was,
// and the result is false with the reason in *error.
//
// Each write goes straight to the system (no buffer of our own), so a short write is seen
// where it happens: a buffered error met only while closing must never let the rename go
// ahead, or a full disk would replace a good file by an empty or cut one.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
