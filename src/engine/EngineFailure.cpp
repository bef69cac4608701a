#include "engine/EngineFailure.h"

#include <QRegularExpression>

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
    // The server answered, with an error status: "Server returned 404: Not Found", or
    // "[http @ 0x...]HTTP error 404 Not Found" from the engine's other network layer.
    static const QRegularExpression answered(QStringLiteral("(?:Server returned|HTTP error) ([45]\\d\\d)\\b"));
    const QRegularExpressionMatch status = answered.match(QString::fromLatin1(line));
    if (status.hasMatch())
        return status.captured(1) == QLatin1String("404") ? EngineFailure::NotFound : EngineFailure::ServerRefused;
    // The engine asks for an IPv6 address first and goes on with IPv4 when there is none:
    // only the IPv4 attempt failing means the host cannot be found.
    if (line.startsWith("Couldn't resolve name for AF_INET6"))
        return EngineFailure::None;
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
