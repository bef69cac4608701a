#include "common/ProgramFixture.h"

#include "engine/Core.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "shell/ProgramFolder.h"
#include "windows/LogForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

QString InstalledEngine()
{
    return QStringLiteral("/usr/bin/mplayer");
}

ProgramFixture::ProgramFixture(bool withEngine)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QDir().mkpath(folder_.path() + QStringLiteral("/data"));
    if (withEngine)
        QFile::link(InstalledEngine(), folder_.path() + QStringLiteral("/data/mplayer"));
    SetProgramFolderForTesting(folder_.path());

    core_ = std::make_unique<Core>();
    AppForms &forms = Forms();
    forms.CreateAll();
    core_->SetHost(forms.MainForm);
    core_->SetLog(&forms.LogForm->TheLog);
    forms.MainForm->show();
    if (!QTest::qWaitForWindowExposed(forms.MainForm, 10000))
        qWarning("the main window was not exposed");
}

ProgramFixture::~ProgramFixture()
{
    Forms().DestroyAll();
    core_.reset();
    SetProgramFolderForTesting(QString());
}

QString ProgramFixture::programFolder() const
{
    return folder_.path() + QLatin1Char('/');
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
