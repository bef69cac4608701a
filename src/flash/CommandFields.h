#pragma once
#include <QString>
#include <QStringList>

// A dynamic array of strings.
using TStrArray = QStringList;

// Splits a command's argument at every separator: n separators give n + 1 fields, a text
// ending in the separator gives an empty last field, an empty text one empty field.
TStrArray SplitFields(const QString &separator, const QString &text);

// Field i of a split argument, empty when the argument had fewer fields.
QString FieldAt(const TStrArray &fields, int i);
