/*
 * Turns the command line into ServiceOptions and reads the database password. ParseServiceOptions
 * walks the arguments once and takes the word after each valued option as its value. It passes the
 * forms that need checking to parseListen, parseListingAddress, parseSeconds and
 * ParseDatabaseAddress, and options not given keep what the ServiceOptions passed in already held.
 * Checks that involve two options run after the walk, so the order on the command line does not
 * matter to them. ReadDatabasePassword takes the password from the file the options name or,
 * without one, from PGPASSWORD.
 */
#include "ServiceOptions.h"

#include <QFile>

// The defaults this text names are plain text, not read from ServiceOptions, so they stay right
// only when edited alongside the real defaults.
QString ServiceUsage()
{
    return QStringLiteral(
        "Usage: vistrella-service --data FOLDER [options]\n"
        "\n"
        "Serves the player's version file, its menu's request service, the site logos and\n"
        "a demo catalogue of clips made on this machine.\n"
        "\n"
        "Options:\n"
        "  --data FOLDER          folder for the media and, without --database, the\n"
        "                         SQLite database (required)\n"
        "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8080); port 0 picks a\n"
        "                         free port; the chosen address is printed on standard\n"
        "                         output as one line: listening http://ADDRESS:PORT\n"
        "  --port-file FILE       ask first for the port FILE names, while it is free (else\n"
        "                         the --listen port), and keep the port taken there, so\n"
        "                         that addresses clients saved work after a restart\n"
        "  --public-url URL       the address clients use to reach the service, for the\n"
        "                         media and picture links (default http://ADDRESS:PORT)\n"
        "  --latest-version N     the version number /version.txt answers (default 1700)\n"
        "  --ffmpeg PROGRAM       the ffmpeg that makes the demo clips (default ffmpeg)\n"
        "  --no-demo              do not make the demo catalogue\n"
        "  --login-wait-ms N      how long logins to an account, or from an address, wait\n"
        "                         after repeated failures (default 2000); the wait doubles\n"
        "                         with each further failure, up to 15 minutes for an\n"
        "                         address and up to --account-wait-max-ms for an account\n"
        "  --account-wait-max-ms N\n"
        "                         the longest an account's logins wait (default 60000):\n"
        "                         anyone may try an account, so a long wait would let\n"
        "                         anyone keep its owner out; the address's wait is what\n"
        "                         stops guessing\n"
        "  --listing-address SITE=URL\n"
        "                         the address the demo listing of SITE (joox or podnix)\n"
        "                         answers to: the site's home address as the player's\n"
        "                         menu sends it (defaults http://www.joox.net/ and\n"
        "                         http://www.podnix.com/)\n"
        "  --database ADDRESS     keep the catalogue in a PostgreSQL database that several\n"
        "                         instances may share, e.g.\n"
        "                         postgresql://USER@HOST:PORT/NAME or\n"
        "                         postgresql:///NAME?host=/SOCKET/FOLDER&port=N\n"
        "                         (default: SQLite in the data folder). The password is\n"
        "                         never part of the address: it is read from the\n"
        "                         environment variable PGPASSWORD or from\n"
        "  --database-password-file FILE\n"
        "                         whose first line is the database password\n"
        "  --request-timeout S    seconds a request may take to arrive, head and body,\n"
        "                         and a new connection to start one (default 10)\n"
        "  --idle-timeout S       seconds a kept-alive connection may sit idle (default 60)\n"
        "  --max-connections N    connections open at once (default 1024); beyond it the\n"
        "                         longest idle one is closed to make room, or the new one\n"
        "                         is answered 503\n"
        "  --help                 show this text\n"
        "\n"
        "Paths: /, /newversion/, /health, /version.txt,\n"
        "/vistrella/backend/request_new.php (POST), /media/<file>, /images/sitelogos/<file>,\n"
        "the feeds /rss, /rss/global/recently_featured.rss and /rss_feed/rss.xml,\n"
        "/check.php, /account.php, /backend/addlist.php, /lists.php, /lists/<user>/<file>\n");
}

