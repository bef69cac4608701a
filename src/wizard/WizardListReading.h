#pragma once
#include <QList>
#include <QString>

// How the wizard reads its two list files (the User TV catalogue and playlist files).
//
// Every element directly under the root is one entry, whatever its name, so position k in
// the wizard's lists is always the k-th entry of the file: an entry with an empty or
// missing title, filename or picture keeps its place instead of shifting the ones after
// it. Inside an entry the first "title", "filename" and "picture" element at any depth
// counts (names compared case-sensitively). Entity and character references are resolved;
// texts are trimmed and inner runs of whitespace packed into one blank.
struct WizardListEntry
{
    QString title;
    QString filename;
    QString picture;

    friend bool operator==(const WizardListEntry &, const WizardListEntry &) = default;
};

struct WizardList
{
    QList<WizardListEntry> entries;
    // The text is not a well-formed list with the expected root (entries holds what came
    // before the fault). Edits that rewrite such a file are refused.
    bool damaged = false;
};

// Reads text whose root element should be rootName ("playlists" or "playlist"). A blank
// text is an empty, undamaged list.
WizardList ReadWizardList(const QString &text, const QString &rootName);

// Reads a file as ReadWizardList does; a missing file is an empty, undamaged list. Throws
// ProgramError when the file exists but cannot be read (a folder, no permission).
WizardList ReadWizardListFile(const QString &path, const QString &rootName);

// Whether a catalogue entry names a playlist file of this computer (a drive letter and
// colon, or an absolute path here); anything else names an online playlist.
bool IsLocalListPath(const QString &path);

// What the wizard shows for an entry: its title, or its filename when it has no title.
QString ShownTitle(const WizardListEntry &entry);
