// Protection of the stored password: the protected form, the
// private key file, and the key kept in a Secret Service (a stand-in service on a private
// D-Bus daemon that the test starts).
#include "platform/SecretProtection.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWaitCondition>

namespace {

using StringMap = QMap<QString, QString>;

// Mirrors the Secret Service secret structure (o, ay, ay, s): session path, algorithm parameters,
// secret bytes and content type. The field order must match the two stream operators below, since
// D-Bus structures are read by position.
struct FakeSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace

// Lets QVariant hold the struct so that qdbus_cast and QVariant::fromValue work on it; the D-Bus
// marshalling itself also needs the qDBusRegisterMetaType call in initTestCase.
Q_DECLARE_METATYPE(FakeSecret)

namespace {

// Writes the four fields as one D-Bus structure in the order session, parameters, value, content
// type, which gives the signature (oayays).
QDBusArgument &operator<<(QDBusArgument &argument, const FakeSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Reads the fields back in exactly the order operator<< writes them; any other order would fail on
// the type mismatch.
const QDBusArgument &operator>>(const QDBusArgument &argument, FakeSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// The answer of GetSecrets: a{o(oayays)}.
using SecretsByItem = QMap<QDBusObjectPath, FakeSecret>;

// Gives an empty array when the file is missing or cannot be opened, so checks can compare
// contents without first testing whether the file exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE records the failure and returns from this helper only, not from the
// test case that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QFile::Permissions ownerAndOthers(const QString &path)
{
    // The User bits describe the user running the check and would duplicate the owner bits, so
    // they are masked out; what is left is owner, group and other bits, for example ReadOwner |
    // WriteOwner | ReadGroup for a 0640 file.
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

QByteArray packedOf(const QString &stored)
{
    // Skips as many characters as the marker has and decodes the rest as Base64, giving the raw
    // bytes of a stored value so tests can inspect or change them.
    return QByteArray::fromBase64(stored.mid(int(qstrlen(SecretMarker))).toLatin1());
}

QString storedOf(const QByteArray &packed)
{
    // Inverse of packedOf: puts the marker before the Base64 of any bytes, so crafted or tampered
    // byte strings can be fed back through UnprotectSecret.
    return QLatin1String(SecretMarker) + QString::fromLatin1(packed.toBase64());
}

QByteArray randomKeyText()
{
    QByteArray key(32, '\0');
    // Each byte is i*37+11 cut to eight bits by the char conversion, for example 11 for i = 0 and
    // 270 - 256 = 14 for i = 7. The 32 bytes become 44 Base64 characters plus a newline, and every
    // call gives the same text, so tests can write it to a key file or keychain item and compare
    // it afterwards.
    for (int i = 0; i < 32; ++i)
        key[i] = char(i * 37 + 11);
    return key.toBase64() + '\n';
}

// ---------------------------------------------------------------- a stand-in Secret Service

// The part of org.freedesktop.Secret.* the program uses, kept in memory.
class FakeSecretService : public QDBusVirtualObject
{
public:
    // One keychain entry: attributes are what SearchItems matches on, secret is what GetSecret and
    // GetSecrets return, and locked keeps the item out of GetSecrets and puts it in the locked
    // list of SearchItems.
    struct Item {
        StringMap attributes;
        QByteArray secret;
        bool locked = false;
    };

    // What the test sets up and looks at (guarded by mutex).
    QMutex mutex;
    // QMap keeps the paths sorted, so items.first() in the tests is the item whose path string
    // sorts lowest.
    QMap<QString, Item> items;        // by object path
    // When false, ReadAlias of "default" answers "/" and CreateItem on the collection fails with
    // NoSuchObject.
    bool hasDefaultCollection = true;
    bool collectionLocked = false;    // CreateItem fails with IsLocked until unlocked
    bool unlockNeedsPrompt = false;   // Unlock answers with a prompt (the person would be asked)
    bool createNeedsPrompt = false;   // CreateItem answers with a prompt
    // Counts CreateItem calls on the collection that reach the locked, prompt or create step,
    // failing ones included; calls refused for a missing collection are not counted.
    int createCalls = 0;
    // Also numbers the session paths, s1 for the first OpenSession after reset, s2 for the next.
    int openSessions = 0;
    // The member name of every call received, held ones included, in arrival order.
    QStringList calls;
    bool holdAnswers = false;         // calls are left unanswered (a service that hangs)
    // Calls kept unanswered while holdAnswers is set, with heldOn naming the connection the error
    // replies must go out on later.
    QList<QDBusMessage> held;
    QString heldOn;

    // Answers the held calls with an error, as a service that gives up at last would.
    void releaseHeldAnswers()
    {
        QMutexLocker lock(&mutex);
        // Cleared first so that any call arriving after the release is answered normally again.
        holdAnswers = false;
        for (const QDBusMessage &message : std::as_const(held))
            QDBusConnection(heldOn).send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QStringLiteral("gave up")));
        held.clear();
    }

    // Puts the service back to an open default collection with no items, so each case starts from
    // the same state.
    void reset()
    {
        QMutexLocker lock(&mutex);
        items.clear();
        hasDefaultCollection = true;
        collectionLocked = false;
        unlockNeedsPrompt = false;
        createNeedsPrompt = false;
        createCalls = 0;
        openSessions = 0;
        calls.clear();
        holdAnswers = false;
        // Restarts item numbering so the first item of each case is again .../i1.
        nextItem_ = 1;
    }

    // Offers no introspection data; clients call the methods directly without looking them up.
    QString introspect(const QString &) const override { return QString(); }

    // Runs on the service thread and holds the mutex for the whole call, so the test thread,
    // reading the fields under the same mutex, never sees a half-done change. Each branch builds
    // one reply from the member name, the object path and the arguments, and the reply is sent at
    // the end. Every message under the registered path is claimed with true, and an unknown member
    // gets an UnknownMethod error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QMutexLocker lock(&mutex);
        const QString member = message.member();
        const QString path = message.path();
        calls.append(member);
        // Only calls on the Secret interfaces are held; calls on any other interface are still
        // answered below.
        if (holdAnswers && message.interface().startsWith(QLatin1String("org.freedesktop.Secret."))) {
            held.append(message);  // answered by releaseHeldAnswers()
            heldOn = connection.name();
            return true;
        }
        const QVariantList args = message.arguments();
        QDBusMessage reply;

        // The first argument names the algorithm; anything other than "plain" is refused, so a
        // client that tries a different algorithm first gets an error.
        if (member == QLatin1String("OpenSession") && args.value(0).toString() != QLatin1String("plain")) {
            // Only the plain algorithm is spoken here; clients fall back to it.
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                             QStringLiteral("algorithm not supported"));
        } else if (member == QLatin1String("OpenSession")) {
            ++openSessions;
            // The plain algorithm has no key-exchange output, so the output is an empty string in
            // a variant, next to the new session path.
            reply = message.createReply(
                {QVariant::fromValue(QDBusVariant(QString())),
                 QVariant::fromValue(QDBusObjectPath(
                     QStringLiteral("/org/freedesktop/secrets/session/s%1").arg(openSessions)))});
        } else if (member == QLatin1String("SearchItems")) {
            // An item matches when every wanted attribute equals its own value, so an empty map
            // matches every item; a missing attribute reads as an empty string and thus matches a
            // wanted empty value.
            const StringMap wanted = qdbus_cast<StringMap>(args.value(0));
            QList<QDBusObjectPath> unlocked;
            QList<QDBusObjectPath> locked;
            for (auto it = items.cbegin(); it != items.cend(); ++it) {
                bool match = true;
                for (auto w = wanted.cbegin(); w != wanted.cend(); ++w)
                    match = match && it->attributes.value(w.key()) == w.value();
                if (match)
                    (it->locked ? locked : unlocked).append(QDBusObjectPath(it.key()));
            }
            reply = message.createReply({QVariant::fromValue(unlocked), QVariant::fromValue(locked)});
        } else if (member == QLatin1String("Unlock")) {
            const QList<QDBusObjectPath> objects = qdbus_cast<QList<QDBusObjectPath>>(args.value(0));
            // Answers with no unlocked objects and the prompt path p1 and changes nothing; the
            // Prompt branch below then completes p1 as dismissed.
            if (unlockNeedsPrompt) {
                reply = message.createReply(
                    {QVariant::fromValue(QList<QDBusObjectPath>()),
                     QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/prompt/p1"))});
            } else {
                // Without a prompt every listed item is unlocked, and so is the collection when
                // either its own path or the default alias is listed. The reply returns all listed
                // objects as unlocked, even unknown ones, with "/" as the prompt, meaning none is
                // needed.
                for (const QDBusObjectPath &object : objects) {
                    if (items.contains(object.path()))
                        items[object.path()].locked = false;
                    if (object.path() == collectionPath() || object.path() == defaultAliasPath())
                        collectionLocked = false;
                }
                reply = message.createReply(
                    {QVariant::fromValue(objects), QVariant::fromValue(QDBusObjectPath("/"))});
            }
        } else if (member == QLatin1String("ReadAlias")) {
            // Only the alias "default" resolves, and only while hasDefaultCollection is set; any
            // other name gives "/", meaning no such collection.
            const QString collection =
                hasDefaultCollection && args.value(0).toString() == QLatin1String("default")
                ? collectionPath()
                : QStringLiteral("/");
            reply = message.createReply({QVariant::fromValue(QDBusObjectPath(collection))});
        } else if (member == QLatin1String("CreateItem")
                   && (path == collectionPath() || path == defaultAliasPath()) && !hasDefaultCollection) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject"),
                                             QStringLiteral("no such collection"));
        } else if (member == QLatin1String("CreateItem")
                   && (path == collectionPath() || path == defaultAliasPath())) {
            ++createCalls;
            // Lockedness is checked before the prompt flag, so a locked collection always gives
            // IsLocked until an Unlock clears collectionLocked.
            if (collectionLocked) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"),
                                                 QStringLiteral("locked"));
            } else if (createNeedsPrompt) {
                // The item path "/" plus the prompt path p2 means nothing is created yet; when the
                // prompt is dismissed no item is ever stored.
                reply = message.createReply(
                    {QVariant::fromValue(QDBusObjectPath("/")),
                     QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/prompt/p2"))});
            } else {
                // Only the Attributes property and the value bytes of the secret are kept; the
                // secret's parameters and content type and the third (replace) argument are not
                // looked at.
                const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(0));
                const FakeSecret secret = qdbus_cast<FakeSecret>(args.value(1));
                Item item;
                item.attributes = qdbus_cast<StringMap>(
                    properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
                item.secret = secret.value;
                // Numbered with the same counter as addKey, so items made by either way never
                // share a path.
                const QString itemPath = collectionPath() + QStringLiteral("/i%1").arg(nextItem_++);
                items.insert(itemPath, item);
                reply = message.createReply({QVariant::fromValue(QDBusObjectPath(itemPath)),
                                             QVariant::fromValue(QDBusObjectPath("/"))});
            }
        } else if (member == QLatin1String("GetSecrets")) {
            // Items that are unknown or locked are skipped instead of failing the call, so the
            // answer may hold fewer entries than were asked for, or none.
            const QList<QDBusObjectPath> wanted = qdbus_cast<QList<QDBusObjectPath>>(args.value(0));
            SecretsByItem secrets;
            for (const QDBusObjectPath &object : wanted) {
                if (!items.contains(object.path()) || items[object.path()].locked)
                    continue;
                FakeSecret secret;
                // The session path is the second argument of GetSecrets, whereas GetSecret on an
                // item takes it as its first.
                secret.session = qdbus_cast<QDBusObjectPath>(args.value(1));
                secret.value = items[object.path()].secret;
                secret.contentType = QStringLiteral("text/plain");
                secrets.insert(object, secret);
            }
            reply = message.createReply({QVariant::fromValue(secrets)});
        } else if (member == QLatin1String("Prompt")) {
            // The person dismisses whatever they are asked.
            reply = message.createReply();
            // The method reply goes out before the Completed signal, and the branch returns early
            // because its reply has already been sent. Completed carries dismissed = true together
            // with the result type of the call that asked: an empty object list for the Unlock
            // prompt p1, or the "/" item for the CreateItem prompt p2.
            connection.send(reply);
            QDBusMessage completed = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
            // The result of a dismissed prompt: no unlocked objects, or no item.
            const QVariant nothing = path.endsWith(QLatin1String("/p1"))
                ? QVariant::fromValue(QList<QDBusObjectPath>())
                : QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
            completed << true << QVariant::fromValue(QDBusVariant(nothing));
            connection.send(completed);
            return true;
        } else if (member == QLatin1String("GetSecret") && items.contains(path)) {
            // GetSecret is only handled on the path of a stored item; a GetSecret on any other
            // path falls through to UnknownMethod.
            const Item &item = items[path];
            if (item.locked) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"),
                                                 QStringLiteral("locked"));
            } else {
                FakeSecret secret;
                secret.session = qdbus_cast<QDBusObjectPath>(args.value(0));
                secret.value = item.secret;
                secret.contentType = QStringLiteral("text/plain");
                reply = message.createReply({QVariant::fromValue(secret)});
            }
        } else if (member == QLatin1String("Close")) {
            // Close is answered on any path, since sessions hold no state here.
            reply = message.createReply();
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             member);
        }
        connection.send(reply);
        return true;
    }

    // CreateItem is accepted on this path and on the default alias, and Unlock treats both as the
    // collection.
    static QString collectionPath() { return QStringLiteral("/org/freedesktop/secrets/collection/login"); }
    static QString defaultAliasPath() { return QStringLiteral("/org/freedesktop/secrets/aliases/default"); }

    // Adds an item as another program run would have left it.
    void addKey(const QByteArray &keyText, bool locked = false)
    {
        QMutexLocker lock(&mutex);
        Item item;
        item.attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("net.vistrella.PasswordKey"));
        item.attributes.insert(QStringLiteral("application"), QStringLiteral("vistrella"));
        item.secret = keyText.trimmed();
        item.locked = locked;
        items.insert(collectionPath() + QStringLiteral("/i%1").arg(nextItem_++), item);
    }

    // Takes away the items an earlier version left.
    void removeEarlierKeys()
    {
        QMutexLocker lock(&mutex);
        // Removes every item whose schema attribute equals that value; items with any other
        // schema, or none, stay.
        items.removeIf([](const auto &entry) {
            return entry.value().attributes.value(QStringLiteral("xdg:schema"))
                == QLatin1String("net.vistrella.PasswordKey");
        });
    }

