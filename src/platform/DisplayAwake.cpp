#include "platform/DisplayAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

namespace {
// Screen savers wait minutes, not seconds: one message in this time keeps them away, and
// a playing video costs no bus traffic every second.
constexpr qint64 kActivityRepeatMs = 20000;
} // namespace

void KeepDisplayAwake()
{
    static QElapsedTimer sinceLast;
    if (sinceLast.isValid() && sinceLast.elapsed() < kActivityRepeatMs)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    sinceLast.start();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SimulateUserActivity"));
    bus.call(call, QDBus::NoBlock);
}
