// Turns the fixed English texts and identifiers of the core library (status words, macro action and signal
// names, setting names, right identifiers...) into the texts shown on screen. The core only knows this
// interface; the client supplies the implementation (ryx::Translator).
#pragma once

#include <string>
#include <string_view>

namespace vms_common::kova_core_client {

class ITranslator {
public:
    virtual ~ITranslator() = default;

    // The display text of `text` (UTF-8) in the translation context `context` ("Action", "Status",
    // "functions"...). Never fails: a text nobody translates comes back unchanged.
    virtual std::string translate(std::string_view context, const std::string& text) const = 0;
};

}  // namespace vms_common::kova_core_client
