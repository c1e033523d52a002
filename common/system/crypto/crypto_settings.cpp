/*
 * Turns settings values into a salted, authenticated stored form and back, and computes the
 * password and MD5 digests. Both directions load a key set, recover its pass phrase, derive a key
 * and IV from that phrase and the value's salt, and then run one AES step. The steps hand each
 * other Result objects; the public calls turn a failed one into a log entry and an empty or
 * missing value. No state is kept here between calls, and the buffers for pass phrases and derived
 * keys are overwritten on the way out, early returns included.
 */
#include "common/system/crypto/crypto_settings.h"

#include "common/base/text/text_conversions.h"
#include "common/system/crypto/crypto_steps.h"
#include "common/system/crypto/details/crypto_log.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace crypto {

namespace {

// Lets the many early returns in the AES steps release the context, whose freeing also erases the
// key schedule inside it.
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Leaves data empty, so half-finished output never travels with an error.
Result failure(const std::string& text)
{
    Result r;
    r.code = -1;
    r.error = text;
    return r;
}

// An OpenSSL call failed: its queued errors go to the log first.
Result openSslFailure(const std::string& text)
{
    logOpenSslError();
    return failure(text);
}

const unsigned char* bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The pointer is good only until the string is resized, so the AES steps set the size first and
// take the pointer afterwards.
unsigned char* bytes(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

// Keeps secret bytes from outliving their use.
class WipeOnExit {
public:
    // Keeps a reference, so declare the guard after the string it covers: locals are destroyed in
    // reverse order, and the wipe must run while the string still exists.
    explicit WipeOnExit(std::string& text) : text_(text) {}
    ~WipeOnExit() { wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& text_;
};

// Gives the raw digest bytes, not hex. An empty string means failure, which callers can test for
// because a real digest has at least one byte.
std::string digest(const EVP_MD* md, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1) {
        logOpenSslError();
        return {};
    }
    return std::string(reinterpret_cast<const char*>(out), length);
}

// With plain or decrypted, out holds the text to hand on; with failed, nothing may be taken from
// out.
enum class Outcome { plain, decrypted, failed };

// Shared core of decrypt and tryDecrypt. It tells stored forms from ordinary text, picks the
// version step and makes sure that a prefixed value which cannot be read ends as failed, not as
// plain.
Outcome decryptValue(std::string_view stored, KeySet set, std::string& out)
{
    // Seven prefix characters and the version byte make 8, so anything shorter is ordinary text.
    // The check also makes reading stored[7] valid.
    if (stored.size() < 8) {
        out.assign(stored);
        return Outcome::plain;
    }
    const unsigned char version = static_cast<unsigned char>(stored[7]);
    const bool prefixed = stored.substr(0, kStoredPrefix.size()) == kStoredPrefix;
    // Ordinary text leaves here without touching the key file. A prefixed value with another
    // version, say byte 3, is refused, since returning it would pass ciphertext off as a setting.
    if (version != 1 && version != 2) {
        if (!prefixed) {
            out.assign(stored);
            return Outcome::plain;
        }
        details::logError("Decrypt failed", "unknown version");
        return Outcome::failed;
    }

    // Without the prefix the version steps report the value as not theirs before any key is needed.
    std::string pass;
    WipeOnExit wipePass(pass);
    std::string aad;
    WipeOnExit wipeAad(aad);
    if (prefixed) {
        const std::optional<Secrets> secrets = loadSecrets(set);
        if (!secrets) {
            details::logError("Decrypt failed", set == KeySet::site ? "no site key" : "no local key");
            return Outcome::failed;
        }
        pass = passPhrase(*secrets);
        aad = secrets->aad;
        if (pass.empty()) {
            details::logError("Decrypt failed", "no pass phrase");
            return Outcome::failed;
        }
    }

    Result r = version == 2 ? decryptV2(pass, aad, stored) : decryptV1(pass, stored);
    // For a value without the prefix, code -1 only means that the step did not recognise it: the
    // reason is logged and the text goes back as it came.
    if (r.code == -1) {
        if (!r.error.empty()) {
            details::logError("Decrypt failed", r.error);
        }
        if (prefixed) {
            return Outcome::failed;
        }
        out.assign(stored);
        return Outcome::plain;
    }
    out = std::move(r.data);
    // Code 0 does not prove decryption. Unprefixed text longer than 16 bytes whose eighth byte is
    // 0x01 is handed back by decryptV1 with code 0, so the prefix decides.
    return prefixed ? Outcome::decrypted : Outcome::plain;
}

}  // namespace

// Uses OPENSSL_cleanse because a compiler may drop a plain memset on memory that is not read
// again. It covers the current length only, so wipe a string before shortening it.
void wipe(std::string& text)
{
    if (!text.empty()) {
        OPENSSL_cleanse(text.data(), text.size());
    }
    text.clear();
}

void logOpenSslError()
{
    // OpenSSL calls the lambda once per queued error. It passes a C function pointer, so the
    // lambda cannot capture; returning 1 continues with the next error, while 0 would stop there.
    ERR_print_errors_cb(
        [](const char* line, size_t length, void*) -> int {
            std::string text(line, length);
            // OpenSSL ends each line with a newline, which would otherwise end up inside the log
            // entry.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            details::logError("crypto", text);
            return 1;
        },
        nullptr);
}

// The result is a secret that the caller has to wipe, as encrypt and decryptValue do with a
// WipeOnExit.
std::string passPhrase(const Secrets& secrets)
{
    if (!secrets.complete()) {
        return {};
    }
    std::string reversed(secrets.block.rbegin(), secrets.block.rend());
    WipeOnExit wipeReversed(reversed);
    Result r = aesCbcDecrypt(secrets.key, secrets.iv, reversed, true);
    // 48 bytes are three whole AES blocks, so nothing is padded. Another length means the block is
    // not what is expected, and the bytes are wiped instead of being used.
    if (r.code != 0 || r.data.size() != kPassPhraseSize) {
        wipe(r.data);
        return {};
    }
    // A member of a local is not moved implicitly; without std::move the phrase would be copied
    // and the original freed without a wipe.
    return std::move(r.data);
}

// The same phrase and salt give the same key and IV, which is why storing the salt beside the
// ciphertext is enough to decrypt later. On failure key and iv are left untouched.
bool deriveKeyIv(const std::string& passPhrase, std::string_view salt, std::string& key, std::string& iv)
{
    unsigned char out[kKeySize + kIvSize];
    const int ok = PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), bytes(salt),
                                     static_cast<int>(salt.size()), kPbkdf2Iterations, EVP_sha256(),
                                     static_cast<int>(sizeof out), out);
    if (ok != 1) {
        logOpenSslError();
        // The array has no WipeOnExit, so both exits must clear it by hand.
        OPENSSL_cleanse(out, sizeof out);
        return false;
    }
    key.assign(reinterpret_cast<const char*>(out), kKeySize);
    iv.assign(reinterpret_cast<const char*>(out) + kKeySize, kIvSize);
    OPENSSL_cleanse(out, sizeof out);
    return true;
}

