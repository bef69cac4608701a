// The settings file on any content: every value read, written back and read again is the
// same; a write changes the one value it names and no other; writing a value twice leaves
// the file as the first write made it; a refused write leaves the file byte for byte; and
// nothing but the file itself is left in its folder (a private temporary folder).
//
// Input: the file's bytes. The names tried are the sections and keys the file holds (as a
// plain reading of the format finds them) and a few of the program's own.
#include "FuzzCheck.h"
#include "platform/TextDecoding.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> folder;
QString iniPath;

struct Name {
    QString section;
    QString key;
};

// Sections and keys as a reader of the format sees them; ones the program would not
// find are harmless (they read as missing and are then written as new).
QList<Name> namesIn(const QByteArray &file)
{
    QList<Name> names;
    QString section;
    bool inSection = false;
    for (QByteArray line : file.split('\n')) {
        line = line.trimmed();
        while (line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3).trimmed();
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            section = DecodeText((close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed());
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || line.startsWith(';') || equals <= 0)
            continue;
        names.append({section, DecodeText(line.left(equals).trimmed())});
    }
    // The program's own names, present or not.
    names.append({QStringLiteral("main"), QStringLiteral("cache")});
    names.append({QStringLiteral("main"), QStringLiteral("downloadpath")});
    names.append({QStringLiteral("login"), QStringLiteral("username")});
    constexpr qsizetype kMostNames = 8;
    if (names.size() > kMostNames)
        names.remove(0, names.size() - kMostNames);
    return names;
}

QByteArray fileBytes()
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const QString kMissing = QStringLiteral("\n(missing)");

// What each name reads as; a missing one as a text no file line can hold.
QStringList valuesOf(const TIniFile &ini, const QList<Name> &names)
{
    QStringList values;
    for (const Name &name : names)
        values.append(ini.ReadString(name.section, name.key, kMissing));
    return values;
}

bool sameName(const Name &a, const Name &b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0
        && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

void checkFolderHoldsOnlyTheFile()
{
    const QStringList entries = QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    FUZZ_CHECK(entries == QStringList{QStringLiteral("vistrella.ini")});
}

// Writes one value and checks what the write did to the file; values holds what every
// name reads as, before and after.
void checkWrite(TIniFile &ini, const QList<Name> &names, QStringList &values, qsizetype which, const QString &value)
{
    const Name &name = names.at(which);
    const QByteArray before = fileBytes();
    if (!ini.WriteString(name.section, name.key, value)) {
        FUZZ_CHECK(!ini.LastError().isEmpty());
        FUZZ_CHECK(fileBytes() == before);
        checkFolderHoldsOnlyTheFile();
        return;
    }
    FUZZ_CHECK(ini.LastError().isEmpty());
    checkFolderHoldsOnlyTheFile();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (sameName(names.at(i), name))
            values[i] = value;
    }
    FUZZ_CHECK(valuesOf(ini, names) == values);
    // The same value again changes nothing.
    const QByteArray written = fileBytes();
    FUZZ_CHECK(ini.WriteString(name.section, name.key, value));
    FUZZ_CHECK(fileBytes() == written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // A memory-backed folder where there is one: every write is synced to the disk.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/vistrella-fuzz-XXXXXX"));
    FUZZ_CHECK(folder->isValid());
    iniPath = folder->filePath(QStringLiteral("vistrella.ini"));
    std::atexit([] { folder.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(iniPath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(content) == content.size());
    }
    TIniFile ini(iniPath);
    const QList<Name> names = namesIn(content);

    // Every value read, written back as it was read, reads the same.
    QStringList values = valuesOf(ini, names);
    const QStringList read = values;
    for (qsizetype i = 0; i < names.size(); ++i) {
        FUZZ_CHECK((values.at(i) == kMissing) != ini.ValueExists(names.at(i).section, names.at(i).key));
        if (values.at(i) != kMissing)
            checkWrite(ini, names, values, i, values.at(i));
    }

    // New values: one with the text another value had, and for a few names a number.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString other = read.at((i + 1) % read.size());
        checkWrite(ini, names, values, i, other == kMissing ? QStringLiteral(" new value ") : other);
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), 3); ++i) {
        const int number = int(names.at(i).key.size() * 104729 - i * 7919) - (1 << 30);
        if (ini.WriteInteger(names.at(i).section, names.at(i).key, number)) {
            FUZZ_CHECK(ini.ReadInteger(names.at(i).section, names.at(i).key, 7) == number);
            FUZZ_CHECK(ini.ReadBool(names.at(i).section, names.at(i).key, false) == (number != 0));
        }
    }
    checkFolderHoldsOnlyTheFile();
    QFile::remove(iniPath);
    return 0;
}