private:
    // Shared by CreateItem and addKey; reset() sets it back to 1.
    int nextItem_ = 1;
};

// Runs the stand-in service on its own thread and connection, so that the program's blocking
// calls from the main thread are answered.
class ServiceThread : public QThread
{
public:
    ServiceThread(const QString &address, FakeSecretService *service)
        : address_(address)
        , service_(service)
    {
        // The object must live on the service thread so that queued calls such as those in
        // busWithoutServiceFallsBackToTheKeyFile run there, next to its connection.
        service_->moveToThread(this);
    }

    // Blocks until run() has tried to connect and register, then returns whether all three steps
    // worked; the while loop guards against spurious wake-ups.
    bool waitUntilReady()
    {
        QMutexLocker lock(&mutex_);
        while (!done_)
            ready_.wait(&mutex_);
        return ok_;
    }

protected:
    void run() override
    {
        bool ok = false;
        {
            // The named connection is opened on this thread, so its incoming calls are delivered
            // and handled here. The scope drops the local handle before the thread goes on.
            QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-secrets"));
            // Connecting, registering the object tree under /org/freedesktop/secrets and taking
            // the well-known name happen in that order, and the first failure stops the chain.
            ok = bus.isConnected()
                && bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), service_,
                                             QDBusConnection::SubPath)
                && bus.registerService(QStringLiteral("org.freedesktop.secrets"));
        }
        {
            QMutexLocker lock(&mutex_);
            ok_ = ok;
            done_ = true;
            ready_.wakeAll();
        }
        // The event loop only runs after a successful setup; otherwise the thread ends at once and
        // serviceRunning() reports false.
        if (ok)
            exec();
        {
            // Reached after quit(): the name and the object tree are dropped before the named
            // connection is closed.
            QDBusConnection bus(QStringLiteral("fake-secrets"));
            bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/secrets"), QDBusConnection::UnregisterTree);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-secrets"));
        // Detaches the object from the ending thread so the main thread can delete it in
        // cleanupTestCase.
        service_->moveToThread(nullptr);
    }