// The order of calls is fixed by GCM: cipher, IV length, key and IV, additional data, plain text,
// final step, and only then the tag.
Result aesGcmEncrypt(const std::string& key, const std::string& iv, const std::string& aad, std::string_view plain,
                     std::string& tag)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        return openSslFailure("EVP_CIPHER_CTX_new failed");
    }
    // Selects the cipher alone. The IV length has to be set before the IV is passed, because GCM
    // assumes 12 bytes by default and deriveKeyIv produces 16.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
        return openSslFailure("setup aes_256_gcm failed");
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1) {
        return openSslFailure("set iv length failed");
    }
    // OpenSSL gets a bare pointer and reads 32 bytes from it, so a shorter key must be stopped
    // before the call.
    if (key.size() != kKeySize || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(iv)) != 1) {
        return openSslFailure("initializing key and iv failed");
    }
    int length = 0;
    // A null output buffer marks the input as additional authenticated data: it is covered by the
    // tag but not encrypted, and decryption must supply the same bytes.
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(aad), static_cast<int>(aad.size())) != 1) {
        return openSslFailure("initializing additional authenticated data failed");
    }
    Result r;
    r.data.resize(plain.size());
    if (EVP_EncryptUpdate(ctx.get(), bytes(r.data), &length, bytes(plain), static_cast<int>(plain.size())) != 1) {
        return openSslFailure("EVP_EncryptUpdate failed");
    }
    int total = length;
    // GCM is a stream mode: the final step adds no bytes.
    unsigned char rest[EVP_MAX_BLOCK_LENGTH];
    if (EVP_EncryptFinal_ex(ctx.get(), rest, &length) != 1) {
        return openSslFailure("EVP_EncryptFinal_ex failed");
    }
    total += length;
    r.data.resize(static_cast<size_t>(total));
    tag.assign(kTagSize, '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
        tag.clear();
        return openSslFailure("Encrypt get tag failed");
    }
    return r;
}

