// The commands the two scenes send to the main window.
#include "shell/MainForm.h"

#include "downloads/DownloadSession.h"
#include "engine/Core.h"
#include "engine/MediaPaths.h"
#include "flash/CommandFields.h"
#include "flash/ListEntryTitle.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "platform/ProgramError.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "settings/ListFiles.h"
#include "shell/OwnedWindows.h"
#include "platform/ProgramFolder.h"
#include "playback/MediaRouter.h"
#include "windows/AboutForm.h"
#include "wizard/WizardForm.h"

#include <QFileInfo>

namespace {

const QString kSeparator = QStringLiteral("||");

void reportSave(ListFileResult result)
{
    if (result == ListFileResult::SaveFailed)
        Dialogs::Notice(nullptr, WriteFailureMessage);
    else if (result == ListFileResult::NotInLayout)
        Dialogs::Notice(nullptr, ListLayoutMessage);
}

// The entry index of a remove command; a text that is no decimal number is a failure.
int entryIndex(const QString &argument)
{
    bool ok = false;
    const int k = argument.toInt(&ok, 10);
    if (!ok)
        throw ProgramError(QStringLiteral("'%1' is not a valid integer value").arg(argument));
    return k;
}

enum class ListKind { UserTv, LocalContent };

// The question before an entry leaves a list, naming the entry so the user knows what
// goes, and saying what stays. A text that is no entry index fails before anything is asked.
bool confirmDelete(ListKind list, const QString &argument)
{
    const int k = entryIndex(argument);
    const bool local = list == ListKind::LocalContent;
    const QString title =
        ListEntryTitle(DataFolder() + (local ? QStringLiteral("harddisk.xml") : QStringLiteral("usertv.xml")), k);
    QString question;
    if (local)
        question = title.isEmpty() ? QStringLiteral("Remove this video from Local Content?")
                                   : QStringLiteral("Remove \"%1\" from Local Content?").arg(title);
    else
        question = title.isEmpty() ? QStringLiteral("Remove this playlist from User TV?")
                                   : QStringLiteral("Remove the playlist \"%1\" from User TV?").arg(title);
    question += local ? QStringLiteral("\nThe video file itself stays on this computer.")
                      : QStringLiteral("\nThe playlist itself is not deleted.");
    return Dialogs::Ask(nullptr, {question, QStringLiteral("Caution"), Dialogs::Buttons::OkCancel,
                                  Dialogs::Icon::Warning})
        == Dialogs::Answer::Ok;
}

// The add-video dialog's file types: first every media file the program plays, then the
// video types the menu has always offered, then anything.
QString localVideoFilter()
{
    QStringList patterns;
    for (const QString &extension : MediaExtensions())
        patterns << QStringLiteral("*.") + extension;
    if (!patterns.contains(QStringLiteral("*.mp4")))
        patterns << QStringLiteral("*.mp4");   // played by the engine, though not in its table
    return QStringLiteral("All media files|") + patterns.join(QLatin1Char(';'))
         + QStringLiteral("|Video Files (*.avi, *.divx, *.mpg, *.flv)|*.avi;*.divx;*.mpg;*.flv|All Files (*.*)|*.*");
}

} // namespace