namespace {

bool parseListen(const QString &text, ServiceOptions &options, QString &error)
{
    // The last colon is used, so an IPv6 address in brackets keeps its own colons: "[::1]:8080"
    // gives the host "::1" and the port 8080. ":8080", with no address, is refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        error = QStringLiteral("--listen wants ADDRESS:PORT, got \"%1\"").arg(text);
        return false;
    }
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    QHostAddress address;
    // "localhost" is the only name taken. Any other host must be a literal IPv4 or IPv6 address.
    if (host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(host)) {
        error = QStringLiteral("--listen: \"%1\" is not an IP address").arg(host);
        return false;
    }
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535) {
        error = QStringLiteral("--listen: \"%1\" is not a port number").arg(text.mid(colon + 1));
        return false;
    }
    // Nothing is changed until both parts have passed.
    options.address = address;
    options.port = quint16(port);
    return true;
}

bool parseListingAddress(const QString &text, ServiceOptions &options, QString &error)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QString site = text.left(equals);
    const QString address = equals < 0 ? QString() : text.mid(equals + 1).trimmed();
    // A site is accepted only if listingAddresses already has it as a key, so the known sites are
    // whatever the defaults put there. Without "=", equals is -1 and left(-1) is the whole text,
    // but equals <= 0 refuses it, as it does "=URL".
    if (equals <= 0 || !options.listingAddresses.contains(site) || address.isEmpty()) {
        error = QStringLiteral("--listing-address wants joox=URL or podnix=URL, got \"%1\"").arg(text);
        return false;
    }
    // No two sites may answer to the same address: giving one site the URL another site has at
    // that moment is refused, whichever was set first.
    for (auto it = options.listingAddresses.cbegin(); it != options.listingAddresses.cend(); ++it) {
        if (it.key() != site && it.value() == address) {
            error = QStringLiteral("--listing-address: %1 is already the address of the %2 listing")
                        .arg(address, it.key());
            return false;
        }
    }
    options.listingAddresses[site] = address;
    return true;
}

// A number of seconds (fractions allowed) as milliseconds.
bool parseSeconds(const QString &name, const QString &text, int &milliseconds, QString &error)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // !(seconds > 0) refuses zero and negatives, and also a NaN, which compares false with
    // everything. The upper bound of a day keeps seconds * 1000 well within an int.
    if (!ok || !(seconds > 0) || seconds > 86400) {
        error = QStringLiteral("%1 wants a number of seconds, got \"%2\"").arg(name, text);
        return false;
    }
    // qMax keeps a tiny value from truncating to 0: "0.0004" gives 1 ms, and "2.5" gives 2500.
    milliseconds = qMax(1, int(seconds * 1000));
    return true;
}

} // namespace

