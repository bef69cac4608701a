#pragma once
#include <QByteArray>
#include <QString>

// The text of a playlist file as the player reads its own lists. The player writes UTF-8;
// its earlier versions wrote the Windows-1252 code page under the same UTF-8 declaration,
// and a list may hold lines of both (an old list the player has appended to). So bytes
// that are valid UTF-8 are UTF-8 (a leading byte-order mark dropped); otherwise each line,
// up to and with its LF, is UTF-8 when it is valid UTF-8 and Windows-1252 when not. The
// five bytes Windows-1252 leaves unassigned become the characters of the same number, so
// no byte is lost.
namespace UploadText {

QString decode(const QByteArray &bytes);

} // namespace UploadText
