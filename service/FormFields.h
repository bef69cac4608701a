#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// The fields of form data (application/x-www-form-urlencoded), from a query string or a
// request body: "+" is a blank, "%XX" a byte. Values stay bytes, since a password is hashed
// as the bytes that were sent; where a name comes twice, the first one counts.
class FormFields
{
public:
    FormFields() = default;
    explicit FormFields(const QByteArray &encoded);

    bool has(const QString &name) const { return fields_.contains(name); }
    QByteArray bytes(const QString &name) const { return fields_.value(name); }
    QString text(const QString &name) const { return QString::fromUtf8(fields_.value(name)); }

private:
    QHash<QString, QByteArray> fields_;
};