private:
    QString address_;
    FakeSecretService *service_;
    QMutex mutex_;
    QWaitCondition ready_;
    bool done_ = false;
    bool ok_ = false;
};

// Values an earlier version stored, protected with the key of randomKeyText().
struct OldValue {
    // The stored text as it appears in settings, and the clear text it must give back, which also
    // names the data row.
    const char *stored;
    const char *clear;
};
// Row source for oldValuesStillRead_data; changedOldValuesGiveEmpty and
// keyOfAnEarlierVersionInTheSecretServiceReadsOldValues each use one entry.
const OldValue OldValues[] = {
    {"{VSP1}+9fNqficcpE1ZiF7qSvlbLXLY6qIZpvw5Om0u5TiCXramcgvnlaEDsA4U2uvdTR4tPWDjU/9ykKKyc/0UVN62ZnHgX2/aAU=",
     "from an earlier version"},
    {"{VSP1}4+E0Bxz4T/bKSxlBEiK7PiIvLNSLeyKUbNBD4iRdRVFthaSm9G32ASXWORqEqe1bmuNcKCpuVw==", "hunter2"},
    {"{VSP1}Ki0t+/5uv7h2jJyG3IZG9K2bBh0XlRDZZyHXqO1bxpQFdHg3Fl7LZYeppHNyuAdhmEAmL4A+X4S3irx9ztyboY/d",
     "ünïcødé 密码"},
};

} // namespace

// Turns the Secret Service on for the case, or skips the case where none can run.
#define USE_SECRET_SERVICE()                                                           \
    do {                                                                               \
        if (!serviceRunning())                                                         \
            QSKIP("no dbus-daemon here to run a stand-in Secret Service on");          \
        SetSystemKeyStoreForTesting(true);                                     \
    } while (false)

// QtTest runs the private slots in the order they are declared, with init() before and cleanup()
// after each case, and with a data function running before the case it feeds.
class TestSecretProtection : public QObject
{
    Q_OBJECT

private:
    // One temporary folder for the whole run: it holds the bus configuration, the bus socket and a
    // numbered config folder for each case.
    QTemporaryDir *dir = nullptr;
    QString keyFile;
    // Raised in every init(), so no case finds a key file left by an earlier one.
    int caseNumber = 0;

