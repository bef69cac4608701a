#pragma once
#include <QString>
#include <QStringList>

// Points the [hosts] section of a settings file at a service (the run command's demo
// service), without taking over what the user set.
//
// The keys written are the ones that lead the menu, the version check and the account box
// to the service. A key is the user's, and is left alone, when it holds a value that is not
// the one this tool wrote last time (remembered in a small state file), or when the user set
// a host key it is built from (ServiceHost for serviceRoot, MenuServiceHost for
// MenuRequestUrl, the site's host for a feed). A key still holding what this tool wrote is
// its own and follows the new root. Every other section, key, line and line ending of the
// file stays as it was.
namespace HostPointing {

struct HostKey {
    QString key;            // in [hosts]
    QString value;          // what it is set to for the root
    QStringList builtFrom;  // host keys the user may set instead; any of them keeps it away
};

// The keys for a service at root ("http://127.0.0.1:8080", no trailing slash).
QList<HostKey> KeysFor(const QString &root);

struct Outcome {
    bool ok = false;
    QString error;           // why it failed
    QStringList written;     // keys set (or cleared) now
    QStringList usersOwn;    // keys left alone because the user set them
};

// Writes the keys for root into iniPath where they are not the user's, and remembers them
// in statePath. An empty root clears the keys that are still this tool's own (the service
// did not start: the program then uses its built-in hosts).
Outcome Point(const QString &iniPath, const QString &statePath, const QString &root);

// Makes the program's next start ask the service for its newest version: the start-up
// check asks only every fifth start, counting in [main] iniversion, so the count is set to
// where it asks. The rest of the file stays as it was. False with a reason when the file
// cannot be written.
bool AskVersionAtNextStart(const QString &iniPath, QString *error);

} // namespace HostPointing
