#pragma once
#include <QString>

#include <optional>

// The port a service run listened on, kept in a file of one line so that the next run can
// ask for the same one: addresses that clients saved (a shared list added to a player's
// User TV) then keep working from one start to the next.
namespace PortMemory {

// The port the file names; nothing when there is no file or it names no port (1 to 65535).
std::optional<quint16> read(const QString &file);

// Writes the port to the file: to a name of its own first, then moved into place, so a
// reader never sees half a file. False with a reason when that fails.
bool write(const QString &file, quint16 port, QString *error);

} // namespace PortMemory
