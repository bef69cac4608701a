#include "wizard/WizardForm.h"

#include "platform/Dialogs.h"
#include "platform/ProgramError.h"
#include "platform/SecretProtection.h"
#include "platform/TextWipe.h"
#include "settings/SettingsFile.h"
#include "settings/SiteHosts.h"
#include "wizard/QueryEncoding.h"
#include "wizard/WizardListReading.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

// The account box: login and logout, the account page, the help text and the upload.

namespace {

const QString kLogin = QStringLiteral("login");

const QString kNotLoggedIn = QStringLiteral(" User Options - not logged in! ");
const QString kLoggedIn = QStringLiteral(" User Options - Logged in ");
const QString kLoginFailure = QStringLiteral(" User Options - Login Failure!");

// The list the player's uploads go to at the service.
const QString kListId = QStringLiteral("vslplayer");

const QString kHelpText = QStringLiteral(
    "You can use this login data to upload a playlist you made to the vistrella website. If you do this, "
    "other people can download it. You have to create an account first.");

// What follows the last path separator (backslash, colon or slash), extension included.
QString fileNamePart(const QString &path)
{
    const qsizetype cut = qMax(qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))),
                               path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// The whole content of a playlist file; a file that cannot be read ends the upload with
// a message that says why.
QByteArray readPlaylistFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw ProgramError(QStringLiteral("%1 is a folder, not a playlist file. Nothing was uploaded.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProgramError(
            QStringLiteral("Vistrella can not read %1: %2. Nothing was uploaded.").arg(path, file.errorString()));
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ProgramError(
            QStringLiteral("Vistrella can not read %1: %2. Nothing was uploaded.").arg(path, file.errorString()));
    return content;
}

} // namespace

namespace {

// The service's answer, or its failure without the query (it carries the password) in the
// message: the page is named by shown, the service's address without the query.
QString serviceAnswer(const PageAnswer &answer, const QString &address, const QString &shown)
{
    try {
        return answer.take();
    } catch (const HttpStatusError &) {
        throw; // says only the status
    } catch (const ProgramError &error) {
        QString message = error.message();
        for (const QString &form : {address, QUrl(address).toDisplayString(), QUrl(address).toString(),
                                    QString::fromLatin1(QUrl(address).toEncoded())})
            message.replace(form, shown);
        if (message.contains(QLatin1String("password=")))
            message = QStringLiteral("The request to %1 failed.").arg(shown);
        throw ProgramError(message);
    }
}

} // namespace

void Twizzard::askServiceThen(const QString &path, const QString &query, const QList<QWidget *> &held,
                              std::function<void(const QString &answer)> then)
{
    const QString address = serviceRoot() + path + QLatin1Char('?') + query;
    const QString shown = serviceRoot() + path;
    fetchPageThen(address, held, [address, shown, then = std::move(then)](const PageAnswer &answer) {
        then(serviceAnswer(answer, address, shown));
    });
}

void Twizzard::Button7Click()
{
    if (loggedIn) {
        rememberAccount(); // the box cannot change while logged in: the same account, or none
        showAccountState(false, kNotLoggedIn);
        return;
    }
    // An unticked box forgets the account at once. A ticked one remembers it only when the
    // service has taken it: a mistyped password must not replace the right one.
    const bool remember = CheckBox1->isChecked();
    if (!remember)
        rememberAccount();
    // The account stays as sent until the answer: what is remembered is what logged in.
    askServiceThen(QStringLiteral("/check.php"),
                   QStringLiteral("username=") + encodeQueryValue(Edit1->text()) + QStringLiteral("&password=")
                       + encodeQueryValue(Edit2->text()),
                   {Edit1, Edit2, CheckBox1}, [this, remember](const QString &answer) {
                       if (answer == QLatin1String("logged")) {
                           showAccountState(true, kLoggedIn);
                           if (remember)
                               rememberAccount();
                       } else {
                           showAccountState(false, kLoginFailure);
                       }
                   });
}

void Twizzard::Button6Click()
{
    // Only the user name goes along: the address stays in the browser's history, and the
    // password is typed on the page itself.
    const QString address = serviceRoot() + QStringLiteral("/account.php?user=") + encodeQueryValue(Edit1->text());
    if (!openInBrowser(address))
        Dialogs::Notice(this, QStringLiteral("Vistrella could not start a web browser. To create an account, open "
                                             "this address in your web browser:\n%1")
                                  .arg(address));
}

