// Event values of search results as servers send them, long ones included. Nothing may crash or exhaust
// the stack, and without a catalogue every word stands for itself, so a valid UTF-8 value without NUL bytes
// comes back whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QString>

#include "client/views/search/search_results_table_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KovaSearchResultsTableModel* model = new KovaSearchResultsTableModel;
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::string shown = model->translateValue(value);
    // Translations are looked up as C strings, so a text with a NUL byte is shown cut there.
    const bool plainText =
        value.find('\0') == std::string::npos && QString::fromStdString(value).toStdString() == value;
    if (plainText && shown != value) {
        std::abort();
    }
    return 0;
}
