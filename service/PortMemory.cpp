/*
 * Keeps a port number in a small text file, one decimal number on its first line, so it can be
 * read back later.
 */
#include "PortMemory.h"

#include <QFile>
#include <QSaveFile>

namespace PortMemory {

std::optional<quint16> read(const QString &file)
{
    if (file.isEmpty())
        return std::nullopt;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const uint port = in.readLine(64).trimmed().toUInt(&ok);
    // Zero and values above 65535 are refused, as are unreadable or non-numeric lines.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

bool write(const QString &file, quint16 port, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(port) + '\n') < 0 || !out.commit()) {
        *error = QStringLiteral("cannot keep the port in %1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

} // namespace PortMemory
