#include <QIcon>

#include "engine/Core.h"
#include "flash/SceneBackend.h"
#include "shell/AppForms.h"
#include "shell/MainForm.h"
#include "platform/FileSizeSignal.h"
#include "platform/ProgramFolder.h"
#include "settings/SettingsFile.h"
#include "shell/VistrellaApplication.h"
#include "windows/LogForm.h"

int main(int argc, char *argv[])
{
    IgnoreFileSizeSignal();
    // Native child windows stay where they are needed: the engine's surface only.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    VistrellaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrella"));
    QApplication::setWindowIcon(QIcon(DataFolder() + QStringLiteral("vistrella.svg")));

    // Before the first scene exists: the backend is the same for every scene window.
    ApplySceneBackend(TIniFile(SettingsFilePath()));

    Core core;
    AppForms &forms = Forms();
    forms.CreateAll();
    forms.MainForm->commandLineArgument = QApplication::arguments().value(1);
    core.SetHost(forms.MainForm);
    core.SetLog(&forms.LogForm->TheLog);

    forms.MainForm->show();
    const int result = app.exec();
    forms.DestroyAll();
    return result;
}