    // Owned by the test object; deleted in cleanupTestCase after the service thread has stopped.
    QProcess *busDaemon = nullptr;
    // Empty when no private bus could be started; serviceRunning() relies on that.
    QString busAddress;
    FakeSecretService *service = nullptr;
    ServiceThread *serviceThread = nullptr;

    bool startBus();
    bool serviceRunning() const;
    void plantKeychainKey(const QByteArray &keyText, bool locked = false);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // the protected form
    void emptyStaysEmpty();
    void protectedFormCarriesTheMarker();
    void roundTripOfManyLengths();
    void clearTextWithoutMarkerIsReturnedUnchanged_data();
    void clearTextWithoutMarkerIsReturnedUnchanged();
    void eachProtectionIsDifferent();
    void everyChangedByteIsDetected();
    void malformedValuesGiveEmpty_data();
    void malformedValuesGiveEmpty();
    void clearTextIsNowhereOnDisk();
    void oldValuesStillRead_data();
    void oldValuesStillRead();
    void changedOldValuesGiveEmpty();

    // the key file
    void keyFileIsCreatedPrivate();
    void keyFileIsReused();
    void environmentVariableNamesTheKeyFile();
    void brokenKeyFileIsReplaced();
    void loosenedKeyFileIsTightened();
    void unprotectingNeverMakesAKey();
    void defaultKeyFileIsInTheUserConfigFolder();

    // the Secret Service
    void keyIsKeptInTheSecretService();
    void keyOfTheSecretServiceIsUsed();
    void keyFileIsTakenOverByTheSecretService();
    void lockedServiceFallsBackToTheKeyFile();
    void serviceAskingForAPromptFallsBackToTheKeyFile();
    void lockedCollectionThatUnlocksSilentlyIsUsed();
    void lockedCollectionFallsBackToTheKeyFile();
    void keychainThatNeverAnswersFallsBackToTheKeyFile();
    void keyOfAnEarlierVersionInTheSecretServiceReadsOldValues();
    void busWithoutServiceFallsBackToTheKeyFile();
};

// Returns false, and the Secret Service cases are skipped, when dbus-daemon cannot be found,
// configured, started or asked for its address. The daemon listens on a socket inside the
// temporary folder and prints its address on stdout.
bool TestSecretProtection::startBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return false;
    const QString config = dir->filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A bus of our own: no service files, so nothing real can be started on it.
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:path=%1</listen>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(dir->filePath(QStringLiteral("bus")))
                   .toUtf8());
    file.close();
    // Keeps the daemon's diagnostics on stderr, so only the address line is read from stdout.
    busDaemon = new QProcess;
    busDaemon->setProcessChannelMode(QProcess::SeparateChannels);
    busDaemon->start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
    if (!busDaemon->waitForStarted(5000))
        return false;
    QByteArray line;
    // Reads for at most 50 × 100 ms, about five seconds, until a full line has arrived.
    for (int i = 0; i < 50 && !line.contains('\n'); ++i) {
        busDaemon->waitForReadyRead(100);
        line += busDaemon->readAllStandardOutput();
    }
    busAddress = QString::fromUtf8(line.trimmed());
    if (busAddress.isEmpty())
        return false;
    // The service thread is only started once the address is known; the result is whether it
    // managed to register on the bus.
    service = new FakeSecretService;
    serviceThread = new ServiceThread(busAddress, service);
    serviceThread->start();
    return serviceThread->waitUntilReady();
}

bool TestSecretProtection::serviceRunning() const
{
    // True only while the service thread is in its event loop, that is after a successful
    // registration.
    return !busAddress.isEmpty() && serviceThread && serviceThread->isRunning();
}

// Leaves a key in the keychain as an earlier run would have: the program stores one, which
// is then given the wanted key text (and locked with its collection when asked).
void TestSecretProtection::plantKeychainKey(const QByteArray &keyText, bool locked)
{
    // The program must create exactly one item, which is then rewritten in place. It runs after
    // USE_SECRET_SERVICE so that this first protect reaches the service. Counters and the call
    // list are cleared so the case sees only its own calls, and the store is switched on again so
    // the program forgets the key it just found.
    QVERIFY(!ProtectSecret(QStringLiteral("plant a key")).isEmpty());
    {
        QMutexLocker lock(&service->mutex);
        QCOMPARE(service->items.size(), 1);
        FakeSecretService::Item &item = service->items.first();
        item.secret = keyText.trimmed();
        item.locked = locked;
        service->collectionLocked = locked;
        service->createCalls = 0;
        service->calls.clear();
    }
    SetSystemKeyStoreForTesting(true);  // a new run
}

void TestSecretProtection::initTestCase()
{
    // The types must be registered before any message carries them, or the replies of the fake
    // service could not be built.
    qDBusRegisterMetaType<FakeSecret>();
    qDBusRegisterMetaType<StringMap>();
    qDBusRegisterMetaType<SecretsByItem>();
    dir = new QTemporaryDir();
    QVERIFY(dir->isValid());
    // Keeps a key file path from the environment away from the cases that rely on the default or
    // test path.
    qunsetenv("VISTRELLA_SECRET_KEY_FILE");
    // The keychain is reached on the session bus: the private one, never the desktop's.
    if (!startBus()) {
        qWarning("no private D-Bus: the Secret Service cases are skipped");
        // Points at a socket that does not exist, so without a private bus the program reaches no
        // bus at all.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir->filePath("no-bus")));
    } else {
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    }
}

void TestSecretProtection::init()
{
    // Each case has a fresh key file place of its own, in a folder not made yet.
    keyFile = dir->filePath(QStringLiteral("config%1/vistrella/password.key").arg(++caseNumber));
    // A path like config3/vistrella/password.key whose folder does not exist yet; the store starts
    // off and the fake service starts empty in every case.
    SetSecretKeyFileForTesting(keyFile);
    SetSystemKeyStoreForTesting(false);
    if (service)
        service->reset();
}

void TestSecretProtection::cleanup()
{
    // Undoes what environmentVariableNamesTheKeyFile sets, and clears the test path so the next
    // init sets its own.
    qunsetenv("VISTRELLA_SECRET_KEY_FILE");
    SetSystemKeyStoreForTesting(false);
    SetSecretKeyFileForTesting(QString());
}

