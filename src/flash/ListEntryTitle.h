#pragma once
#include <QString>

// The title of entry k (0-based) of a list file as the menu shows it: the k-th element
// under the root, its <title> text or, without one, its <filename>. Empty when the file
// cannot be read or has no entry k.
QString ListEntryTitle(const QString &listFile, int k);
