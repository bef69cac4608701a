#pragma once
#include <QDBusConnection>
#include <QString>

#include <optional>

// The progress of a long task on the program's entry in the desktop's task bar or dock,
// where the desktop supports it: the launcher-entry signal on the session bus, addressed by
// the program's desktop file. Nothing happens, and nothing fails, without a session bus.
class LauncherProgress
{
public:
    // The desktop file that start-up registers for the program.
    static constexpr const char *DesktopFileId = "vistrella.desktop";
    static constexpr const char *ObjectPath = "/org/vistrella/LauncherEntry";
    static constexpr const char *Interface = "com.canonical.Unity.LauncherEntry";

    // On the session bus, reached when there is first something to show.
    LauncherProgress() = default;
    explicit LauncherProgress(const QDBusConnection &bus);

    // Sends the signal on another bus from now on (tests use a private one).
    void UseBus(const QDBusConnection &bus);

    // Shows the share done, 0..1 (clamped). Repeats of the same value are not sent again.
    bool Show(double fraction);
    // Takes the progress off the entry; does nothing when none is shown.
    bool Hide();

    bool shown() const { return visible_; }
    static QString AppUri();

private:
    bool send(double fraction, bool visible);

    std::optional<QDBusConnection> bus_;
    bool visible_ = false;
    double fraction_ = -1.0;
};
