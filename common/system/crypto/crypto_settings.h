// Encryption of stored settings values, and the two digests the logins use.
//
// Stored form (byte string, any byte value):
//   "RYXENC_" | 0x02 | 8-byte salt | 16-byte GCM tag | AES-256-GCM ciphertext (as long as the value)
// Version 1 ("RYXENC_" | 0x01 | salt | AES-256-CBC with PKCS#7) is still read, never written.
// Key and IV of each value come from PBKDF2-HMAC-SHA256 (1111 iterations) of the pass phrase with the
// value's salt; the pass phrase and the additional authenticated data come from the key file
// (crypto_keys.h), by default from its local set.
//
// Plain and encrypted values may be mixed: decrypting a value that is not in the stored form gives it
// back unchanged. Two things never happen:
// - a failed encryption never yields the plain value (the caller gets nothing and must not store);
// - a value in the stored form that does not decrypt (tampered, other keys) never reads as plain text:
//   decrypt gives "" and tryDecrypt nothing.
//
//   if (auto stored = crypto::encrypt(password)) ini.writeString("Server", "Password", *stored);
//   std::string password = crypto::decrypt(ini.readString("Server", "Password", ""));
#pragma once

#include "common/system/crypto/crypto_keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crypto {

// The stored form of the value (a new salt every time), "" for the empty value, or nothing when the
// value cannot be encrypted (no key, random source or cipher failure, value already in the stored form).
// Failures are logged as "crypto::encrypt failed" with the reason.
std::optional<std::string> encrypt(std::string_view value, KeySet set = KeySet::local);

// The plain value of a stored form; a value that is not in the stored form comes back unchanged; a value
// in the stored form that fails to decrypt gives "" (logged as "Decrypt failed" with the reason).
std::string decrypt(std::string_view stored, KeySet set = KeySet::local);

// As decrypt, but a stored form that fails to decrypt gives nothing, so callers can tell it from an
// empty value.
std::optional<std::string> tryDecrypt(std::string_view stored, KeySet set = KeySet::local);

// True when the value begins with "RYXENC_" and a version byte.
bool hasEncryptedPrefix(std::string_view value);

// Lower-case hex (128 characters) of SHA-512 applied to the raw SHA-512 digest of the password's bytes:
// the form in which passwords go to the servers. A password equivalent: never log it.
std::string hashPassword(const std::string& password);

// 32-character hex MD5 digest of the text's bytes; upper case unless lowerCase.
std::string md5Hex(const std::string& text, bool lowerCase);

}  // namespace crypto
