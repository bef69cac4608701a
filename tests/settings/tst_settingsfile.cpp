// The settings file: TIniFile over real files, the account password in the file,
// and the site hosts read from its [hosts] section.
#include "platform/SecretProtection.h"
#include "settings/SiteHosts.h"
#include "settings/SettingsFile.h"
#include "platform/ProgramFolder.h"
#include "common/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Gives back the whole file as bytes. If the file cannot be opened it returns the text
// "<unreadable>" instead, so a comparison with expected bytes fails visibly rather than quietly
// matching an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Replaces the file with exactly the given bytes. The QVERIFY2/QCOMPARE inside this void helper
// only return from the helper, so a failure is recorded while the calling test goes on running.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate matters when the new content is shorter than the old: without it, old bytes would
    // stay behind as a tail.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    // Comparing the written count with the size catches a short write, for example one cut off by
    // a file size limit.
    QCOMPARE(file.write(bytes), bytes.size());
}

// Root (as in CI) may write anywhere; for the time of a test this drops the capabilities
// that let it ignore file permissions, so a read-only folder is read-only for it too.
class WithoutPermissionOverride
{
public:
    // Reads the calling thread's capability sets and clears three permission-override capabilities
    // from the effective set only. The permitted set stays as it was, so the destructor can raise
    // them again. If capget fails, active_ stays false and nothing is changed or restored.
    WithoutPermissionOverride()
    {
#ifdef Q_OS_LINUX
        // Version 3 of the header works with two 32-bit data words, which is why saved_ and
        // reduced each hold two entries.
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        // A pid of 0 names the calling thread itself.
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        // Works on a copy so that saved_ still holds the untouched sets for the destructor.
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Each capability number picks word cap / 32 and bit cap % 32. For example, a capability
        // numbered 33 would clear bit 1 of word 1.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        // active_ is true only when the reduced sets were applied, and only then does the
        // destructor restore saved_.
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
#endif
    }
    // Puts back the sets that were in force before the constructor ran, so later tests keep the
    // process's full rights.
    ~WithoutPermissionOverride()
    {
#ifdef Q_OS_LINUX
        if (active_)
            syscall(SYS_capset, &header_, saved_);
#endif
    }

private:
#ifdef Q_OS_LINUX
    // Filled by the constructor before capget; the same header is reused by both capset calls.
    __user_cap_header_struct header_ {};
    // The capability sets as they were before the drop: two 32-bit words, as version 3 needs.
    __user_cap_data_struct saved_[2] {};
    // Stays false off Linux or when either syscall failed, so the destructor makes no call.
    bool active_ = false;
#endif
};

// True when a file can still be made in the folder (permissions not enforced for us).
bool canCreateIn(const QString &folder)
{
    // Tries to create a file named "probe" in the folder. If that succeeds, the file is closed and
    // removed again, so the folder is left as it was.
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

// One Qt Test object runs every slot in order. init gives each test function and each data row a
// fresh program folder, and cleanup resets the site hosts afterwards.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private:
    // Owned here: created in initTestCase and deleted in cleanupTestCase. Every per-test program
    // folder and the secret key file lie beneath it, so a run never touches real user files.
    QTemporaryDir *dir = nullptr;
    QString path;  // vistrella.ini in the test's own program folder

private slots:
    void initTestCase();
    // Runs before every test function and data row. That is why path always names a file in a
    // folder nobody else uses.
    void init();
    void cleanup();
    void cleanupTestCase();

    // the file
    void missingFileGivesDefaults();
    void settingsFileIsInProgramFolder();
    void integerRoundTrip_data();
    void integerRoundTrip();
    void boolRoundTrip();
    void boolsAreStoredAsOneAndZero();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void writtenFileLooksLikeAWindowsProfile();
    void twoObjectsOnOneFileAgree();
    void writeIntoReadOnlyFolderFails();
    void writeIntoMissingFolderFails();
    void writeOverADirectoryFails();
    void garbageGivesDefaults();
    void missingSectionGivesDefaults();
    void nonNumbersAndHugeNumbersGiveDefaults_data();
    void nonNumbersAndHugeNumbersGiveDefaults();
    void hugeStringValueIsReadWhole();
    void boolReadsLikeDelphi_data();
    void boolReadsLikeDelphi();
    void keysAndSectionsAreCaseInsensitive();
    void otherSectionsAndLinesSurviveWrites();
    void windowsLineEndingsAreKept();
    void newKeyGoesToTheEndOfItsSection();
    void firstSectionAndFirstKeyCount();
    void blanksAndQuotesAreReadLikeWindows();
    void keyAfterBlanksAndAByteOrderMarkKeepsItsName();
    void valueWithLineBreakIsRefused();
    void unwritableNamesAreRefused();
    void eightBitFileIsReadAsWindows1252_data();
    void eightBitFileIsReadAsWindows1252();
    void fullDiskKeepsTheFileAndReportsTheWrite_data();
    void fullDiskKeepsTheFileAndReportsTheWrite();
    void noTemporaryFilesAreLeft();
    void permissionsOfTheFileAreKept();

    // the password
    void clearTextPasswordIsReadAsIs();
    void passwordRoundTrip();
    void storedPasswordNeverHoldsTheClearText();
    void emptyPasswordIsStoredEmpty();
    void tamperedPasswordReadsEmpty();
    void passwordOfAnEarlierVersionIsProtectedAnew();
    void passwordFromAnotherKeyReadsEmpty();
    void keyFileIsPrivate();
    void passwordThatCannotBeProtectedIsNotStored();
    void passwordIntoUnwritableFileFails();

    // the hosts
    void hostDefaults();
    void hostsOverriddenFromIni();
    void markerFollowsOverriddenHost();
    void serviceRootFromServiceHost();
    void emptyOverrideKeepsDefault();
    void hostWithoutTopLevelDomain_data();
    void hostWithoutTopLevelDomain();
};

// Points the secret key file into the temporary directory before any test runs, so password tests
// never read or make a real key. The given path has subfolders that do not exist yet.
void TestSettingsFile::initTestCase()
{
    dir = new QTemporaryDir();
    QVERIFY(dir->isValid());
    SetSecretKeyFileForTesting(dir->filePath(QStringLiteral("config/vistrella/password.key")));
}

// Builds a folder from the test function and data tag, for example "program-integerRoundTrip-max",
// so rows of one test never see each other's files.
void TestSettingsFile::init()
{
    const QString folder =
        dir->filePath(QStringLiteral("program-") + QString::fromLatin1(QTest::currentTestFunction())
                      + QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(folder);
    // From here on, ProgramFolder() and SettingsFilePath() point into this folder.
    SetProgramFolderForTesting(folder);
    path = folder + QStringLiteral("/vistrella.ini");
    // Makes sure the test starts with no settings file, which tests such as
    // missingFileGivesDefaults depend on.
    QFile::remove(path);
}

// Hosts loaded from a file by one test would otherwise still be in force in the next, and
// hostDefaults would then fail.
void TestSettingsFile::cleanup()
{
    ResetSiteHosts();
}

// Clears both test overrides before the temporary directory (and with it every test folder and the
// key file) is removed.
void TestSettingsFile::cleanupTestCase()
{
    SetProgramFolderForTesting(QString());
    SetSecretKeyFileForTesting(QString());
    delete dir;
}

// ---------------------------------------------------------------- the file

void TestSettingsFile::missingFileGivesDefaults()
{
    // Each read below passes a default that differs from the next, so every returned value can
    // only have come from that call's default.
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("main", "width", 550), 550);
    QCOMPARE(ini.ReadInteger("main", "brightness", -85), -85);
    // Asking with false and then with true shows that the result follows the default rather than
    // being a fixed false.
    QCOMPARE(ini.ReadBool("main", "aot", false), false);
    QCOMPARE(ini.ReadBool("main", "aot", true), true);
    QCOMPARE(ini.ReadString("main", "downloadpath", "x/data/downloads/"),
             QStringLiteral("x/data/downloads/"));
    QCOMPARE(ini.ReadString("login", "username", QString()), QString());
    QVERIFY(!ini.ValueExists("main", "width"));
    // Reads must not create the file; only a write may.
    QVERIFY2(!QFileInfo::exists(path), "reading must not create the file");
}

