#include "engine/EngineFailure.h"

namespace {
// The engine's opening of a network address failed at one of these steps.
const QByteArray kNetworkSigns[] = {
    "Failed to resolve hostname", "Couldn't resolve name", "Connection refused", "failed to connect",
    "Failed to connect", "Server returned", "HTTP error", "Connection timed out", "Network is unreachable",
};
} // namespace

EngineFailure FailureShownBy(const QByteArray &line)
{
    if (line.startsWith("File not found: "))
        return EngineFailure::FileNotFound;
    for (const QByteArray &sign : kNetworkSigns) {
        if (line.contains(sign))
            return EngineFailure::NetworkError;
    }
    // "Failed to open <name>." names the media it could not open; for an address that
    // is a network failure.
    if (line.startsWith("Failed to open ") && line.contains("://"))
        return EngineFailure::NetworkError;
    return EngineFailure::None;
}
