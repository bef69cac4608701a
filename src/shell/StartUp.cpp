// The main window's create, show and destroy events: settings, list files, the version
// check, the file type, and saving what the next start needs. What the first drawn
// window does not need (the version check, the file type) waits until it is drawn.
#include "shell/MainForm.h"

#include "downloads/DownloadSession.h"

#include "engine/Core.h"
#include "flash/MovieFiles.h"
#include "platform/CoreDumps.h"
#include "platform/Dialogs.h"
#include "platform/FileAssociation.h"
#include "platform/PageClient.h"
#include "platform/ProcessSpawn.h"
#include "platform/ProgramError.h"
#include "settings/SiteHosts.h"
#include "settings/OptionsForm.h"
#include "settings/SettingsFile.h"
#include "shell/AppForms.h"
#include "settings/ListFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/TextWipe.h"
#include "wizard/WizardForm.h"
#include "wizard/WizardListReading.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {
const QString kMain = QStringLiteral("main");
const QString kLogin = QStringLiteral("login");

void reportWriteFailure(ListFileResult result)
{
    if (result == ListFileResult::SaveFailed)
        Dialogs::Notice(nullptr, WriteFailureMessage);
}

// The start counter of the version check. A failed write changes nothing else at start,
// but the user learns that settings cannot be saved (the file itself stays whole).
void writeCounter(TIniFile &ini, int value)
{
    if (!ini.WriteInteger(kMain, QStringLiteral("iniversion"), value))
        ReportFailure(QStringLiteral("Unable to write to %1: %2")
                          .arg(QDir::toNativeSeparators(ini.FileName()), ini.LastError()));
}

// A playlist named on the command line as the catalogue keeps it: a path relative to the
// working folder made absolute; an address with a scheme (an online list) as it is.
QString absolutePlaylistPath(const QString &argument)
{
    static const QRegularExpression scheme(QStringLiteral("\\A[A-Za-z][A-Za-z0-9+.-]*://"));
    if (scheme.match(argument).hasMatch())
        return argument;
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

// Why a command-line argument cannot be offered for User TV (empty when it can): only a
// playlist file this program can read, or the address of an online list, is offered.
QString playlistArgumentRefusal(const QString &argument)
{
    if (!IsLocalListPath(argument))
        return QString();
    const QFileInfo file(argument);
    QString why;
    if (!file.exists())
        why = QStringLiteral("there is no such file");
    else if (file.isDir())
        why = QStringLiteral("it is a folder, not a playlist file");
    else if (!file.isFile())
        why = QStringLiteral("it is not a playlist file");
    else if (!file.isReadable())
        why = QStringLiteral("the file cannot be read");
    else
        return QString();
    return QStringLiteral("Vistrella cannot add %1 to User TV: %2.").arg(QDir::toNativeSeparators(argument), why);
}

// The answer of the version service: a whole decimal number and nothing else.
bool parseVersion(const QString &body, int &version)
{
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!whole.match(body).hasMatch())
        return false;
    bool ok = false;
    version = body.toInt(&ok);
    return ok;
}
// Runs work once the window has been put on screen and drawn: at its first exposure, after
// the drawing that exposure brings.
class AfterFirstDraw : public QObject
{
public:
    AfterFirstDraw(QWidget *window, std::function<void()> work)
        : QObject(window)
        , window_(window)
        , work_(std::move(work))
    {
        QWindow *handle = window->windowHandle();
        if (handle && !handle->isExposed())
            handle->installEventFilter(this);
        else
            runSoon();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            runSoon();
        }
        return false;
    }

private:
    void runSoon()
    {
        QTimer::singleShot(0, window_, [work = work_] { work(); });
        deleteLater();
    }

    QWidget *window_;
    std::function<void()> work_;
};
} // namespace