void TestSecretProtection::cleanupTestCase()
{
    // The thread is stopped first: its run() unregisters and disconnects, and only then are the
    // service, the daemon and finally the folder with its socket and config removed.
    if (serviceThread) {
        serviceThread->quit();
        serviceThread->wait(5000);
        delete serviceThread;
    }
    delete service;
    if (busDaemon) {
        // A polite terminate gets five seconds before kill.
        busDaemon->terminate();
        if (!busDaemon->waitForFinished(5000))
            busDaemon->kill();
        busDaemon->waitForFinished(5000);
        delete busDaemon;
    }
    delete dir;
}

// ---------------------------------------------------------------- the protected form

void TestSecretProtection::emptyStaysEmpty()
{
    // An empty value maps to empty both ways, and no key file is made for it.
    QCOMPARE(ProtectSecret(QString()), QString());
    QCOMPARE(UnprotectSecret(QString()), QString());
    QVERIFY2(!QFileInfo::exists(keyFile), "nothing to protect needs no key");
}

void TestSecretProtection::protectedFormCarriesTheMarker()
{
    const QString stored = ProtectSecret(QStringLiteral("abc"));
    // The new form uses the {VSP2} marker and counts as protected but not as old; any value
    // starting with {VSP1} counts as both.
    QVERIFY(stored.startsWith(QLatin1String("{VSP2}")));
    QVERIFY(IsProtectedSecret(stored));
    QVERIFY(!IsOldProtectedSecret(stored));
    QVERIFY(!IsProtectedSecret(QStringLiteral("abc")));
    QVERIFY(IsProtectedSecret(QStringLiteral("{VSP1}abc")));
    QVERIFY(IsOldProtectedSecret(QStringLiteral("{VSP1}abc")));
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(6).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded);
    // For "abc", 24 nonce bytes, 16 tag bytes and 3 text bytes make 43 bytes, which is 60 Base64
    // characters after the 6-character marker.
    QCOMPARE(decoded.decoded.size(), 24 + 16 + 3);  // nonce, tag, text
    for (QChar c : stored)
        QVERIFY2(c.unicode() > 32 && c.unicode() < 127, "the stored form is plain ASCII for the ini");
}

void TestSecretProtection::roundTripOfManyLengths()
{
    // Every third character is a CJK code point that takes three bytes in UTF-8, so the byte
    // lengths of the clear texts run far past their 130 characters.
    for (int length = 1; length <= 130; ++length) {
        QString clear;
        for (int i = 0; i < length; ++i)
            clear += QChar(i % 3 == 0 ? 0x4E00 + i : 'a' + i % 26);
        const QString stored = ProtectSecret(clear);
        QVERIFY(!stored.isEmpty());
        QCOMPARE(UnprotectSecret(stored), clear);
    }
}

void TestSecretProtection::clearTextWithoutMarkerIsReturnedUnchanged_data()
{
    // None of these rows starts with the exact marker; the lower-case and inner rows show the
    // marker is matched case-sensitively and only at position 0.
    QTest::addColumn<QString>("stored");
    QTest::newRow("word") << QStringLiteral("password");
    QTest::newRow("blanks") << QStringLiteral(" a b ");
    QTest::newRow("base64 look") << QStringLiteral("aGVsbG8gd29ybGQ=");
    QTest::newRow("marker in lower case") << QStringLiteral("{vsp1}abc");
    QTest::newRow("marker inside") << QStringLiteral("x{VSP1}abc");
}

void TestSecretProtection::clearTextWithoutMarkerIsReturnedUnchanged()
{
    QFETCH(QString, stored);
    QCOMPARE(UnprotectSecret(stored), stored);
}

void TestSecretProtection::eachProtectionIsDifferent()
{
    const QString a = ProtectSecret(QStringLiteral("same"));
    const QString b = ProtectSecret(QStringLiteral("same"));
    QVERIFY(a != b);
    // The first 16 bytes, part of the 24-byte nonce, must differ between two protections of the
    // same text.
    QVERIFY(packedOf(a).left(16) != packedOf(b).left(16));
    QCOMPARE(UnprotectSecret(a), QStringLiteral("same"));
    QCOMPARE(UnprotectSecret(b), QStringLiteral("same"));
}

void TestSecretProtection::everyChangedByteIsDetected()
{
    const QString stored = ProtectSecret(QStringLiteral("tamper me"));
    const QByteArray packed = packedOf(stored);
    // First confirms that packedOf and storedOf undo each other exactly, so any later failure
    // comes from the changed byte alone.
    QCOMPARE(UnprotectSecret(storedOf(packed)), QStringLiteral("tamper me"));
    for (int i = 0; i < packed.size(); ++i) {
        // The lowest and the highest bit of every byte are flipped in turn, and each change must
        // give an empty result.
        for (int bit : {0x01, 0x80}) {
            QByteArray changed = packed;
            changed[i] = char(changed.at(i) ^ bit);
            QCOMPARE(UnprotectSecret(storedOf(changed)), QString());
        }
    }
}

void TestSecretProtection::malformedValuesGiveEmpty_data()
{
    // Data functions run before the case's own init, so this key file has a folder of its own; the
    // packed "hello" gives rows shaped like real values, while the case itself runs under its own
    // key file.
    SetSecretKeyFileForTesting(dir->filePath(QStringLiteral("data-rows/password.key")));
    ProtectSecret(QStringLiteral("make the key"));
    const QByteArray packed = packedOf(ProtectSecret(QStringLiteral("hello")));
    QTest::addColumn<QString>("stored");
    QTest::newRow("marker only") << QStringLiteral("{VSP2}");
    QTest::newRow("old marker only") << QStringLiteral("{VSP1}");
    QTest::newRow("not base64") << QStringLiteral("{VSP2}%%%%");
    QTest::newRow("old, not base64") << QStringLiteral("{VSP1}%%%%");
    // 39 bytes is one less than the 24 + 16 bytes of nonce and tag; 47 bytes passes the length
    // check but is no valid box.
    QTest::newRow("too short") << storedOf(QByteArray(39, 'x'));
    QTest::newRow("old, too short") << (QStringLiteral("{VSP1}") + QString::fromLatin1(QByteArray(47, 'x').toBase64()));
    QTest::newRow("wrong box") << storedOf(QByteArray(47, 'x'));
    QTest::newRow("new value under the old marker")
        << (QStringLiteral("{VSP1}") + QString::fromLatin1(packed.toBase64()));
    QTest::newRow("truncated") << storedOf(packed.left(packed.size() - 1));
    QTest::newRow("extended") << storedOf(packed + 'x');
    // Removes 32 bytes from the end of the real packed value, which cuts into the tag and the
    // text.
    QTest::newRow("no tag") << storedOf(packed.left(packed.size() - 32));
    QTest::newRow("zeros") << storedOf(QByteArray(80, '\0'));
    // One MiB of input must be refused like the rest, with an empty result.
    QTest::newRow("huge") << storedOf(QByteArray(1 << 20, 'z'));
}

