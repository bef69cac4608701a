#pragma once
#include <QString>
#include <functional>

class QWidget;

// The folder and file choices of the program go through here, so that tests can play the
// person who picks (or cancels) in them.
namespace FolderDialogs {

enum class Kind { Folder, OpenFile, SaveFile };

struct Request {
    Kind kind = Kind::Folder;
    QString title;
    QString startFolder;  // the folder the dialog opens on (FolderToOpenOn)
    QString filter;       // OpenFile and SaveFile, in Qt's syntax
    QString defaultSuffix; // SaveFile: added to a name typed without an extension ("vsl")
};

// Replaces the real dialogs (tests): the handler returns the chosen path, or an empty
// text for a cancel. An empty handler restores the real dialogs.
using Handler = std::function<QString(const Request &)>;
void SetHandlerForTesting(Handler handler);

// Turns a filter of the form "Description|*.a;*.b|Other|*.c" into Qt's
// "Description (*.a *.b);;Other (*.c)". A description without patterns matches all files.
// A description that already ends in its patterns in brackets ("Playlist (*.vsl)") has
// them replaced, so each pattern is shown once.
QString QtFilter(const QString &pipeFilter);

// The folder a dialog asked to start in `startFolder` opens on: that folder, else the
// nearest folder above it that exists, else the program's data folder. Never the working
// folder, which is wherever the program happened to be started from.
QString FolderToOpenOn(const QString &startFolder);

// Asks for an existing file to open; `pipeFilter` as QtFilter takes it. Returns the full
// path, or an empty text when the user cancels.
QString ChooseFileToOpen(QWidget *parent, const QString &title, const QString &pipeFilter,
                         const QString &startFolder = QString());

// Asks for a file to save to; a name typed without an extension gets defaultSuffix. The
// dialog asks before an existing file is chosen. Returns the full path, or an empty text
// when the user cancels.
QString ChooseFileToSave(QWidget *parent, const QString &title, const QString &pipeFilter,
                         const QString &defaultSuffix, const QString &startFolder = QString());

} // namespace FolderDialogs

// Asks for a folder (only real file-system folders), opening on FolderToOpenOn(startFolder).
// Returns the folder's path, or an empty text when the user cancels.
QString BrowseForFolder(const QString &title, const QString &startFolder, QWidget *parent = nullptr);
