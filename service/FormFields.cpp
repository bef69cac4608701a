/*
 * Splits form data on '&' and each pair at its first '=', decoding both sides; empty pairs are
 * skipped, a pair without '=' gets an empty value, and the first of repeated names is kept.
 */
#include "FormFields.h"

namespace {

QByteArray decode(QByteArray part)
{
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

} // namespace

FormFields::FormFields(const QByteArray &encoded)
{
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        const QString name = QString::fromUtf8(decode(equals < 0 ? pair : pair.left(equals)));
        if (!fields_.contains(name))
            fields_.insert(name, equals < 0 ? QByteArray() : decode(pair.mid(equals + 1)));
    }
}
