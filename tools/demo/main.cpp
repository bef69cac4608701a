// vistrella-demo-lists --program FOLDER --state FILE --media FOLDER --feed URL
#include "DemoClips.h"
#include "DemoSeeding.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

namespace {

constexpr const char *kUsage =
    "usage: vistrella-demo-lists --program FOLDER --state FILE --media FOLDER --feed URL\n"
    "  Gives the program folder's Local Content list the demo clips of the feed at URL that\n"
    "  are in the media FOLDER, and its User TV catalogue a playlist of them, each only\n"
    "  while it has no entries and never twice.\n"
    "  --state FILE  remembers which lists were given the demo (or held the user's own)\n";

// 30 seconds. A transfer that stalls this long ends with an error, so the event loop below still
// returns.
constexpr int kFeedTimeoutMs = 30000;

// The feed's body, or an error text in error.
QByteArray fetch(const QUrl &url, QString &error)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(kFeedTimeoutMs);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    // Connected before exec(), and get() reports completion only through the event loop, so the
    // finished signal cannot be missed.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QByteArray body;
    // On failure the body stays empty and only error is set. The caller checks error, so a feed
    // that is empty but read without error still reaches seeding.
    if (reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    else
        error = reply->errorString();
    // deleteLater rather than delete, because the reply was just delivering a signal.
    reply->deleteLater();
    return body;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString program, state, media, feed;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A flag in last place has no value, so it falls through to the unknown-argument branch.
        // Example: arguments "--feed" alone give i=0, size 1, hasValue false, exit 2.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--program") && hasValue) {
            program = args.at(++i);
        } else if (a == QLatin1String("--state") && hasValue) {
            state = args.at(++i);
        } else if (a == QLatin1String("--media") && hasValue) {
            media = args.at(++i);
        } else if (a == QLatin1String("--feed") && hasValue) {
            feed = args.at(++i);
        } else if (a == QLatin1String("--help")) {
            QTextStream(stdout) << kUsage;
            return 0;
        } else {
            err << "vistrella-demo-lists: unknown or incomplete argument: " << a << "\n" << kUsage;
            return 2;
        }
    }
    // Usage errors exit with 2 and runtime failures with 1.
    if (program.isEmpty() || state.isEmpty() || media.isEmpty() || feed.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const QUrl feedUrl(feed);
    if (feedUrl.scheme() != QLatin1String("http") && feedUrl.scheme() != QLatin1String("https")) {
        err << "vistrella-demo-lists: the feed must be an http:// or https:// address: " << feed << "\n";
        return 2;
    }

    QString error;
    // The feed is read before any file is touched, so a failed download leaves the lists and the
    // state file as they were.
    const QByteArray body = fetch(feedUrl, error);
    if (!error.isEmpty()) {
        err << "vistrella-demo-lists: cannot read the feed " << feed << ": " << error << "\n";
        return 1;
    }
    // Creates the state file's folder so seeding can write it on a first run.
    QDir().mkpath(QFileInfo(state).absolutePath());
    const DemoSeeding::Outcome outcome = DemoSeeding::Seed(program, state, ClipsInFeed(body, media));
    // Notes and seeded lists are printed even when the outcome failed, before the error.
    for (const QString &note : outcome.notes)
        err << "vistrella-demo-lists: " << note << "\n";
    for (const QString &list : outcome.seeded)
        err << "vistrella-demo-lists: " << list << " now lists the demo clips\n";
    if (!outcome.ok) {
        err << "vistrella-demo-lists: " << outcome.error << "\n";
        return 1;
    }
    return 0;
}
