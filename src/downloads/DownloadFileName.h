#pragma once
#include <QString>

// How a download is named on disk: the title made safe as one file name, a dot and the
// extension taken from the end of the download address.

// The extension of a download: the last three characters of the address when the fourth
// from the end is a dot ("...&.flv" gives "flv"), otherwise its last four characters
// (".divx" gives "divx", ".../video?id=12345" gives "2345"). Characters a file name
// cannot hold are replaced as in a title.
QString DownloadExtension(const QString &address);

// The title as a single file name component: path separators, control characters, NUL
// and the characters Windows names cannot hold become '_', ".." becomes "_.", a leading
// dot (a hidden file) becomes '_', and a name that ends up empty or made only of dots and
// blanks becomes "download". The
// result is cut (on character boundaries) so that it plus ".extension" fits the file
// system's longest name in bytes, with room kept for what a saved name may grow by: ".jpg"
// for the thumbnail, a number (" (12)") when the name is taken, and ".part" while the
// file is written.
QString SafeDownloadTitle(const QString &title, const QString &extension, int maxNameBytes = 255);

// The longest file name in bytes that the folder's file system takes (255 when unknown).
int MaxFileNameBytes(const QString &folder);

// folder (ending in a separator) + safe title + "." + extension: where the download
// would like to be saved. A name that is taken is never replaced (DownloadPlacement).
QString DownloadFilePath(const QString &folder, const QString &title, const QString &address);

// The n-th name to try for a saved file: "base.extension" for n = 1, "base (n).extension"
// after that. The base is cut (on character boundaries) so that the name fits in
// maxNameBytes.
QString NumberedFileName(const QString &base, const QString &extension, int n, int maxNameBytes = 255);

// The n-th name to try for a file while it is written, beside the name it is meant to
// get: "name.part" for n = 1, "name.part2" and so on after that.
QString PartialFileName(const QString &name, int n);
