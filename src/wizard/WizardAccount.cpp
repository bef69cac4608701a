#include "wizard/WizardForm.h"

// The account box: login and logout, the account page, the help text and the upload.

void Twizzard::Button7Click() {}
void Twizzard::Button6Click() {}
void Twizzard::Button8Click() {}
void Twizzard::Button5Click() {}
void Twizzard::showAccountState(bool, const QString &) {}
void Twizzard::rememberAccount() {}
