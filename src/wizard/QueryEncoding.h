#pragma once
#include <QByteArray>
#include <QString>

// The form encoding of the values the wizard puts into the service's query strings, and
// the service's answers to an upload.

// The upper-case hexadecimal digit of a number from 0 to 15.
QChar hexDigit(int value);

// A query value as HTML forms encode it (application/x-www-form-urlencoded), byte by
// byte: "A".."Z", "a".."z", "0".."9", "_", "*", "-" and "." stay as they are, a blank
// becomes "+", every other byte "%" and two upper-case hexadecimal digits.
// encodeQueryValue takes the UTF-8 bytes of the text; encodeQueryBytes the bytes as they are
// (a file's content, whatever its encoding).
QString encodeQueryValue(const QString &text);
QString encodeQueryBytes(const QByteArray &bytes);

// The message shown for the service's answer to an upload: its four words become their
// sentences; any other answer (a text of the service's own) is shown as it came. The
// answer is compared whole, case-sensitively and untrimmed.
QString uploadAnswerMessage(const QString &answer);
