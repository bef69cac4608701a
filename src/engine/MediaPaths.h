#pragma once
#include <QString>
#include <QStringList>

// Turning a media name (file, folder, drive, DVD or VCD structure, address) into the
// text that names it on the engine's command line.

// 1..33 for a known media extension (case-insensitive, first 7 characters), else 0.
int MediaExtensionIndex(const QString &fileName);

// The media extensions in the table's order (lower case, without the point).
QStringList MediaExtensions();

// The full path of the only media file in a folder, or empty (none, or more than one).
QString FindSingleMediaFile(const QString &folder);

// The engine's media argument for a name, quoted where needed.
QString ResolveMediaArgument(const QString &name);
