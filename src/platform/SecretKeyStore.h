#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Where the per-user key of the password protection lives (see SecretProtection.h).
//
// The key is kept in the system's keychain where one can be used (the Secret Service or
// KWallet on Linux, the Credential Store on Windows), else in a private key file. A key
// file that exists when the keychain has no key yet is copied into it, and every key that
// can be found is tried when reading, so a password stays readable when the keychain comes
// or goes between runs.
//
// Not thread-safe on its own: SecretProtection serialises the calls.
namespace SecretKeyStore {

inline constexpr int KeySize = 32;

// The key new values are protected with; made and stored when there is none. Empty when
// no key can be had.
QByteArray PrimaryKey();

// Every key a stored value may have been protected with; none is made here.
QList<QByteArray> KnownKeys();

// Keys an earlier version kept in the Secret Service, for values stored in its form; none
// while the system stores are off for testing.
QList<QByteArray> EarlierKeys();

QString KeyFilePath();

// Tests: see SetSecretKeyFileForTesting and SetSystemKeyStoreForTesting.
void SetKeyFileForTesting(const QString &path);
void SetKeychainForTesting(bool on);

} // namespace SecretKeyStore
