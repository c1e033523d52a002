// The installation secrets of stored-settings encryption, read from the key file.
//
// The key file is a text file (mode 0600) with up to two sets of secrets:
//
//   [local]
//   block=<48 bytes, lower-case hex>   pass-phrase block, kept in reverse byte order
//   key=<32 bytes>                     key and IV that turn the block into the pass phrase
//   iv=<16 bytes>
//   aad=<128 bytes>                    additional authenticated data of every value
//
//   [site]
//   ...the same four entries
//
// The local set encrypts what only this client reads back (settings files, remembered credentials);
// it is created with random values the first time it is needed and missing. The site set encrypts what
// a peer must decrypt; the operator provisions it from the server installation. Nothing secret is in
// the program.
//
//   crypto::setKeyFilePath(options.keyFile);         // before the first value is encrypted
//   auto stored = crypto::encrypt(password);          // local set
//   auto sent = crypto::encrypt(text, crypto::KeySet::site);
#pragma once

#include <optional>
#include <string>

namespace crypto {

enum class KeySet { local, site };

// One set of installation secrets. The bytes are wiped when the object goes.
struct Secrets {
    std::string block;  // 48 bytes, reverse byte order
    std::string key;  // 32 bytes
    std::string iv;  // 16 bytes
    std::string aad;  // 128 bytes

    Secrets() = default;
    Secrets(const Secrets&) = default;
    Secrets& operator=(const Secrets&) = default;
    ~Secrets();

    // True when every field has its length.
    bool complete() const;
};

// "<configuration folder>/vexor/vexor.keys", the configuration folder being $XDG_CONFIG_HOME or
// ~/.config.
std::string defaultKeyFilePath();

// Path of the key file in use; the default until setKeyFilePath gives another one.
std::string keyFilePath();

// Uses the given key file from now on ("" returns to the default) and forgets the secrets read so far.
void setKeyFilePath(const std::string& path);

// The secrets of one set, read from the key file (and remembered). For the local set a missing set is
// created first, with random values. Empty when the set is missing or malformed; a malformed set is
// logged ("malformed local key in ...", "malformed site key in ...").
std::optional<Secrets> loadSecrets(KeySet set);

// Creates the local set with random values when the key file lacks it: appended to the file, whose own
// text (a site set, complete or not, other sections, comments) stays as it is. The file is written
// atomically with mode 0600. True when a complete local set exists afterwards.
bool ensureLocalKeys();

// Reads both sets of a key file text; a set that is absent or incomplete stays empty. Exposed for tests
// and for tools that provision key files.
struct KeyFileContent {
    std::optional<Secrets> local;
    std::optional<Secrets> site;
    bool localSection = false;  // the text has a [local] section (complete or not)
    bool siteSection = false;
};
KeyFileContent parseKeyFile(const std::string& text);

// The key file text of the given sets (sets that are empty are left out).
std::string keyFileText(const KeyFileContent& content);

}  // namespace crypto