void TMainForm::FormCreate()
{
    DisableCoreDumps(); // before the settings with the password are read
    settings = std::make_unique<TIniFile>(SettingsFilePath());
    LoadSiteHosts(*settings);
    PlayerMovieFile = WriteMovie(QStringLiteral(":/movies/player.qml"), DataFolder(), QStringLiteral("player.qml"));
    MenuMovieFile = WriteMovie(QStringLiteral(":/movies/menu.qml"), DataFolder(), QStringLiteral("menu.qml"));
}

void TMainForm::AfterShown()
{
    RegisterPlaylistFileType(ProgramFolder());
    CheckVersion(settings->ReadInteger(kMain, QStringLiteral("iniversion"), 0));
}

// Every fifth start asks the service for the newest version. The answer comes whenever
// the service gives it; the window is in use all the while.
void TMainForm::CheckVersion(int counter)
{
    if (counter < 4) {
        writeCounter(*settings, counter + 1);
        return;
    }
    IdHTTP2->GetLater(serviceRoot() + QStringLiteral("/version.txt"), this,
                      [this](bool ok, const QString &body) { TakeVersionAnswer(ok, body); });
}

void TMainForm::TakeVersionAnswer(bool ok, const QString &body)
{
    int version = 0;
    if (!ok || !parseVersion(body, version)) {
        // The counter stays, so the next start asks again.
        Dialogs::Notice(nullptr,
                        QStringLiteral("Vistrella failed to start online! Please check your internet connection!"));
        return;
    }
    ServerVersion = version;
    if (ServerVersion > OwnVersionNumber) {
        UpdateAvailable = true;
        mousetimer->start();
    }
    writeCounter(*settings, 0);
}

void TMainForm::FormShow()
{
    const QString data = DataFolder();
    reportWriteFailure(CreateCatalogueIfMissing(data + QStringLiteral("usertv.xml")));
    reportWriteFailure(CreateLocalContentIfMissing(data + QStringLiteral("harddisk.xml")));
    LoadSettings();
    reportWriteFailure(BuildPlaylistIndex(data));
    if (core())
        core()->PrepareEngine();
    volume_->Reset(settings->ReadInteger(kMain, QStringLiteral("volume"), 100));
    transport_->Reset();
    seekBars_->Reset();
    ArrangeSkin();
    LayoutVideo();
    LoadMenu();
    // The timers rest until there is something for them to do.
    WakeStatusTimer();
    new AfterFirstDraw(this, [this] { AfterShown(); });

    if (!commandLineArgument.isEmpty()) {
        // Asked once the window is on screen, as the last step of the start. The path is
        // made absolute now, against the folder the program was started in, so the
        // catalogue entry still names the file when the menu opens it later.
        const QString argument = absolutePlaylistPath(commandLineArgument);
        QTimer::singleShot(0, this, [this, argument] {
            const QString refusal = playlistArgumentRefusal(argument);
            if (!refusal.isEmpty()) {
                Dialogs::Notice(this, refusal);
                return;
            }
            const Dialogs::Answer answer = Dialogs::Ask(
                this, {QStringLiteral("Would you like to add this list to user tv?\n%1").arg(argument),
                       QStringLiteral("Question"), Dialogs::Buttons::YesNo, Dialogs::Icon::Question});
            if (answer == Dialogs::Answer::Yes && Forms().wizzard)
                Forms().wizzard->addPlaylistEntry(argument, false);
        });
    }
}

