#include "DatabaseAddress.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

QString DatabaseAddress::describe() const
{
    // With no port set (-1) only the host is shown, as in shop on db.local.
    QString where = host.isEmpty() ? QStringLiteral("the default host") : host;
    if (port > 0)
        where += QStringLiteral(":%1").arg(port);
    return QStringLiteral("%1 on %2").arg(name, where);
}

std::optional<DatabaseAddress> ParseDatabaseAddress(const QString &text, QString &error)
{
    // StrictMode makes malformed text invalid instead of tolerating it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        error = QStringLiteral("--database wants postgresql://USER@HOST:PORT/NAME");
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        error = QStringLiteral("--database: give the password in PGPASSWORD or with --database-password-file, "
                               "not in the address");
        return std::nullopt;
    }
    DatabaseAddress address;
    address.host = url.host(QUrl::FullyDecoded);
    address.port = url.port(-1);
    address.user = url.userName(QUrl::FullyDecoded);
    address.name = url.path(QUrl::FullyDecoded);
    // The path /shop gives the name shop; an empty path or /a/b is refused below.
    if (address.name.startsWith(QLatin1Char('/')))
        address.name.remove(0, 1);
    if (address.name.isEmpty() || address.name.contains(QLatin1Char('/'))) {
        error = QStringLiteral("--database: name one database after the host, as in postgresql://HOST/NAME");
        return std::nullopt;
    }

    // The query may name a socket folder or a port, and the few connection options worth
    // setting; anything else is more likely a mistake than a wish.
    static const QStringList passedOn = {QStringLiteral("sslmode"), QStringLiteral("connect_timeout"),
                                         QStringLiteral("application_name")};
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // Query settings are applied after the URL's own parts, so a host, port or user given here
        // overrides the one in the address proper.
        if (key == QLatin1String("host")) {
            address.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            address.port = value.toInt(&ok);
            if (!ok || address.port <= 0 || address.port > 65535) {
                error = QStringLiteral("--database: \"%1\" is not a port number").arg(value);
                return std::nullopt;
            }
        } else if (key == QLatin1String("user")) {
            address.user = value;
        } else if (passedOn.contains(key)) {
            // Options are joined with ';' as key=value pairs, so a value holding ';', '=' or a
            // space would split into other options or alter them.
            if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('=')) || value.contains(QLatin1Char(' '))) {
                error = QStringLiteral("--database: \"%1\" is not a value for %2").arg(value, key);
                return std::nullopt;
            }
            options << key + QLatin1Char('=') + value;
        } else if (key == QLatin1String("password")) {
            error = QStringLiteral("--database: give the password in PGPASSWORD or with --database-password-file, "
                                   "not in the address");
            return std::nullopt;
        } else {
            error = QStringLiteral("--database: unknown setting \"%1\"").arg(key);
            return std::nullopt;
        }
    }
    // An unreachable server is reported within seconds, not after the system's long wait.
    if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
        options << QStringLiteral("connect_timeout=10");
    // connect_timeout=10 is added only when the query named none, so sslmode=require alone ends up
    // as sslmode=require;connect_timeout=10.
    address.connectOptions = options.join(QLatin1Char(';'));
    return address;
}