void Twizzard::Button8Click()
{
    Dialogs::Notice(this, kHelpText);
}

void Twizzard::Button5Click()
{
    if (!loggedIn) {
        Dialogs::Notice(this, QStringLiteral("You are not logged in! Please log in below or create an account."));
        return;
    }
    const int k = selectedRow(playlists);
    if (k < 0 || k >= playlistPaths.size()) {
        Dialogs::Notice(this, QStringLiteral("Please select a playlist first!"));
        return;
    }
    const QString path = playlistPaths.at(k);
    if (path.isEmpty()) {
        Dialogs::Notice(this, QStringLiteral("This entry of your User TV list names no playlist file."));
        return;
    }
    if (!IsLocalListPath(path)) {
        Dialogs::Notice(this, QStringLiteral("%1 is an online list: only a playlist file of this computer can be "
                                             "uploaded. Nothing was uploaded.")
                                  .arg(path));
        return;
    }
    const QByteArray content = readPlaylistFile(path);

    askServiceThen(QStringLiteral("/backend/addlist.php"),
                   QStringLiteral("id=") + kListId + QStringLiteral("&username=") + encodeQueryValue(Edit1->text())
                       + QStringLiteral("&password=") + encodeQueryValue(Edit2->text()) + QStringLiteral("&file=")
                       + encodeQueryBytes(content) + QStringLiteral("&filename=")
                       + encodeQueryValue(fileNamePart(path)),
                   {}, [this](const QString &answer) { Dialogs::Notice(this, uploadAnswerMessage(answer)); });
}

void Twizzard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    dropRequest(); // a closed wizard waits for nothing
    emptyPasswordBox();
}

void Twizzard::fillPasswordBox()
{
    QString password;
    if (passwordHeld)
        password = UnprotectSecret(heldPassword);
    else
        password = ReadPassword(TIniFile(SettingsFilePath()));
    Edit2->setText(password);
    WipeText(password); // the box has a copy of its own once shared
}

void Twizzard::emptyPasswordBox()
{
    QString password = Edit2->text();
    // Kept protected, so a login or an upload after the window is shown again uses what
    // was typed, remembered or not. Without a key it cannot be kept; the stored one is
    // used then.
    heldPassword = ProtectSecret(password);
    passwordHeld = password.isEmpty() || !heldPassword.isEmpty();
    Edit2->setText(QString()); // unlike clear(), keeps no undo steps with the characters
    WipeText(password); // now the only holder of the box's last characters
}

void Twizzard::showAccountState(bool nowLoggedIn, const QString &caption)
{
    loggedIn = nowLoggedIn;
    Edit1->setEnabled(!nowLoggedIn);
    Edit2->setEnabled(!nowLoggedIn);
    CheckBox1->setEnabled(!nowLoggedIn);
    Button7->setText(nowLoggedIn ? QStringLiteral("Log out") : QStringLiteral("Login"));
    GroupBox5->setTitle(caption);
}

void Twizzard::rememberAccount()
{
    const bool remember = CheckBox1->isChecked();
    TIniFile ini(SettingsFilePath());
    const QString name = remember ? Edit1->text() : QString();
    const QString password = remember ? Edit2->text() : QString();

    if (!ini.WriteString(kLogin, QStringLiteral("username"), name)) {
        ReportFailure(QStringLiteral("Unable to write to ") + ini.FileName() + QStringLiteral(": ") + ini.LastError());
        return;
    }
    if (WritePassword(ini, password))
        return;
    if (!ini.LastError().isEmpty()) {
        ReportFailure(QStringLiteral("Unable to write to ") + ini.FileName() + QStringLiteral(": ") + ini.LastError());
        return;
    }
    // The password could not be protected; it is never stored readable, and an older one
    // must not stay behind as if it were this account's.
    ini.WriteString(kLogin, QStringLiteral("password"), QString());
    ReportFailure(QStringLiteral("Vistrella could not protect your password, so it was not stored in ")
                  + ini.FileName() + QStringLiteral(". You will have to type it again next time."));
}
