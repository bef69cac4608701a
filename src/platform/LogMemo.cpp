/*
 * Holds the memo's lines with a running count of their characters, so the limits are checked
 * without rescanning every line. Each change updates lines_ and characters_ together, asks
 * OverLimits, and on excess calls DropOldest, which trims from the front and keeps the dropped
 * count in a note as the first line. Append emits appended only when nothing was trimmed; every
 * other change, and any trim, emits reset.
 */
#include "platform/LogMemo.h"

#include <algorithm>

namespace {
qsizetype countCharacters(const QStringList &lines)
{
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size();
    return total;
}

QString droppedNote(qint64 dropped)
{
    return QStringLiteral("(") + QString::number(dropped) + QStringLiteral(" older lines were dropped)");
}
} // namespace

void LogMemo::Clear()
{
    lines_.clear();
    characters_ = 0;
    dropped_ = 0;
    emit reset();
}

void LogMemo::SetText(const QString &text)
{
    lines_ = text.split(QLatin1Char('\n'));
    characters_ = countCharacters(lines_);
    dropped_ = 0;
    if (OverLimits())
        DropOldest();
    emit reset();
}

void LogMemo::Append(const QString &line)
{
    lines_.append(line);
    characters_ += line.size();
    if (OverLimits()) {
        DropOldest();
        emit reset();
        return;
    }
    emit appended();
}

QString LogMemo::LastLine() const
{
    return lines_.isEmpty() ? QString() : lines_.constLast();
}

void LogMemo::ReplaceLastLine(const QString &line)
{
    if (lines_.isEmpty()) {
        lines_.append(line);
        characters_ = line.size();
    } else {
        // Only the difference is added: a 10-character last line replaced by 4 characters lowers
        // the total by 6.
        characters_ += line.size() - lines_.constLast().size();
        lines_.last() = line;
    }
    if (OverLimits())
        DropOldest();
    emit reset();
}

void LogMemo::SetLimits(int lines, qsizetype characters)
{
    // The floor of 4 lines keeps keepLines in DropOldest positive: at 4 it is 4 - 1 - 1 = 2.
    mostLines_ = std::max(lines, 4);
    mostCharacters_ = std::max<qsizetype>(characters, 4);
    if (OverLimits()) {
        DropOldest();
        emit reset();
    }
}

bool LogMemo::OverLimits() const
{
    return lines_.size() > mostLines_ || characters_ > mostCharacters_;
}

void LogMemo::DropOldest()
{
    // Down to three quarters of the limits, so that a steady stream of lines drops a
    // block now and then instead of one line at every append. The newest line stays.
    if (dropped_ > 0) {
        // The old note is taken off first; a new one with the updated count is prepended at the
        // end.
        characters_ -= lines_.constFirst().size();
        lines_.removeFirst();
    }
    // The note that says so counts towards the limits too: room for it is kept.
    const int keepLines = mostLines_ - mostLines_ / 4 - 1;
    const qsizetype keepCharacters =
        mostCharacters_ - mostCharacters_ / 4 - droppedNote(dropped_ + lines_.size()).size();
    qsizetype drop = 0;
    qsizetype remaining = characters_;
    while (drop < lines_.size() - 1
           && (lines_.size() - drop > keepLines || remaining > keepCharacters)) {
        remaining -= lines_.at(drop).size();
        ++drop;
    }
    lines_.remove(0, drop);
    dropped_ += drop;
    characters_ = remaining;
    if (dropped_ > 0) {
        const QString note = droppedNote(dropped_);
        lines_.prepend(note);
        characters_ += note.size();
    }
}