bool ParseServiceOptions(const QStringList &arguments, ServiceOptions &options, QString &error, bool &help)
{
    // help is cleared first. A false return with help set means --help was asked for, not a
    // failure, and error is then left untouched.
    help = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Returns at once, so arguments after --help are never checked.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            help = true;
            return false;
        }
        if (a == QLatin1String("--no-demo")) {
            options.demo = false;
            continue;
        }
        // An option reaches the chain below only if it is named here, so a new valued option needs
        // an entry in both places.
        static const QStringList withValue = {QStringLiteral("--data"), QStringLiteral("--listen"),
                                              QStringLiteral("--port-file"), QStringLiteral("--public-url"), QStringLiteral("--latest-version"),
                                              QStringLiteral("--ffmpeg"), QStringLiteral("--login-wait-ms"),
                                              QStringLiteral("--account-wait-max-ms"),
                                              QStringLiteral("--listing-address"), QStringLiteral("--database"),
                                              QStringLiteral("--database-password-file"), QStringLiteral("--request-timeout"),
                                              QStringLiteral("--idle-timeout"), QStringLiteral("--max-connections")};
        if (!withValue.contains(a)) {
            error = QStringLiteral("unknown argument \"%1\" (see --help)").arg(a);
            return false;
        }
        // The next word is always taken as the value, even one starting with "--": "--data
        // --no-demo" sets the data folder to "--no-demo".
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        const QString value = arguments.at(++i);
        if (a == QLatin1String("--data")) {
            options.dataFolder = value;
        } else if (a == QLatin1String("--listen")) {
            if (!parseListen(value, options, error))
                return false;
        } else if (a == QLatin1String("--port-file")) {
            options.portFile = value;
        } else if (a == QLatin1String("--public-url")) {
            options.publicUrl = value;
            while (options.publicUrl.endsWith(QLatin1Char('/')))
                options.publicUrl.chop(1);
        } else if (a == QLatin1String("--latest-version")) {
            bool ok = false;
            options.latestVersion = value.toInt(&ok);
            // 0 is accepted; a negative number or a text that is not a whole number is refused.
            if (!ok || options.latestVersion < 0) {
                error = QStringLiteral("--latest-version wants a whole number, got \"%1\"").arg(value);
                return false;
            }
        } else if (a == QLatin1String("--ffmpeg")) {
            options.ffmpeg = value;
        } else if (a == QLatin1String("--login-wait-ms")) {
            bool ok = false;
            options.loginWaitMs = value.toLongLong(&ok);
            if (!ok || options.loginWaitMs < 1) {
                error = QStringLiteral("--login-wait-ms wants a whole number above 0, got \"%1\"").arg(value);
                return false;
            }
        } else if (a == QLatin1String("--account-wait-max-ms")) {
            bool ok = false;
            options.accountWaitMaxMs = value.toLongLong(&ok);
            if (!ok || options.accountWaitMaxMs < 1) {
                error = QStringLiteral("--account-wait-max-ms wants a whole number above 0, got \"%1\"").arg(value);
                return false;
            }
        } else if (a == QLatin1String("--listing-address")) {
            if (!parseListingAddress(value, options, error))
                return false;
        } else if (a == QLatin1String("--database")) {
            // An empty result from ParseDatabaseAddress stops the parse, with error as that
            // function left it.
            options.database = ParseDatabaseAddress(value, error);
            if (!options.database)
                return false;
        } else if (a == QLatin1String("--database-password-file")) {
            options.databasePasswordFile = value;
        } else if (a == QLatin1String("--request-timeout")) {
            if (!parseSeconds(a, value, options.limits.requestTimeoutMs, error))
                return false;
        } else if (a == QLatin1String("--idle-timeout")) {
            if (!parseSeconds(a, value, options.limits.idleTimeoutMs, error))
                return false;
        } else if (a == QLatin1String("--max-connections")) {
            bool ok = false;
            options.limits.maxConnections = value.toInt(&ok);
            if (!ok || options.limits.maxConnections < 1) {
                error = QStringLiteral("--max-connections wants a whole number over 0, got \"%1\"").arg(value);
                return false;
            }
        }
    }
    // Checked after the walk, so --data may come anywhere, and a repeated --data keeps the last
    // folder.
    if (options.dataFolder.isEmpty()) {
        error = QStringLiteral("--data FOLDER is required (see --help)");
        return false;
    }
    // Also checked after the walk, so --database may come after the password file.
    if (!options.databasePasswordFile.isEmpty() && !options.database) {
        error = QStringLiteral("--database-password-file is for a --database address");
        return false;
    }
    return true;
}

bool ReadDatabasePassword(const ServiceOptions &options, QString &password, QString &error)
{
    // Without a file, PGPASSWORD is read. An unset variable gives an empty password, and the
    // result is still true.
    if (options.databasePasswordFile.isEmpty()) {
        password = qEnvironmentVariable("PGPASSWORD");
        return true;
    }
    QFile file(options.databasePasswordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the database password file %1: %2")
                    .arg(options.databasePasswordFile, file.errorString());
        return false;
    }
    // Only the first line is read; the rest of the file is ignored.
    QByteArray line = file.readLine(4096);
    // Strips "\n", "\r\n" and any run of them, so the same password comes out whichever line
    // ending the file uses. An empty file gives an empty password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    password = QString::fromUtf8(line);
    return true;
}
