// A key file of test secrets for the tests of stored-settings encryption and of the encrypted ini.
#pragma once

#include "common/system/crypto/crypto_keys.h"
#include "tests/common/test_support.h"

#include <random>
#include <string>
#include <sys/stat.h>

namespace vexor::test {

// Secrets drawn from a fixed seed, so each seed gives its own set.
inline crypto::Secrets testSecrets(unsigned seed)
{
    std::mt19937 engine(seed);
    auto draw = [&engine](size_t count) {
        std::string bytes(count, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(engine() & 0xFF);
        }
        return bytes;
    };
    crypto::Secrets s;
    s.block = draw(48);
    s.key = draw(32);
    s.iv = draw(16);
    s.aad = draw(128);
    return s;
}

// Writes a key file (mode 0600) with the given sets into the folder and makes it the one in use until
// the object goes.
class ScopedTestKeyFile {
public:
    ScopedTestKeyFile(const TempDir& dir, bool withLocal = true, bool withSite = true) : path_(dir.file("test.keys"))
    {
        crypto::KeyFileContent content;
        if (withLocal) {
            content.local = testSecrets(1);
        }
        if (withSite) {
            content.site = testSecrets(2);
        }
        writeFile(path_, crypto::keyFileText(content));
        chmod(path_.c_str(), 0600);
        crypto::setKeyFilePath(path_);
    }
    ~ScopedTestKeyFile() { crypto::setKeyFilePath(""); }
    ScopedTestKeyFile(const ScopedTestKeyFile&) = delete;
    ScopedTestKeyFile& operator=(const ScopedTestKeyFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vexor::test
