/*
 * Turns each engine play state into the text the main window shows, giving an empty text for
 * esNone.
 */
#include "engine/EngineState.h"

QString EngineStateText(TEngineState state)
{
    switch (state) {
    case esNone: return QString();
    case esOpening: return QStringLiteral("Opening...");
    case esClosing: return QStringLiteral("Closing...");
    case esPlaying: return QStringLiteral("Playing...");
    case esPaused: return QStringLiteral("Paused");
    case esStopped: return QStringLiteral("Stopped");
    case esError: return QStringLiteral("Error!");
    }
    // A byte value outside the named states also gets an empty text.
    return QString();
}
