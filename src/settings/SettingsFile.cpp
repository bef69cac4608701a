#include "settings/SettingsFile.h"

#include "platform/SecretProtection.h"
#include "platform/TextDecoding.h"
#include "platform/WholeFileWrite.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <limits>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// The file split into lines; each line keeps its own terminator ("\n", "\r\n" or none for
// a last line without one) so that untouched lines are written back byte for byte.
struct Lines {
    QList<QByteArray> content;
    QList<QByteArray> eol;
};

Lines splitLines(const QByteArray &data)
{
    Lines lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        if (nl < 0) {
            lines.content.append(data.mid(pos));
            lines.eol.append(QByteArray());
            break;
        }
        qsizetype end = nl;
        QByteArray eol("\n");
        if (end > pos && data.at(end - 1) == '\r') {
            --end;
            eol = QByteArrayLiteral("\r\n");
        }
        lines.content.append(data.mid(pos, end - pos));
        lines.eol.append(eol);
        pos = nl + 1;
    }
    return lines;
}

QByteArray joinLines(const Lines &lines)
{
    QByteArray out;
    for (qsizetype i = 0; i < lines.content.size(); ++i)
        out += lines.content.at(i) + lines.eol.at(i);
    return out;
}

QByteArray lineEndingOf(const Lines &lines)
{
    for (const QByteArray &eol : lines.eol) {
        if (!eol.isEmpty())
            return eol;
    }
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

bool sameName(const QByteArray &inFile, const QString &wanted)
{
    return DecodeText(inFile).compare(wanted, Qt::CaseInsensitive) == 0;
}

enum class LineKind { Other, Section, Key };

// One line's meaning. For a section its name, for a key its name and raw value (both
// without surrounding blanks).
LineKind parseLine(const QByteArray &content, QByteArray *name, QByteArray *value)
{
    // A byte-order mark belongs to no line's text, wherever the line starts: so a key
    // line rewritten with its name at the start reads as the same key again.
    QByteArray t = content.trimmed();
    while (t.startsWith(Utf8Bom))
        t = t.mid(Utf8Bom.size()).trimmed();
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return LineKind::Section;
    }
    if (t.startsWith(';'))
        return LineKind::Other;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return LineKind::Other;
    *name = t.left(eq).trimmed();
    if (name->isEmpty())
        return LineKind::Other;
    *value = t.mid(eq + 1).trimmed();
    return LineKind::Key;
}

struct Location {
    qsizetype sectionLine = -1;  // the section's header
    qsizetype keyLine = -1;      // the key's line in it
    qsizetype lastLine = -1;     // the section's last line that is not blank
    QByteArray keyName;          // the key as the file spells it
    QByteArray value;            // its raw value
};

Location locate(const Lines &lines, const QString &section, const QString &key)
{
    Location at;
    for (qsizetype i = 0; i < lines.content.size(); ++i) {
        QByteArray name;
        QByteArray value;
        const LineKind kind = parseLine(lines.content.at(i), &name, &value);
        if (kind == LineKind::Section) {
            if (at.sectionLine >= 0)
                break;  // the end of the first matching section
            if (sameName(name, section)) {
                at.sectionLine = i;
                at.lastLine = i;
            }
            continue;
        }
        if (at.sectionLine < 0)
            continue;
        if (!lines.content.at(i).trimmed().isEmpty())
            at.lastLine = i;
        if (kind == LineKind::Key && at.keyLine < 0 && sameName(name, key)) {
            at.keyLine = i;
            at.keyName = name;
            at.value = value;
        }
    }
    return at;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The value as GetPrivateProfileString gives it: one pair of enclosing quotes dropped.
QByteArray unquote(const QByteArray &raw)
{
    if (raw.size() >= 2 && isQuote(raw.front()) && raw.back() == raw.front())
        return raw.mid(1, raw.size() - 2);
    return raw;
}

// The value as it goes into the file: quoted only where reading would change it.
QByteArray encodeValue(const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    if (bytes.isEmpty())
        return bytes;
    const bool needsQuotes = isBlank(bytes.front()) || isBlank(bytes.back())
        || (bytes.size() >= 2 && isQuote(bytes.front()) && bytes.back() == bytes.front());
    return needsQuotes ? '"' + bytes + '"' : bytes;
}

bool hasLineBreakOrNul(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
        || text.contains(QChar(0));
}

bool hasOuterBlanks(const QString &text)
{
    return text.trimmed() != text;
}

QString checkNames(const QString &section, const QString &key)
{
    if (section.isEmpty() || hasLineBreakOrNul(section) || hasOuterBlanks(section)
        || section.contains(QLatin1Char(']')))
        return QStringLiteral("the section name \"%1\" cannot be written to an ini file")
            .arg(section);
    if (key.isEmpty() || hasLineBreakOrNul(key) || hasOuterBlanks(key)
        || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('['))
        || key.startsWith(QLatin1Char(';')))
        return QStringLiteral("the key name \"%1\" cannot be written to an ini file").arg(key);
    return QString();
}

