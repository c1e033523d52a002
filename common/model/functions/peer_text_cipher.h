// Whole settings texts exchanged with a recording server (I/O module and intercom ini texts, the
// calendar, the extra ini document of the server settings) are enciphered with the site key set, which
// the server shares. Without a site set nothing is sent and "no site key" is logged; a received text
// that carries the enciphered prefix but does not decipher is never read as plain text.
#pragma once

#include <optional>
#include <string>

namespace vms_common::kova_core {

// The text enciphered for a peer; empty (logged with the operation) when it cannot be enciphered.
std::string encipherForPeer(const std::string& plainText, const char* operation);
// The same for a text that travels as a zero-terminated field, which ends at its first zero byte: the
// enciphered form (salt, tag and ciphertext, any byte values) is drawn again with a new salt until it holds
// no zero byte; empty (logged) when it cannot be enciphered.
std::string encipherForPeerField(const std::string& plainText, const char* operation);
// The plain text of a peer's text (a text without the enciphered prefix passes unchanged); nothing
// (logged with the operation) when it carries the prefix but does not decipher.
std::optional<std::string> decipherFromPeer(const std::string& text, const char* operation);

}  // namespace vms_common::kova_core
