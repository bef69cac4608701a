#pragma once
#include <QString>

#include <optional>

// Where a PostgreSQL database is, as given with --database:
//   postgresql://USER@HOST:PORT/NAME
//   postgresql:///NAME?host=/socket/folder&port=N
// A password never comes in the address (it would show in the process list).
struct DatabaseAddress
{
    QString host;  // a host name, an IP address or a unix socket folder; empty: the client's default
    int port = -1; // -1: the client's default
    QString user;  // empty: the client's default
    QString name;
    QString connectOptions; // client options passed on ("sslmode=require;connect_timeout=5")

    // "NAME on HOST:PORT", for messages (carries no password).
    QString describe() const;
};

// Reads a database address; nothing, with a reason, when it is not one.
std::optional<DatabaseAddress> ParseDatabaseAddress(const QString &text, QString &error);