void TestSettingsFile::settingsFileIsInProgramFolder()
{
    // The expected text joins the folder and file name with no separator, so ProgramFolder() must
    // end with one.
    QCOMPARE(SettingsFilePath(), ProgramFolder() + QStringLiteral("vistrella.ini"));
    QCOMPARE(QFileInfo(SettingsFilePath()).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    TIniFile ini(SettingsFilePath());
    QVERIFY(ini.WriteInteger("main", "iniversion", 1));
    // A second object on the same path sees the value at once, with no shared state between the
    // two objects.
    QCOMPARE(TIniFile(path).ReadInteger("main", "iniversion", 0), 1);
}

// The text column is the exact decimal form expected in the file. The rows run up to both int
// limits, so formatting must not overflow or add padding.
void TestSettingsFile::integerRoundTrip_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0 << QByteArray("0");
    QTest::newRow("width") << 550 << QByteArray("550");
    QTest::newRow("negative") << -85 << QByteArray("-85");
    QTest::newRow("max") << INT_MAX << QByteArray("2147483647");
    QTest::newRow("min") << INT_MIN << QByteArray("-2147483648");
}

void TestSettingsFile::integerRoundTrip()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    TIniFile ini(path);
    QVERIFY(ini.WriteInteger("main", "brightness", value));
    // The default 12345 differs from every row's value, so a failed read cannot pass by accident.
    QCOMPARE(ini.ReadInteger("main", "brightness", 12345), value);
    // The whole file is just the header line and one key line, each ended by a single "\n": no
    // carriage return, no trailing blank line and no byte-order mark.
    QCOMPARE(readBytes(path), "[main]\nbrightness=" + text + "\n");
}

void TestSettingsFile::boolRoundTrip()
{
    // Each read uses the opposite of the value just written as its default, so a pass proves the
    // file was read.
    TIniFile ini(path);
    QVERIFY(ini.WriteBool("main", "aot", true));
    QCOMPARE(ini.ReadBool("main", "aot", false), true);
    QVERIFY(ini.WriteBool("main", "aot", false));
    QCOMPARE(ini.ReadBool("main", "aot", true), false);
}

void TestSettingsFile::boolsAreStoredAsOneAndZero()
{
    TIniFile ini(path);
    QVERIFY(ini.WriteBool("main", "aot", true));
    QVERIFY(ini.WriteBool("main", "usesub", false));
    // true is stored as 1 and false as 0, and keys appear in the order they were first written.
    QCOMPARE(readBytes(path), QByteArray("[main]\naot=1\nusesub=0\n"));
    // ReadInteger sees the same lines, which shows that booleans are plain integers in the file.
    QCOMPARE(ini.ReadInteger("main", "aot", 7), 1);
    QCOMPARE(ini.ReadInteger("main", "usesub", 7), 0);
}

// stored is the raw byte text after "subtitlefile=". Values go in as UTF-8. A value with blanks at
// either end is wrapped in double quotes, and so is one that starts and ends with a matching
// quote, because reading strips one such pair. A lone quote, or quotes that do not match at both
// ends, are stored as they are.
void TestSettingsFile::stringRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("stored");  // what the line after "key=" holds
    QTest::newRow("path") << QStringLiteral("/home/ann/My Videos/") << QByteArray("/home/ann/My Videos/");
    QTest::newRow("windows path") << QStringLiteral("C:\\Program Files\\Vistrella\\data\\downloads\\")
                                  << QByteArray("C:\\Program Files\\Vistrella\\data\\downloads\\");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("equals and semicolon") << QStringLiteral("a=b;c=[d]") << QByteArray("a=b;c=[d]");
    QTest::newRow("section-like") << QStringLiteral("[login]") << QByteArray("[login]");
    QTest::newRow("unicode") << QStringLiteral("Vidéos/日本語 ✓") << QStringLiteral("Vidéos/日本語 ✓").toUtf8();
    QTest::newRow("leading blank") << QStringLiteral(" x") << QByteArray("\" x\"");
    QTest::newRow("trailing blanks") << QStringLiteral("x \t") << QByteArray("\"x \t\"");
    QTest::newRow("only blanks") << QStringLiteral("   ") << QByteArray("\"   \"");
    // Reading strips one pair of outer quotes, so the stored form ""quoted"" reads back as
    // "quoted" with its own quotes.
    QTest::newRow("quoted") << QStringLiteral("\"quoted\"") << QByteArray("\"\"quoted\"\"");
    QTest::newRow("single quoted") << QStringLiteral("'q'") << QByteArray("\"'q'\"");
    QTest::newRow("one quote") << QStringLiteral("\"") << QByteArray("\"");
    QTest::newRow("inner quotes") << QStringLiteral("say \"hi\" now") << QByteArray("say \"hi\" now");
    QTest::newRow("mixed quotes") << QStringLiteral("\"x'") << QByteArray("\"x'");
    // A U+FEFF at the start of the value is written as its three UTF-8 bytes and must come back as
    // part of the value, not be dropped as a file marker.
    QTest::newRow("byte-order mark first") << (QChar(0xFEFF) + QStringLiteral("/v/")) << QByteArray("\xEF\xBB\xBF/v/");
}

void TestSettingsFile::stringRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, stored);
    TIniFile ini(path);
    QVERIFY(ini.WriteString("main", "subtitlefile", value));
    // The default "default" tells an empty stored value apart from a missing key.
    QCOMPARE(ini.ReadString("main", "subtitlefile", QStringLiteral("default")), value);
    QCOMPARE(readBytes(path), "[main]\nsubtitlefile=" + stored + "\n");
    // A second object (a new start) reads the same.
    QCOMPARE(TIniFile(path).ReadString("main", "subtitlefile", QStringLiteral("default")), value);
}

// Five writes on one object. left is rewritten in its own line, new keys are added at the end of
// their section, and the new [login] section comes after one blank line.
void TestSettingsFile::writtenFileLooksLikeAWindowsProfile()
{
    TIniFile ini(path);
    QVERIFY(ini.WriteInteger("main", "left", 10));
    QVERIFY(ini.WriteInteger("main", "top", 20));
    QVERIFY(ini.WriteString("login", "username", QStringLiteral("ann")));
    QVERIFY(ini.WriteString("main", "downloadpath", QStringLiteral("/v/")));
    QVERIFY(ini.WriteInteger("main", "left", 11));
    QCOMPARE(readBytes(path), QByteArray("[main]\nleft=11\ntop=20\ndownloadpath=/v/\n"
                                         "\n[login]\nusername=ann\n"));
}

// Three objects on one file, as separate windows would hold them. Each read must see the latest
// write made by any of them, so no object may serve values from a copy it read earlier.
void TestSettingsFile::twoObjectsOnOneFileAgree()
{
    TIniFile mainWindow(path);
    TIniFile options(path);
    TIniFile wizard(path);
    QVERIFY(mainWindow.WriteInteger("main", "fillbuffer", 15));
    QCOMPARE(options.ReadInteger("main", "fillbuffer", 0), 15);
    QVERIFY(options.WriteInteger("main", "fillbuffer", 40));
    QCOMPARE(mainWindow.ReadInteger("main", "fillbuffer", 0), 40);
    QVERIFY(wizard.WriteString("login", "username", QStringLiteral("bob")));
    QVERIFY(mainWindow.WriteInteger("main", "width", 600));
    QCOMPARE(options.ReadString("login", "username", QString()), QStringLiteral("bob"));
    QCOMPARE(wizard.ReadInteger("main", "width", 0), 600);
    QCOMPARE(wizard.ReadInteger("main", "fillbuffer", 0), 40);

    // A change made to the file behind the objects' backs is seen at once.
    writeBytes(path, "[main]\nfillbuffer=77\n");
    QCOMPARE(mainWindow.ReadInteger("main", "fillbuffer", 0), 77);
    // The file written behind the objects no longer has width, so the default 1 comes back.
    QCOMPARE(options.ReadInteger("main", "width", 1), 1);
}

