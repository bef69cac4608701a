// vistrella-hosts --ini FILE --state FILE (--root URL [--version-check-now] | --clear)
#include "HostPointing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

namespace {

constexpr const char *kUsage =
    "usage: vistrella-hosts --ini FILE --state FILE (--root URL [--version-check-now] | --clear)\n"
    "  Points the [hosts] section of the settings file FILE at the service at URL\n"
    "  (for example http://127.0.0.1:8080), leaving every key the user set alone.\n"
    "  --state FILE  remembers what was written, so the next run may update it\n"
    "  --clear       empties the keys this tool wrote (the program's built-in hosts apply)\n"
    "  --version-check-now\n"
    "                the program's next start asks the service for its newest version\n"
    "                (otherwise it asks every fifth start)\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString ini, state, root;
    bool clear = false;
    bool versionCheck = false;
    // mid(1) drops the program's own path.
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--ini") && hasValue) {
            ini = args.at(++i);
        } else if (a == QLatin1String("--state") && hasValue) {
            state = args.at(++i);
        } else if (a == QLatin1String("--root") && hasValue) {
            root = args.at(++i);
        } else if (a == QLatin1String("--clear")) {
            clear = true;
        } else if (a == QLatin1String("--version-check-now")) {
            versionCheck = true;
        } else if (a == QLatin1String("--help")) {
            QTextStream(stdout) << kUsage;
            return 0;
        } else {
            err << "vistrella-hosts: unknown or incomplete argument: " << a << "\n" << kUsage;
            return 2;
        }
    }
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // `root.isEmpty() == !clear` demands exactly one of --root and --clear. Giving both gives
    // false == false and giving neither gives true == true, and each prints the usage.
    // --version-check-now is refused with --clear.
    if (ini.isEmpty() || state.isEmpty() || root.isEmpty() == !clear || (clear && versionCheck)) {
        err << kUsage;
        return 2;
    }
    if (!clear && !root.startsWith(QLatin1String("http://")) && !root.startsWith(QLatin1String("https://"))) {
        err << "vistrella-hosts: the root must be an http:// or https:// address: " << root << "\n";
        return 2;
    }

    // Creates the state file's folder so Point can write the state on a first run.
    QDir().mkpath(QFileInfo(state).absolutePath());
    const HostPointing::Outcome outcome = HostPointing::Point(ini, state, clear ? QString() : root);
    // Keys left to the user are reported even when Point then failed.
    for (const QString &key : outcome.usersOwn)
        err << "vistrella-hosts: [hosts] " << key << " follows your own settings in " << ini << "; left as it is\n";
    if (!outcome.ok) {
        err << "vistrella-hosts: " << outcome.error << "\n";
        return 1;
    }
    QString error;
    // Runs only after Point succeeded, so a failed pointing never changes the start counter.
    if (versionCheck && !HostPointing::AskVersionAtNextStart(ini, &error)) {
        err << "vistrella-hosts: " << error << "\n";
        return 1;
    }
    return 0;
}
