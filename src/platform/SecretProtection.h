#pragma once
#include <QString>

// Protection of the account password in the settings file, standing in for the Windows data-protection service bound to the user's logon.
//
// Stored form: SecretMarker followed by base64 of nonce (16 bytes) || ciphertext || tag
// (32 bytes). The ciphertext is the UTF-8 text XORed with a keystream of
// HMAC-SHA256(encryption key, nonce || 32-bit big-endian block counter); the tag is
// HMAC-SHA256(authentication key, marker || nonce || ciphertext). Both keys are derived from
// one 32-byte per-user key with HMAC-SHA256.
//
// The per-user key is kept
// - in the user's Secret Service (org.freedesktop.secrets on the session D-Bus) where one
//   runs and its default collection is open (an item with the attributes
//   xdg:schema = "net.vistrella.PasswordKey", application = "vistrella"); nothing here
//   ever asks the person to unlock a keyring: a locked or absent service means the file;
// - otherwise in a private key file, created with mode 0600 (its folder 0700 when created
//   here): SecretKeyFilePath(), by default <user config folder>/vistrella/password.key.
// A key file that exists when the Secret Service has no key yet is copied into the service,
// and unprotecting tries every key that can be found, so a password stays readable when
// the Secret Service comes or goes between runs.
//
// For tests: the environment variable VISTRELLA_SECRET_KEY_FILE, or
// SetSecretKeyFileForTesting(), names the key file and turns the Secret Service off (the
// file is then the only key store); SetSecretServiceBusForTesting() turns it on again on a
// private bus.

// The text that starts every protected value.
inline constexpr char SecretMarker[] = "{VSP1}";

// The protected form of a clear text. The empty text stays empty. Returns the empty text
// when no key could be had (so the caller can refuse to store anything): never the clear
// text.
QString ProtectSecret(const QString &clear);

// The clear text of a stored value. A value without the marker is an old clear-text value and
// comes back unchanged. A value with the marker that cannot be unprotected (malformed,
// tampered, or protected with a key that is not found) gives the empty text.
QString UnprotectSecret(const QString &stored);

// True when the value carries the marker.
bool IsProtectedSecret(const QString &stored);

// The key file in use (the test override, the environment variable or the default).
QString SecretKeyFilePath();

// Tests: a non-empty path makes that file the only key store; empty restores the defaults.
void SetSecretKeyFileForTesting(const QString &path);
// Tests: a non-empty D-Bus address makes the Secret Service on that bus the key store (with
// the key file as fallback, as on a desktop); empty restores the defaults.
void SetSecretServiceBusForTesting(const QString &busAddress);