// Only the folder loses its write right; the file keeps its own permissions. The test still
// expects the write to fail with the file unchanged and no other file left in the folder.
void TestSettingsFile::writeIntoReadOnlyFolderFails()
{
#ifdef Q_OS_WIN
    QSKIP("folder permissions are not enforced this way on Windows");
#endif
    const QString folder = QFileInfo(path).absolutePath();
    // Holds a comment line and a second section, so the byte comparison later shows that nothing
    // at all was rewritten.
    const QByteArray before("; kept\n[main]\nwidth=550\n\n[other]\nx=1\n");
    writeBytes(path, before);
    // Read and search rights only: files in the folder can still be opened, but no entry can be
    // added, renamed or removed.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    bool ok = false;
    bool enforced = false;
    QString error;
    {
        // The guard lives only for this block, so the process's rights come back before the
        // folder's permissions are restored and the test skips or checks.
        WithoutPermissionOverride guard;
        enforced = !canCreateIn(folder);
        TIniFile ini(path);
        // The write is only tried when permissions are enforced. A process able to bypass them
        // would otherwise really change the file before the test skips.
        if (enforced) {
            ok = ini.WriteInteger("main", "width", 600);
            error = ini.LastError();
        }
    }
    // Owner write is given back before any QSKIP or failing check returns from the function;
    // otherwise QTemporaryDir could not delete the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!enforced)
        QSKIP("this process may write into read-only folders");
    QVERIFY2(!ok, "a write into a read-only folder must report failure");
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(path), before);
    QCOMPARE(TIniFile(path).ReadInteger("main", "width", 0), 550);
    // QDir::Hidden also lists dot-files, so a leftover hidden temporary file beside the settings
    // file would show up here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {"vistrella.ini"});
}

// The folder named here does not exist; every write kind must fail, give a reason and create
// neither the folders nor the file.
void TestSettingsFile::writeIntoMissingFolderFails()
{
    const QString missing = QFileInfo(path).absolutePath() + QStringLiteral("/no/such/folder/vistrella.ini");
    TIniFile ini(missing);
    QVERIFY(!ini.WriteInteger("main", "width", 600));
    QVERIFY(!ini.LastError().isEmpty());
    QVERIFY(!ini.WriteString("main", "downloadpath", QStringLiteral("x")));
    QVERIFY(!ini.WriteBool("main", "aot", true));
    QVERIFY(!QFileInfo::exists(missing));
    // After the failed writes, reads still give the default.
    QCOMPARE(ini.ReadInteger("main", "width", 550), 550);
}

void TestSettingsFile::writeOverADirectoryFails()
{
    // mkpath turns the settings path itself into a directory.
    QVERIFY(QDir().mkpath(path));  // "vistrella.ini" is a folder: nothing can be written
    // A file inside the directory lets the test check afterwards that the directory and its
    // content survived the failed write.
    writeBytes(path + QStringLiteral("/inside"), "x");
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("main", "width", 550), 550);
    QVERIFY(!ini.WriteInteger("main", "width", 600));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside")));
    // Removes the directory so nothing odd is left in the program folder.
    QVERIFY(QDir(path).removeRecursively());
}

void TestSettingsFile::garbageGivesDefaults()
{
    // Lines that are not values: text with no "=", an empty key, an unclosed "[main", "width 600"
    // and "height" without "=", a commented height, an empty section name, an empty "left=" and
    // three NUL bytes.
    writeBytes(path, QByteArray("this is not an ini file\n\x01\x02\xff\xfe garbage\n"
                                "=novalue\n[main\nwidth 600\nheight\n;height=700\n"
                                "[]\nleft=\n")
                         + QByteArray(3, '\0') + QByteArray("\n"));
    TIniFile ini(path);
    // "[main" opens the section main (as Windows reads it), but none of its lines is a value.
    QCOMPARE(ini.ReadInteger("main", "width", 550), 550);
    QCOMPARE(ini.ReadInteger("main", "height", 390), 390);
    QCOMPARE(ini.ReadString("main", "downloadpath", QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(ini.ReadBool("main", "aot", true), true);

    // Binary noise.
    QByteArray noise;
    // 4096 fixed pseudo-random bytes. Since 7919 is odd, i * 7919 mod 256 takes every residue over
    // any 256 steps in a row, so each byte value appears exactly 16 times, newlines, brackets and
    // "=" among them.
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919 + 13) % 256));
    writeBytes(path, noise);
    // The same object reads the new content, which shows again that nothing is kept from the
    // earlier read.
    QCOMPARE(ini.ReadInteger("main", "width", 550), 550);
    QCOMPARE(ini.ReadString("login", "password", QString()), QString());
    // And a write still works and keeps the noise.
    QVERIFY(ini.WriteInteger("main", "width", 640));
    QCOMPARE(ini.ReadInteger("main", "width", 550), 640);
    QVERIFY(readBytes(path).startsWith(noise));
}

void TestSettingsFile::missingSectionGivesDefaults()
{
    // width appears three times but never in [main]: before any section, in [login], and in
    // [mainx], a name that only starts with "main".
    writeBytes(path, "width=600\n[login]\nusername=ann\nwidth=700\n[mainx]\nwidth=800\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("main", "width", 550), 550);  // keys outside [main] do not count
    QCOMPARE(ini.ReadString("login", "username", QString()), QStringLiteral("ann"));
    QCOMPARE(ini.ReadString("main", "username", QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY(ini.WriteInteger("main", "width", 900));
    // With no [main] present, the write appends a new section at the end, after one blank line,
    // and leaves every other line as it was.
    QCOMPARE(readBytes(path), QByteArray("width=600\n[login]\nusername=ann\nwidth=700\n[mainx]\n"
                                         "width=800\n\n[main]\nwidth=900\n"));
    QCOMPARE(ini.ReadInteger("login", "width", 0), 700);
    QCOMPARE(ini.ReadInteger("mainx", "width", 0), 800);
}

// Only a whole decimal integer within int range is accepted: an optional sign, blanks around it,
// leading zeros or one pair of quotes are allowed. Anything else, overflow included, gives the
// default 15.
void TestSettingsFile::nonNumbersAndHugeNumbersGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");  // with the default 15
    QTest::newRow("word") << QByteArray("fifteen") << 15;
    QTest::newRow("empty") << QByteArray("") << 15;
    QTest::newRow("float") << QByteArray("1.5") << 15;
    QTest::newRow("comma") << QByteArray("1,5") << 15;
    QTest::newRow("trailing text") << QByteArray("40px") << 15;
    QTest::newRow("inner blank") << QByteArray("4 0") << 15;
    QTest::newRow("hex") << QByteArray("0x20") << 15;
    QTest::newRow("sign only") << QByteArray("-") << 15;
    QTest::newRow("double sign") << QByteArray("--4") << 15;
    // One above INT_MAX must fall back to the default rather than wrap round to INT_MIN.
    QTest::newRow("above int") << QByteArray("2147483648") << 15;
    QTest::newRow("below int") << QByteArray("-2147483649") << 15;
    // 5000 digits check that parsing does not overflow or read past a fixed-size buffer.
    QTest::newRow("huge") << QByteArray(5000, '9') << 15;
    QTest::newRow("huge negative") << "-" + QByteArray(300, '1') << 15;
    QTest::newRow("plain") << QByteArray("40") << 40;
    QTest::newRow("plus") << QByteArray("+40") << 40;
    QTest::newRow("blanks around") << QByteArray("  40 \t") << 40;
    QTest::newRow("leading zeros") << QByteArray("0040") << 40;
    QTest::newRow("quoted") << QByteArray("\"40\"") << 40;
    QTest::newRow("max") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("min") << QByteArray("-2147483648") << INT_MIN;
}

void TestSettingsFile::nonNumbersAndHugeNumbersGiveDefaults()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    writeBytes(path, "[main]\nfillbuffer=" + text + "\n");
    // A new object per row reads the value, since the file is written fresh for each row.
    QCOMPARE(TIniFile(path).ReadInteger("main", "fillbuffer", 15), expected);
}

void TestSettingsFile::hugeStringValueIsReadWhole()
{
    // Strings have no length limit (Delphi's 2047-character buffer is not copied).
    const QString huge = QString(1 << 20, QLatin1Char('a')) + QStringLiteral("/end");
    TIniFile ini(path);
    QVERIFY(ini.WriteString("main", "subtitlefile", huge));
    // A key written after the huge line must stay a separate line and still be found.
    QVERIFY(ini.WriteInteger("main", "width", 600));
    QCOMPARE(ini.ReadString("main", "subtitlefile", QString()), huge);
    QCOMPARE(ini.ReadInteger("main", "width", 0), 600);
}

// Columns give the result with the default false and with the default true. A value that parses as
// an integer is true when non-zero, for example "2" or "-1". Text that does not parse, such as
// "true", empty or a 400-digit overflow, gives the default.
void TestSettingsFile::boolReadsLikeDelphi_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whenDefaultFalse");
    QTest::addColumn<bool>("whenDefaultTrue");
    QTest::newRow("1") << QByteArray("1") << true << true;
    QTest::newRow("0") << QByteArray("0") << false << false;
    QTest::newRow("2") << QByteArray("2") << true << true;
    QTest::newRow("-1") << QByteArray("-1") << true << true;
    QTest::newRow("true") << QByteArray("true") << false << true;
    QTest::newRow("empty") << QByteArray("") << false << true;
    QTest::newRow("huge") << QByteArray(400, '1') << false << true;
}

