#pragma once

class TMainForm;
class TLogForm;
class Tabout;
class TdldForm;
class TOptionsFrm;
class Tnewversion;
class Twizzard;
class Teaster;

// The program's eight windows, created once at start in this order and destroyed in
// the reverse order at the end.
struct AppForms {
    TMainForm *MainForm = nullptr;
    TLogForm *LogForm = nullptr;
    Tabout *about = nullptr;
    TdldForm *dldForm = nullptr;
    TOptionsFrm *OptionsFrm = nullptr;
    Tnewversion *newversion = nullptr;
    Twizzard *wizzard = nullptr;
    Teaster *easter = nullptr;

    // Creates the windows in their order (the main window's create event runs first).
    void CreateAll();
    // Destroys them in the reverse order; the main window goes last.
    void DestroyAll();
};

// The windows of the running program.
AppForms &Forms();
