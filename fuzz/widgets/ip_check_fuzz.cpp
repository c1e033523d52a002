// Addresses typed or pasted into server and device forms: every flag combination of the check chain answers
// without reading past the text, never refuses the input, and agrees with the rules: the loopback gate
// first, then the address checks as alternatives.
#include "client/widgets/validators/ip_validator.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool ipFuzzIsAddress(int family, const std::string& text)
{
    unsigned char buffer[sizeof(in6_addr)];
    return text.find('\0') == std::string::npos && inet_pton(family, text.c_str(), buffer) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool ip4 = ipFuzzIsAddress(AF_INET, text);
    const bool ip6 = ipFuzzIsAddress(AF_INET6, text);
    const std::string prefix = text.substr(0, 3);
    const bool loopback = prefix == "127" || prefix == "::1";
    QString input = QString::fromStdString(text);
    const std::string seen = input.toUtf8().toStdString();
    for (int flags = 0; flags < 8; ++flags) {
        IPValidator validator(flags);
        QString copy = input;
        int position = 0;
        const QValidator::State state = validator.validate(copy, position);
        if (state == QValidator::Invalid || copy != input || position != 0) {
            std::abort();
        }
        // The validator sees the text as UTF-8 after the round trip through QString; judge that text.
        if (seen != text) {
            continue;
        }
        bool expected = false;
        if (flags & 3) {
            expected = ((flags & 1) && ip4) || ((flags & 2) && ip6);
        } else {
            expected = flags & 4;
        }
        if ((flags & 4) && loopback) {
            expected = false;
        }
        if ((state == QValidator::Acceptable) != expected) {
            std::abort();
        }
    }
    return 0;
}