// A value's text. DecodeText drops a byte-order mark that starts a file; one that starts
// a value is a character of the value, and the value must read as it was written.
QString decodeValue(const QByteArray &raw)
{
    return raw.startsWith(Utf8Bom) ? DecodeText(Utf8Bom + raw) : DecodeText(raw);
}

// Decimal integer with an optional sign that fits into an int.
bool parseInteger(const QByteArray &text, int *result)
{
    const QByteArray t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == '+' || t.at(i) == '-')) {
        negative = t.at(i) == '-';
        ++i;
    }
    if (i >= t.size())
        return false;
    qint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const char c = t.at(i);
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > qint64(1) << 31)
            return false;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    *result = int(value);
    return true;
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : fileName_(fileName)
{
}

bool TIniFile::readRaw(const QString &section, const QString &key, QByteArray *value) const
{
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    const Location at = locate(splitLines(data), section, key);
    if (at.keyLine < 0)
        return false;
    *value = unquote(at.value);
    return true;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QByteArray value;
    return readRaw(section, key, &value);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    QByteArray raw;
    int value = 0;
    if (readRaw(section, key, &raw) && parseInteger(raw, &value))
        return value;
    return defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key,
                             const QString &defaultValue) const
{
    QByteArray raw;
    if (readRaw(section, key, &raw))
        return decodeValue(raw);
    return defaultValue;
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return writeRaw(section, key, QByteArray::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return writeRaw(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (hasLineBreakOrNul(value)) {
        lastError_ = QStringLiteral("a value with a line break cannot be written to an ini "
                                    "file (%1, %2)")
                         .arg(section, key);
        return false;
    }
    return writeRaw(section, key, encodeValue(value));
}

bool TIniFile::writeRaw(const QString &section, const QString &key, const QByteArray &value)
{
    lastError_ = checkNames(section, key);
    if (!lastError_.isEmpty())
        return false;

    // The current text; a file that exists but cannot be read is not replaced.
    QByteArray data;
    QFile current(fileName_);
    if (QFileInfo::exists(fileName_)) {
        if (!current.open(QIODevice::ReadOnly)) {
            lastError_ = current.errorString();
            return false;
        }
        data = current.readAll();
        if (current.error() != QFileDevice::NoError) {
            lastError_ = current.errorString();
            return false;
        }
        current.close();
    }

    Lines lines = splitLines(data);
    const QByteArray eol = lineEndingOf(lines);
    const Location at = locate(lines, section, key);
    if (at.keyLine >= 0) {
        lines.content[at.keyLine] = at.keyName + '=' + value;
    } else if (at.sectionLine >= 0) {
        if (lines.eol.at(at.lastLine).isEmpty())
            lines.eol[at.lastLine] = eol;
        lines.content.insert(at.lastLine + 1, key.toUtf8() + '=' + value);
        lines.eol.insert(at.lastLine + 1, eol);
    } else {
        if (!lines.content.isEmpty()) {
            if (lines.eol.last().isEmpty())
                lines.eol.last() = eol;
            if (!lines.content.last().trimmed().isEmpty()) {
                lines.content.append(QByteArray());
                lines.eol.append(eol);
            }
        }
        lines.content.append('[' + section.toUtf8() + ']');
        lines.eol.append(eol);
        lines.content.append(key.toUtf8() + '=' + value);
        lines.eol.append(eol);
    }

    // Written beside the old file and renamed over it once it is on the disk: a failure
    // (a full disk above all) leaves the old file whole.
    return WriteWholeFile(fileName_, joinLines(lines), &lastError_);
}

QString SettingsFilePath()
{
    return ProgramFolder() + QStringLiteral("vistrella.ini");
}

QString ReadPassword(const TIniFile &ini)
{
    return UnprotectSecret(ini.ReadString(QStringLiteral("login"), QStringLiteral("password"),
                                          QString()));
}

QString ReadPassword(TIniFile &ini)
{
    const QString stored =
        ini.ReadString(QStringLiteral("login"), QStringLiteral("password"), QString());
    const QString password = UnprotectSecret(stored);
    if (IsOldProtectedSecret(stored) && !password.isEmpty())
        WritePassword(ini, password);
    return password;
}

bool WritePassword(TIniFile &ini, const QString &password)
{
    QString stored;
    if (!password.isEmpty()) {
        stored = ProtectSecret(password);
        if (stored.isEmpty())
            return false;  // no key: never store the clear text instead
    }
    return ini.WriteString(QStringLiteral("login"), QStringLiteral("password"), stored);
}
