#include "RequestLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

// Lines wait here for at most kFlushDelayMs, or until kFlushBytes have gathered: under
// load, one write carries the lines of many requests.
constexpr int kFlushDelayMs = 20;
constexpr qsizetype kFlushBytes = 16 * 1024;

QByteArray pending;
bool flushQueued = false;

// The time as "2024-01-31T12:34:56.789Z"; the part up to the second changes once a second.
QByteArray timeStamp()
{
    static qint64 second = -1;
    static QByteArray upToSecond;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now / 1000 != second) {
        second = now / 1000;
        upToSecond = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::UTC)
                         .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                         .toUtf8();
    }
    return upToSecond + '.' + QByteArray::number(now % 1000).rightJustified(3, '0') + 'Z';
}

// The same few clients ask again and again: their address is written out once.
QByteArray clientText(const QHostAddress &client)
{
    static QHostAddress last;
    static QByteArray lastText;
    if (client != last || lastText.isEmpty()) {
        last = client;
        lastText = client.toString().toUtf8();
    }
    return lastText;
}

} // namespace

void LogRequest(const QHostAddress &client, const QByteArray &method, const QByteArray &target, int status,
                qint64 nanoseconds)
{
    const qsizetype query = target.indexOf('?');
    QByteArray path = query < 0 ? target : target.left(query);
    // Control characters would let a client forge lines of its own.
    for (char &c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    pending += timeStamp() + ' ' + clientText(client) + ' ' + method + ' ' + path + ' '
               + QByteArray::number(status) + ' ' + QByteArray::number(double(nanoseconds) / 1e6, 'f', 2) + "ms\n";
    if (pending.size() >= kFlushBytes || !QCoreApplication::instance()) {
        FlushRequestLog();
    } else if (!flushQueued) {
        flushQueued = true;
        QTimer::singleShot(kFlushDelayMs, QCoreApplication::instance(), &FlushRequestLog);
    }
}

void FlushRequestLog()
{
    flushQueued = false;
    if (pending.isEmpty())
        return;
    std::fwrite(pending.constData(), 1, size_t(pending.size()), stderr);
    std::fflush(stderr);
    pending.clear();
}
