#include "common/model/functions/peer_text_cipher.h"

#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

std::string encipherForPeer(const std::string& plainText, const char* operation)
{
    std::optional<std::string> stored = crypto::encrypt(plainText, crypto::KeySet::site);
    if (!stored) {
        vms_common::logger::Logger::instance().errorf("%s: the text could not be enciphered; nothing is sent",
                                                      operation);
        return std::string();
    }
    return *stored;
}

std::optional<std::string> decipherFromPeer(const std::string& text, const char* operation)
{
    std::optional<std::string> plain = crypto::tryDecrypt(text, crypto::KeySet::site);
    if (!plain) {
        vms_common::logger::Logger::instance().errorf("%s: the text does not decipher; it is ignored", operation);
    }
    return plain;
}

}  // namespace vms_common::kova_core
