#pragma once
#include <QByteArray>
#include <QString>

// The settings file: one file in Windows profile (ini) format.
//
// Format, as Windows profile files have it:
// - "[section]" lines open a section; "key=value" lines inside it hold the values. Section
//   and key names are matched without regard to case; blanks around names and values are
//   ignored. The first matching section and, in it, the first matching key count.
// - Lines that are neither (garbage, ";" comments, keys before any section) are ignored when
//   reading and kept byte for byte when writing, as are all other sections and keys.
// - Integers are decimal text, booleans 1 and 0 (any other integer reads as true, as Delphi's
//   TIniFile does), strings are stored as they are, in UTF-8. Values are read with
//   DecodeText, so a line the earlier Windows program wrote in its code page (Windows-1252)
//   reads right; a write puts its own line in UTF-8 and leaves every other line's bytes.
// - A value read with a matching pair of double or single quotes around it loses that pair
//   (as GetPrivateProfileString does). So that every string survives a round trip, a value
//   with blanks at either end, or one that starts and ends with the same quote character, is
//   written inside double quotes. Nothing else is quoted or escaped.
// - A value holding a line break (CR or LF) or a NUL cannot live on one ini line: such a
//   write is refused (returns false) and the file stays as it was. The same holds for a
//   section name with "]" and a key with "=", a leading "[" or ";", surrounding blanks, or a
//   line break, and for empty names.
//
// No value is cached: every read reads the file, and every write reads it, changes the one
// line and replaces the whole file with WriteWholeFile (a temporary file beside it, on the
// disk before it is renamed over the old one). A failed write (a full disk too) returns
// false with the reason in LastError and leaves the old file exactly as it was. A file
// that exists but cannot be read is never overwritten (the write fails).
//
// Reads never fail: a missing file, section or key, a value that is not a decimal integer or
// does not fit into an int, yields the default.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }

    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // True when the section holds a "key=..." line (whatever its value).
    bool ValueExists(const QString &section, const QString &key) const;

    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool WriteString(const QString &section, const QString &key, const QString &value);

    // Why the last write of this object failed (empty after a successful one).
    const QString &LastError() const { return lastError_; }

private:
    bool readRaw(const QString &section, const QString &key, QByteArray *value) const;
    bool writeRaw(const QString &section, const QString &key, const QByteArray &value);

    QString fileName_;
    QString lastError_;
};

// The settings file of this program: ProgramFolder() + "vistrella.ini".
QString SettingsFilePath();

// The password of the account (section "login", key "password"). ReadPassword gives the
// clear text: a protected value is unprotected (empty when it cannot be: tampered, or protected with another key); a value without the marker is an
// old clear-text password and is returned unchanged. WritePassword stores the protected form
// (an empty password as the empty text); it returns false, writing nothing, when the
// password cannot be protected or the file cannot be written.
//
// Read from a file that can be written, a password protected in the form of earlier versions
// is written back in the current form (kept as it stands when that fails).
QString ReadPassword(const TIniFile &ini);
QString ReadPassword(TIniFile &ini);
bool WritePassword(TIniFile &ini, const QString &password);