void TestSettingsFile::boolReadsLikeDelphi()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, whenDefaultFalse);
    QFETCH(bool, whenDefaultTrue);
    // Each row writes one aot line, then reads it twice with opposite defaults.
    writeBytes(path, "[main]\naot=" + text + "\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadBool("main", "aot", false), whenDefaultFalse);
    QCOMPARE(ini.ReadBool("main", "aot", true), whenDefaultTrue);
}

void TestSettingsFile::keysAndSectionsAreCaseInsensitive()
{
    // Section and keys spelled in other cases than the reads below use.
    writeBytes(path, "[MAIN]\nWidth=640\nDownloadPath=/v/\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("main", "width", 550), 640);
    QCOMPARE(ini.ReadInteger("Main", "WIDTH", 550), 640);
    QCOMPARE(ini.ReadString("main", "downloadpath", QString()), QStringLiteral("/v/"));
    QVERIFY(ini.ValueExists("mAiN", "wIdTh"));
    // A write in another case changes the existing line, keeping the file's spelling.
    QVERIFY(ini.WriteInteger("main", "width", 700));
    // The new key keeps the case it was written with and goes into [MAIN], rather than starting a
    // second section called [Main].
    QVERIFY(ini.WriteInteger("Main", "HEIGHT", 500));
    QCOMPARE(readBytes(path), QByteArray("[MAIN]\nWidth=700\nDownloadPath=/v/\nHEIGHT=500\n"));
    QCOMPARE(ini.ReadInteger("main", "height", 390), 500);
}

// The head must come back byte for byte: a byte-order mark, comments, a line before any section,
// blanks around a key and value, a line with no "=", a Windows-1252 byte value and a blank line.
void TestSettingsFile::otherSectionsAndLinesSurviveWrites()
{
    const QByteArray head("\xEF\xBB\xBF; settings of Vistrella\n"
                          "loose=line before any section\n"
                          "[Other]\n"
                          "  key = spaced value  \n"
                          "# a comment\n"
                          "garbage line without equals\n"
                          "bytes=\xE9t\xE9\n"
                          "\n");
    const QByteArray mainPart("[main]\n"
                              "width=550\n"
                              "; inside main\n"
                              "height=390\n"
                              "\n");
    // The last line has no newline; the expected bytes show a "\n" added to it before the new
    // section is appended.
    const QByteArray tail("[login]\n"
                          "username=ann\n"
                          "[zzz]\n"
                          "last=no newline at the end");
    writeBytes(path, head + mainPart + tail);

    TIniFile ini(path);
    QVERIFY(ini.WriteInteger("main", "width", 800));
    QVERIFY(ini.WriteInteger("main", "top", 5));
    QVERIFY(ini.WriteString("login", "password", QString()));
    QVERIFY(ini.WriteBool("new", "flag", true));

    // New keys go after the last key line of their section and before its trailing blank line.
    // password is added under username, and [new] follows after one blank line.
    const QByteArray expected = head
        + "[main]\n"
          "width=800\n"
          "; inside main\n"
          "height=390\n"
          "top=5\n"
          "\n"
          "[login]\n"
          "username=ann\n"
          "password=\n"
          "[zzz]\n"
          "last=no newline at the end\n"
          "\n"
          "[new]\n"
          "flag=1\n";
    QCOMPARE(readBytes(path), expected);
    // Blanks around both key and value are trimmed, and the section name matches in either case.
    QCOMPARE(ini.ReadString("Other", "key", QString()), QStringLiteral("spaced value"));
    // "\xE9t\xE9" is not valid UTF-8, so it is read as Windows-1252.
    QCOMPARE(ini.ReadString("other", "bytes", QString()), QStringLiteral("été"));
    QCOMPARE(ini.ReadString("zzz", "last", QString()), QStringLiteral("no newline at the end"));
    QCOMPARE(ini.ReadInteger("main", "height", 0), 390);
}

void TestSettingsFile::windowsLineEndingsAreKept()
{
    // Every line ends in CR LF.
    writeBytes(path, "[main]\r\nwidth=550\r\nheight=390\r\n\r\n[login]\r\nusername=ann\r\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("main", "height", 0), 390);
    QCOMPARE(ini.ReadString("login", "username", QString()), QStringLiteral("ann"));
    QVERIFY(ini.WriteInteger("main", "height", 400));
    QVERIFY(ini.WriteInteger("main", "left", 3));
    QVERIFY(ini.WriteString("hosts", "YouTubeHost", QStringLiteral("127.0.0.1:9")));
    // Lines added by the writes, the blank line before the new section included, use CR LF like
    // the rest of the file.
    QCOMPARE(readBytes(path), QByteArray("[main]\r\nwidth=550\r\nheight=400\r\nleft=3\r\n\r\n"
                                         "[login]\r\nusername=ann\r\n\r\n"
                                         "[hosts]\r\nYouTubeHost=127.0.0.1:9\r\n"));
}

void TestSettingsFile::newKeyGoesToTheEndOfItsSection()
{
    // Two blank lines separate the sections, and the last line has no newline.
    writeBytes(path, "[main]\nwidth=550\n\n\n[login]\nusername=ann");
    TIniFile ini(path);
    QVERIFY(ini.WriteInteger("main", "height", 390));
    QVERIFY(ini.WriteString("login", "password", QStringLiteral("{VSP1}x")));
    // height goes straight after width, ahead of the blank lines. password goes after username,
    // which gains its missing newline.
    QCOMPARE(readBytes(path), QByteArray("[main]\nwidth=550\nheight=390\n\n\n[login]\nusername=ann\n"
                                         "password={VSP1}x\n"));
}

void TestSettingsFile::firstSectionAndFirstKeyCount()
{
    // width appears twice in the first [main], and a second [main] follows.
    writeBytes(path, "[main]\nwidth=1\nwidth=2\n[main]\nwidth=3\nheight=4\n");
    TIniFile ini(path);
    // The first width line wins.
    QCOMPARE(ini.ReadInteger("main", "width", 0), 1);
    QCOMPARE(ini.ReadInteger("main", "height", 0), 0);  // only the first [main] counts
    QVERIFY(ini.WriteInteger("main", "width", 9));
    // Only the first width line is rewritten; the duplicate line and the second section stay as
    // they were.
    QCOMPARE(readBytes(path), QByteArray("[main]\nwidth=9\nwidth=2\n[main]\nwidth=3\nheight=4\n"));
}

void TestSettingsFile::blanksAndQuotesAreReadLikeWindows()
{
    // Blanks around the brackets and inside them, tabs around the key and "=", a double-quoted
    // value with inner blanks, a single-quoted value and an unpaired opening quote.
    writeBytes(path, "  [ main ]  \n"
                     "\t downloadpath \t=  /my videos/  \n"
                     "subtitlefile=\"  spaced  \"\n"
                     "username='single'\n"
                     "half=\"open\n");
    TIniFile ini(path);
    QCOMPARE(ini.ReadString("main", "downloadpath", QString()), QStringLiteral("/my videos/"));
    // The double quotes are removed and the blanks inside them kept.
    QCOMPARE(ini.ReadString("main", "subtitlefile", QString()), QStringLiteral("  spaced  "));
    QCOMPARE(ini.ReadString("main", "username", QString()), QStringLiteral("single"));
    // An opening quote with no closing partner is part of the value.
    QCOMPARE(ini.ReadString("main", "half", QString()), QStringLiteral("\"open"));
}

void TestSettingsFile::keyAfterBlanksAndAByteOrderMarkKeepsItsName()
{
    // A damaged line: blanks, then a byte-order mark, then the key. Rewritten, the key
    // stands at the start of its line and must still be the same key.
    writeBytes(path, "[main]\n \xEF\xBB\xBFleft = 10\n");
    // The key is found even though the byte-order mark is in the middle of the line rather than at
    // the start of the file.
    TIniFile ini(path);
    QCOMPARE(ini.ReadInteger("main", "left", -1), 10);
    QVERIFY(ini.WriteInteger("main", "left", 11));
    const QByteArray once = readBytes(path);
    // Writing the same value again must give identical bytes, which holds only if the rewritten
    // line is still seen as the key "left".
    QVERIFY(ini.WriteInteger("main", "left", 11));
    QCOMPARE(readBytes(path), once);
    QCOMPARE(ini.ReadInteger("main", "left", -1), 11);
    // A single "left" in the file shows the first rewrite changed the line in place rather than
    // adding a second one.
    QCOMPARE(once.count("left"), 1);
}

void TestSettingsFile::valueWithLineBreakIsRefused()
{
    // A line break would end the value early and let the rest of it become other keys (for
    // example "\n[login]\npassword=..."): such a write is refused and the file kept.
    const QByteArray before("[main]\nsubtitlefile=/a.srt\n");
    writeBytes(path, before);
    TIniFile ini(path);
    // The values break the line with LF, CR LF or a lone CR, or end it early with a NUL.
    for (const QString &value : {QStringLiteral("/a.srt\n[login]\npassword=x"),
                                 QStringLiteral("line\r\nbreak"), QStringLiteral("cr\ronly"),
                                 QStringLiteral("lf\n"), QStringLiteral("nul") + QChar(0)}) {
        QVERIFY(!ini.WriteString("main", "subtitlefile", value));
        // Each refused write sets LastError, and the file keeps every byte.
        QVERIFY(!ini.LastError().isEmpty());
        QCOMPARE(readBytes(path), before);
    }
    QVERIFY(ini.WriteString("main", "subtitlefile", QStringLiteral("/b.srt")));
    // A successful write clears LastError, so it only ever reflects the most recent write.
    QVERIFY(ini.LastError().isEmpty());
    QCOMPARE(ini.ReadString("main", "subtitlefile", QString()), QStringLiteral("/b.srt"));
}

// The names refused: an empty section name, or one with "]", a line break or a leading blank; an
// empty key, or one with "=", a leading "[" or ";", a trailing blank or a line break. Any of these
// would read back as another line or name.
void TestSettingsFile::unwritableNamesAreRefused()
{
    TIniFile ini(path);
    QVERIFY(!ini.WriteInteger("", "width", 1));
    QVERIFY(!ini.WriteInteger("ma]in", "width", 1));
    QVERIFY(!ini.WriteInteger("main\n", "width", 1));
    QVERIFY(!ini.WriteInteger(" main", "width", 1));
    QVERIFY(!ini.WriteInteger("main", "", 1));
    QVERIFY(!ini.WriteInteger("main", "wi=dth", 1));
    QVERIFY(!ini.WriteInteger("main", "[width", 1));
    QVERIFY(!ini.WriteInteger("main", ";width", 1));
    QVERIFY(!ini.WriteInteger("main", "width ", 1));
    QVERIFY(!ini.WriteInteger("main", "wi\ndth", 1));
    // Each refused write leaves no file behind, so every check comes before the file is created.
    QVERIFY(!QFileInfo::exists(path));
}

// Bytes that are not valid UTF-8 are read as Windows-1252. The third row shows the choice is not
// made once for the whole file: a code-page username line does not stop the UTF-8 path line from
// reading as UTF-8.
void TestSettingsFile::eightBitFileIsReadAsWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");
    // Written by the earlier Windows program in its code page.
    QTest::newRow("accent") << QByteArray("[main]\ndownloadpath=C:\\Vid\xe9os\\\n") << QStringLiteral("C:\\Vidéos\\");
    QTest::newRow("typographic marks")
        << QByteArray("[main]\ndownloadpath=D:\\Today\x92s \x93" "Best\x94 \x96 \x80\n")
        << QStringLiteral("D:\\Today’s “Best” – €");
    // One line in the code page does not change how the UTF-8 lines read.
    QTest::newRow("UTF-8 beside a code-page line")
        << QByteArray("[login]\nusername=J\xF6rg\n[main]\ndownloadpath=/home/j\xC3\xB6rg/\xE2\x80\x99/\n")
        << QStringLiteral("/home/jörg/’/");
}

void TestSettingsFile::eightBitFileIsReadAsWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    writeBytes(path, bytes);
    TIniFile ini(path);
    // The decoded value must match the row's Unicode text exactly.
    QCOMPARE(ini.ReadString("main", "downloadpath", QString()), value);
    // A write of another key leaves the line as it was, so it still reads the same.
    QVERIFY(ini.WriteInteger("main", "width", 600));
    QCOMPARE(ini.ReadString("main", "downloadpath", QString()), value);
    // Written again, the value goes in as UTF-8 and reads back whole.
    QVERIFY(ini.WriteString("main", "downloadpath", value));
    // After rewriting, the value's UTF-8 bytes appear in the file.
    QVERIFY(readBytes(path).contains(value.toUtf8()));
    QCOMPARE(ini.ReadString("main", "downloadpath", QString()), value);
}

