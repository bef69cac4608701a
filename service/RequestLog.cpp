#include "RequestLog.h"

#include <QDateTime>

#include <cstdio>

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
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' '
                            + client.toString().toUtf8() + ' ' + method + ' ' + path + ' '
                            + QByteArray::number(status) + ' '
                            + QByteArray::number(double(nanoseconds) / 1e6, 'f', 2) + "ms\n";
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}
