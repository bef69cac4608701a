#pragma once
#include <QString>

#include <string.h>

// Overwrites the characters of a text that holds a secret before letting it go, so the
// freed memory does not keep it. A text that shares its characters with another copy is
// only let go: the other holder still needs them.
inline void WipeText(QString &text)
{
    if (text.isDetached() && !text.isEmpty())
        explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}
