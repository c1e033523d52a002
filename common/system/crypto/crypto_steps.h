// The cipher steps behind crypto::encrypt and crypto::decrypt. Each returns a Result: data and code 0 on
// success; empty data, code -1 and a short failure text otherwise. Every failing OpenSSL call first
// empties OpenSSL's error queue into the log (logOpenSslError).
//
// Callers outside this unit use crypto_settings.h; these are exposed so that each step can be tested on
// its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crypto {

struct Secrets;

struct Result {
    std::string data;
    int32_t code = 0;  // 0 success, -1 failure
    std::string error;  // empty on success
};

constexpr std::string_view kStoredPrefix = "RYXENC_";
constexpr std::size_t kSaltSize = 8;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kPassPhraseSize = 48;
constexpr std::size_t kAadSize = 128;
constexpr int kPbkdf2Iterations = 1111;

// The 48-byte pass phrase: the block reversed and decrypted with AES-256-CBC (no padding) under the
// set's key and IV. "" when the secrets are incomplete or the cipher fails.
std::string passPhrase(const Secrets& secrets);

// PBKDF2-HMAC-SHA256 of the pass phrase with the salt, 1111 iterations, 48 bytes: key = bytes 0-31,
// iv = bytes 32-47.
bool deriveKeyIv(const std::string& passPhrase, std::string_view salt, std::string& key, std::string& iv);

// "RYXENC_", 0x02, a new random salt, the tag and the ciphertext.
Result encryptV2(const std::string& passPhrase, const std::string& aad, std::string_view value);
Result decryptV2(const std::string& passPhrase, const std::string& aad, std::string_view stored);
// Input without "RYXENC_" and 0x01 comes back unchanged with code 0.
Result decryptV1(const std::string& passPhrase, std::string_view stored);

Result aesGcmEncrypt(const std::string& key, const std::string& iv, const std::string& aad, std::string_view plain,
                     std::string& tag);
// An empty tag skips the tag check.
Result aesGcmDecrypt(const std::string& key, const std::string& iv, const std::string& aad, std::string_view cipher,
                     std::string_view tag);
Result aesCbcDecrypt(const std::string& key, const std::string& iv, std::string_view data, bool noPadding);

// Writes every queued OpenSSL error as an error line (command "crypto", pair "error") and empties the
// queue.
void logOpenSslError();

// Overwrites the bytes of a text before it is released.
void wipe(std::string& text);

}  // namespace crypto
