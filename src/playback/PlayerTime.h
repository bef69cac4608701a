#pragma once
#include <QString>

// The player scene writes its position field as "position / length", with "NaN:NaN:NaN"
// for a part it does not know yet (a stream without a length, before its first frame).
// The window shows what is known and leaves the unknown part out.
QString ShownPlayerTime(const QString &timeField);
