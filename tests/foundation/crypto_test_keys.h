// A key file of test secrets for the tests of stored-settings encryption and of the encrypted ini.
#pragma once

#include "common/system/crypto/crypto_keys.h"
#include "tests/common/test_support.h"

#include <random>
#include <string>
#include <sys/stat.h>

namespace vexor::test {

// Secrets drawn from the engine: a block, a key, an initial vector and the associated data, in that order.
inline crypto::Secrets testSecrets(std::mt19937& engine)
{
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

// Secrets drawn from a fixed seed, so each seed gives its own set.
inline crypto::Secrets testSecrets(unsigned seed)
{
    std::mt19937 engine(seed);
    return testSecrets(engine);
}

// A key file's two sets, the local one and then the site one, drawn from one seed: a fixed key file for
// programs whose stored inputs must read alike in every run.
inline crypto::KeyFileContent testKeyFileContent(unsigned seed)
{
    std::mt19937 engine(seed);
    crypto::KeyFileContent content;
    content.local = testSecrets(engine);
    content.site = testSecrets(engine);
    return content;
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
