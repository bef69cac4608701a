#include "platform/SecretKeyStore.h"

#include "platform/EarlierSecretServiceKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>
#include <sodium.h>

namespace SecretKeyStore {
namespace {

// The keychain entry of the key.
const QString KeychainService = QStringLiteral("vistrella");
const QString KeychainEntry = QStringLiteral("password-key");

// A keychain may answer slowly (a keyring being unlocked, a wallet opening); past this
// the key file stands in rather than leaving the program hanging.
constexpr int KeychainWaitMs = 10000;

struct StoreSettings {
    QString keyFileForTesting;
    bool keychainForTesting = false;
};

StoreSettings &storeSettings()
{
    static StoreSettings settings;
    return settings;
}

// The keychain's key once found (or stored), for the program's life.
QByteArray &cachedKeychainKey()
{
    static QByteArray key;
    return key;
}

// Set once the keychain could not be used (it failed, or the person dismissed its
// question): the key file serves for the rest of the run, and nobody is asked again.
bool &keychainGivenUp()
{
    static bool givenUp = false;
    return givenUp;
}

// Keys of earlier versions' Secret Service items, once found.
QList<QByteArray> &cachedEarlierKeys()
{
    static QList<QByteArray> keys;
    return keys;
}

QString keyFileFromEnvironment()
{
    return qEnvironmentVariable("VISTRELLA_SECRET_KEY_FILE");
}

// Tests that name a key file use it alone, unless they turn the keychain on as well.
bool systemStoresAllowed()
{
    const StoreSettings &s = storeSettings();
    if (s.keychainForTesting)
        return true;
    return s.keyFileForTesting.isEmpty() && keyFileFromEnvironment().isEmpty();
}

bool keychainWanted()
{
    return systemStoresAllowed() && !keychainGivenUp();
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(count));
    return bytes;
}

QByteArray decodeKey(const QByteArray &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != KeySize)
        return QByteArray();
    return decoded.decoded;
}

QByteArray encodeKey(const QByteArray &key)
{
    return key.toBase64();
}

// ---------------------------------------------------------------- the key file

// The key in the key file; empty when there is none or it is not a key.
QByteArray readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray key = decodeKey(file.read(4096));
    if (!key.isEmpty()) {
        const QFile::Permissions privateOnly = QFile::ReadOwner | QFile::WriteOwner;
        if ((file.permissions() & ~(privateOnly | QFile::ReadUser | QFile::WriteUser)) != 0)
            file.setPermissions(privateOnly);  // tighten a loosened file; failure ignored
    }
    return key;
}

// Makes the key file's folder (0700 for a folder made here).
bool makeKeyFolder(const QString &path)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    if (folder.exists())
        return true;
    const QString folderPath = folder.absolutePath();
    if (!QDir().mkpath(folderPath))
        return false;
    QFile::setPermissions(folderPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Writes a key file that no one else can read: the bytes go to a new file created with
// mode 0600, which is then renamed to the key file's name. Returns false when the file
// could not be made, or when another process made a key file first (the caller reads that).
bool createKeyFile(const QString &path, const QByteArray &key, bool replaceExisting)
{
    if (!makeKeyFolder(path))
        return false;
    const QString temporary =
        path + QStringLiteral(".new-%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                             QLatin1Char('0'));
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFile::ReadOwner | QFile::WriteOwner))
        return false;
    const QByteArray text = encodeKey(key) + '\n';
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(temporary);
        return false;
    }
    if (replaceExisting)
        QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// The key file's key; when there is none, the given key (or a new one) is written there.
QByteArray keyFileKeyCreating(const QByteArray &wanted = QByteArray())
{
    const QString path = KeyFilePath();
    const QByteArray key = readKeyFile(path);
    if (!key.isEmpty())
        return key;
    const bool exists = QFileInfo::exists(path);  // exists but holds no key: replace it
    const QByteArray fresh = wanted.size() == KeySize ? wanted : randomBytes(KeySize);
    if (createKeyFile(path, fresh, exists))
        return fresh;
    return readKeyFile(path);  // another process may have made it meanwhile
}

// ---------------------------------------------------------------- the keychain

// Runs a keychain job, waiting for its end at most KeychainWaitMs. The job is given up
// (left to end and delete itself) when it takes longer; then false.
template <class KeychainJob>
bool runJob(std::unique_ptr<KeychainJob> &job)
{
    if (!QCoreApplication::instance())
        return false;  // the keychain's jobs need an event loop
    job->setAutoDelete(false);
    QEventLoop loop;
    QTimer patience;
    patience.setSingleShot(true);
    bool ended = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
    patience.start(KeychainWaitMs);
    job->start();
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ended) {
        job->setAutoDelete(true);
        job.release();
    }
    return ended;
}

