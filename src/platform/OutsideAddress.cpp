/*
 * Decides whether an address from outside the program may be opened, and words its refusal. It
 * passes only when the trimmed text parses in tolerant mode, names a host, and has a scheme, in
 * any letter case, of http, https, mms, mmsh or mmst.
 */
#include "platform/OutsideAddress.h"

#include <QUrl>

bool IsOutsideAddressAllowed(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    const bool network = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                         || scheme == QLatin1String("mms") || scheme == QLatin1String("mmsh")
                         || scheme == QLatin1String("mmst");
    return network && url.isValid() && !url.host().isEmpty();
}

QString OutsideAddressRefusal(const QString &address)
{
    return QStringLiteral("\"%1\" was not opened: it came from the internet, and an address from there must be "
                          "a web address (http:// or https://) or an mms:// stream, never a file of this computer.")
        .arg(address.trimmed());
}
