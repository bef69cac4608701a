#pragma once
#include <QString>

// Protection of the account password in the settings file, standing in for the Windows
// data-protection service bound to the user's logon.
//
// Stored form: SecretMarker followed by base64 of nonce (24 bytes) || box, where the box is
// the UTF-8 text sealed with XSalsa20-Poly1305 (libsodium's crypto_secretbox: a 16-byte tag,
// then the ciphertext). The box key is derived from one 32-byte per-user key, which
// SecretKeyStore keeps in the system's keychain where one can be used, else in a private
// key file (mode 0600, its folder 0700 when made here): SecretKeyFilePath(), by default
// <user config folder>/vistrella/password.key.
//
// Values of earlier versions still read:
// - without any marker: clear text, returned as it stands;
// - with OldSecretMarker: nonce (16) || ciphertext || HMAC-SHA256 tag (32), under keys
//   derived from the same per-user key with HMAC-SHA256; the key may also be one that an
//   earlier version kept in the Secret Service. Such a value is meant to be written back
//   in the current form once read (IsOldProtectedSecret tells the caller).
//
// For tests: the environment variable VISTRELLA_SECRET_KEY_FILE, or
// SetSecretKeyFileForTesting(), names the key file and turns the keychain off (the file is
// then the only key store); SetSystemKeyStoreForTesting(true) turns the keychain on again.

// The text that starts every value protected now.
inline constexpr char SecretMarker[] = "{VSP2}";
// The text that started the values protected by earlier versions.
inline constexpr char OldSecretMarker[] = "{VSP1}";

// The protected form of a clear text. The empty text stays empty. Returns the empty text
// when no key could be had (so the caller can refuse to store anything): never the clear
// text.
QString ProtectSecret(const QString &clear);

// The clear text of a stored value. A value without a marker is an old clear-text value and
// comes back unchanged. A value with a marker that cannot be unprotected (malformed,
// tampered, or protected with a key that is not found) gives the empty text.
QString UnprotectSecret(const QString &stored);

// True when the value carries a marker, of now or of earlier versions.
bool IsProtectedSecret(const QString &stored);

// True when the value is in the form of earlier versions and should be protected anew.
bool IsOldProtectedSecret(const QString &stored);

// The key file in use (the test override, the environment variable or the default).
QString SecretKeyFilePath();

// Tests: a non-empty path makes that file the only key store; empty restores the defaults.
void SetSecretKeyFileForTesting(const QString &path);
// Tests: true uses the system's keychain (with the key file as fallback, as on a desktop)
// even while a key file is named for testing; false restores the defaults. Either way the
// keys found so far are forgotten, as in a new run.
void SetSystemKeyStoreForTesting(bool on);
