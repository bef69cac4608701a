/*
 * Splits a command's argument into fields at a separator and reads a field by index, giving empty
 * text when the index is out of range.
 */
#include "flash/CommandFields.h"

TStrArray SplitFields(const QString &separator, const QString &text)
{
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

QString FieldAt(const TStrArray &fields, int i)
{
    return i >= 0 && i < fields.size() ? fields.at(i) : QString();
}
