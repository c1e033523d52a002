// Event values of search results as servers send them, long ones included. Nothing may crash or exhaust
// the stack, and a value without a line, zone or left-object word is only translated as a whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/views/search/search_results_table_model.h"
#include "common/translator/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KovaSearchResultsTableModel* model = new KovaSearchResultsTableModel;
    static const ryx::Translator translator;
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::string shown = model->translateValue(value);
    const bool objectWord = value.find("Line") != std::string::npos || value.find("Zone") != std::string::npos ||
                            value.find("Left Object") != std::string::npos;
    if (!objectWord && shown != translator.translate("Signal", value)) {
        std::abort();
    }
    return 0;
}
