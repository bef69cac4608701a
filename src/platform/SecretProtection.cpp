#include "platform/SecretProtection.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 16;
constexpr int TagSize = 32;

// ---------------------------------------------------------------- settings of the key store

struct StoreSettings {
    QString keyFileForTesting;
    QString busForTesting;
};

QMutex &storeMutex()
{
    static QMutex mutex;
    return mutex;
}

StoreSettings &storeSettings()
{
    static StoreSettings settings;
    return settings;
}

QString keyFileFromEnvironment()
{
    return qEnvironmentVariable("VISTRELLA_SECRET_KEY_FILE");
}

bool secretServiceWanted()
{
    const StoreSettings &s = storeSettings();
    if (!s.busForTesting.isEmpty())
        return true;
    return s.keyFileForTesting.isEmpty() && keyFileFromEnvironment().isEmpty();
}

QString keyFilePath()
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

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(generator->generate() & 0xFF);
    return bytes;
}

void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

// ---------------------------------------------------------------- the key file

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
    return key.toBase64() + '\n';
}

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
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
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
    const QByteArray text = encodeKey(key);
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

// The key file's key, made when there is none.
QByteArray keyFileKeyCreating()
{
    const QString path = keyFilePath();
    QByteArray key = readKeyFile(path);
    if (!key.isEmpty())
        return key;
    const bool exists = QFileInfo::exists(path);  // exists but holds no key: replace it
    QByteArray fresh = randomBytes(KeySize);
    if (createKeyFile(path, fresh, exists))
        return fresh;
    return readKeyFile(path);  // another process may have made it meanwhile
}

// ---------------------------------------------------------------- the Secret Service

struct SecretValue {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace

Q_DECLARE_METATYPE(SecretValue)

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const SecretValue &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SecretValue &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using StringMap = QMap<QString, QString>;

const QString ServiceName = QStringLiteral("org.freedesktop.secrets");
const QString ServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString ServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString CollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString ItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString SessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString NoObject = QStringLiteral("/");
constexpr int CallTimeoutMs = 5000;

StringMap keyAttributes()
{
    StringMap attributes;
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("net.vistrella.PasswordKey"));
    attributes.insert(QStringLiteral("application"), QStringLiteral("vistrella"));
    return attributes;
}

void registerTypes()
{
    static bool done = false;
    if (done)
        return;
    qDBusRegisterMetaType<SecretValue>();
    qDBusRegisterMetaType<StringMap>();
    done = true;
}

QDBusConnection secretBus()
{
    const QString address = storeSettings().busForTesting;
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    const QString name = QStringLiteral("vistrella-secret-service-") + address;
    QDBusConnection existing(name);
    if (existing.isConnected())
        return existing;
    return QDBusConnection::connectToBus(address, name);
}

// A conversation with the Secret Service: one session with the "plain" algorithm (the
// secret travels over the user's own session bus, as libsecret's fallback does).
class SecretService
{
public:
    explicit SecretService(const QDBusConnection &bus)
        : bus_(bus)
    {
        registerTypes();
    }

    ~SecretService()
    {
        if (!session_.path().isEmpty())
            call(session_.path(), SessionInterface, QStringLiteral("Close"), {});
    }