void TMainForm::LoadSettings()
{
    TIniFile &ini = *settings;
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    const int w = ini.ReadInteger(kMain, QStringLiteral("width"), 550);
    const int h = ini.ReadInteger(kMain, QStringLiteral("height"), 390);
    resize(w, h);
    const int left = ini.ReadInteger(kMain, QStringLiteral("left"), screen.width() / 2 - width() / 2);
    const int top = ini.ReadInteger(kMain, QStringLiteral("top"), screen.height() / 2 - height() / 2);
    move(left, top);

    DownloadFolder = ini.ReadString(kMain, QStringLiteral("downloadpath"), ProgramFolder() + QStringLiteral("data/downloads/"));

    TOptionsFrm *options = Forms().OptionsFrm;
    if (options) {
        options->brightness->setValue(ini.ReadInteger(kMain, QStringLiteral("brightness"), -85));
        options->contrast->setValue(ini.ReadInteger(kMain, QStringLiteral("contrast"), 0));
        options->saturation->setValue(ini.ReadInteger(kMain, QStringLiteral("saturation"), 0));
        options->cache->setValue(ini.ReadInteger(kMain, QStringLiteral("cache"), 1));
    }
    AlwayOnTop1->setChecked(ini.ReadBool(kMain, QStringLiteral("aot"), false));
    if (options) {
        options->subtitlecb->setChecked(ini.ReadBool(kMain, QStringLiteral("usesub"), false));
        options->subtitle->setText(ini.ReadString(kMain, QStringLiteral("subtitlefile"), QString()));
        options->priority->setValue(ini.ReadInteger(kMain, QStringLiteral("priority"), 2));
        options->Fill->setValue(ini.ReadInteger(kMain, QStringLiteral("fillbuffer"), 15));
    }
    Twizzard *wizard = Forms().wizzard;
    if (wizard) {
        wizard->Edit1->setText(ini.ReadString(kLogin, QStringLiteral("username"), QString()));
        // The wizard reads the password itself when its window is shown. Read here only so
        // a password of an earlier form is stored anew; the clear text is not kept.
        QString password = ReadPassword(ini);
        WipeText(password);
    }
    if (options) {
        SetCurrentThreadPriorityLevel(options->priority->value());
        options->FillDisplayList(ini.ReadInteger(kMain, QStringLiteral("displayadapter"), 0));
        options->Edit1->setText(DownloadFolder);
        brightnessCopy = options->brightness->value();
        contrastCopy = options->contrast->value();
        saturationCopy = options->saturation->value();
        cacheCopy = options->cache->value();
    }
    if (AlwayOnTop1->isChecked())
        SetTopmost(true);
    if (wizard)
        wizard->CheckBox1->setChecked(!wizard->Edit1->text().isEmpty());
}

void TMainForm::SetTopmost(bool on)
{
    // Changed on the native window, so the window is neither moved nor activated.
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void TMainForm::FormDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    // A download under way stops here: its thread ends and its partial file goes.
    if (downloads_)
        downloads_->Shutdown();
    Timer2->stop();
    mousetimer->stop();
    if (core()) {
        core()->Shutdown();
        core()->SetHost(nullptr);
    }
    // Whatever played: the geometry saved below is the normal window's, not a monitor's.
    if (fullscreenControl().isOn())
        SetFullscreen(false);
    for (const QString &movie : {MenuMovieFile, PlayerMovieFile}) {
        if (!movie.isEmpty())
            QFile::remove(movie);
    }
    SaveSettings();
}

void TMainForm::SaveSettings()
{
    if (!settings)
        return;
    TIniFile &ini = *settings;
    const QRect bounds = geometry();
    const bool saved = ini.WriteInteger(kMain, QStringLiteral("left"), bounds.x())
                    && ini.WriteInteger(kMain, QStringLiteral("top"), bounds.y())
                    && ini.WriteInteger(kMain, QStringLiteral("width"), bounds.width())
                    && ini.WriteInteger(kMain, QStringLiteral("height"), bounds.height())
                    && ini.WriteString(kMain, QStringLiteral("downloadpath"), DownloadFolder)
                    && ini.WriteInteger(kMain, QStringLiteral("cache"), cacheCopy)
                    && ini.WriteInteger(kMain, QStringLiteral("brightness"), brightnessCopy)
                    && ini.WriteInteger(kMain, QStringLiteral("contrast"), contrastCopy)
                    && ini.WriteInteger(kMain, QStringLiteral("saturation"), saturationCopy)
                    && ini.WriteBool(kMain, QStringLiteral("aot"), AlwayOnTop1->isChecked())
                    && ini.WriteInteger(kMain, QStringLiteral("volume"), volume_->level());
    if (!saved)
        Dialogs::Notice(nullptr, WriteFailureMessage);
}
