// The client's translator of core texts: a fixed table maps each core text (the key) to the source text under
// which the translation catalogues know it, and Qt's installed translators do the rest. A text without a row
// is translated under itself. Without a catalogue entry Qt gives the source text back, so the table also
// gives identifiers their English display form:
//
//   ryx::Translator translator;
//   translator.translate("Action", "SwitchMultiLayout");   // "Switch multiLayout" without a catalogue
//   translator.translate("functions", "Live");             // looked up as "Live access" in "UserGroupFunctions"
//
// Holds no data: make one wherever it is needed. Call it on the UI thread (Qt's translators are installed
// and removed there).
#pragma once

#include "common/translator/translator_interface.h"

#include <cstddef>
#include <string>

class QString;

namespace ryx {

// One row of the table: a core text and the catalogue source text it is shown as.
struct TranslatorRow {
    const char* key;
    const char* source;
};

class Translator : public vms_common::kova_core_client::ITranslator {
public:
    // Context mapping: "function" and "functions" are looked up in "UserGroupFunctions", "fixedlayout" and
    // "fixedLayouts" in "Layout"; every other context (also "Functions" or "fixedLayout") as given.
    std::string translate(std::string_view context, const std::string& text) const override;

    // The catalogue source text of a core text: its row's source, or null when the text has no row. Keys
    // compare exactly, case included.
    static const char* sourceText(std::string_view text);

    // The UTF-8 bytes of a text, as translate gives them: ASCII texts are written straight into the result,
    // every other one goes through Qt's own conversion.
    static std::string utf8Text(const QString& text);

    // The whole table, in its listed order (the six viewer-status rows first).
    static const TranslatorRow* rows();
    static size_t rowCount();
};

}  // namespace ryx