// A settings file of the size users have (778 bytes) on a disk that is full: every write
// fails and says so, and the file keeps every byte. Two ways to fill the disk: a file size
// limit (any user, always) and a real small tmpfs filled up (root, where mounting is allowed).
void TestSettingsFile::fullDiskKeepsTheFileAndReportsTheWrite_data()
{
    // false limits file size for any user; true fills a real small tmpfs and is skipped where none
    // can be mounted.
    QTest::addColumn<bool>("tmpfs");
    QTest::newRow("file size limit") << false;
    QTest::newRow("full tmpfs") << true;
}

void TestSettingsFile::fullDiskKeepsTheFileAndReportsTheWrite()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, tmpfs);
    // Declared outside the if so the tmpfs lasts until the end of the test; its destructor runs
    // after every check.
    std::unique_ptr<SmallTmpfs> disk;
    QString file = path;
    if (tmpfs) {
        disk = std::make_unique<SmallTmpfs>(64);
        // When the tmpfs cannot be set up, the row is skipped with the reason disk gives.
        if (!disk->active())
            QSKIP(qPrintable(QStringLiteral("no tmpfs here (%1); the file size limit row covers it").arg(disk->reason())));
        file = disk->path() + QStringLiteral("/vistrella.ini");
    }
    // Builds a file of the size described above: a [hosts] section, generated [main] keys until
    // the size reaches 700, then [login] on top.
    QByteArray old = "[hosts]\nserviceRoot=http://127.0.0.1:8080\n\n[main]\n";
    for (int i = 0; old.size() < 700; ++i)
        old += "key" + QByteArray::number(i) + "=value number " + QByteArray::number(i * 7919) + "\n";
    old += "\n[login]\nusername=someone\n";
    // The original file is written before any limit or filling, so this write is not held back.
    writeBytes(file, old);
    QVERIFY(old.size() > 700);

    std::unique_ptr<FileSizeLimit> limit;
    if (tmpfs) {
        // The disk is filled only after the file exists, so the file is in place while no space is
        // left.
        QVERIFY(disk->fill());
    } else {
        // Set after writing the old file, so only TIniFile's writes run under the limit.
        limit = std::make_unique<FileSizeLimit>(512);
        QVERIFY(limit->active());
    }
    TIniFile ini(file);
    // Four kinds of write all fail: integer, string, bool and the password write, which goes
    // through the same file.
    QVERIFY(!ini.WriteInteger("main", "iniversion", 1));
    QVERIFY2(!ini.LastError().isEmpty(), "no reason given");
    // The first error text is kept for the wording check at the end.
    const QString firstError = ini.LastError();
    QVERIFY(!ini.WriteString("main", "downloadpath", "/home/someone/Videos/"));
    QVERIFY(!ini.WriteBool("main", "aot", true));
    QVERIFY(!WritePassword(ini, QString()));
    // Ends the limit here, before the checks run, rather than at the end of the scope.
    limit.reset();

    // Every byte of the original file survives every failed write.
    QCOMPARE(readBytes(file), old);
    QStringList left = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    // The file named "filler" may be left in the tmpfs folder by the fill, so it is left out of
    // the comparison.
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{"vistrella.ini"});
    QCOMPARE(ini.ReadString("login", "username", QString()), QStringLiteral("someone"));
    // A full tmpfs must report something about space, and the size limit something about a file
    // being too large; the check ignores case.
    QVERIFY2(firstError.contains(tmpfs ? QStringLiteral("space") : QStringLiteral("large"), Qt::CaseInsensitive),
             qPrintable(firstError));
