#include "ServiceOptions.h"

QString ServiceUsage()
{
    return QStringLiteral(
        "Usage: vistrella-service --data FOLDER [options]\n"
        "\n"
        "Serves the player's version file, its menu's request service, the site logos and\n"
        "a demo catalogue of clips made on this machine.\n"
        "\n"
        "Options:\n"
        "  --data FOLDER          folder for the database and the media (required)\n"
        "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8080); port 0 picks a\n"
        "                         free port; the chosen address is printed on standard\n"
        "                         output as one line: listening http://ADDRESS:PORT\n"
        "  --public-url URL       the address clients use to reach the service, for the\n"
        "                         media and picture links (default http://ADDRESS:PORT)\n"
        "  --latest-version N     the version number /version.txt answers (default 1700)\n"
        "  --ffmpeg PROGRAM       the ffmpeg that makes the demo clips (default ffmpeg)\n"
        "  --no-demo              do not make the demo catalogue\n"
        "  --request-timeout S    seconds a request may take to arrive, head and body,\n"
        "                         and a new connection to start one (default 10)\n"
        "  --idle-timeout S       seconds a kept-alive connection may sit idle (default 60)\n"
        "  --max-connections N    connections open at once (default 1024); beyond it the\n"
        "                         longest idle one is closed to make room, or the new one\n"
        "                         is answered 503\n"
        "  --help                 show this text\n"
        "\n"
        "Paths: /health, /version.txt, /vistrella/backend/request_new.php (POST),\n"
        "/media/<file>, /images/sitelogos/<file>\n");
}

namespace {

bool parseListen(const QString &text, ServiceOptions &options, QString &error)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        error = QStringLiteral("--listen wants ADDRESS:PORT, got \"%1\"").arg(text);
        return false;
    }
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    QHostAddress address;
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
    options.address = address;
    options.port = quint16(port);
    return true;
}

// A number of seconds (fractions allowed) as milliseconds.
bool parseSeconds(const QString &name, const QString &text, int &milliseconds, QString &error)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 86400) {
        error = QStringLiteral("%1 wants a number of seconds, got \"%2\"").arg(name, text);
        return false;
    }
    milliseconds = qMax(1, int(seconds * 1000));
    return true;
}

} // namespace

bool ParseServiceOptions(const QStringList &arguments, ServiceOptions &options, QString &error, bool &help)
{
    help = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            help = true;
            return false;
        }
        if (a == QLatin1String("--no-demo")) {
            options.demo = false;
            continue;
        }
        static const QStringList withValue = {QStringLiteral("--data"), QStringLiteral("--listen"),
                                              QStringLiteral("--public-url"), QStringLiteral("--latest-version"),
                                              QStringLiteral("--ffmpeg"), QStringLiteral("--request-timeout"),
                                              QStringLiteral("--idle-timeout"), QStringLiteral("--max-connections")};
        if (!withValue.contains(a)) {
            error = QStringLiteral("unknown argument \"%1\" (see --help)").arg(a);
            return false;
        }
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
        } else if (a == QLatin1String("--public-url")) {
            options.publicUrl = value;
            while (options.publicUrl.endsWith(QLatin1Char('/')))
                options.publicUrl.chop(1);
        } else if (a == QLatin1String("--latest-version")) {
            bool ok = false;
            options.latestVersion = value.toInt(&ok);
            if (!ok || options.latestVersion < 0) {
                error = QStringLiteral("--latest-version wants a whole number, got \"%1\"").arg(value);
                return false;
            }
        } else if (a == QLatin1String("--ffmpeg")) {
            options.ffmpeg = value;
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
    if (options.dataFolder.isEmpty()) {
        error = QStringLiteral("--data FOLDER is required (see --help)");
        return false;
    }
    return true;
}
