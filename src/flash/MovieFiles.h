#pragma once
#include <QString>

// Writes a scene carried as a resource (":/movies/menu.qml") to dataFolder + fileName,
// replacing what was there (a file that already holds the same bytes is left as it is).
// When that fails it goes to this run's private temporary folder instead (created with
// owner-only access under the system's temporary folder, never a fixed name). Returns the path written, or an empty text when the resource could
// not be read or neither place took the file.
QString WriteMovie(const QString &resource, const QString &dataFolder, const QString &fileName);

// This run's private temporary folder, created on first use and removed at the end of
// the run; empty when it cannot be created.
QString PrivateTempFolder();
