/*
 * Every folder and file choice goes through one shared handler. When the handler is set, it
 * answers the Request and no QFileDialog is shown. Each entry point builds the Request first, with
 * the start folder from FolderToOpenOn and the filter from QtFilter, so the handler and the real
 * dialog get the same values. A cancel, or an accept with no selection, comes back as an empty
 * text.
 */
#include "platform/FolderDialogs.h"

#include "platform/DialogOwner.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace FolderDialogs {
namespace {
Handler &handler()
{
    // The handler starts empty, so the real dialogs run until SetHandlerForTesting assigns one.
    static Handler h;
    return h;
}
// Runs a file dialog that belongs to parent's window (or, without one, to the window the
// user works in) and stays above the program's windows; the chosen path, or an empty
// text for a cancel.
QString runDialog(QFileDialog &dialog)
{
    Dialogs::KeepAboveProgramWindows(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// Splits a description that ends in its patterns in brackets ("Videos (*.avi, *.mpg)")
// into the words and the patterns; a description without them is all words.
void splitDescription(const QString &description, QString *words, QStringList *patterns)
{
    // The lazy first group and the trailing \s* split "Videos (*.avi, *.mpg)" into "Videos" and
    // "*.avi, *.mpg". The brackets must start with "*", so "Tool (beta)" stays all words.
    static const QRegularExpression trailing(QStringLiteral("\\A(.*?)\\s*\\((\\*[^()]*)\\)\\s*\\z"));
    const QRegularExpressionMatch match = trailing.match(description);
    if (!match.hasMatch()) {
        *words = description;
        return;
    }
    *words = match.captured(1);
    // Commas, semicolons and blanks all separate patterns, so the example gives *.avi and *.mpg.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    *patterns = match.captured(2).split(separators, Qt::SkipEmptyParts);
}

} // namespace

void SetHandlerForTesting(Handler h)
{
    handler() = std::move(h);
}

QString QtFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Even parts are descriptions and odd parts their patterns. "Videos|*.avi;*.mpg|All" gives
    // "Videos (*.avi *.mpg);;All (*)", because the last description has no pattern part.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description;
        QStringList shownPatterns;
        splitDescription(parts.at(i).trimmed(), &description, &shownPatterns);
        QStringList patterns;
        if (i + 1 < parts.size()) {
            for (const QString &pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (!pattern.trimmed().isEmpty())
                    patterns.append(pattern.trimmed());
            }
        }
        // Patterns from the pipe part take precedence. Bracketed ones are used only when that part
        // is missing or empty, so "Playlist (*.vsl)|*.vsl" shows *.vsl once.
        if (patterns.isEmpty())
            patterns = shownPatterns;
        // A pair empty on both sides, as "||" produces, adds no filter; an empty input therefore
        // gives an empty text.
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        // The dialog shows the brackets it is given and takes its patterns from them.
        filters.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString FolderToOpenOn(const QString &startFolder)
{
    const QString data = QDir::cleanPath(DataFolder());
    // Relative paths are rejected, because they would resolve against the working folder.
    if (startFolder.isEmpty() || !QDir::isAbsolutePath(startFolder))
        return data;
    QString path = QDir::cleanPath(startFolder);
    // Climbs until an existing folder is found: "/home/u/gone/x.avi" with only /home/u present
    // gives "/home/u". When a path is its own parent, no higher folder is left.
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return data;
        path = parent;
    }
    return path;
}

QString ChooseFileToOpen(QWidget *parent, const QString &title, const QString &pipeFilter, const QString &startFolder)
{
    // The Request is built before the handler is checked, so tests see the computed folder and
    // filter.
    const Request request{Kind::OpenFile, title, FolderToOpenOn(startFolder), QtFilter(pipeFilter), QString()};
    if (handler())
        return handler()(request);
    QFileDialog dialog(Dialogs::OwnerFor(parent), request.title, request.startFolder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that already exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runDialog(dialog);
}

QString ChooseFileToSave(QWidget *parent, const QString &title, const QString &pipeFilter,
                         const QString &defaultSuffix, const QString &startFolder)
{
    const Request request{Kind::SaveFile, title, FolderToOpenOn(startFolder), QtFilter(pipeFilter), defaultSuffix};
    if (handler())
        return handler()(request);
    QFileDialog dialog(Dialogs::OwnerFor(parent), request.title, request.startFolder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    return runDialog(dialog);
}

} // namespace FolderDialogs

QString BrowseForFolder(const QString &title, const QString &startFolder, QWidget *parent)
{
    // A folder request carries no filter and no suffix.
    const FolderDialogs::Request request{FolderDialogs::Kind::Folder, title, FolderDialogs::FolderToOpenOn(startFolder),
                                         QString(), QString()};
    if (FolderDialogs::handler())
        return FolderDialogs::handler()(request);
    QFileDialog dialog(Dialogs::OwnerFor(parent), title, request.startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    // Files are hidden, and only folders can be chosen.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return FolderDialogs::runDialog(dialog);
}
