// The body of a bulk command from random request ids (one per input line): it is always JSON with the one
// member "ids", and reading it back gives the same ids in the same order, each a number only when its text
// is that number's own decimal form.
#include <cstdint>
#include <string>

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "client/edge/admin/edge_request_view.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Ids come out of the table model as Qt text: what the bytes mean in UTF-8.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QStringList ids = size == 0 ? QStringList() : text.split(QLatin1Char('\n'));
    const std::string body = edge_recording::EdgeRequestView::idsBody(ids);
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    fuzzCheck(parsed.is_object() && parsed.size() == 1 && parsed.contains("ids"));
    const nlohmann::json& array = parsed["ids"];
    fuzzCheck(array.is_array() && array.size() == static_cast<size_t>(ids.size()));
    for (int i = 0; i < ids.size(); ++i) {
        const std::string id = ids[i].toStdString();
        const nlohmann::json& item = array[static_cast<size_t>(i)];
        if (item.is_number_unsigned()) {
            fuzzCheck(std::to_string(item.get<uint64_t>()) == id);
        } else {
            fuzzCheck(item.is_string() && item.get<std::string>() == id);
        }
    }
    return 0;
}
