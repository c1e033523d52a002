/*
 * Enciphers and deciphers texts exchanged with a peer, using the site key set in both directions,
 * and logs failures under the caller's operation name. A sender sees failure as an empty text and
 * must not send it; a receiver sees an empty optional, which stays distinct from a plain text that
 * is empty.
 */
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

std::string encipherForPeerField(const std::string& plainText, const char* operation)
{
    // About one form in ten holds a zero byte; sixty-four draws all holding one do not happen in practice.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string enciphered = encipherForPeer(plainText, operation);
        // An empty result leaves the loop at once: encipherForPeer has already logged the failure,
        // and trying again could repeat that message up to 64 times.
        if (enciphered.empty() || enciphered.find('\0') == std::string::npos) {
            return enciphered;
        }
    }
    vms_common::logger::Logger::instance().errorf("%s: no enciphered form without a zero byte; nothing is sent",
                                                  operation);
    return std::string();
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
