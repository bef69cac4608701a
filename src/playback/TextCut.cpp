#include "playback/TextCut.h"

qsizetype Pos(const QString &marker, const QString &text)
{
    if (marker.isEmpty())
        return 0;
    return text.indexOf(marker, 0, Qt::CaseSensitive) + 1;  // -1 (missing) becomes 0
}

bool Contains(const QString &text, const QString &marker)
{
    return Pos(marker, text) > 0;
}

QString Copy(const QString &text, qsizetype start, qsizetype count)
{
    if (start < 1)
        start = 1;  // the count stays as it is
    if (count <= 0 || start > text.size())
        return QString();
    // Compare before adding so that a huge count cannot overflow.
    const qsizetype available = text.size() - (start - 1);
    return text.mid(start - 1, count < available ? count : available);
}
