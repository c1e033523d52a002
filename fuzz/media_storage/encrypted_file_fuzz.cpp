// The encrypted "Blur" data file of a bundle. The first input byte chooses: stored as it stands (a file
// from anywhere: no content, or the content it decrypts to, never more), or the rest sealed with the
// installation's site keys as the writer seals it (then read back exactly, at every offset).
#include "common/media/storage/storage_files.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "fuzz/media_storage/storage_fuzz_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

namespace {

// A fixed key file, so that stored inputs of the corpus decrypt in every run.
bool encryptedFuzzKeys()
{
    std::mt19937 random(29);
    auto bytes = [&random](size_t n) {
        std::string out(n, '\0');
        for (char& c : out) {
            c = static_cast<char>(random());
        }
        return out;
    };
    crypto::KeyFileContent content;
    crypto::Secrets local;
    local.block = bytes(48);
    local.key = bytes(32);
    local.iv = bytes(16);
    local.aad = bytes(128);
    content.local = local;
    crypto::Secrets site;
    site.block = bytes(48);
    site.key = bytes(32);
    site.iv = bytes(16);
    site.aad = bytes(128);
    content.site = site;
    const std::string path = vexor::fuzz::storage::scratchFolder() + "/fuzz.keys";
    const std::string text = crypto::keyFileText(content);
    vexor::fuzz::storage::writeScratch(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    crypto::setKeyFilePath(path);
    return crypto::loadSecrets(crypto::KeySet::site).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool keys = encryptedFuzzKeys();
    if (!keys || size < 1) {
        return 0;
    }
    const bool seal = (data[0] & 1) != 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string stored = rest;
    std::string expected;
    if (seal) {
        // Sealed files hold at least one byte of data behind their header (the writer seals no empty block).
        if (rest.size() <= 8) {
            return 0;
        }
        const std::string_view plain = std::string_view(rest).substr(8);
        const std::optional<std::string> sealed = crypto::encrypt(plain, crypto::KeySet::site);
        if (!sealed) {
            // A value already in the stored form is refused (the writer then fails the block, never
            // storing it plain); anything else must seal.
            if (plain.substr(0, 7) == "RYXENC_") {
                return 0;
            }
            std::abort();
        }
        stored = rest.substr(0, 8) + *sealed;
        expected = rest;
    }
    const std::string path = vexor::fuzz::storage::scratchFolder() + "/block.Blur.data";
    vexor::fuzz::storage::writeScratch(path, reinterpret_cast<const uint8_t*>(stored.data()), stored.size());

    vms_common::kova_storage::EncryptedFile file;
    if (!file.open(path)) {
        std::abort();
    }
    std::string content(static_cast<size_t>(std::max<int64_t>(0, file.fileSize())) + 16, '\0');
    const uint32_t got = file.read(content.data(), static_cast<uint32_t>(content.size()));
    content.resize(got);
    if (static_cast<int64_t>(got) > file.fileSize()) {
        std::abort();
    }
    if (seal) {
        if (content != expected) {
            std::abort();
        }
        // Seeks inside the content read the same bytes again.
        const int64_t middle = static_cast<int64_t>(expected.size() / 2);
        char byte = 0;
        if (!expected.empty() &&
            (file.seek(middle, 0) != middle || file.read(&byte, 1) != 1 || byte != expected[middle])) {
            std::abort();
        }
    }
    return 0;
}
