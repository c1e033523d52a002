/*
 * Keeps the secrets in one mutex-guarded cache and fills it from the key file on demand.
 * loadSecrets looks in the cache, then reads and parses the file, and for a missing local set goes
 * on to createLocalSet, which adds random secrets under a file lock and replaces the file
 * atomically. parseKeyFile and keyFileText convert between text and sets and touch neither cache
 * nor disk. Secrets objects wipe themselves, while plain text buffers need the explicit wipe
 * calls.
 */
#include "common/system/crypto/crypto_keys.h"

#include "common/base/text/text_conversions.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"
#include "common/system/crypto/crypto_steps.h"
#include "common/system/crypto/details/crypto_log.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace crypto {

namespace {

constexpr const char* kKeyFileName = "vexor.keys";
constexpr const char* kKeyFolderName = "vexor";

struct KeyCache {
    std::mutex mutex;
    std::string path;  // guarded by mutex; empty = default
    KeyFileContent content;  // guarded by mutex; what the file held when last read
};

KeyCache& cache()
{
    static KeyCache instance;
    return instance;
}

// Strict decoding: only hexadecimal digits, exactly two per byte.
bool decodeHex(std::string_view text, std::string& out)
{
    out.clear();
    if (text.size() % 2 != 0) {
        return false;
    }
    // Reserved in full so that growing leaves no copies of secret bytes in freed memory. The
    // digits 4f give 4 * 16 + 15 = 79.
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = kova::digitValue(text[i], 16);
        const int low = kova::digitValue(text[i + 1], 16);
        if (high < 0 || low < 0) {
            wipe(out);
            return false;
        }
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

bool randomBytes(std::string& out, size_t count)
{
    out.assign(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        logOpenSslError();
        wipe(out);
        return false;
    }
    return true;
}

std::optional<Secrets> randomSecrets()
{
    Secrets s;
    // All four or none: on a failure the destructor of s wipes the fields already drawn.
    if (!randomBytes(s.block, kPassPhraseSize) || !randomBytes(s.key, kKeySize) || !randomBytes(s.iv, kIvSize) ||
        !randomBytes(s.aad, kAadSize)) {
        return std::nullopt;
    }
    return s;
}

// Takes the cache instead of locking it, because callers already hold the mutex and locking it
// twice from one thread would deadlock.
std::string currentPath(const KeyCache& c)
{
    return c.path.empty() ? defaultKeyFilePath() : c.path;
}

// Reads the key file into the cache. Caller holds the cache mutex. A missing file is an empty content.
bool readKeyFile(KeyCache& c)
{
    const std::string path = currentPath(c);
    std::string text;
    const int err = vexor::platform::readFileLocked(path, text);
    // Empty content lets loadSecrets go on to create a local set; another error returns false, so
    // an unreadable file is never taken for a missing one.
    if (err == ENOENT) {
        c.content = {};
        return true;
    }
    if (err != 0) {
        details::logError("crypto", "cannot read key file " + path + ": " + std::strerror(err));
        return false;
    }
    c.content = parseKeyFile(text);
    wipe(text);
    return true;
}

// Creates the local set in the file unless another process did so meanwhile. Caller holds the cache
// mutex. The file lock keeps two processes starting at once from writing different sets.
bool createLocalSet(KeyCache& c)
{
    const std::string path = currentPath(c);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            details::logError("crypto", "cannot create folder of key file " + path + ": " + ec.message());
            return false;
        }
    }
    vexor::platform::FileLock lock;
    if (int err = lock.acquire(path, vexor::platform::FileLock::Open::CreateIfMissing, 0600)) {
        details::logError("crypto", "cannot lock key file " + path + ": " + std::strerror(err));
        return false;
    }
    // Read again under the lock: another process may have created the set.
    std::string text;
    struct stat st {};
    if (fstat(lock.fd(), &st) != 0) {
        details::logError("crypto", "cannot read key file " + path + ": " + std::strerror(errno));
        return false;
    }
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    if (int err = vexor::platform::readAll(lock.fd(), text.data(), text.size(), &got)) {
        details::logError("crypto", "cannot read key file " + path + ": " + std::strerror(err));
        wipe(text);
        return false;
    }
    text.resize(got);
    KeyFileContent content = parseKeyFile(text);
    if (content.local) {
        wipe(text);
        c.content = std::move(content);
        return true;
    }
    if (content.localSection) {
        // Never replace secrets the operator wrote, even broken ones: values stored with them would be
        // lost for good.
        wipe(text);
        details::logError("crypto", "malformed local key in " + path);
        return false;
    }
    KeyFileContent created;
    created.local = randomSecrets();
    if (!created.local) {
        wipe(text);
        details::logError("crypto", "unable to create random local key");
        return false;
    }
    // The new set goes after the file's own text, which stays as it is: a site set being provisioned
    // (complete or not), other sections and comments are the operator's.
    std::string newText;
    std::string localText = keyFileText(created);
    // The 2 covers the newlines below: one ends an unfinished last line, one makes a blank line
    // before [local].
    newText.reserve(text.size() + localText.size() + 2);  // no reallocation leaves copies behind
    newText = text;
    if (!newText.empty() && newText.back() != '\n') {
        newText += '\n';
    }
    if (!newText.empty()) {
        newText += '\n';
    }
    newText += localText;
    wipe(localText);
    wipe(text);
    // content keeps the site set parsed above, so the cache gets both. Secrets has no move
    // operations, so this copies, and the source is wiped when created goes.
    content.local = std::move(created.local);
    vexor::platform::AtomicFileWriter writer;
    // Each step runs only if the one before succeeded; err keeps the first failure, and newText is
    // wiped either way before err is checked.
    int err = writer.open(path, 0600);
    if (!err) {
        err = writer.write(newText.data(), newText.size());
    }
    if (!err) {
        err = writer.commit();
    }
    wipe(newText);
    if (err) {
        details::logError("crypto", "cannot write key file " + path + ": " + std::strerror(err));
        return false;
    }
    // Only after the commit: secrets cached but not on disk would encrypt values that no later run
    // could decrypt.
    c.content = std::move(content);
    return true;
}

}  // namespace

