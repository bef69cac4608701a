// The commands the two scenes send to the main window.
#include "shell/MainForm.h"

#include "engine/Core.h"
#include "flash/CommandFields.h"
#include "flash/ShockwaveFlashEx.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "platform/LinkCheck.h"
#include "platform/ProgramError.h"
#include "settings/OptionsForm.h"
#include "shell/AppForms.h"
#include "shell/ListFiles.h"
#include "shell/ProgramFolder.h"
#include "windows/AboutForm.h"
#include "wizard/WizardForm.h"

#include <QFileInfo>

namespace {

// Fields in the addurl and download arguments are split at "||", so "a||b" gives the two fields
// "a" and "b".
const QString kSeparator = QStringLiteral("||");

void reportSave(ListFileResult result)
{
    if (result == ListFileResult::SaveFailed)
        Dialogs::Notice(nullptr, WriteFailureMessage);
}

// True only when the user picks OK in the warning dialog; any other answer means no deletion.
bool confirmDelete()
{
    return Dialogs::Ask(nullptr, {QStringLiteral("Are you sure you want to delete this link?"),
                                  QStringLiteral("Caution"), Dialogs::Buttons::OkCancel,
                                  Dialogs::Icon::Warning})
        == Dialogs::Answer::Ok;
}

// The entry index of a remove command; a text that is no decimal number is a failure.
int entryIndex(const QString &argument)
{
    // With base 10, "12" gives 12, while "12a" or an empty text throws ProgramError, which leaves
    // PlayerFSCommand before anything is saved.
    bool ok = false;
    const int k = argument.toInt(&ok, 10);
    if (!ok)
        throw ProgramError(QStringLiteral("'%1' is not a valid integer value").arg(argument));
    return k;
}

} // namespace

bool CheckLink(QString address)
{
    if (!address.toLower().contains(QLatin1String("http://")))
        address.prepend(QStringLiteral("http://"));
    const int status = CheckLinkStatus(address, 30000);
    // Only the statuses 200 and 302 count as a working link; a 301 or any other status fails.
    return status == 200 || status == 302;
}

// Command names are compared exactly and with case, so "Stop" does nothing.
void TMainForm::PlayerFSCommand(const QString &command, const QString &argument)
{
    if (command == QLatin1String("options")) {
        if (TOptionsFrm *options = Forms().OptionsFrm)
            options->ShowModal();
    } else if (command == QLatin1String("urlwizard")) {
        ShowWizard();
    } else if (command == QLatin1String("addlocal")) {
        AddLocalFile();
    } else if (command == QLatin1String("addurl")) {
        // The first two fields go to the catalogue entry; a missing field becomes empty text, and
        // fields after the second are ignored.
        const TStrArray fields = SplitFields(kSeparator, argument);
        reportSave(AppendCatalogueEntry(DataFolder() + QStringLiteral("usertv.xml"), FieldAt(fields, 0),
                                        FieldAt(fields, 1), FirstEntryIndent::MainWindow));
    } else if (command == QLatin1String("delurl")) {
        // The user confirms before the index is parsed, so an invalid index is reported only after
        // OK has been picked.
        if (confirmDelete())
            reportSave(RemoveCatalogueEntry(DataFolder() + QStringLiteral("usertv.xml"), entryIndex(argument)));
    } else if (command == QLatin1String("delharddisk")) {
        if (confirmDelete())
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
        // closefs and openfs change the mode only when it differs, so a repeated command has no
        // effect.
        if (fullscreen)
            SetFullscreen(false);
    } else if (command == QLatin1String("openfs")) {
        if (!fullscreen)
            SetFullscreen(true);
    } else if (command == QLatin1String("playItem")) {
        PlayMedia(argument);
    }
    // "playDurationString", "playDuration" and unknown commands have no effect.
}

void TMainForm::AddLocalFile()
{
    const QString chosen = FolderDialogs::ChooseFileToOpen(
        this, QString(),
        QStringLiteral("Video Files (*.avi, *.divx, *.mpg, *.flv)|*.avi;*.divx;*.mpg;*.flv|All Files (*.*)|*.*"));
    // An empty choice ends here and leaves the list as it was.
    if (chosen.isEmpty())
        return;
    QString path = chosen;
    // The list stores the path with forward slashes, while the name shown comes from the unchanged
    // path.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    reportSave(AppendLocalContentEntry(DataFolder() + QStringLiteral("harddisk.xml"), path, std::nullopt,
                                       QFileInfo(chosen).fileName()));
    // The menu reloads its Local Content screen.
    if (Player)
        Player->SetVariable(QStringLiteral("CMDLoadHD"), QStringLiteral("1"));
}

void TMainForm::ShowWizard()
{
    // Brings the existing wizard window to the front; nothing happens when the form was not made.
    if (Twizzard *wizard = Forms().wizzard) {
        wizard->show();
        wizard->raise();
        wizard->activateWindow();
    }
}

void TMainForm::ShowAbout()
{
    if (Tabout *about = Forms().about) {
        about->show();
        about->raise();
        about->activateWindow();
    }
}

void TMainForm::StartDownloadCommand(const QString &argument)
{
    const TStrArray fields = SplitFields(kSeparator, argument);
    // Exactly three fields are kept, with missing ones left empty: "a||b" gives {"a", "b", ""},
    // and the third field becomes DownloadTitle.
    TStrArray record{FieldAt(fields, 0), FieldAt(fields, 1), FieldAt(fields, 2)};
    QString address = record.at(0);
    if (address.contains(QLatin1String("mms://"))) {
        Dialogs::Notice(this, QStringLiteral("You cant download streams!"));
        return;
    }
    // While a download is marked active, a new one never starts: Yes only cancels the current
    // download, and the command must be sent again.
    if (DownloadActive) {
        const Dialogs::Answer answer = Dialogs::Ask(
            this, {QStringLiteral("Downloading this file will cancel your current download. Continue?"),
                   QStringLiteral("Caution"), Dialogs::Buttons::YesNo, Dialogs::Icon::Warning});
        if (answer == Dialogs::Answer::Yes)
            CancelDownload();
        return;
    }
    // The flag is set before the rewrite. The catch clears it again, so an exception from
    // RewriteForDownload does not leave the form marked busy.
    DownloadActive = true;
    try {
        address = RewriteForDownload(address);
    } catch (...) {
        DownloadActive = false;
        throw;
    }
    DownloadActive = true;
    CancelRequested = false;
    if (!CheckLink(address)) {
        Dialogs::Notice(this, QStringLiteral("This URL is invalid!"));
        // A failed check clears the flag, so a later download can start.
        DownloadActive = false;
        return;
    }
    // The record keeps the rewritten address, not the one the menu sent.
    record[0] = address;
    DownloadRecord = record;
    DownloadAddress = address;
    DownloadTitle = record.at(2);
    // The download window and its worker are not built yet: the prepared download ends
    // here, so that the next one is not held up by a download that never runs.
    DownloadActive = false;
}

void TMainForm::ShowOptions()
{
    // Modeless here, while the "options" command shows the same form modally.
    if (TOptionsFrm *options = Forms().OptionsFrm)
        options->ShowModeless();
}

void TMainForm::LoadMenu()
{
    // Without a player there is nothing to show. Otherwise the player fills the video panel and
    // takes the focus.
    if (!Player)
        return;
    Player->show();
    Player->setMovie(MenuMovieFile);
    Player->setGeometry(0, 0, videopanel->width(), videopanel->height());
    Player->setFocus();
}

