/*
 * Collects the keys that earlier versions stored in the Secret Service, using blocking calls on
 * the session bus. It searches items by two attributes and keeps the unlocked results. It then
 * opens a session with the plain algorithm, asks each item for its secret, decodes the base64
 * value, keeps each decoding of the key size once, and closes the session. SecretValue and its
 * streaming operators let QtDBus turn the (oayays) struct into fields, once the types are
 * registered. A failure before the loop gives an empty list; a failing item is skipped.
 */
#include "platform/EarlierSecretServiceKeys.h"

#include "platform/SecretKeyStore.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>

namespace {

// A secret as the Secret Service hands it over: (oayays).
struct SecretValue {
    // The fields follow the order of the (oayays) signature, and both streaming operators depend
    // on that order.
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
const QString ItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString SessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
// Each blocking call waits this long. With two items there are five calls (search, session, two
// secrets, close), so the wait can reach 25 seconds.
constexpr int CallTimeoutMs = 5000;

QDBusMessage call(QDBusConnection &bus, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(ServiceName, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, CallTimeoutMs);
}

// An error reply, or a call that timed out, is not a ReplyMessage. The count guards the at() calls
// that follow: OpenSession needs two arguments, the algorithm output and then the session path.
bool isReply(const QDBusMessage &reply, int argumentCount)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= argumentCount;
}

} // namespace

QList<QByteArray> EarlierSecretServiceKeys()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    // Both types must be registered before the map is wrapped in a QVariant and before any
    // qdbus_cast to SecretValue.
    qDBusRegisterMetaType<SecretValue>();
    qDBusRegisterMetaType<StringMap>();

    StringMap attributes;
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("net.vistrella.PasswordKey"));
    attributes.insert(QStringLiteral("application"), QStringLiteral("vistrella"));
    const QDBusMessage search = call(bus, ServicePath, ServiceInterface,
                                     QStringLiteral("SearchItems"),
                                     {QVariant::fromValue(attributes)});
    if (!isReply(search, 1))
        return {};
    const QList<QDBusObjectPath> items =
        qdbus_cast<QList<QDBusObjectPath>>(search.arguments().at(0));  // the unlocked ones
    if (items.isEmpty())
        return {};

    // The plain algorithm takes an empty string, wrapped in a variant, as its input.
    const QDBusMessage opened =
        call(bus, ServicePath, ServiceInterface, QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (!isReply(opened, 2))
        return {};
    const QDBusObjectPath session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));

    QList<QByteArray> keys;
    for (const QDBusObjectPath &item : items) {
        const QDBusMessage reply = call(bus, item.path(), ItemInterface,
                                        QStringLiteral("GetSecret"),
                                        {QVariant::fromValue(session)});
        if (!isReply(reply, 1))
            continue;
        SecretValue secret = qdbus_cast<SecretValue>(reply.arguments().at(0));
        // Surrounding whitespace, such as a trailing newline, is dropped. Any other stray
        // character makes the decode fail instead of giving partial bytes.
        const auto decoded = QByteArray::fromBase64Encoding(
            secret.value.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        secret.value.fill('\0');
        // Only values of exactly the key size count, and each only once, so two items holding the
        // same key give one entry.
        if (decoded && decoded.decoded.size() == SecretKeyStore::KeySize
            && !keys.contains(decoded.decoded))
            keys.append(decoded.decoded);
    }
    // The reply to Close is not checked, and the keys are returned either way.
    call(bus, session.path(), SessionInterface, QStringLiteral("Close"), {});
    return keys;
}
