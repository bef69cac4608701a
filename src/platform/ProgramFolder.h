#pragma once
#include <QString>

// The program folder is the running executable's folder, always with a trailing '/'.
// Everything the program keeps (vistrella.ini, data/) lives below it.
QString ProgramFolder();
// The data folder: ProgramFolder() + "data/".
QString DataFolder();

// Tests run the program's parts from a temporary program folder.
void SetProgramFolderForTesting(const QString &folder);
