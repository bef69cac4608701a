#pragma once
#include <QString>

// The text conventions every page and address cut of the program uses.
//
// Positions are 1-based and every comparison is case-sensitive. A marker that is not
// found is position 0, and the cutting arithmetic simply goes on with that 0: callers
// never check for it, so these functions must give a defined (usually empty) result for
// any start and count, however far out of range.

// The 1-based position of the first occurrence of marker in text; 0 when it does not
// occur. An empty marker occurs nowhere (0).
qsizetype Pos(const QString &marker, const QString &text);

// Whether marker occurs in text: Pos(marker, text) > 0.
bool Contains(const QString &text, const QString &marker);

// The count characters of text from the 1-based position start, clamped: a start below 1
// counts as 1, a start beyond the end gives the empty text, a count of 0 or less gives
// the empty text, and the copy stops at the end of text.
QString Copy(const QString &text, qsizetype start, qsizetype count);