#else
    QSKIP("needs a file size limit");
#endif
}

void TestSettingsFile::noTemporaryFilesAreLeft()
{
    TIniFile ini(path);
    // Twenty writes in a row; each must succeed and tidy up after itself.
    for (int i = 0; i < 20; ++i)
        QVERIFY(ini.WriteInteger("main", "fillbuffer", i));
    // Only the settings file may remain; any temporary file from a write would show up in this
    // list, hidden ones included.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList {"vistrella.ini"});
}

void TestSettingsFile::permissionsOfTheFileAreKept()
{
#ifdef Q_OS_WIN
    QSKIP("unix permissions");
#endif
    writeBytes(path, "[main]\nwidth=1\n");
    // Owner read and write plus group read, a mode that differs from what a newly created file
    // usually gets.
    const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, perms));
    QVERIFY(TIniFile(path).WriteInteger("main", "width", 2));
    // The User flags show the current user's view, so they are masked out and only owner, group
    // and other bits are compared.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             perms);
}

// ---------------------------------------------------------------- the password

void TestSettingsFile::clearTextPasswordIsReadAsIs()
{
    // A password stored as clear text without the marker.
    writeBytes(path, "[login]\nusername=ann\npassword=s3cret pass\n");
    TIniFile ini(path);
    // Text without the marker is returned as it stands.
    QCOMPARE(ReadPassword(ini), QStringLiteral("s3cret pass"));
    // The next store replaces it by the protected form.
    QVERIFY(WritePassword(ini, ReadPassword(ini)));
    const QByteArray text = readBytes(path);
    QVERIFY(!text.contains("s3cret"));
    QVERIFY(text.contains("password=" + QByteArray(SecretMarker)));
    QCOMPARE(ReadPassword(ini), QStringLiteral("s3cret pass"));
    QCOMPARE(ini.ReadString("login", "username", QString()), QStringLiteral("ann"));
}

void TestSettingsFile::passwordRoundTrip()
{
    TIniFile ini(path);
    // A single letter, blanks at both ends, non-Latin text and 300 characters.
    for (const QString &password :
         {QStringLiteral("x"), QStringLiteral("correct horse battery staple"),
          QStringLiteral("  blanks at both ends  "), QStringLiteral("ünïcødé 密码"),
          QString(300, QLatin1Char('p'))}) {
        QVERIFY(WritePassword(ini, password));
        QCOMPARE(ReadPassword(ini), password);
        // A new object reads the same password, which shows the key comes from the key file rather
        // than from the object.
        QCOMPARE(ReadPassword(TIniFile(path)), password);
    }
}

void TestSettingsFile::storedPasswordNeverHoldsTheClearText()
{
    TIniFile ini(path);
    const QString password = QStringLiteral("hunter2hunter2");
    QVERIFY(WritePassword(ini, password));
    const QString stored = ini.ReadString("login", "password", QString());
    QVERIFY(stored.startsWith(QLatin1String(SecretMarker)));
    const QByteArray file = readBytes(path);
    // Neither the clear text nor its Base64 form may appear anywhere in the settings file.
    QVERIFY(!file.contains("hunter2"));
    QVERIFY(!file.contains(password.toUtf8().toBase64()));
    QVERIFY(!file.contains(QByteArray("hunter2").toBase64()));
    // Nor in the key file.
    QVERIFY(!readBytes(SecretKeyFilePath()).contains("hunter2"));
    // The same password stored twice gives two different texts (a new nonce each time).
    QVERIFY(WritePassword(ini, password));
    // A second store of the same password must give a different stored text.
    QVERIFY(ini.ReadString("login", "password", QString()) != stored);
    QCOMPARE(ReadPassword(ini), password);
}

void TestSettingsFile::emptyPasswordIsStoredEmpty()
{
    TIniFile ini(path);
    // The password is written first, so its line comes before username.
    QVERIFY(WritePassword(ini, QStringLiteral("abc")));
    QVERIFY(ini.WriteString("login", "username", QString()));
    QVERIFY(WritePassword(ini, QString()));
    // An empty password is stored as an empty value with no marker, rewritten in its existing
    // line.
    QCOMPARE(readBytes(path), QByteArray("[login]\npassword=\nusername=\n"));
    QCOMPARE(ReadPassword(ini), QString());
}