void TMainForm::PlayerFSCommand(const QString &command, const QString &argument)
{
    if (command == QLatin1String("options")) {
        if (TOptionsFrm *options = Forms().OptionsFrm) {
            KeepAboveOwner(options, this);
            options->ShowModal();
        }
    } else if (command == QLatin1String("urlwizard")) {
        ShowWizard();
    } else if (command == QLatin1String("addlocal")) {
        AddLocalFile();
    } else if (command == QLatin1String("addurl")) {
        const TStrArray fields = SplitFields(kSeparator, argument);
        reportSave(AppendCatalogueEntry(DataFolder() + QStringLiteral("usertv.xml"), FieldAt(fields, 0),
                                        FieldAt(fields, 1), FirstEntryIndent::MainWindow));
    } else if (command == QLatin1String("delurl")) {
        if (confirmDelete(ListKind::UserTv, argument))
            reportSave(RemoveCatalogueEntry(DataFolder() + QStringLiteral("usertv.xml"), entryIndex(argument)));
    } else if (command == QLatin1String("delharddisk")) {
        if (confirmDelete(ListKind::LocalContent, argument))
            reportSave(RemoveLocalContentEntry(DataFolder() + QStringLiteral("harddisk.xml"), entryIndex(argument)));
    } else if (command == QLatin1String("download")) {
        StartDownloadCommand(argument);
    } else if (command == QLatin1String("end") || command == QLatin1String("stop")) {
        Button2Click();
    } else if (command == QLatin1String("error")) {
        FlashVideoFailed(argument);
    } else if (command == QLatin1String("dofs")) {
        fullscreen1Click();
    } else if (command == QLatin1String("closefs")) {
        if (fullscreenControl().isOn())
            SetFullscreen(false);
    } else if (command == QLatin1String("openfs")) {
        if (!fullscreenControl().isOn())
            SetFullscreen(true);
    } else if (command == QLatin1String("playItem")) {
        PlayMedia(argument);
    }
    // "playDurationString", "playDuration" and unknown commands have no effect.
}

void TMainForm::AddLocalFile()
{
    // Opens on the download folder, where the program keeps videos, not the working folder.
    const QString chosen = FolderDialogs::ChooseFileToOpen(this, QStringLiteral("Add a Video to Local Content"),
                                                           localVideoFilter(), DownloadFolder);
    if (chosen.isEmpty())
        return;
    QString path = chosen;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    reportSave(AppendLocalContentEntry(DataFolder() + QStringLiteral("harddisk.xml"), path, std::nullopt,
                                       QFileInfo(chosen).fileName()));
    // The menu reloads its Local Content screen.
    if (Player)
        Player->SetVariable(QStringLiteral("CMDLoadHD"), QStringLiteral("1"));
}

void TMainForm::ShowWizard()
{
    ShowOwnedWindow(Forms().wizzard, this);
}

void TMainForm::ShowAbout()
{
    ShowOwnedWindow(Forms().about, this);
}

void TMainForm::StartDownloadCommand(const QString &argument)
{
    DownloadSession &session = downloads();
    const TStrArray fields = SplitFields(kSeparator, argument);
    QStringList record{FieldAt(fields, 0), FieldAt(fields, 1), FieldAt(fields, 2)};
    QString address = record.at(0);
    if (address.contains(QLatin1String("mms://"))) {
        Dialogs::Notice(this, QStringLiteral("You cant download streams!"));
        return;
    }
    if (session.DownloadActive) {
        const Dialogs::Answer answer = Dialogs::Ask(
            this, {QStringLiteral("Downloading this file will cancel your current download. Continue?"),
                   QStringLiteral("Caution"), Dialogs::Buttons::YesNo, Dialogs::Icon::Warning});
        if (answer == Dialogs::Answer::Yes)
            CancelDownload();
        return;
    }
    // The address the download fetches may need a site's pages first; the window goes on
    // meanwhile, and a "download" then meets the busy question.
    session.DownloadActive = true;
    router_->RewriteForDownload(
        address, session.DownloadThumbnail,
        [this, record](const QString &rewritten, bool thumbnail) mutable {
            DownloadSession &session = downloads();
            session.DownloadThumbnail = thumbnail;
            session.DownloadActive = true;
            session.setCancelRequested(false);
            // The link is checked (200 or 302) while the user goes on browsing; a "download"
            // in the meantime meets the busy question, and its Yes ends the check. A refusal
            // says what the server answered ("This URL is invalid!" when it did not).
            record[0] = rewritten;
            session.CheckLinkThenStart(record, [this](const QString &why) { Dialogs::Notice(this, why); });
        },
        [this](const QString &message) {
            downloads().DownloadActive = false;
            ReportFailure(message);
        });
}

void TMainForm::ShowOptions()
{
    if (TOptionsFrm *options = Forms().OptionsFrm) {
        KeepAboveOwner(options, this);
        options->ShowModeless();
    }
}

void TMainForm::LoadMenu()
{
    if (!Player)
        return;
    Player->show();
    Player->setMovie(MenuMovieFile);
    Player->setGeometry(0, 0, videopanel->width(), videopanel->height());
    Player->setFocus();
}

