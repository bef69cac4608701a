/*
 * Builds the running program for a test in a folder of its own: a temporary one unless the options
 * name one. The folder gets data/, an optional engine symlink, and environment variables that keep
 * per-user data and the secret key inside it. The Core and all forms are then created, the core is
 * wired to the main form and the log, and the main window is shown. Close tears down the forms,
 * then the core, then the folder setting, once only; the destructor calls it before the temporary
 * folder is removed.
 */
#include "common/ProgramFixture.h"

#include "engine/Core.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "platform/ProgramFolder.h"
#include "windows/LogForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

QString InstalledEngine()
{
    return QStringLiteral("/usr/bin/mplayer");
}

void PrepareProgramFolder(const QString &folder, bool withEngine)
{
    QDir().mkpath(folder + QStringLiteral("/data"));
    const QString engine = folder + QStringLiteral("/data/mplayer");
    // The link is made only when data/mplayer is absent, so an existing program folder can be
    // reused.
    if (withEngine && !QFileInfo::exists(engine))
        QFile::link(InstalledEngine(), engine);
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/user-data")));
    qputenv("VISTRELLA_SECRET_KEY_FILE", QFile::encodeName(folder + QStringLiteral("/user-key/password.key")));
}

ProgramFixture::ProgramFixture(bool withEngine)
    : ProgramFixture(StartOptions{withEngine, QString(), QString()})
{
}

ProgramFixture::ProgramFixture(const StartOptions &options)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    if (options.folder.isEmpty()) {
        ownFolder_ = std::make_unique<QTemporaryDir>();
        folder_ = ownFolder_->path();
    } else {
        folder_ = options.folder;
    }
    PrepareProgramFolder(folder_, options.withEngine);
    // The folder is set before the Core and the forms are created.
    SetProgramFolderForTesting(folder_);

    core_ = std::make_unique<Core>();
    AppForms &forms = Forms();
    forms.CreateAll();
    forms.MainForm->commandLineArgument = options.argument;
    core_->SetHost(forms.MainForm);
    core_->SetLog(&forms.LogForm->TheLog);
    forms.MainForm->show();
    // Waits up to 10 seconds; failing only warns, and the fixture stays usable.
    if (!QTest::qWaitForWindowExposed(forms.MainForm, 10000))
        qWarning("the main window was not exposed");
}

ProgramFixture::~ProgramFixture()
{
    Close();
}

void ProgramFixture::Close()
{
    if (closed_)
        return;
    closed_ = true;
    // The forms go before the core, and the folder setting is cleared last.
    Forms().DestroyAll();
    core_.reset();
    SetProgramFolderForTesting(QString());
}

QString ProgramFixture::programFolder() const
{
    // Callers get the folder with a trailing '/'.
    return folder_ + QLatin1Char('/');
}

TMainForm *ProgramFixture::main() const
{
    return Forms().MainForm;
}

TLogForm *ProgramFixture::log() const
{
    return Forms().LogForm;
}

QString ProgramFixture::logText() const
{
    return Forms().LogForm->TheLog.Text();
}
