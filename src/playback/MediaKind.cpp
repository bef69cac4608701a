/*
 * Turns a media kind into its short text, with None, and any value outside the enumerators, giving
 * an empty string.
 */
#include "playback/MediaKind.h"

QString MediaKindText(MediaKind kind)
{
    switch (kind) {
    case MediaKind::None:
        return QString();
    case MediaKind::Flv:
        return QStringLiteral("flv");
    case MediaKind::Swf:
        return QStringLiteral("swf");
    case MediaKind::Divx:
        return QStringLiteral("divx");
    case MediaKind::Stop:
        return QStringLiteral("stop");
    }
    return QString();
}