void TestSecretProtection::malformedValuesGiveEmpty()
{
    QFETCH(QString, stored);
    QCOMPARE(UnprotectSecret(stored), QString());
}

void TestSecretProtection::clearTextIsNowhereOnDisk()
{
    const QString clear = QStringLiteral("VerySecretWord");
    const QString stored = ProtectSecret(clear);
    QVERIFY(!stored.contains(clear));
    // The first 12 Base64 characters of the clear text must not appear either, so the text is not
    // merely encoded.
    QVERIFY(!stored.contains(QString::fromLatin1(clear.toUtf8().toBase64().left(12))));
    // Looks at every file in the temporary folder, key files of earlier cases and the bus
    // configuration included.
    QDirIterator it(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(!readBytes(it.next()).contains("VerySecret"), qPrintable(it.filePath()));
}

void TestSecretProtection::oldValuesStillRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("clear");
    for (const OldValue &value : OldValues)
        QTest::newRow(value.clear) << QString::fromLatin1(value.stored) << QString::fromUtf8(value.clear);
}

void TestSecretProtection::oldValuesStillRead()
{
    QFETCH(QString, stored);
    QFETCH(QString, clear);
    // Without a key file the old value gives nothing and no key file is made; once the fixed key
    // is written it reads, and protecting again must leave the key file byte for byte as it was.
    QVERIFY(IsOldProtectedSecret(stored));
    // Without the key nothing comes out, and no key is made for it.
    QCOMPARE(UnprotectSecret(stored), QString());
    QVERIFY(!QFileInfo::exists(keyFile));
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    writeBytes(keyFile, randomKeyText());
    QCOMPARE(UnprotectSecret(stored), clear);
    // Protected anew, it is in the current form, under the same key.
    const QString renewed = ProtectSecret(clear);
    QVERIFY(renewed.startsWith(QLatin1String("{VSP2}")));
    QVERIFY(!IsOldProtectedSecret(renewed));
    QCOMPARE(readBytes(keyFile), randomKeyText());
    QCOMPARE(UnprotectSecret(renewed), clear);
}

void TestSecretProtection::changedOldValuesGiveEmpty()
{
    // The fixed key is written before reading, and then the lowest bit of each byte of the old
    // value is flipped in turn; every change must give an empty result.
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    writeBytes(keyFile, randomKeyText());
    const QString stored = QString::fromLatin1(OldValues[0].stored);
    const QByteArray packed = QByteArray::fromBase64(stored.mid(6).toLatin1());
    QCOMPARE(UnprotectSecret(stored), QString::fromUtf8(OldValues[0].clear));
    for (int i = 0; i < packed.size(); ++i) {
        QByteArray changed = packed;
        changed[i] = char(changed.at(i) ^ 0x01);
        QCOMPARE(UnprotectSecret(QStringLiteral("{VSP1}") + QString::fromLatin1(changed.toBase64())),
                 QString());
    }
    // The old value's bytes under the new marker are no box of the current form.
    QCOMPARE(UnprotectSecret(QStringLiteral("{VSP2}") + stored.mid(6)), QString());
}

// ---------------------------------------------------------------- the key file

void TestSecretProtection::keyFileIsCreatedPrivate()
{
    // The config folder does not exist before the first protect; the program creates it as 0700
    // and the key file as 0600. The file holds the Base64 of 32 bytes, and no temporary or backup
    // file may be left next to it.
    QVERIFY(!QFileInfo::exists(QFileInfo(keyFile).absolutePath()));
    QVERIFY(!ProtectSecret(QStringLiteral("pw")).isEmpty());
    QVERIFY(QFileInfo::exists(keyFile));
#ifndef Q_OS_WIN
    QCOMPARE(ownerAndOthers(keyFile), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(ownerAndOthers(QFileInfo(keyFile).absolutePath()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    const auto key = QByteArray::fromBase64Encoding(readBytes(keyFile).trimmed(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(key);
    QCOMPARE(key.decoded.size(), 32);
    // Nothing else is left beside it.
    QCOMPARE(QDir(QFileInfo(keyFile).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList {"password.key"});
    QCOMPARE(SecretKeyFilePath(), keyFile);
}

void TestSecretProtection::keyFileIsReused()
{
    // A second protect must reuse the key file unchanged, and the first value must still read.
    const QString stored = ProtectSecret(QStringLiteral("one"));
    const QByteArray key = readBytes(keyFile);
    QVERIFY(!ProtectSecret(QStringLiteral("two")).isEmpty());
    QCOMPARE(readBytes(keyFile), key);
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("one"));
    // Another key file (another user) cannot read it.
    SetSecretKeyFileForTesting(keyFile + QStringLiteral(".other"));
    QCOMPARE(UnprotectSecret(stored), QString());
    SetSecretKeyFileForTesting(keyFile);
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("one"));
}

void TestSecretProtection::environmentVariableNamesTheKeyFile()
{
    const QString fromEnvironment = dir->filePath(QStringLiteral("env-config/key"));
    // The test path is cleared so that the path from the environment variable takes effect.
    SetSecretKeyFileForTesting(QString());
    qputenv("VISTRELLA_SECRET_KEY_FILE", fromEnvironment.toUtf8());
    QCOMPARE(SecretKeyFilePath(), fromEnvironment);
    const QString stored = ProtectSecret(QStringLiteral("env"));
    QVERIFY(QFileInfo::exists(fromEnvironment));
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("env"));
    // The test setter goes before the environment.
    SetSecretKeyFileForTesting(keyFile);
    QCOMPARE(SecretKeyFilePath(), keyFile);
}

void TestSecretProtection::brokenKeyFileIsReplaced()
{
    // A key file whose content is not a key is overwritten with a new one, with owner-only
    // permissions, instead of making protection fail.
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    writeBytes(keyFile, "this is not a key\n");
    const QString stored = ProtectSecret(QStringLiteral("after repair"));
    QVERIFY(!stored.isEmpty());
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("after repair"));
    QVERIFY(!readBytes(keyFile).contains("not a key"));
#ifndef Q_OS_WIN
    QCOMPARE(ownerAndOthers(keyFile), QFile::ReadOwner | QFile::WriteOwner);
#endif
}

void TestSecretProtection::loosenedKeyFileIsTightened()
{
#ifdef Q_OS_WIN
    QSKIP("unix permissions");
#endif
    // The file is widened to 0644 with the fixed key inside; protecting must narrow it to 0600 and
    // keep its content.
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    writeBytes(keyFile, randomKeyText());
    QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                               | QFile::ReadOther));
    const QString stored = ProtectSecret(QStringLiteral("x"));
    QCOMPARE(readBytes(keyFile), randomKeyText());  // the key itself is kept
    QCOMPARE(ownerAndOthers(keyFile), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("x"));
}

