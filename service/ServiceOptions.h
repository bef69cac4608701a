#pragma once
#include "DatabaseAddress.h"

#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
// How long connections may take and how many may be open at once.
struct ConnectionLimits
{
    int requestTimeoutMs = 10000;  // a request's head (and body) must have come within this of its first
                                   // byte; a new connection must have sent a request within it
    int idleTimeoutMs = 60000;     // a kept-alive connection with no request under way is closed after it
    int maxConnections = 1024;     // beyond it, the longest idle connection makes room, or the new one gets 503
};

// What the service is told on its command line.
struct ServiceOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8080;
    QString dataFolder;
    QString portFile;         // the port of the last run, asked for first while it is free; the port taken is kept there
    QString publicUrl;        // how clients reach it; by default http://address:port
    int latestVersion = 1700; // the number "/version.txt" answers
    QString ffmpeg = QStringLiteral("ffmpeg");
    bool demo = true;         // make the demo catalogue at first start
    qint64 loginWaitMs = 2000; // the first wait after repeated failed logins
    qint64 accountWaitMaxMs = 60 * 1000; // the longest an account waits after them
    // The addresses the demo's website listings answer to, by site name ("joox",
    // "podnix"): the home addresses the player's menu asks for.
    QMap<QString, QString> listingAddresses = {{QStringLiteral("joox"), QStringLiteral("http://www.joox.net/")},
                                               {QStringLiteral("podnix"), QStringLiteral("http://www.podnix.com/")}};
    // A PostgreSQL database shared with other instances; without it, SQLite in the data folder.
    std::optional<DatabaseAddress> database;
    QString databasePasswordFile; // its password's file; PGPASSWORD otherwise
    ConnectionLimits limits;
};

// Reads the arguments (without the program name). On a problem returns false and sets
// error; on --help returns false with help set.
bool ParseServiceOptions(const QStringList &arguments, ServiceOptions &options, QString &error, bool &help);

QString ServiceUsage();

// The database password: the first line of --database-password-file, else PGPASSWORD, else
// none. False with a reason when the file cannot be read.
bool ReadDatabasePassword(const ServiceOptions &options, QString &password, QString &error);
