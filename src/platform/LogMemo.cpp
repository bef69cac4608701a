#include "platform/LogMemo.h"

void LogMemo::Clear()
{
    lines_.clear();
    emit reset();
}

void LogMemo::SetText(const QString &text)
{
    lines_ = text.split(QLatin1Char('\n'));
    emit reset();
}

void LogMemo::Append(const QString &line)
{
    lines_.append(line);
    emit appended();
}

QString LogMemo::LastLine() const
{
    return lines_.isEmpty() ? QString() : lines_.constLast();
}

void LogMemo::ReplaceLastLine(const QString &line)
{
    if (lines_.isEmpty())
        lines_.append(line);
    else
        lines_.last() = line;
    emit reset();
}
