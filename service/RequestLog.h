#pragma once
#include <QByteArray>
#include <QHostAddress>

// One line on standard error per request: time, client, method, path, status, time taken.
// Whatever follows a '?' in the target is left out: a query may carry a password. Lines
// are written in batches, at most a few hundredths of a second after their request.
void LogRequest(const QHostAddress &client, const QByteArray &method, const QByteArray &target, int status,
                qint64 nanoseconds);

// Writes out the lines still waiting (at a stop, before other messages).
void FlushRequestLog();
