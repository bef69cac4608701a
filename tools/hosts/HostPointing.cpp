/*
 * Rewrites the keys of a settings file's [hosts] section so they lead to a service at a given
 * root, while keeping every key the user set. Point takes the key list from KeysFor and, for each
 * key in turn, compares the settings file's current value with the value remembered in the state
 * file's [written] section and with the host keys it is built from. It then writes the settings
 * file where the value changes and records in the state file what this tool now owns.
 * AskVersionAtNextStart is separate and only sets the start counter in [main].
 */
#include "HostPointing.h"

#include "settings/SettingsFile.h"

namespace HostPointing {

namespace {

const QString kHosts = QStringLiteral("hosts");
const QString kMain = QStringLiteral("main");
constexpr int kCountThatAsks = 4;  // the start that reads this count asks for the version
const QString kWritten = QStringLiteral("written");

// The search feed's query, as the program's built-in address has it.
const QString kGubaFeedPath =
    QStringLiteral("/rss_feed/rss.xml?type=rss&pp=100&duration_step=0&fields=8&&"
                   "query=-264677763&sb=7&set=5&sf=0&size_step=0");

// Trimming means a value of only spaces reads as empty, so it counts as no value, the same as a
// missing key.
QString valueIn(const TIniFile &ini, const QString &section, const QString &key)
{
    return ini.ReadString(section, key, QString()).trimmed();
}

} // namespace

QList<HostKey> KeysFor(const QString &root)
{
    return {
        {QStringLiteral("serviceRoot"), root, {QStringLiteral("ServiceHost")}},
        {QStringLiteral("MenuRequestUrl"), root + QStringLiteral("/vistrella/backend/request_new.php"),
         {QStringLiteral("MenuServiceHost")}},
        {QStringLiteral("DailymotionFeedUrl"), root + QStringLiteral("/rss"), {QStringLiteral("DailymotionHost")}},
        {QStringLiteral("YouTubeFeedUrl"), root + QStringLiteral("/rss/global/recently_featured.rss"),
         {QStringLiteral("YouTubeHost")}},
        {QStringLiteral("GubaFeedUrl"), root + kGubaFeedPath, {QStringLiteral("GubaDomain")}},
    };
}

Outcome Point(const QString &iniPath, const QString &statePath, const QString &root)
{
    Outcome outcome;
    TIniFile ini(iniPath);
    TIniFile state(statePath);
    // When clearing, the values KeysFor builds from the empty root are never written: every key
    // ends up either kept as the user's or emptied.
    const bool clearing = root.isEmpty();

    for (const HostKey &wanted : KeysFor(root)) {
        const QString current = valueIn(ini, kHosts, wanted.key);
        const QString ours = valueIn(state, kWritten, wanted.key);
        // An empty value counts as none (the program then uses its built-in host).
        const bool usersValue = !current.isEmpty() && current != ours;
        // Set if any of the key's builtFrom host keys holds a non-empty value in [hosts].
        bool usersHost = false;
        for (const QString &host : wanted.builtFrom)
            usersHost = usersHost || !valueIn(ini, kHosts, host).isEmpty();

        QString next;  // what the key should hold now
        if (usersValue) {
            outcome.usersOwn << wanted.key;
            next = current;
        } else if (usersHost || clearing) {
            if (usersHost)
                outcome.usersOwn << wanted.key;
            next = QString();
        } else {
            next = wanted.value;
        }

        // Writing only on change leaves an already-pointed file untouched, and `written` lists
        // only real changes.
        if (next != current) {
            // On failure the earlier keys stay written and remembered, and ok stays false.
            if (!ini.WriteString(kHosts, wanted.key, next)) {
                outcome.error = QStringLiteral("cannot write %1: %2").arg(iniPath, ini.LastError());
                return outcome;
            }
            outcome.written << wanted.key;
        }
        // Remembered before the next key, so a later failure still knows what is ours.
        const QString remembered = usersValue ? QString() : next;
        // A kept user value is remembered as empty, so a later run cannot take it for this tool's
        // own.
        if (remembered != ours && !state.WriteString(kWritten, wanted.key, remembered)) {
            outcome.error = QStringLiteral("cannot write %1: %2").arg(statePath, state.LastError());
            return outcome;
        }
    }
    outcome.ok = true;
    return outcome;
}

bool AskVersionAtNextStart(const QString &iniPath, QString *error)
{
    TIniFile ini(iniPath);
    // Sets the counter to 4 whatever it held before, overwriting any count the program had
    // reached.
    if (!ini.WriteInteger(kMain, QStringLiteral("iniversion"), kCountThatAsks)) {
        *error = QStringLiteral("cannot write %1: %2").arg(iniPath, ini.LastError());
        return false;
    }
    return true;
}

} // namespace HostPointing
