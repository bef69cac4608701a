#include "platform/FolderDialogs.h"

#include "platform/DialogOwner.h"

#include <QFileDialog>
#include <QStringList>

namespace FolderDialogs {
namespace {
Handler &handler()
{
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

} // namespace

void SetHandlerForTesting(Handler h)
{
    handler() = std::move(h);
}

QString QtFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QStringList patterns;
        if (i + 1 < parts.size()) {
            for (const QString &pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (!pattern.trimmed().isEmpty())
                    patterns.append(pattern.trimmed());
            }
        }
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        filters.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString ChooseFileToOpen(QWidget *parent, const QString &title, const QString &pipeFilter)
{
    const Request request{Kind::OpenFile, title, QString(), QtFilter(pipeFilter), QString()};
    if (handler())
        return handler()(request);
    QFileDialog dialog(Dialogs::OwnerFor(parent), request.title, QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runDialog(dialog);
}

QString ChooseFileToSave(QWidget *parent, const QString &title, const QString &pipeFilter,
                         const QString &defaultSuffix)
{
    const Request request{Kind::SaveFile, title, QString(), QtFilter(pipeFilter), defaultSuffix};
    if (handler())
        return handler()(request);
    QFileDialog dialog(Dialogs::OwnerFor(parent), request.title, QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    return runDialog(dialog);
}

} // namespace FolderDialogs

QString BrowseForFolder(const QString &title, const QString &startFolder, QWidget *parent)
{
    const FolderDialogs::Request request{FolderDialogs::Kind::Folder, title, startFolder, QString(), QString()};
    if (FolderDialogs::handler())
        return FolderDialogs::handler()(request);
    QFileDialog dialog(Dialogs::OwnerFor(parent), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return FolderDialogs::runDialog(dialog);
}