// Copies wipe themselves too, so secrets can be returned by value.
Secrets::~Secrets()
{
    wipe(block);
    wipe(key);
    wipe(iv);
    wipe(aad);
}

bool Secrets::complete() const
{
    return block.size() == kPassPhraseSize && key.size() == kKeySize && iv.size() == kIvSize && aad.size() == kAadSize;
}

std::string defaultKeyFilePath()
{
    return vexor::platform::userConfigFolder() + "/" + kKeyFolderName + "/" + kKeyFileName;
}

std::string keyFilePath()
{
    KeyCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return currentPath(c);
}

void setKeyFilePath(const std::string& path)
{
    KeyCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.path = path;
    // Without this loadSecrets would go on serving the old file's secrets. Setting the same path
    // again thus forces a fresh read.
    c.content = {};
}

std::optional<Secrets> loadSecrets(KeySet set)
{
    KeyCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // A reference into the cache, so what readKeyFile and createLocalSet store there shows up in
    // wanted at once.
    std::optional<Secrets>& wanted = set == KeySet::local ? c.content.local : c.content.site;
    // A set found in the cache is returned without looking at the file. A missing one is looked up
    // again on every call, so a site set added while the program runs is found; the read replaces
    // both cached sets.
    if (!wanted && !readKeyFile(c)) {
        return std::nullopt;
    }
    if (!wanted && set == KeySet::local && !createLocalSet(c)) {
        return std::nullopt;
    }
    if (!wanted && set == KeySet::site && c.content.siteSection) {
        details::logError("crypto", "malformed site key in " + currentPath(c));
    }
    return wanted;
}

bool ensureLocalKeys()
{
    // Creation happens inside loadSecrets; the copy it returns serves only for the test and is
    // wiped at once.
    return loadSecrets(KeySet::local).has_value();
}

KeyFileContent parseKeyFile(const std::string& text)
{
    KeyFileContent content;
    Secrets local;
    Secrets site;
    bool seenLocal = false;
    bool seenSite = false;
    // The set that entries go to; null before the first known section and inside other sections,
    // whose entries are skipped.
    Secrets* current = nullptr;
    for (std::string_view line : kova::splitStringView(text, "\n", false)) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = kova::trim(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line == "[local]") {
            current = &local;
            seenLocal = true;
            continue;
        }
        if (line == "[site]") {
            current = &site;
            seenSite = true;
            continue;
        }
        if (line.front() == '[') {
            current = nullptr;
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) {
            continue;
        }
        const std::string_view name = kova::trim(line.substr(0, eq));
        const std::string_view value = kova::trim(line.substr(eq + 1));
        // A repeated entry replaces the earlier one, and a second [local] section continues the
        // first.
        std::string* field = name == "block" ? &current->block
                             : name == "key" ? &current->key
                             : name == "iv"  ? &current->iv
                             : name == "aad" ? &current->aad
                                             : nullptr;
        if (field && !decodeHex(value, *field)) {
            wipe(*field);
        }
    }
    content.localSection = seenLocal;
    content.siteSection = seenSite;
    // A set with a missing or wrongly sized field stays empty while localSection is true, which is
    // how callers tell a malformed set from an absent one.
    if (seenLocal && local.complete()) {
        content.local = local;
    }
    if (seenSite && site.complete()) {
        content.site = site;
    }
    return content;
}

std::string keyFileText(const KeyFileContent& content)
{
    std::string text;
    // Two full sets take 954 characters: 448 hex digits each for 224 bytes, plus names, section
    // lines and the blank line between them.
    text.reserve(2048);  // no reallocation leaves copies of the secrets behind
    auto appendField = [&text](const char* name, const std::string& bytes) {
        std::string hex = kova::toHex(bytes);
        text.append(name).append("=").append(hex).append("\n");
        wipe(hex);
    };
    auto appendSet = [&](const char* name, const Secrets& s) {
        if (!text.empty()) {
            text += "\n";
        }
        text.append("[").append(name).append("]\n");
        appendField("block", s.block);
        appendField("key", s.key);
        appendField("iv", s.iv);
        appendField("aad", s.aad);
    };
    if (content.local) {
        appendSet("local", *content.local);
    }
    if (content.site) {
        appendSet("site", *content.site);
    }
    return text;
}

}  // namespace crypto
