#pragma once
#include <QString>

// Registers the playlist file type (*.vsl) for the user, so that opening a playlist file
// starts this program with it: a shared-mime-info package and a desktop entry in the
// user's data folder. Rewritten only when something changed; every failure is ignored.
void RegisterPlaylistFileType(const QString &programFolder);

// The texts written, for the tests.
QString PlaylistMimePackage();
QString DesktopEntry(const QString &programFolder);
