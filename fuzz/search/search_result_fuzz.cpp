// A chosen search result's playback, as any server signal can make it: the "value" pairs with the image id,
// a POS result's "imagetimestamp" and the "eventoverlay". Whatever the texts hold, the moment played is a
// finite day count of a showable date (the image time's when usable, else the event time's), and the image
// id is a part of the value text.
//
// Input: byte 0 chooses the kind (bit 0 a POS name), bytes 1-8 the event time (taken only whole), then three
// texts separated by NUL bytes: the value, the image time, the overlay.
#include "client/search/search_layout_controller.h"
#include "common/macros/signals/signal_viewer.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> searchResultFuzzTexts(const uint8_t* data, size_t size)
{
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && texts.size() < 3) {
            texts.emplace_back();
        } else {
            texts.back().push_back(static_cast<char>(data[i]));
        }
    }
    texts.resize(3);
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vms_common::kova_core_client::SignalViewer record;
    record.text = size > 0 && (data[0] & 1) != 0 ? "POS.FillingEnded" : "PelmarVCA";
    if (size >= 9) {
        std::memcpy(&record.timestamp, data + 1, 8);
    }
    const std::vector<std::string> texts =
        size > 9 ? searchResultFuzzTexts(data + 9, size - 9) : std::vector<std::string>(3);
    record.setString("value", texts[0]);
    record.setString("imagetimestamp", texts[1]);
    record.setString("eventoverlay", texts[2]);

    const SearchResultPlayback playback = searchResultPlayback(record);
    const double day = playback.time.value();
    fuzzCheck(std::isfinite(day));
    fuzzCheck(day >= 0 && day <= 2958465.0);
    fuzzCheck(playback.imageId.size() <= texts[0].size());
    fuzzCheck(texts[0].find(playback.imageId) != std::string::npos);
    fuzzCheck(playback.overlay == texts[2]);
    return 0;
}