// Mirrors aesGcmEncrypt. Decrypted bytes appear before they are authenticated, so each failure
// after that point wipes them.
Result aesGcmDecrypt(const std::string& key, const std::string& iv, const std::string& aad, std::string_view cipher,
                     std::string_view tag)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        return openSslFailure("EVP_CIPHER_CTX_new failed");
    }
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
        return openSslFailure("EVP_DecryptInit_ex failed");
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1) {
        return openSslFailure("initializing iv length failed");
    }
    if (key.size() != kKeySize || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(iv)) != 1) {
        return openSslFailure("initializing key and iv failed");
    }
    int length = 0;
    if (EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(aad), static_cast<int>(aad.size())) != 1) {
        return openSslFailure("updating additional authenticated data failed");
    }
    Result r;
    r.data.resize(cipher.size());
    if (EVP_DecryptUpdate(ctx.get(), bytes(r.data), &length, bytes(cipher), static_cast<int>(cipher.size())) != 1) {
        wipe(r.data);
        return openSslFailure("EVP_DecryptUpdate failed");
    }
    int total = length;
    if (!tag.empty()) {
        // The control call takes a non-const pointer, hence a copy of the view.
        std::string tagCopy(tag);
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagCopy.size()), tagCopy.data()) !=
            1) {
            wipe(r.data);
            return openSslFailure("Decrypt set tag failed");
        }
    }
    unsigned char rest[EVP_MAX_BLOCK_LENGTH];
    // The tag is compared here. A changed ciphertext, tag or additional data, or another key,
    // fails at this step although the update above succeeded.
    if (EVP_DecryptFinal_ex(ctx.get(), rest, &length) != 1) {
        wipe(r.data);
        return openSslFailure("Decrypt final failed");
    }
    total += length;
    r.data.resize(static_cast<size_t>(total));
    return r;
}

// Serves passPhrase without padding and decryptV1 with it. CBC carries no tag, so success does not
// prove that the data is unaltered.
Result aesCbcDecrypt(const std::string& key, const std::string& iv, std::string_view data, bool noPadding)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        return openSslFailure("EVP_CIPHER_CTX_new failed");
    }
    if (key.size() != kKeySize || iv.size() != kIvSize ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, bytes(key), bytes(iv)) != 1) {
        return openSslFailure("EVP_DecryptInit_ex failed");
    }
    if (noPadding) {
        if (data.size() % 16 != 0) {
            // No OpenSSL call has failed at this point, so the error queue is not logged.
            return failure("Invalid data length. Without padding data must be a multiple of 16 bytes but length is " +
                           std::to_string(data.size()) + " bytes.");
        }
        if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
            return openSslFailure("Error disabling padding");
        }
    }
    Result r;
    // The cipher may write up to a block more than it was given, so the buffer is oversized and
    // cut later.
    r.data.resize(data.size() + EVP_MAX_BLOCK_LENGTH);
    int length = 0;
    if (EVP_DecryptUpdate(ctx.get(), bytes(r.data), &length, bytes(data), static_cast<int>(data.size())) != 1) {
        wipe(r.data);
        return openSslFailure("EVP_DecryptUpdate failed");
    }
    int total = length;
    // With padding on, the last block is held back until now and stripped. A 20-byte value stored
    // as 32 bytes yields 16 from the update and 4 here, 20 in total.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(r.data) + total, &length) != 1) {
        wipe(r.data);
        return openSslFailure("EVP_DecryptFinal_ex failed");
    }
    total += length;
    // Wipe the tail the cipher may have touched before shortening.
    OPENSSL_cleanse(r.data.data() + total, r.data.size() - static_cast<size_t>(total));
    r.data.resize(static_cast<size_t>(total));
    return r;
}

Result encryptV2(const std::string& passPhrase, const std::string& aad, std::string_view value)
{
    // Stops a value from being encrypted twice; one decryption would then give back ciphertext.
    // Ordinary text that happens to start with the prefix is refused too.
    if (value.substr(0, kStoredPrefix.size()) == kStoredPrefix) {
        return failure("already encrypted");
    }
    unsigned char salt[kSaltSize];
    // The salt alone makes key and IV differ from value to value, and GCM must not reuse a pair,
    // so a failing random source ends the encryption.
    if (RAND_bytes(salt, static_cast<int>(kSaltSize)) != 1) {
        return openSslFailure("unable to create random salt");
    }
    const std::string_view saltText(reinterpret_cast<const char*>(salt), kSaltSize);
    std::string key;
    std::string iv;
    WipeOnExit wipeKey(key);
    WipeOnExit wipeIv(iv);
    if (!deriveKeyIv(passPhrase, saltText, key, iv)) {
        return failure("generateKeyIv failed");
    }
    std::string tag;
    Result cipher = aesGcmEncrypt(key, iv, aad, value, tag);
    if (cipher.code != 0) {
        return cipher;
    }
    Result r;
    // The append order below must match the offsets in decryptV2. A 5-byte value takes 7 + 1 + 8 +
    // 16 + 5 = 37 bytes.
    r.data.reserve(kStoredPrefix.size() + 1 + kSaltSize + kTagSize + cipher.data.size());
    r.data.append(kStoredPrefix);
    r.data.push_back('\x02');
    r.data.append(saltText);
    r.data.append(tag);
    r.data.append(cipher.data);
    return r;
}

