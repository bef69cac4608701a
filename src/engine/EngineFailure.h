#pragma once
#include <QByteArray>

// Why an engine run could not play its media, as far as the engine's own words tell.
enum class EngineFailure {
    None,            // nothing known yet
    NotPlayable,     // the media opened but holds nothing the engine can play
    FileNotFound,    // no file of that name
    NetworkError,    // an address that could not be reached or fetched
    NotFound,        // the address's server answered that it has no such file (HTTP 404)
    ServerRefused,   // the address's server answered with another error status
    EngineMissing,   // the engine itself could not be started
    Interrupted,     // the engine ended abnormally while it played
};

// What one output line of the engine says about a failure to open its media; None when
// the line says nothing about it.
EngineFailure FailureShownBy(const QByteArray &line);
