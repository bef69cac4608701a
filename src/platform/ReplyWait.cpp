#include "platform/ReplyWait.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

bool headersAreIn(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace

ReplyWaitEnd WaitForReply(QNetworkReply &reply, const ReplyWaitOptions &options)
{
    if (options.stopAtHeaders && headersAreIn(reply))
        return ReplyWaitEnd::HeadersIn;
    if (reply.isFinished())
        return ReplyWaitEnd::Finished;

    QEventLoop loop;
    QTimer clock;
    clock.setSingleShot(true);
    clock.setInterval(qMax(0, options.timeoutMs));
    bool timedOut = false;
    bool headersIn = false;

    // The connections have the loop as their context, so they end with the wait.
    const auto signOfLife = [&] {
        if (options.stopAtHeaders && headersAreIn(reply)) {
            headersIn = true;
            loop.quit();
            return;
        }
        if (options.clock == ReplyClock::Idle)
            clock.start();
    };
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &loop, signOfLife);
    QObject::connect(&reply, &QNetworkReply::readyRead, &loop, signOfLife);
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &loop, signOfLife);
    QObject::connect(&reply, &QNetworkReply::uploadProgress, &loop, signOfLife);
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&clock, &QTimer::timeout, &loop, [&] {
        // A finished reply can still be waiting here while a wait started during this one
        // (a queued request) holds the stack: that is no time-out.
        if (reply.isFinished())
            return;
        timedOut = true;
        reply.abort();
        loop.quit();
    });

    clock.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (timedOut)
        return ReplyWaitEnd::TimedOut;
    if (headersIn)
        return ReplyWaitEnd::HeadersIn;
    return ReplyWaitEnd::Finished;
}
