#pragma once
#include <QByteArray>
#include <QString>

// Text from the files and pages the program reads: its own list files and settings, the
// ones the earlier Windows program left behind, and web pages.
//
// The program writes UTF-8; the earlier program wrote the Windows-1252 code page, and a
// file may hold lines of both (an old list that this program has appended to). So:
// - bytes that are valid UTF-8 are UTF-8 (a leading byte-order mark is dropped);
// - otherwise each line (up to and with its LF) is decoded on its own: UTF-8 when it is
//   valid UTF-8, else Windows-1252. One stray byte thus never turns the UTF-8 lines of
//   the same file into mojibake.
// Windows-1252 is Latin-1 except for 0x80-0x9F, which hold typographic marks ("’", "“",
// "–", "€"...). Its five unassigned bytes there (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the
// characters of the same number, as Windows reads them, so no byte is ever lost.
QString DecodeText(const QByteArray &bytes);

// The bytes as Windows-1252, as above.
QString DecodeWindows1252(const QByteArray &bytes);