    bool available()
    {
        if (!bus_.isConnected() || !bus_.interface())
            return false;
        if (bus_.interface()->isServiceRegistered(ServiceName))
            return true;
        const QDBusMessage reply = bus_.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("ListActivatableNames")),
            QDBus::Block, CallTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toStringList().contains(ServiceName);
    }

    // All keys the service holds for this program. False when the service failed (then
    // no new key must be made there); true with no keys when it has none.
    bool findKeys(QList<QByteArray> *keys)
    {
        const QDBusMessage search = call(ServicePath, ServiceInterface,
                                         QStringLiteral("SearchItems"),
                                         {QVariant::fromValue(keyAttributes())});
        if (!isReply(search, 2))
            return false;
        QList<QDBusObjectPath> items =
            qdbus_cast<QList<QDBusObjectPath>>(search.arguments().at(0));
        const QList<QDBusObjectPath> locked =
            qdbus_cast<QList<QDBusObjectPath>>(search.arguments().at(1));
        if (!locked.isEmpty())
            items += unlockWithoutPrompt(locked);
        if (items.isEmpty())
            return locked.isEmpty();  // only locked keys: the service cannot be used now
        if (!openSession())
            return false;
        for (const QDBusObjectPath &item : std::as_const(items)) {
            const QDBusMessage reply =
                call(item.path(), ItemInterface, QStringLiteral("GetSecret"),
                     {QVariant::fromValue(session_)});
            if (!isReply(reply, 1))
                continue;
            SecretValue secret = qdbus_cast<SecretValue>(reply.arguments().at(0));
            const QByteArray key = decodeKey(secret.value);
            wipe(secret.value);
            if (!key.isEmpty() && !keys->contains(key))
                keys->append(key);
        }
        return true;
    }

    // Stores a key as a new item of the default collection, without any prompt.
    bool storeKey(const QByteArray &key)
    {
        const QDBusMessage alias = call(ServicePath, ServiceInterface,
                                        QStringLiteral("ReadAlias"),
                                        {QStringLiteral("default")});
        if (!isReply(alias, 1))
            return false;
        const QString collection =
            qdbus_cast<QDBusObjectPath>(alias.arguments().at(0)).path();
        if (collection.isEmpty() || collection == NoObject || !openSession())
            return false;
        // A locked collection is tried again once if it can be unlocked without asking.
        CreateResult result = createItem(collection, key);
        if (result == CreateResult::Locked
            && !unlockWithoutPrompt({QDBusObjectPath(collection)}).isEmpty())
            result = createItem(collection, key);
        return result == CreateResult::Created;
    }

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(ServiceName, path, interface, method);
        message.setArguments(arguments);
        return bus_.call(message, QDBus::Block, CallTimeoutMs);
    }

    static bool isReply(const QDBusMessage &reply, int argumentCount)
    {
        return reply.type() == QDBusMessage::ReplyMessage
            && reply.arguments().size() >= argumentCount;
    }

    bool openSession()
    {
        if (!session_.path().isEmpty())
            return true;
        const QDBusMessage reply =
            call(ServicePath, ServiceInterface, QStringLiteral("OpenSession"),
                 {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (!isReply(reply, 2))
            return false;
        const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1));
        if (session.path().isEmpty() || session.path() == NoObject)
            return false;
        session_ = session;
        return true;
    }

    // The objects that could be unlocked without asking the person.
    QList<QDBusObjectPath> unlockWithoutPrompt(const QList<QDBusObjectPath> &objects)
    {
        const QDBusMessage reply = call(ServicePath, ServiceInterface, QStringLiteral("Unlock"),
                                        {QVariant::fromValue(objects)});
        if (!isReply(reply, 2))
            return {};
        return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    }

    enum class CreateResult { Created, Locked, Failed };

    CreateResult createItem(const QString &collection, const QByteArray &key)
    {
        QVariantMap properties;
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"),
                          QStringLiteral("Vistrella password protection key"));
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                          QVariant::fromValue(keyAttributes()));
        SecretValue secret;
        secret.session = session_;
        secret.value = key.toBase64();
        secret.contentType = QStringLiteral("text/plain");
        const QDBusMessage reply =
            call(collection, CollectionInterface, QStringLiteral("CreateItem"),
                 {properties, QVariant::fromValue(secret), false});
        wipe(secret.value);
        if (reply.type() == QDBusMessage::ErrorMessage
            && reply.errorName() == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
            return CreateResult::Locked;
        if (!isReply(reply, 2))
            return CreateResult::Failed;
        const QString item = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
        if (item.isEmpty() || item == NoObject)
            return CreateResult::Failed;  // "/" with a prompt: not without asking the person
        return CreateResult::Created;
    }

    QDBusConnection bus_;
    QDBusObjectPath session_;
};

// The keys of the Secret Service, remembered for the program's life once found.
QList<QByteArray> &cachedServiceKeys()
{
    static QList<QByteArray> keys;
    return keys;
}

// Keys the Secret Service holds for us; *failed is set when no Secret Service can be used
// (none runs, it failed, or its keys are locked), so that no new key is made there.
QList<QByteArray> serviceKeys(SecretService &service, bool *failed)
{
    *failed = false;
    if (!cachedServiceKeys().isEmpty())
        return cachedServiceKeys();
    QList<QByteArray> keys;
    if (!service.available() || !service.findKeys(&keys)) {
        *failed = true;
        return {};
    }
    cachedServiceKeys() = keys;
    return keys;
}

