#pragma once
#include <QString>
#include <optional>

// The program's list files: the Local Content list (data/harddisk.xml), the User TV
// catalogue (data/usertv.xml), playlist files (*.vsl) and the playlist index
// (data/playlists.xml). Every writer edits a file as fixed lines through TLineBuffer,
// never through an XML library, so the line positions the removals rely on stay exact.
//
// An operation that cannot read its file throws ProgramError before anything is written.

// What a failed save of any list file shows; the caller puts it in a message box.
inline constexpr char WriteFailureMessage[] =
    "Vistrella Can not write to the hardisk. Please run this program as an administrator, "
    "or disable UAC under vista.";

// What a refused edit shows: the lines where entry k must be are not that entry, or the
// lines an edit writes would damage a list that is well-formed now.
inline constexpr char ListLayoutMessage[] =
    "Vistrella left this list as it is: the list file is not laid out the way Vistrella "
    "writes it (for example it has an extra blank line), so the entry cannot be added, "
    "removed or changed without damaging the list.";

enum class ListFileResult {
    Saved,       // the file was written
    Unchanged,   // nothing to do (no such entry, or the file already exists); not re-saved
    SaveFailed,  // writing failed; the file keeps its old content. Show WriteFailureMessage.
    NotInLayout, // entry k is not where the fixed layout puts it, or the edit would damage
                 // a well-formed list or change its other entries; the
                 // file was left as it is. Show ListLayoutMessage.
};

// Blanks before the first entry's start line when a writer has to write the root itself
// (an empty or foreign file); later entries always start with two blanks.
enum class FirstEntryIndent {
    MainWindow = 3,
    Wizard = 4,
};

// A value as it goes into element text: & < > as entity references (& first), every CR
// and LF removed, so a value always stays on its one line, and every character XML does
// not allow in a file (other controls but tab, U+FFFE, U+FFFF, lone surrogates) removed.
QString EscapeListValue(const QString &value);

// The title the wizard gives a playlist file: the file-name part of path (after the
// last '/', '\' or ':') without its last four characters, empty for four or fewer.
QString PlaylistTitleFromPath(const QString &path);

// Removing or replacing entry k works on the lines where the fixed layout puts it, and
// only when they hold exactly that entry: its start tag first, its end tag last, and k
// start tags before it. Otherwise the result is NotInLayout and nothing is written.
//
// Every edit of a list that is well-formed XML with the kind's root must leave it
// well-formed, with the root's other entries as they were (an append adds one entry at
// the end, a removal takes entry k away, a replacement changes entry k only); an edit
// that would not is refused with NotInLayout. Appending to a file of blanks only starts
// it afresh. Any other file (not XML, e.g. an old one with a bare &, or a foreign one) is
// edited by its lines as above.

// Local Content list. A missing picture writes "<picture />"; an empty one writes an
// empty element.
ListFileResult AppendLocalContentEntry(const QString &listFile, const QString &path,
                                       const std::optional<QString> &picture,
                                       const QString &title);
ListFileResult RemoveLocalContentEntry(const QString &listFile, int k);

// User TV catalogue: an address (local playlist path or online list) with its title.
ListFileResult AppendCatalogueEntry(const QString &catalogueFile, const QString &address,
                                    const QString &title, FirstEntryIndent indent);
ListFileResult RemoveCatalogueEntry(const QString &catalogueFile, int k);

// The wizard's catalogue entry for a playlist file: the path verbatim as its filename and
// PlaylistTitleFromPath as its title. With createEmpty the playlist file is then made
// 0 bytes long (created or emptied); it is not touched when the catalogue save failed.
ListFileResult AddPlaylistFileToCatalogue(const QString &catalogueFile,
                                          const QString &playlistPath, bool createEmpty);

// Playlist files, as the wizard writes them. An empty picture is appended as "-".
ListFileResult AppendPlaylistItem(const QString &playlistFile, const QString &title,
                                  const QString &filename, const QString &picture);
// Overwrites the title, filename and picture lines of item k; Unchanged when there is
// no item k.
ListFileResult ReplacePlaylistItem(const QString &playlistFile, int k, const QString &title,
                                   const QString &filename, const QString &picture);
ListFileResult RemovePlaylistItem(const QString &playlistFile, int k);

// The empty files of start-up, written only when the file does not exist yet.
ListFileResult CreateCatalogueIfMissing(const QString &catalogueFile);
ListFileResult CreateLocalContentIfMissing(const QString &listFile);

// Rewrites dataFolder/playlists.xml from the *.vsl files in dataFolder/playlists/,
// creating that folder when it is missing.
ListFileResult BuildPlaylistIndex(const QString &dataFolder);
