// One edge request as the server may send it, through the conversion the request screen applies after every
// reload: random start and end texts and random device ids. Whatever they hold, the times come out in the
// program's layout, and name and location come from the lookup entry of exactly those ids or are empty.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "client/edge/admin/edge_request_view.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "fuzz/fuzz_check.h"

namespace {

// The input's lines: start, end, server id, device id (missing lines are empty).
std::vector<std::string> edgeRecordFuzzLines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(4);
    size_t line = 0;
    for (size_t i = 0; i < size && line < lines.size(); ++i) {
        if (data[i] == '\n') {
            ++line;
        } else {
            lines[line].push_back(static_cast<char>(data[i]));
        }
    }
    return lines;
}

bool edgeRecordFuzzIsLayout(const std::string& text)
{
    // "yyyy-mm-dd hh:nn:ss.zzz", the year possibly longer or signed for far dates.
    const size_t dash = text.find('-', 1);
    return text.size() >= 23 && dash != std::string::npos && text.find(' ') != std::string::npos &&
           text.find(':') != std::string::npos && text.find('.') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = edgeRecordFuzzLines(data, size);
    vms_common::data_dict::resources::EdgeRequest record;
    record.start = lines[0];
    record.end = lines[1];
    record.device.cloudServerId = lines[2];
    record.device.cloudDeviceId = lines[3];
    record.deviceName = "from the server";
    record.location = "from the server";

    edge_recording::EdgeRequestView::DeviceLookup lookup;
    lookup.emplace(std::make_pair(uint64_t{42}, int64_t{5}), std::make_pair(std::string("Cam"), std::string("Hall")));
    lookup.emplace(std::make_pair(uint64_t{0}, int64_t{0}), std::make_pair(std::string("Zero"), std::string("")));
    edge_recording::EdgeRequestView::convertRecord(record, lookup);

    if (!edgeRecordFuzzIsLayout(record.start) || !edgeRecordFuzzIsLayout(record.end)) {
        std::fprintf(stderr, "not in the layout: '%s' / '%s'\n", record.start.c_str(), record.end.c_str());
    }
    fuzzCheck(edgeRecordFuzzIsLayout(record.start));
    fuzzCheck(edgeRecordFuzzIsLayout(record.end));
    const bool cam = record.deviceName == "Cam" && record.location == "Hall";
    const bool zero = record.deviceName == "Zero" && record.location.empty();
    const bool none = record.deviceName.empty() && record.location.empty();
    fuzzCheck(cam || zero || none);
    if (cam) {
        // The server id is read as a decimal number: leading zeros do not matter, nothing else may follow.
        const size_t digits = lines[2].find_first_not_of('0');
        fuzzCheck(digits != std::string::npos && lines[2].substr(digits) == "42");
    }
    return 0;
}