void TestSecretProtection::unprotectingNeverMakesAKey()
{
    // 60 bytes is long enough to need a key, yet unprotecting must fail without writing a key
    // file.
    QCOMPARE(UnprotectSecret(storedOf(QByteArray(60, 'k'))), QString());
    QVERIFY(!QFileInfo::exists(keyFile));
}

void TestSecretProtection::defaultKeyFileIsInTheUserConfigFolder()
{
    // With no test path set, and the environment variable cleared in init, the default under the
    // generic config location is used.
    SetSecretKeyFileForTesting(QString());
    const QString path = SecretKeyFilePath();
    QCOMPARE(path, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                 + QStringLiteral("/vistrella/password.key"));
}

// ---------------------------------------------------------------- the Secret Service

void TestSecretProtection::keyIsKeptInTheSecretService()
{
    // With the service on, the key goes into a single item holding the Base64 of 32 bytes and no
    // key file is written. Two more protects, one after a simulated new run, must find that item
    // again, so CreateItem is called only once.
    USE_SECRET_SERVICE();
    const QString stored = ProtectSecret(QStringLiteral("in the keyring"));
    QVERIFY(!stored.isEmpty());
    QVERIFY2(!QFileInfo::exists(keyFile), "with a Secret Service no key file is made");
    {
        QMutexLocker lock(&service->mutex);
        QCOMPARE(service->items.size(), 1);
        const FakeSecretService::Item &item = service->items.first();
        // The keychain entry names the program and the key.
        QVERIFY(item.attributes.values().contains(QStringLiteral("vistrella")));
        QVERIFY(item.attributes.values().contains(QStringLiteral("password-key")));
        QCOMPARE(QByteArray::fromBase64(item.secret).size(), 32);
        QVERIFY(!item.secret.contains("keyring"));
    }
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("in the keyring"));
    // Only one key is ever made.
    QVERIFY(!ProtectSecret(QStringLiteral("again")).isEmpty());
    SetSystemKeyStoreForTesting(true);  // forget what was found, as a new run would
    QVERIFY(!ProtectSecret(QStringLiteral("and again")).isEmpty());
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("in the keyring"));
    QMutexLocker lock(&service->mutex);
    QCOMPARE(service->items.size(), 1);
    QCOMPARE(service->createCalls, 1);
}

void TestSecretProtection::keyOfTheSecretServiceIsUsed()
{
    USE_SECRET_SERVICE();
    // The planted item holds the fixed key. Protecting must use it without creating an item, and
    // with the service off the value reads only once a key file holds the same text.
    plantKeychainKey(randomKeyText());
    const QString stored = ProtectSecret(QStringLiteral("with the service's key"));
    QVERIFY(!QFileInfo::exists(keyFile));
    QCOMPARE(service->createCalls, 0);
    // The same key in a key file (service off) reads it: it was the service's key.
    SetSystemKeyStoreForTesting(false);
    QCOMPARE(UnprotectSecret(stored), QString());
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    writeBytes(keyFile, randomKeyText());
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("with the service's key"));
}

void TestSecretProtection::keyFileIsTakenOverByTheSecretService()
{
    // A password stored while no Secret Service ran...
    const QString before = ProtectSecret(QStringLiteral("from an earlier run"));
    const QByteArray fileKey = readBytes(keyFile);
    QVERIFY(!fileKey.isEmpty());
    // ...stays readable when one runs, and its key moves into the service.
    USE_SECRET_SERVICE();
    QCOMPARE(UnprotectSecret(before), QStringLiteral("from an earlier run"));
    const QString after = ProtectSecret(QStringLiteral("new"));
    {
        QMutexLocker lock(&service->mutex);
        QCOMPARE(service->items.size(), 1);
        QCOMPARE(service->items.first().secret, fileKey.trimmed());
    }
    QCOMPARE(UnprotectSecret(after), QStringLiteral("new"));
    QCOMPARE(UnprotectSecret(before), QStringLiteral("from an earlier run"));
}

void TestSecretProtection::lockedServiceFallsBackToTheKeyFile()
{
    USE_SECRET_SERVICE();
    // Both the item and the collection are locked, and the Unlock prompt is dismissed, so the
    // program must write a new key of its own to the key file and leave the planted item as it is.
    plantKeychainKey(randomKeyText(), true);
    service->unlockNeedsPrompt = true;  // and the person dismisses it
    const QString stored = ProtectSecret(QStringLiteral("keyring locked"));
    QVERIFY(!stored.isEmpty());
    QVERIFY2(QFileInfo::exists(keyFile), "the key file stands in while the keyring is locked");
    {
        // The locked key is neither replaced nor joined by another.
        QMutexLocker lock(&service->mutex);
        QCOMPARE(service->items.size(), 1);
        QCOMPARE(service->items.first().secret, randomKeyText().trimmed());
    }
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("keyring locked"));
    QVERIFY(readBytes(keyFile) != randomKeyText());
}

void TestSecretProtection::serviceAskingForAPromptFallsBackToTheKeyFile()
{
    USE_SECRET_SERVICE();
    // The CreateItem prompt p2 is dismissed, so no item is stored and the key file is used. In the
    // second half ReadAlias answers "/" and no CreateItem is counted.
    service->createNeedsPrompt = true;  // and the person dismisses it
    const QString stored = ProtectSecret(QStringLiteral("prompted"));
    QVERIFY(!stored.isEmpty());
    QVERIFY(QFileInfo::exists(keyFile));
    QCOMPARE(service->createCalls, 1);
    QVERIFY(service->items.isEmpty());
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("prompted"));
    // Without a default collection the same.
    service->reset();
    service->hasDefaultCollection = false;
    // reset() clears the fake service only; switching the store on again makes the program forget
    // what it learned in the first half.
    SetSystemKeyStoreForTesting(true);
    QCOMPARE(UnprotectSecret(ProtectSecret(QStringLiteral("no collection"))),
             QStringLiteral("no collection"));
    QCOMPARE(service->createCalls, 0);
}

