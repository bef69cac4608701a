#pragma once
#include "DemoClips.h"

#include <QList>
#include <QString>
#include <QStringList>

// The first-start demo of a program folder: the demo clips in its Local Content list and
// a playlist of them in its User TV catalogue.
//
// Each list is given the demo once at most. The state file remembers that it was (or that
// the list already held the user's own entries), so an entry the user deletes stays
// deleted and a second run adds nothing. A list is only touched while it has no entries.
// A list file that does not exist yet (a new program folder) gets the demo whatever the
// state file remembers.
namespace DemoSeeding {

// The playlist file the User TV catalogue gets, relative to the program folder.
inline constexpr char kPlaylistFile[] = "data/playlists/Demo Playlist.vsl";

struct Outcome
{
    bool ok = false;
    QStringList seeded;    // "Local Content", "User TV": the lists that got the demo now
    QStringList notes;     // lists left alone, and why
    QString error;         // when !ok: what could not be read or written
};

Outcome Seed(const QString &programFolder, const QString &statePath, const QList<DemoClip> &clips);

} // namespace DemoSeeding
