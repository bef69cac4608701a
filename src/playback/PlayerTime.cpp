/*
 * Removes the unknown parts from the scene's time field; a field with none comes back unchanged.
 */
#include "playback/PlayerTime.h"

#include <QStringList>

namespace {
const QString Unknown = QStringLiteral("NaN:NaN:NaN");
const QString Separator = QStringLiteral(" / ");
}

QString ShownPlayerTime(const QString &timeField)
{
    if (!timeField.contains(Unknown))
        return timeField;
    // E.g. "0:01:05 / NaN:NaN:NaN" gives "0:01:05", while "NaN:NaN:NaN / 0:20:00" and a field with
    // both parts unknown give an empty string.
    const QStringList parts = timeField.split(Separator);
    QStringList known;
    for (const QString &part : parts) {
        if (part != Unknown)
            known << part;
    }
    // A length without a position is no time to show.
    if (known.size() == 1 && parts.size() == 2 && parts.first() == Unknown)
        return QString();
    return known.join(Separator);
}
