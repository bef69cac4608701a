#pragma once
#include <QByteArray>
#include <QString>

// What an uploaded playlist must be before the service keeps it and serves it to others.
namespace PlaylistCheck {

inline constexpr qsizetype kMaxPlaylistBytes = 256 * 1024;
inline constexpr int kMaxFileStemLength = 64;

enum class Verdict { Playlist, NoItems, NotPlaylist };

struct Reading
{
    Verdict verdict = Verdict::NotPlaylist;
    // For a playlist: what was read, written anew line by line as the player writes a
    // playlist file. Nothing of the upload's own markup is kept (its declaration,
    // comments, processing instructions, CDATA sections), so what is served is only ever
    // these elements and their escaped text.
    QByteArray text;
};

// A playlist file as the player writes it: XML without a document type, in UTF-8 or (lines
// written by the player's earlier versions) Windows-1252, the root
// "playlist" holding only "item" elements, each with a "filename" and at most one each of
// "title", "filename" and "picture", all plain text; no element has an attribute or a
// namespace.
Reading read(const QByteArray &text);

// The name a list is kept and served under, made from the name the player sent: only the
// part after the last "/", "\" or ":", control characters dropped, anything but letters,
// digits, ".", "_" and "-" turned into "_", no leading or trailing dots, at most 64 characters before
// the extension, which becomes ".xml" (an ending ".xml" or ".vsl" is replaced). Empty when
// nothing usable is left.
QString safeFileName(const QString &given);

} // namespace PlaylistCheck
