#pragma once
#include <QByteArray>
#include <QString>

// The subtitle files the engine is given: which one belongs to a media file, and the
// character set the engine must read it in.

// The engine's name of the character set of subtitle text: "utf-8" for text that is
// valid UTF-8 (or starts with its byte-order mark), "utf-16" for text that starts with a
// UTF-16 byte-order mark; otherwise the character set of the user's locale when that is a
// single-byte one, else "cp1252", which most old subtitle files are written in.
QString SubtitleCodepageOf(const QByteArray &text, const QByteArray &localeCodeset);

// The same for a file, with the locale the program runs in; "utf-8" for a file that
// cannot be read (the engine then reports the failure itself).
QString SubtitleCodepage(const QString &path);

// The subtitle file beside a media file: the same name with a subtitle extension (in any
// case) in the same folder, or empty.
QString SideSubtitleFile(const QString &mediaPath);

// The local file a media argument names (relative names count from `folder`, where the
// engine runs), or empty for an address, a disc or a missing file.
QString MediaFileOf(const QString &mediaArgument, const QString &folder);
