// Event texts of the timeline and the search results as servers send them, long ones included. Nothing may
// crash or exhaust the stack; a text without "(" is translated as a whole, and one with it keeps its "("
// after the translated name and whatever follows its last ")".
#include <cstdint>
#include <string>

#include "client/views/search/event_text_translation.h"
#include "common/translator/translator.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ryx::Translator translator;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string shown = translateEventText(translator, text);
    const size_t open = text.find('(');
    if (open == std::string::npos) {
        fuzzCheck(shown == translator.translate("Signal", text));
        return 0;
    }
    const std::string name = translator.translate("Signal", text.substr(0, open));
    fuzzCheck(shown.compare(0, name.size() + 1, name + "(") == 0);
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close > open) {
        const std::string tail = text.substr(close);
        fuzzCheck(shown.size() >= tail.size() && shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0);
    }
    return 0;
}
