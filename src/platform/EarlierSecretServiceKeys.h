#pragma once
#include <QByteArray>
#include <QList>

// Keys that earlier versions of the program kept in the Secret Service under an item of
// their own (attributes xdg:schema = "net.vistrella.PasswordKey", application =
// "vistrella"), found on the session bus. Read only, and only to open values stored in the
// earlier format: new keys live in the keychain (SecretKeyStore).
//
// Nothing here asks the person anything: locked items are left alone, and a bus or service
// that is not there gives no keys.
QList<QByteArray> EarlierSecretServiceKeys();