void TestSettingsFile::tamperedPasswordReadsEmpty()
{
    TIniFile ini(path);
    QVERIFY(WritePassword(ini, QStringLiteral("letmein")));
    const QString stored = ini.ReadString("login", "password", QString());
    // Drops the marker by its length and decodes the rest from Base64, giving the raw stored
    // bytes.
    QByteArray packed = QByteArray::fromBase64(stored.mid(int(qstrlen(SecretMarker))).toLatin1());
    // Flips one bit at byte 20, so the stored text must be at least 21 bytes long once decoded.
    packed[20] = char(packed.at(20) ^ 0x01);  // one bit of the ciphertext
    QVERIFY(ini.WriteString("login", "password",
                            QLatin1String(SecretMarker) + QString::fromLatin1(packed.toBase64())));
    // A changed value reads as empty rather than as wrong text.
    QCOMPARE(ReadPassword(ini), QString());
    // Garbage behind the marker, and the marker alone.
    QVERIFY(ini.WriteString("login", "password", QStringLiteral("{VSP1}not base64 at all!")));
    QCOMPARE(ReadPassword(ini), QString());
    QVERIFY(ini.WriteString("login", "password", QStringLiteral("{VSP1}")));
    QCOMPARE(ReadPassword(ini), QString());
    // The marker followed by just the last 20 characters of a valid value must also read as empty.
    QVERIFY(ini.WriteString("login", "password", QStringLiteral("{VSP1}") + stored.right(20)));
    QCOMPARE(ReadPassword(ini), QString());
}

void TestSettingsFile::passwordOfAnEarlierVersionIsProtectedAnew()
{
    // The key an earlier version made, and a password it protected with it.
    const QString ownKeyFile = SecretKeyFilePath();
    // The earlier key goes in a folder of its own, apart from the key file the other tests use.
    const QString earlierKeyFile = dir->filePath(QStringLiteral("earlier-config/password.key"));
    QDir().mkpath(QFileInfo(earlierKeyFile).absolutePath());
    writeBytes(earlierKeyFile, "CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYY=\n");
    SetSecretKeyFileForTesting(earlierKeyFile);
    // The guard puts the test's own key file back even when a failed check returns early.
    const auto restoreKeyFile = qScopeGuard([&] { SetSecretKeyFileForTesting(ownKeyFile); });
    const QByteArray old = "{VSP1}4+E0Bxz4T/bKSxlBEiK7PiIvLNSLeyKUbNBD4iRdRVFthaSm9G32ASXWORqEqe1bmuNcKCpuVw==";
    const QByteArray before = "[login]\nusername=ann\npassword=" + old + "\n[main]\naot=1\n";
    writeBytes(path, before);

    // Read only, the file stays as it is.
    const TIniFile readOnly(path);
    QCOMPARE(ReadPassword(readOnly), QStringLiteral("hunter2"));
    QCOMPARE(readBytes(path), before);

    // Read from a file that can be written, the password is written back in the current form.
    TIniFile ini(path);
    QCOMPARE(ReadPassword(ini), QStringLiteral("hunter2"));
    const QString renewed = ini.ReadString("login", "password", QString());
    QVERIFY(renewed.startsWith(QLatin1String(SecretMarker)));
    // The rewritten value carries the marker but no longer counts as the earlier form.
    QVERIFY(!IsOldProtectedSecret(renewed));
    QCOMPARE(ini.ReadString("login", "username", QString()), QStringLiteral("ann"));
    QCOMPARE(ini.ReadBool("main", "aot", false), true);
    QVERIFY(!readBytes(path).contains("hunter2"));
    // Once: the current form is left as it is.
    QCOMPARE(ReadPassword(ini), QStringLiteral("hunter2"));
    // A second read does not protect the value anew; the stored text stays the same.
    QCOMPARE(ini.ReadString("login", "password", QString()), renewed);
    QCOMPARE(ReadPassword(TIniFile(path)), QStringLiteral("hunter2"));

    // An earlier value that cannot be read is kept as it stands.
    QByteArray changed = old;
    // Puts 'A' at position 10, or 'B' if 'A' is already there, so the value always changes.
    changed[10] = changed.at(10) == 'A' ? 'B' : 'A';
    const QByteArray broken = "[login]\npassword=" + changed + "\n";
    writeBytes(path, broken);
    TIniFile brokenIni(path);
    // An earlier value that fails to read gives empty and is not rewritten.
    QCOMPARE(ReadPassword(brokenIni), QString());
    QCOMPARE(readBytes(path), broken);
}

void TestSettingsFile::passwordFromAnotherKeyReadsEmpty()
{
    TIniFile ini(path);
    QVERIFY(WritePassword(ini, QStringLiteral("other user's")));
    const QString ownKeyFile = SecretKeyFilePath();
    // A key file path in another folder, used in place of the one the password was protected with.
    SetSecretKeyFileForTesting(dir->filePath(QStringLiteral("another-user/password.key")));
    // Under that key the password reads as empty.
    QCOMPARE(ReadPassword(ini), QString());
    SetSecretKeyFileForTesting(ownKeyFile);
    // With the first key back, the same stored text reads again, so nothing in the file was
    // changed.
    QCOMPARE(ReadPassword(ini), QStringLiteral("other user's"));
}

