/*
 * Seals and opens the stored account password with keys from SecretKeyStore. ProtectSecret takes
 * the primary key and writes the current form: the marker, then base64 of a random nonce and a
 * secretbox sealed under a subkey derived from that key. UnprotectSecret strips the marker and
 * decodes the rest, then tries each known key in turn. For the old HMAC form, which is only ever
 * read, it also tries the earlier versions' keys. Every call into the key store holds one
 * recursive mutex, and libsodium is set up once, on first use.
 */
#include "platform/SecretProtection.h"

#include "platform/SecretKeyStore.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QRecursiveMutex>
#include <QtEndian>
#include <sodium.h>

namespace {

// The keychain's jobs run a local event loop; a call that comes back in through it on the
// same thread must not lock itself out.
QRecursiveMutex &storeMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

bool sodiumReady()
{
    // sodium_init runs only on the first call. A failure is remembered, and for the rest of the
    // run protecting and unprotecting marked values then give the empty text.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void wipe(QByteArray &bytes)
{
    // The bytes are zeroed before the array is emptied.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

QByteArray packedOf(const QString &stored, const char *marker)
{
    // The marker is cut off by its length and not compared. The caller has already checked the
    // prefix. What remains is trimmed and must be strict base64, or the result is empty.
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(int(qstrlen(marker))).trimmed().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// ---------------------------------------------------------------- the current form

constexpr int BoxNonceSize = crypto_secretbox_NONCEBYTES;
constexpr int BoxTagSize = crypto_secretbox_MACBYTES;

// The box key of a per-user key, so the per-user key itself never seals anything.
QByteArray boxKey(const QByteArray &key)
{
    QByteArray subkey(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    static_assert(crypto_kdf_KEYBYTES == SecretKeyStore::KeySize);
    // This derives subkey id 1 under the context "VSpasswd". The same per-user key always yields
    // the same box key, so sealing and opening agree.
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char *>(subkey.data()), size_t(subkey.size()),
                               1, "VSpasswd", reinterpret_cast<const unsigned char *>(key.constData()));
    return subkey;
}

QByteArray seal(const QByteArray &key, const QByteArray &plain)
{
    // The layout is the nonce, then the tag and ciphertext as crypto_secretbox_easy writes them.
    // For example, a 10-byte text packs into 24 + 16 + 10 = 50 bytes.
    QByteArray packed(BoxNonceSize + BoxTagSize + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(packed.data());
    // Each value gets a fresh random nonce, so sealing the same text twice gives different bytes.
    randombytes_buf(nonce, BoxNonceSize);
    QByteArray subkey = boxKey(key);
    crypto_secretbox_easy(nonce + BoxNonceSize,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(subkey.constData()));
    wipe(subkey);
    return packed;
}

// The clear text of a sealed value under the key; false when the key does not open it.
bool open(const QByteArray &key, const QByteArray &packed, QString *clear)
{
    // A value shorter than nonce plus tag cannot hold a box. This check also keeps the size of
    // plain below from going negative.
    if (packed.size() < BoxNonceSize + BoxTagSize)
        return false;
    const auto *nonce = reinterpret_cast<const unsigned char *>(packed.constData());
    const qsizetype boxSize = packed.size() - BoxNonceSize;
    QByteArray plain(boxSize - BoxTagSize, Qt::Uninitialized);
    QByteArray subkey = boxKey(key);
    const bool opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + BoxNonceSize, size_t(boxSize), nonce,
                                   reinterpret_cast<const unsigned char *>(subkey.constData()))
        == 0;
    wipe(subkey);
    // clear is set only on success, so a key that fails leaves it untouched for the next key.
    if (opened)
        *clear = QString::fromUtf8(plain);
    wipe(plain);
    return opened;
}

// ---------------------------------------------------------------- the earlier form (read only)

constexpr int OldNonceSize = 16;
constexpr int OldTagSize = 32;

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// XORs the text with the keystream of the nonce: HMAC-SHA256 of the encryption key over
// nonce || 32-bit big-endian block counter.
QByteArray applyOldKeystream(const QByteArray &key, const QByteArray &nonce, const QByteArray &text)
{
    // The keystream key is an HMAC of the per-user key over a fixed label. It differs from the
    // label openOld uses for the authentication key.
    const QByteArray streamKey = hmac(key, QByteArrayLiteral("vistrella password encryption"));
    QByteArray out = text;
    quint32 counter = 0;
    // Each 32-byte step uses one HMAC block. For example, a 40-byte text uses counters 0 and 1,
    // with only 8 bytes of the second block.
    for (qsizetype offset = 0; offset < out.size(); offset += 32, ++counter) {
        char counterBytes[4];
        qToBigEndian(counter, counterBytes);
        const QByteArray block = hmac(streamKey, nonce + QByteArray(counterBytes, 4));
        for (qsizetype i = 0; i < 32 && offset + i < out.size(); ++i)
            out[offset + i] = char(out.at(offset + i) ^ block.at(i));
    }
    return out;
}

bool openOld(const QByteArray &key, const QByteArray &packed, QString *clear)
{
    if (packed.size() < OldNonceSize + OldTagSize)
        return false;
    const QByteArray nonce = packed.left(OldNonceSize);
    // The ciphertext is whatever lies between the 16-byte nonce and the 32-byte tag, and it may be
    // empty.
    const QByteArray cipher = packed.mid(OldNonceSize, packed.size() - OldNonceSize - OldTagSize);
    const QByteArray tag = packed.right(OldTagSize);
    const QByteArray authenticationKey =
        hmac(key, QByteArrayLiteral("vistrella password authentication"));
    // The tag covers the old marker as well as the nonce and ciphertext. It is checked before
    // anything is decrypted.
    const QByteArray expected = hmac(authenticationKey, QByteArray(OldSecretMarker) + nonce + cipher);
    // sodium_memcmp compares in constant time.
    if (sodium_memcmp(expected.constData(), tag.constData(), OldTagSize) != 0)
        return false;
    QByteArray plain = applyOldKeystream(key, nonce, cipher);
    *clear = QString::fromUtf8(plain);
    wipe(plain);
    return true;
}

} // namespace

bool IsProtectedSecret(const QString &stored)
{
    return stored.startsWith(QLatin1String(SecretMarker)) || IsOldProtectedSecret(stored);
}

bool IsOldProtectedSecret(const QString &stored)
{
    return stored.startsWith(QLatin1String(OldSecretMarker));
}

QString ProtectSecret(const QString &clear)
{
    // Empty text, or a libsodium that is not ready, gives the empty text without touching the key
    // store.
    if (clear.isEmpty() || !sodiumReady())
        return QString();
    // The lock is taken before PrimaryKey, which may create and store a key.
    QMutexLocker lock(&storeMutex());
    QByteArray key = SecretKeyStore::PrimaryKey();
    // A key of the wrong size (or an empty one) means no key could be had. The function refuses
    // rather than ever returning the clear text.
    if (key.size() != SecretKeyStore::KeySize)
        return QString();
    QByteArray plain = clear.toUtf8();
    const QByteArray packed = seal(key, plain);
    wipe(plain);
    wipe(key);
    return QLatin1String(SecretMarker) + QString::fromLatin1(packed.toBase64());
}

QString UnprotectSecret(const QString &stored)
{
    // Unmarked values come back as they are, even when libsodium is not ready.
    if (!IsProtectedSecret(stored))
        return stored;  // an old clear-text value
    if (!sodiumReady())
        return QString();
    const bool old = IsOldProtectedSecret(stored);
    const QByteArray packed = packedOf(stored, old ? OldSecretMarker : SecretMarker);
    const int smallest = old ? OldNonceSize + OldTagSize : BoxNonceSize + BoxTagSize;
    // A value too short for its form's nonce and tag is rejected before any key is fetched.
    if (packed.size() < smallest)
        return QString();

    QMutexLocker lock(&storeMutex());
    QString clear;
    // The keychain key and the key-file key are tried in that order. The first one whose check
    // passes wins; a wrong key simply fails authentication.
    for (const QByteArray &key : SecretKeyStore::KnownKeys()) {
        if (old ? openOld(key, packed, &clear) : open(key, packed, &clear))
            return clear;
    }
    // Keys from earlier Secret Service items are tried only for the old form, after the keys of
    // the current stores.
    if (old) {
        for (const QByteArray &key : SecretKeyStore::EarlierKeys()) {
            if (openOld(key, packed, &clear))
                return clear;
        }
    }
    // The value is malformed, tampered with, or sealed under a key no store holds.
    return QString();
}

QString SecretKeyFilePath()
{
    QMutexLocker lock(&storeMutex());
    return SecretKeyStore::KeyFilePath();
}

void SetSecretKeyFileForTesting(const QString &path)
{
    QMutexLocker lock(&storeMutex());
    SecretKeyStore::SetKeyFileForTesting(path);
}

void SetSystemKeyStoreForTesting(bool on)
{
    QMutexLocker lock(&storeMutex());
    SecretKeyStore::SetKeychainForTesting(on);
}
