#pragma once
#include <QString>
#include <memory>

class QFile;

// How a download reaches the download folder without ever touching a file that is not its
// own: the folder is the user's, and a file there may well carry the name a download
// wants. The body is written to a name of the download's own, created exclusively, and
// moved to a free name once it is complete; a failed or cancelled download deletes only
// that file of its own.

// Creates the file that path is written into: PartialFileName(path, n) for the first n
// whose name is free, created exclusively (never an existing file, nor through a link).
// Returns it open for writing, or null with the reason in *error.
std::unique_ptr<QFile> CreatePartialFile(const QString &path, QString *error);

// Moves the file at from into folder (ending in a separator) under the first free name of
// NumberedFileName(base, extension, n): "base.extension", "base (2).extension", ... A name
// that exists is never replaced, also when another program takes it at the same moment.
// Returns the new path; on failure an empty string, the reason in *error and the file
// still at from.
QString MoveToFreeName(const QString &from, const QString &folder, const QString &base, const QString &extension,
                       QString *error);
