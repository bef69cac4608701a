#pragma once
#include <QByteArray>
#include <QHostAddress>

// One line on standard error per request: time, client, method, path, status, time taken.
// Whatever follows a '?' in the target is left out: a query may carry a password.
void LogRequest(const QHostAddress &client, const QByteArray &method, const QByteArray &target, int status,
                qint64 nanoseconds);
