#pragma once
#include <QString>
#include <QMetaType>
#include <QtGlobal>

// The engine's play state; the numbers are part of the program's vocabulary.
enum TEngineState : quint8 {
    esNone = 0,
    esOpening = 1,
    esClosing = 2,
    esPlaying = 3,
    esPaused = 4,
    esStopped = 5,
    esError = 6,
};

// The text the main window shows for a state.
QString EngineStateText(TEngineState state);
Q_DECLARE_METATYPE(TEngineState)
