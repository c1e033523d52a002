/*
 * Adapts the free functions encrypt and tryDecrypt to the ini cipher interface. The class holds no
 * state, so one static object, built on first use, serves all callers.
 */
#include "common/system/crypto/crypto_ini_cipher.h"

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_settings.h"

namespace crypto {

namespace {

class SettingsIniCipher final : public kova::IIniCipher {
public:
    std::optional<std::string> encrypt(const std::string& text) const override { return crypto::encrypt(text); }
    std::optional<std::string> decrypt(const std::string& stored) const override { return crypto::tryDecrypt(stored); }
};

}  // namespace

const kova::IIniCipher* settingsIniCipher()
{
    static const SettingsIniCipher cipher;
    return &cipher;
}

}  // namespace crypto
