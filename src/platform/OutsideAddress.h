#pragma once
#include <QString>

// Addresses that come from outside the program (the video service's answers, feeds,
// online playlists, fetched pages and their redirects) may only lead back out: a web
// address, or a network stream the engine plays. They never name a file or folder of this
// computer, so a server cannot make the player open or serve the user's files. Only the
// user's own lists and choices (Local Content, playlist files on this computer, a file
// opened by the user) may name local files.

// Whether an address from outside may be opened: http, https or an mms stream, with a host.
bool IsOutsideAddressAllowed(const QString &address);

// The message that refuses an address from outside.
QString OutsideAddressRefusal(const QString &address);