Result decryptV2(const std::string& passPhrase, const std::string& aad, std::string_view stored)
{
    const size_t header = kStoredPrefix.size() + 1;
    // The salt sits at bytes 8-15, the tag at 16-31 and the ciphertext from 32 on, so 33 bytes is
    // the least accepted. An empty value never gets this form, because encrypt returns it as is.
    if (stored.size() <= header + kSaltSize + kTagSize) {
        return failure("data invalid length");
    }
    if (stored.substr(0, kStoredPrefix.size()) != kStoredPrefix || stored[7] != '\x02') {
        return failure("wrong ryx header");
    }
    const std::string_view salt = stored.substr(header, kSaltSize);
    const std::string_view tag = stored.substr(header + kSaltSize, kTagSize);
    const std::string_view cipher = stored.substr(header + kSaltSize + kTagSize);
    std::string key;
    std::string iv;
    WipeOnExit wipeKey(key);
    WipeOnExit wipeIv(iv);
    if (!deriveKeyIv(passPhrase, salt, key, iv)) {
        return failure("generateKeyIv failed");
    }
    return aesGcmDecrypt(key, iv, aad, cipher, tag);
}

// Has neither tag nor additional data: the salt is at bytes 8-15 and the ciphertext follows from
// 16. The length is checked first, so short input fails even when it lacks the prefix.
Result decryptV1(const std::string& passPhrase, std::string_view stored)
{
    const size_t header = kStoredPrefix.size() + 1;
    if (stored.size() <= header + kSaltSize) {
        return failure("ctext invalid length");
    }
    if (stored.substr(0, kStoredPrefix.size()) != kStoredPrefix || stored[7] != '\x01') {
        Result r;
        r.data.assign(stored);
        return r;
    }
    std::string key;
    std::string iv;
    WipeOnExit wipeKey(key);
    WipeOnExit wipeIv(iv);
    if (!deriveKeyIv(passPhrase, stored.substr(header, kSaltSize), key, iv)) {
        return failure("generateKeyIv failed");
    }
    return aesCbcDecrypt(key, iv, stored.substr(header + kSaltSize), false);
}

std::optional<std::string> encrypt(std::string_view value, KeySet set)
{
    // An empty value needs no key and stays empty, and decryptValue returns it as plain.
    if (value.empty()) {
        return std::string();
    }
    const std::optional<Secrets> secrets = loadSecrets(set);
    if (!secrets) {
        details::logError("crypto::encrypt failed", set == KeySet::site ? "no site key" : "no local key");
        return std::nullopt;
    }
    std::string pass = passPhrase(*secrets);
    WipeOnExit wipePass(pass);
    if (pass.empty()) {
        details::logError("crypto::encrypt failed", "no pass phrase");
        return std::nullopt;
    }
    Result r = encryptV2(pass, secrets->aad, value);
    if (r.code == -1) {
        details::logError("crypto::encrypt failed", r.error);
        return std::nullopt;
    }
    return std::move(r.data);
}

std::optional<std::string> tryDecrypt(std::string_view stored, KeySet set)
{
    std::string out;
    if (decryptValue(stored, set, out) == Outcome::failed) {
        return std::nullopt;
    }
    return out;
}

std::string decrypt(std::string_view stored, KeySet set)
{
    std::string out;
    if (decryptValue(stored, set, out) == Outcome::failed) {
        return {};
    }
    return out;
}

bool hasEncryptedPrefix(std::string_view value)
{
    // Strictly longer than the prefix, so that a version byte exists; its value is not looked at.
    return value.size() > kStoredPrefix.size() && value.substr(0, kStoredPrefix.size()) == kStoredPrefix;
}

std::string hashPassword(const std::string& password)
{
    std::string inner = digest(EVP_sha512(), password);
    WipeOnExit wipeInner(inner);
    // Without this check a failed first digest would be hashed as empty text and yield a
    // well-formed but wrong result.
    if (inner.empty()) {
        return {};
    }
    std::string outer = digest(EVP_sha512(), inner);
    WipeOnExit wipeOuter(outer);
    return kova::toHex(outer);
}

std::string md5Hex(const std::string& text, bool lowerCase)
{
    const std::string raw = digest(EVP_md5(), text);
    return lowerCase ? kova::toHex(raw) : kova::bytesToHex(raw.data(), raw.size());
}

}  // namespace crypto