void TestSecretProtection::lockedCollectionThatUnlocksSilentlyIsUsed()
{
    USE_SECRET_SERVICE();
    // The collection is locked, but Unlock succeeds without a prompt: the first CreateItem gets
    // IsLocked, then an Unlock, then a second CreateItem that succeeds.
    service->collectionLocked = true;
    const QString stored = ProtectSecret(QStringLiteral("unlocked"));
    QVERIFY(!stored.isEmpty());
    QVERIFY(!QFileInfo::exists(keyFile));
    QCOMPARE(service->createCalls, 2);  // IsLocked, Unlock, then again
    QCOMPARE(service->items.size(), 1);
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("unlocked"));
}

void TestSecretProtection::lockedCollectionFallsBackToTheKeyFile()
{
    USE_SECRET_SERVICE();
    // CreateItem gets IsLocked and the Unlock prompt is dismissed. After that, a second protect in
    // the same run must send no further Prompt call, and after a new run with the collection open
    // the key file's key moves into the service.
    service->collectionLocked = true;
    service->unlockNeedsPrompt = true;  // and the person dismisses it
    const QString stored = ProtectSecret(QStringLiteral("collection locked"));
    QVERIFY(!stored.isEmpty());
    QVERIFY(QFileInfo::exists(keyFile));
    QVERIFY(service->items.isEmpty());
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("collection locked"));
    // Nobody is asked again in the same run.
    const int prompts = int(service->calls.count(QStringLiteral("Prompt")));
    QVERIFY(prompts > 0);
    QCOMPARE(UnprotectSecret(ProtectSecret(QStringLiteral("again"))), QStringLiteral("again"));
    QCOMPARE(service->calls.count(QStringLiteral("Prompt")), prompts);
    // Once the collection is open again, the key file's key moves into it (a new run).
    service->collectionLocked = false;
    service->unlockNeedsPrompt = false;
    SetSystemKeyStoreForTesting(true);
    const QString later = ProtectSecret(QStringLiteral("later"));
    {
        QMutexLocker lock(&service->mutex);
        QCOMPARE(service->items.size(), 1);
        QCOMPARE(service->items.first().secret, readBytes(keyFile).trimmed());
    }
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("collection locked"));
    QCOMPARE(UnprotectSecret(later), QStringLiteral("later"));
}

void TestSecretProtection::keychainThatNeverAnswersFallsBackToTheKeyFile()
{
    USE_SECRET_SERVICE();
    // Every Secret call is held, so only a bounded wait in the program lets ProtectSecret return
    // and fall back to the key file.
    service->holdAnswers = true;
    // The wait for the keychain is bounded: the key file stands in.
    const QString stored = ProtectSecret(QStringLiteral("nobody answers"));
    QVERIFY(!stored.isEmpty());
    QVERIFY(QFileInfo::exists(keyFile));
    {
        QMutexLocker lock(&service->mutex);
        QVERIFY(!service->held.isEmpty());
    }
    // The held calls are answered with NoReply errors; reading afterwards uses the key file, and
    // no item is ever created.
    service->releaseHeldAnswers();
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("nobody answers"));
    QVERIFY(service->items.isEmpty());
}

void TestSecretProtection::keyOfAnEarlierVersionInTheSecretServiceReadsOldValues()
{
    USE_SECRET_SERVICE();
    // An earlier version kept its key in an item of its own, and no key file.
    service->addKey(randomKeyText());
    const OldValue &old = OldValues[1];
    QCOMPARE(UnprotectSecret(QString::fromLatin1(old.stored)), QString::fromUtf8(old.clear));
    QVERIFY(!QFileInfo::exists(keyFile));
    // Protected anew, the value is in the current form under the keychain's key.
    const QString renewed = ProtectSecret(QString::fromUtf8(old.clear));
    QVERIFY(renewed.startsWith(QLatin1String(SecretMarker)));
    QCOMPARE(UnprotectSecret(renewed), QString::fromUtf8(old.clear));
    {
        QMutexLocker lock(&service->mutex);
        QCOMPARE(service->items.size(), 2);
    }
    // The earlier item serves old values only: without it the renewed value still reads.
    service->removeEarlierKeys();
    SetSystemKeyStoreForTesting(true);  // a new run
    QCOMPARE(UnprotectSecret(QString::fromLatin1(old.stored)), QString());
    QCOMPARE(UnprotectSecret(renewed), QString::fromUtf8(old.clear));
    QVERIFY(!QFileInfo::exists(keyFile));
}

void TestSecretProtection::busWithoutServiceFallsBackToTheKeyFile()
{
    if (!serviceRunning())
        QSKIP("no dbus-daemon here to run a stand-in Secret Service on");
    // A bus on which no Secret Service runs (the service is taken off it for this case).
    QMetaObject::invokeMethod(
        service,
        [] { QDBusConnection(QStringLiteral("fake-secrets")).unregisterService(
                 QStringLiteral("org.freedesktop.secrets")); },
        Qt::BlockingQueuedConnection);
    SetSystemKeyStoreForTesting(true);
    const QString stored = ProtectSecret(QStringLiteral("no service"));
    // The name is registered again before the checks, because a failed check returns from the case
    // and would otherwise leave the bus without a service.
    QMetaObject::invokeMethod(
        service,
        [] { QDBusConnection(QStringLiteral("fake-secrets")).registerService(
                 QStringLiteral("org.freedesktop.secrets")); },
        Qt::BlockingQueuedConnection);
    QVERIFY(!stored.isEmpty());
    QVERIFY(QFileInfo::exists(keyFile));
    QCOMPARE(service->createCalls, 0);
    QCOMPARE(UnprotectSecret(stored), QStringLiteral("no service"));
}

// QCoreApplication is enough here, since D-Bus, processes and files need no GUI; the moc include
// builds the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestSecretProtection)
#include "tst_secretprotection.moc"
