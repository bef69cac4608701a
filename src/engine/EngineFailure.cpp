#include "engine/EngineFailure.h"

namespace {
// The engine's network layer names itself at the start of its messages ("[tcp @ 0x...]").
const QByteArray kNetworkLayers[] = {"[tcp @", "[http @", "[https @", "[tls @", "[udp @", "[rtsp @", "[mms"};
// Its own words when an address cannot be reached or fetched.
const QByteArray kNetworkSigns[] = {"Failed to resolve hostname", "Couldn't resolve name", "Server returned",
                                    "HTTP error", "Failed to connect to server"};
} // namespace

EngineFailure FailureShownBy(const QByteArray &line)
{
    if (line.startsWith("File not found: "))
        return EngineFailure::FileNotFound;
    for (const QByteArray &layer : kNetworkLayers) {
        if (line.startsWith(layer) && line.contains("failed"))
            return EngineFailure::NetworkError;
    }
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