// The key new values are protected with; made (and stored) when there is none.
QByteArray primaryKey()
{
    if (secretServiceWanted()) {
        SecretService service(secretBus());
        bool failed = false;
        const QList<QByteArray> keys = serviceKeys(service, &failed);
        if (!keys.isEmpty())
            return keys.constFirst();
        if (!failed) {
            // The service runs and has no key: take over the key file's key, or make one.
            QByteArray key = readKeyFile(keyFilePath());
            const bool fromFile = !key.isEmpty();
            if (!fromFile)
                key = randomBytes(KeySize);
            if (service.storeKey(key)) {
                cachedServiceKeys() = {key};
                return key;
            }
            if (fromFile)
                return key;
        }
    }
    return keyFileKeyCreating();
}

// Every key a stored value may have been protected with; none is made here.
QList<QByteArray> candidateKeys()
{
    QList<QByteArray> keys;
    if (secretServiceWanted()) {
        SecretService service(secretBus());
        bool failed = false;
        keys = serviceKeys(service, &failed);
    }
    const QByteArray fileKey = readKeyFile(keyFilePath());
    if (!fileKey.isEmpty() && !keys.contains(fileKey))
        keys.append(fileKey);
    return keys;
}

// ---------------------------------------------------------------- the protection

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray encryptionKey(const QByteArray &key)
{
    return hmac(key, QByteArrayLiteral("vistrella password encryption"));
}

QByteArray authenticationKey(const QByteArray &key)
{
    return hmac(key, QByteArrayLiteral("vistrella password authentication"));
}

// XORs the text with the keystream of the nonce (the same call encrypts and decrypts).
QByteArray applyKeystream(const QByteArray &key, const QByteArray &nonce,
                          const QByteArray &text)
{
    const QByteArray streamKey = encryptionKey(key);
    QByteArray out = text;
    quint32 counter = 0;
    for (qsizetype offset = 0; offset < out.size(); offset += 32, ++counter) {
        char counterBytes[4];
        qToBigEndian(counter, counterBytes);
        const QByteArray block = hmac(streamKey, nonce + QByteArray(counterBytes, 4));
        for (qsizetype i = 0; i < 32 && offset + i < out.size(); ++i)
            out[offset + i] = char(out.at(offset + i) ^ block.at(i));
    }
    return out;
}

QByteArray tagOf(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipher)
{
    return hmac(authenticationKey(key), QByteArray(SecretMarker) + nonce + cipher);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

bool IsProtectedSecret(const QString &stored)
{
    return stored.startsWith(QLatin1String(SecretMarker));
}

QString ProtectSecret(const QString &clear)
{
    if (clear.isEmpty())
        return QString();
    QMutexLocker lock(&storeMutex());
    const QByteArray key = primaryKey();
    if (key.size() != KeySize)
        return QString();
    const QByteArray nonce = randomBytes(NonceSize);
    QByteArray plain = clear.toUtf8();
    const QByteArray cipher = applyKeystream(key, nonce, plain);
    wipe(plain);
    const QByteArray packed = nonce + cipher + tagOf(key, nonce, cipher);
    return QLatin1String(SecretMarker) + QString::fromLatin1(packed.toBase64());
}

QString UnprotectSecret(const QString &stored)
{
    if (!IsProtectedSecret(stored))
        return stored;  // an old clear-text value
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(qstrlen(SecretMarker))).trimmed().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        return QString();
    const QByteArray &packed = decoded.decoded;
    const QByteArray nonce = packed.left(NonceSize);
    const QByteArray cipher = packed.mid(NonceSize, packed.size() - NonceSize - TagSize);
    const QByteArray tag = packed.right(TagSize);

    QMutexLocker lock(&storeMutex());
    const QList<QByteArray> keys = candidateKeys();
    for (const QByteArray &key : keys) {
        if (!sameBytes(tagOf(key, nonce, cipher), tag))
            continue;
        QByteArray plain = applyKeystream(key, nonce, cipher);
        const QString clear = QString::fromUtf8(plain);
        wipe(plain);
        return clear;
    }
    return QString();
}

QString SecretKeyFilePath()
{
    QMutexLocker lock(&storeMutex());
    return keyFilePath();
}

void SetSecretKeyFileForTesting(const QString &path)
{
    QMutexLocker lock(&storeMutex());
    storeSettings().keyFileForTesting = path;
    cachedServiceKeys().clear();
}

void SetSecretServiceBusForTesting(const QString &busAddress)
{
    QMutexLocker lock(&storeMutex());
    storeSettings().busForTesting = busAddress;
    cachedServiceKeys().clear();
}
