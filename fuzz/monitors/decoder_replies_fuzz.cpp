// What a hardware decoder answers is outside input: monitors and viewports replies of any shape and reply
// header blocks with any "Set-Cookie" lines are read without a crash, and a cookie never holds a line break
// or the ';' it is cut at.
#include "client/monitors/decoders/decoder_rest_client.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const decoder::RestMonitor& monitor : decoder::parseRestMonitors(text)) {
        fuzzCheck(monitor.areas.size() <= size);
    }
    fuzzCheck(decoder::parseRestViewPorts(text).size() <= size);
    const std::string cookie = decoder::restCookieOf(text);
    fuzzCheck(cookie.find(';') == std::string::npos && cookie.find("\r\n") == std::string::npos);
    fuzzCheck(cookie.size() <= size);
    return 0;
}
