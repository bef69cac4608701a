/*
 * Reports task progress to the desktop by sending an Update signal with the application URI and a
 * map holding the progress and whether it is shown. The object keeps what the desktop was last
 * told, and updates that state only after a send succeeds, so a failed send is tried again on the
 * next call. The session bus is looked up at the first send. UseBus clears the state, because the
 * new bus has been told nothing.
 */
#include "platform/LauncherProgress.h"

#include <QDBusMessage>
#include <QVariantMap>

LauncherProgress::LauncherProgress(const QDBusConnection &bus)
    : bus_(bus)
{
}

void LauncherProgress::UseBus(const QDBusConnection &bus)
{
    bus_ = bus;
    visible_ = false;
    // -1 lies outside 0..1, so the first Show after a reset always sends.
    fraction_ = -1.0;
}

QString LauncherProgress::AppUri()
{
    return QStringLiteral("application://") + QLatin1String(DesktopFileId);
}

bool LauncherProgress::Show(double fraction)
{
    fraction = qBound(0.0, fraction, 1.0);
    // The comparison comes after clamping, so Show(1.5) followed by Show(2) sends once.
    if (visible_ && fraction == fraction_)
        return true;
    return send(fraction, true);
}

bool LauncherProgress::Hide()
{
    if (!visible_)
        return true;
    // The signal is sent with progress 0 and progress-visible false.
    return send(0.0, false);
}

bool LauncherProgress::send(double fraction, bool visible)
{
    // The state is what the desktop was last told; without a bus it was told nothing.
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    if (!bus_->isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(ObjectPath), QLatin1String(Interface),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction);
    properties.insert(QStringLiteral("progress-visible"), visible);
    signal << AppUri() << properties;
    if (!bus_->send(signal))
        return false;
    visible_ = visible;
    fraction_ = fraction;
    return true;
}