void TestSettingsFile::keyFileIsPrivate()
{
    TIniFile ini(path);
    // Storing a password is what brings the key file into being here.
    QVERIFY(WritePassword(ini, QStringLiteral("pw")));
    const QString keyFile = SecretKeyFilePath();
    QVERIFY(keyFile.startsWith(dir->path()));
    QVERIFY(QFileInfo::exists(keyFile));
#ifndef Q_OS_WIN
    // The key file must be readable and writable by its owner only; the User flags are masked out
    // as above.
    QCOMPARE(QFile::permissions(keyFile) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
#endif
}

void TestSettingsFile::passwordThatCannotBeProtectedIsNotStored()
{
    // No key can be made: the key file's folder would have to be inside a plain file.
    const QByteArray before("[login]\nusername=ann\npassword=old\n");
    writeBytes(path, before);
    const QString ownKeyFile = SecretKeyFilePath();
    // A plain file whose name the key file path then uses as a folder, so the key file cannot be
    // created.
    const QString blocker = dir->filePath(QStringLiteral("blocker"));
    writeBytes(blocker, "a file, not a folder");
    SetSecretKeyFileForTesting(blocker + QStringLiteral("/vistrella/password.key"));
    TIniFile ini(path);
    // Without a key, the write is refused rather than falling back to clear text.
    QVERIFY(!WritePassword(ini, QStringLiteral("new secret")));
    // The own key file is put back before the checks, so a failing check does not leave the
    // blocker path in place.
    SetSecretKeyFileForTesting(ownKeyFile);
    QCOMPARE(readBytes(path), before);  // neither the clear text nor anything else
    // The old clear-text value still reads as before.
    QCOMPARE(ReadPassword(ini), QStringLiteral("old"));
}

void TestSettingsFile::passwordIntoUnwritableFileFails()
{
    // The settings file would lie in a folder that does not exist.
    TIniFile ini(QFileInfo(path).absolutePath() + QStringLiteral("/missing/vistrella.ini"));
    QVERIFY(!WritePassword(ini, QStringLiteral("pw")));
    // Nothing was stored, so the read gives empty.
    QCOMPARE(ReadPassword(ini), QString());
}

// ---------------------------------------------------------------- the hosts

void TestSettingsFile::hostDefaults()
{
    // cleanup resets the hosts after each test, so these are the built-in values.
    const SiteHosts &h = Hosts();
    QCOMPARE(h.YouTubeHost, QStringLiteral("www.youtube.com"));
    QCOMPARE(h.GoogleVideoHost, QStringLiteral("video.google.com"));
    QCOMPARE(h.GoogleVideoMarker, QStringLiteral("video.google"));
    QCOMPARE(h.GoogleVideoDownloadHost, QStringLiteral("vp.video.google.com"));
    QCOMPARE(h.DailymotionHost, QStringLiteral("www.dailymotion.com"));
    QCOMPARE(h.GubaWebHost, QStringLiteral("www.guba.com"));
    QCOMPARE(h.GubaDomain, QStringLiteral("guba.com"));
    QCOMPARE(h.GubaFreeHost, QStringLiteral("free.guba.com"));
    QCOMPARE(h.GubaFreeMarker, QStringLiteral("free.guba"));
    QCOMPARE(h.Stage6SiteHost, QStringLiteral("stage6.divx.com"));
    QCOMPARE(h.Stage6SiteMarker, QStringLiteral("stage6.divx"));
    QCOMPARE(h.Stage6MediaHost, QStringLiteral("video.stage6.com"));
    QCOMPARE(h.Stage6MediaMarker, QStringLiteral("video.stage6"));
    QCOMPARE(h.Stage6ImageHost, QStringLiteral("images.stage6.com"));
    QCOMPARE(h.PodnixHost, QStringLiteral("www.podnix.com"));
    QCOMPARE(h.PodnixBetaHost, QStringLiteral("beta.podnix.com"));
    QCOMPARE(h.PodnixDomain, QStringLiteral("podnix.com"));
    QCOMPARE(h.JooxDomain, QStringLiteral("joox.net"));
    QCOMPARE(h.VeohDomain, QStringLiteral("veoh.com"));
    QCOMPARE(h.LinkServiceHost, QStringLiteral("keepvid.com"));
    QCOMPARE(h.ServiceHost, QStringLiteral("www.vistrella.net"));
    QCOMPARE(h.serviceRoot, QStringLiteral("http://www.vistrella.net"));
    // The free functions return the same values as the fields of Hosts().
    QCOMPARE(serviceRoot(), h.serviceRoot);
    QCOMPARE(YouTubeHost(), h.YouTubeHost);

    // A file without [hosts] (or no file at all) gives the same.
    LoadSiteHosts(TIniFile(path));
    QCOMPARE(Hosts().serviceRoot, QStringLiteral("http://www.vistrella.net"));
    QCOMPARE(Hosts().Stage6MediaMarker, QStringLiteral("video.stage6"));
}

void TestSettingsFile::hostsOverriddenFromIni()
{
    // A YouTubeHost under [main] must be ignored; only [hosts] counts there. Key names match in
    // any case, as youtubehost shows.
    writeBytes(path, "[main]\nYouTubeHost=not.here\n"
                     "[hosts]\n"
                     "youtubehost=127.0.0.1:8081\n"
                     "Stage6MediaHost=media.test.example\n"
                     "Stage6MediaMarker=custom-marker\n"
                     "LinkServiceHost=localhost:9000\n"
                     "serviceRoot=http://127.0.0.1:8080/\n");
    LoadSiteHosts(TIniFile(path));
    const SiteHosts &h = Hosts();
    QCOMPARE(h.YouTubeHost, QStringLiteral("127.0.0.1:8081"));
    QCOMPARE(YouTubeHost(), QStringLiteral("127.0.0.1:8081"));
    QCOMPARE(h.Stage6MediaHost, QStringLiteral("media.test.example"));
    QCOMPARE(h.Stage6MediaMarker, QStringLiteral("custom-marker"));
    QCOMPARE(h.LinkServiceHost, QStringLiteral("localhost:9000"));
    // The trailing slash is dropped from serviceRoot, so adding "/version.txt" gives a single
    // slash.
    QCOMPARE(h.serviceRoot, QStringLiteral("http://127.0.0.1:8080"));
    QCOMPARE(serviceRoot() + QStringLiteral("/version.txt"),
             QStringLiteral("http://127.0.0.1:8080/version.txt"));
    // The rest keep their defaults.
    QCOMPARE(h.GoogleVideoHost, QStringLiteral("video.google.com"));
    QCOMPARE(h.GoogleVideoMarker, QStringLiteral("video.google"));
    QCOMPARE(h.PodnixDomain, QStringLiteral("podnix.com"));

    // Loading again from a file without overrides forgets them.
    writeBytes(path, "[hosts]\n");
    // Loading again starts from the defaults, so overrides from the earlier load do not stay.
    LoadSiteHosts(TIniFile(path));
    QCOMPARE(Hosts().YouTubeHost, QStringLiteral("www.youtube.com"));
    QCOMPARE(Hosts().serviceRoot, QStringLiteral("http://www.vistrella.net"));
}

void TestSettingsFile::markerFollowsOverriddenHost()
{
    // Only hosts are overridden. The markers are derived from them, for example
    // "video.google.test:8080" loses its port and its last label and becomes "video.google".
    writeBytes(path, "[hosts]\nGoogleVideoHost=video.google.test:8080\nGubaFreeHost=127.0.0.1:81\n"
                     "Stage6SiteHost=stage6.example.org\n");
    LoadSiteHosts(TIniFile(path));
    QCOMPARE(Hosts().GoogleVideoMarker, QStringLiteral("video.google"));
    QCOMPARE(Hosts().GubaFreeMarker, QStringLiteral("127.0.0.1"));
    QCOMPARE(Hosts().Stage6SiteMarker, QStringLiteral("stage6.example"));
    // Stage6MediaHost was not overridden, so its marker keeps the default.
    QCOMPARE(Hosts().Stage6MediaMarker, QStringLiteral("video.stage6"));
}

void TestSettingsFile::serviceRootFromServiceHost()
{
    writeBytes(path, "[hosts]\nServiceHost=127.0.0.1:8123\n");
    LoadSiteHosts(TIniFile(path));
    QCOMPARE(Hosts().ServiceHost, QStringLiteral("127.0.0.1:8123"));
    QCOMPARE(Hosts().serviceRoot, QStringLiteral("http://127.0.0.1:8123"));
    // serviceRoot wins over ServiceHost.
    writeBytes(path, "[hosts]\nServiceHost=127.0.0.1:8123\nserviceRoot=https://service.test\n");
    LoadSiteHosts(TIniFile(path));
    // An explicit serviceRoot is used as it stands, here with https.
    QCOMPARE(Hosts().serviceRoot, QStringLiteral("https://service.test"));
}

void TestSettingsFile::emptyOverrideKeepsDefault()
{
    // Empty values and a value of blanks only count as not set.
    writeBytes(path, "[hosts]\nYouTubeHost=\nserviceRoot=  \nGoogleVideoMarker=\n");
    LoadSiteHosts(TIniFile(path));
    QCOMPARE(Hosts().YouTubeHost, QStringLiteral("www.youtube.com"));
    QCOMPARE(Hosts().serviceRoot, QStringLiteral("http://www.vistrella.net"));
    QCOMPARE(Hosts().GoogleVideoMarker, QStringLiteral("video.google"));
}

// The port after the host is dropped first, then a trailing dot, then the last label. For example,
// "stage6.divx.com." loses its dot and then ".com". Names with one label, IPv4 addresses and bare
// IPv6 addresses stay whole, bracketed IPv6 keeps its brackets, and empty stays empty.
void TestSettingsFile::hostWithoutTopLevelDomain_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("marker");
    QTest::newRow("google") << "video.google.com" << "video.google";
    QTest::newRow("guba free") << "free.guba.com" << "free.guba";
    QTest::newRow("port") << "video.stage6.com:8080" << "video.stage6";
    QTest::newRow("trailing dot") << "stage6.divx.com." << "stage6.divx";
    QTest::newRow("one label") << "localhost" << "localhost";
    QTest::newRow("one label port") << "localhost:80" << "localhost";
    QTest::newRow("ipv4") << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("ipv4 port") << "127.0.0.1:8080" << "127.0.0.1";
    QTest::newRow("ipv6") << "[::1]:8080" << "[::1]";
    QTest::newRow("bare ipv6") << "::1" << "::1";
    QTest::newRow("empty") << "" << "";
}

void TestSettingsFile::hostWithoutTopLevelDomain()
{
    QFETCH(QString, host);
    QFETCH(QString, marker);
    QCOMPARE(HostWithoutTopLevelDomain(host), marker);
}

// Builds main with a QCoreApplication, so the tests run without any GUI.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
