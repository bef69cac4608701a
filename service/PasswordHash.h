#pragma once
#include <QByteArray>

#include <cstddef>

// Passwords are kept only as Argon2id hashes in libsodium's self-describing string form
// ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"), so a later change of the costs still
// verifies the hashes made before it.
namespace PasswordHash {

// Two passes over 19 MiB: the smallest Argon2id setting commonly advised for logins, and
// about 30 ms on a small two-core machine. The service answers requests one at a time, so
// a costlier hash would hold up every other client for as long as it runs.
inline constexpr unsigned long long kOpsLimit = 2;
inline constexpr std::size_t kMemLimit = std::size_t(19) * 1024 * 1024;

// Readies the library; once per process, before the first hash. False when it cannot.
bool initialise();

// The hash string of a password, or an empty array when hashing failed (out of memory).
QByteArray make(const QByteArray &password);

// Whether the password matches a hash string made by make().
bool verify(const QByteArray &hash, const QByteArray &password);

// Whether a stored hash was made with other costs than the current ones.
bool needsRehash(const QByteArray &hash);

} // namespace PasswordHash
