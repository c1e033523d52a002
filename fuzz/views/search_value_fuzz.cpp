// Event values of search results as servers send them, long ones included. Nothing may crash or exhaust
// the stack, and without a catalogue every word stands for itself, so a valid UTF-8 value comes back whole.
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
    const bool validUtf8 = QString::fromStdString(value).toStdString() == value;
    if (validUtf8 && shown != value) {
        std::abort();
    }
    return 0;
}