enum class Lookup { Found, Missing, Failed };

// The keychain's key. Missing only when the keychain answered that it holds none, so
// that a new key is never put into a keychain that merely could not be read.
Lookup readKeychainKey(QByteArray *key)
{
    if (!cachedKeychainKey().isEmpty()) {
        *key = cachedKeychainKey();
        return Lookup::Found;
    }
    auto read = std::make_unique<QKeychain::ReadPasswordJob>(KeychainService);
    read->setKey(KeychainEntry);
    if (!runJob(read))
        return Lookup::Failed;
    if (read->error() == QKeychain::EntryNotFound)
        return Lookup::Missing;
    if (read->error() != QKeychain::NoError)
        return Lookup::Failed;
    QByteArray text = read->textData().toLatin1();
    *key = decodeKey(text);
    sodium_memzero(text.data(), size_t(text.size()));
    if (key->isEmpty())
        return Lookup::Failed;  // not a key of ours: leave it, use the key file
    cachedKeychainKey() = *key;
    return Lookup::Found;
}

// Stores the key in the keychain. Only a key that reads back counts as stored: a keychain
// can report success for a write that a dismissed prompt never let happen.
bool writeKeychainKey(const QByteArray &key)
{
    auto write = std::make_unique<QKeychain::WritePasswordJob>(KeychainService);
    write->setKey(KeychainEntry);
    write->setTextData(QString::fromLatin1(encodeKey(key)));
    if (!runJob(write) || write->error() != QKeychain::NoError)
        return false;
    QByteArray stored;
    cachedKeychainKey().clear();
    if (readKeychainKey(&stored) == Lookup::Found && stored == key)
        return true;
    cachedKeychainKey().clear();
    return false;
}

} // namespace

QString KeyFilePath()
{
    const StoreSettings &s = storeSettings();
    if (!s.keyFileForTesting.isEmpty())
        return s.keyFileForTesting;
    const QString fromEnvironment = keyFileFromEnvironment();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vistrella/password.key");
}

QByteArray PrimaryKey()
{
    if (keychainWanted()) {
        QByteArray key;
        switch (readKeychainKey(&key)) {
        case Lookup::Found:
            return key;
        case Lookup::Missing: {
            // The keychain works and has no key: take over the key file's key, or make one.
            key = readKeyFile(KeyFilePath());
            const bool fromFile = !key.isEmpty();
            if (!fromFile)
                key = randomBytes(KeySize);
            if (writeKeychainKey(key))
                return key;
            keychainGivenUp() = true;
            if (fromFile)
                return key;
            // The keychain refused it (or is still busy with it): the same key goes into
            // the key file, so values are readable whichever store ends up holding it.
            return keyFileKeyCreating(key);
        }
        case Lookup::Failed:
            keychainGivenUp() = true;
            break;
        }
    }
    return keyFileKeyCreating();
}

QList<QByteArray> KnownKeys()
{
    QList<QByteArray> keys;
    QByteArray keychainKey;
    if (keychainWanted()) {
        const Lookup lookup = readKeychainKey(&keychainKey);
        if (lookup == Lookup::Found)
            keys.append(keychainKey);
        else if (lookup == Lookup::Failed)
            keychainGivenUp() = true;
    }
    const QByteArray fileKey = readKeyFile(KeyFilePath());
    if (!fileKey.isEmpty() && !keys.contains(fileKey))
        keys.append(fileKey);
    return keys;
}

QList<QByteArray> EarlierKeys()
{
    if (!systemStoresAllowed())
        return {};
    if (cachedEarlierKeys().isEmpty())
        cachedEarlierKeys() = EarlierSecretServiceKeys();
    return cachedEarlierKeys();
}

void SetKeyFileForTesting(const QString &path)
{
    storeSettings().keyFileForTesting = path;
    cachedKeychainKey().clear();
    cachedEarlierKeys().clear();
    keychainGivenUp() = false;
}

void SetKeychainForTesting(bool on)
{
    storeSettings().keychainForTesting = on;
    cachedKeychainKey().clear();
    cachedEarlierKeys().clear();
    keychainGivenUp() = false;
}

} // namespace SecretKeyStore
