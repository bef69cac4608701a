/*
 * Owns the program's eight windows in one process-wide AppForms, creating them and wiring them
 * together, then destroying them. CreateAll passes windows to one another right after creating
 * them, so each window must exist before a later one is given to it.
 */
#include "shell/AppForms.h"

#include "downloads/DownloadForm.h"
#include "settings/OptionsForm.h"
#include "shell/MainForm.h"
#include "windows/AboutForm.h"
#include "windows/EasterForm.h"
#include "windows/LogForm.h"
#include "windows/NewVersionForm.h"
#include "wizard/WizardForm.h"

AppForms &Forms()
{
    static AppForms forms;
    return forms;
}

// The main window comes first because later steps read its IdHTTP2 and connect the options window
// to it.
void AppForms::CreateAll()
{
    MainForm = new TMainForm;
    LogForm = new TLogForm;
    about = new Tabout;
    dldForm = new TdldForm;
    OptionsFrm = new TOptionsFrm;
    MainForm->ConnectOptions(*OptionsFrm);
    OptionsFrm->SetAboutWindow(about);
    newversion = new Tnewversion;
    newversion->SetPageClient(MainForm->IdHTTP2);
    wizzard = new Twizzard;
    wizzard->SetPageClient(MainForm->IdHTTP2);
    easter = new Teaster;
    about->SetEasterWindow(easter);
}

// Each pointer is nulled after deletion, so a second call deletes nothing.
void AppForms::DestroyAll()
{
    delete easter;
    easter = nullptr;
    delete wizzard;
    wizzard = nullptr;
    delete newversion;
    newversion = nullptr;
    delete OptionsFrm;
    OptionsFrm = nullptr;
    delete dldForm;
    dldForm = nullptr;
    delete about;
    about = nullptr;
    delete LogForm;
    LogForm = nullptr;
    // Deleted last, after the windows that were given its IdHTTP2.
    delete MainForm;
    MainForm = nullptr;
}
