/*
 * Wraps libsodium's Argon2id string functions; each function first calls initialise(), so none
 * needs a separate start-up call. Stored hashes are copied into a zeroed buffer of the library's
 * string size before it reads them.
 */
#include "PasswordHash.h"

#include <sodium.h>

namespace PasswordHash {

bool initialise()
{
    // sodium_init() is safe to call again, but a function-local static runs it once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray make(const QByteArray &password)
{
    if (!initialise())
        return {};
    // The library writes a NUL-terminated string into this buffer, so QByteArray(out) keeps just
    // the hash text.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.constData(), static_cast<unsigned long long>(password.size()), kOpsLimit,
                              kMemLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QByteArray(out);
}

bool verify(const QByteArray &hash, const QByteArray &password)
{
    // A hash as long as the buffer or longer would leave no room for the terminating NUL, so it is
    // refused instead of being truncated.
    if (!initialise() || hash.isEmpty() || hash.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    // The library wants the string NUL-terminated within its buffer size.
    char stored[crypto_pwhash_STRBYTES] = {};
    std::copy(hash.cbegin(), hash.cend(), stored);
    return crypto_pwhash_str_verify(stored, password.constData(), static_cast<unsigned long long>(password.size()))
           == 0;
}

bool needsRehash(const QByteArray &hash)
{
    // A hash that cannot be read is reported as needing a new one.
    if (!initialise() || hash.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return true;
    char stored[crypto_pwhash_STRBYTES] = {};
    std::copy(hash.cbegin(), hash.cend(), stored);
    return crypto_pwhash_str_needs_rehash(stored, kOpsLimit, kMemLimit) != 0;
}

} // namespace PasswordHash
