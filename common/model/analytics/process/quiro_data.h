// Detected objects of the object-recognition analytics: at most 25 boxes per frame.
//
// Detection bytes (little-endian): target count n (int32), then n records of 28 bytes: x, y, width,
// height as unsigned 32-bit values normalised to the picture (0 to 4294967295), 4 bytes not read, 8 extra
// bytes kept with the target.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/base/lists/typed_list.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/process/process_data.h"

namespace vms_common::kova_core {

constexpr int32_t quiroMaxTargets = 25;
constexpr int32_t quiroTargetBytes = 28;

struct TQuiroTarget {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    // 1 when created or filled.
    int32_t state = 0;
    std::array<uint8_t, 8> extra{};
    bool flag = false;
    // 0xRRGGBB.
    int32_t colour = 0xFFFFFF;
};

class QuiroData : public TProcessData {
public:
    QuiroData();

    // Replaces the targets by the first (at most 25) target records. The data stream keeps only the kept
    // records behind a count field stating the kept number, so what is re-sent or stored is consistent.
    // Bytes that do not cover the records to be kept are rejected: no targets, an empty stream, false.
    bool setData(const char* bytes, int32_t length);
    // Field 0x40060001 with the data stream's bytes.
    void toPacket(network::TNVPacket& packet) override;
    using TProcessData::toPacket;
    const char* data() const override { return stream_.memory(); }
    int32_t size() const override { return static_cast<int32_t>(stream_.size()); }
    // Type "Quiro", version 1, the record's own time when set, else the frame time.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;

    int32_t targetCount() const { return targetCount_; }
    const kova::TypedList<TQuiroTarget*>& targets() const { return targets_; }

private:
    int32_t targetCount_ = 0;
    kova::TypedList<TQuiroTarget*> targets_{true};
    // Targets of earlier frames kept for reuse, so that a pooled record allocates nothing per frame.
    kova::TypedList<TQuiroTarget*> spareTargets_{true};
    TRyxMemoryStream stream_;
};

// Object class names of the object-recognition analytics, as the VCA rule conditions name them: 0
// "person", 1 "bicycle", 2 "car", 3 "motorbike", 5 "bus", 6 "train", 7 "truck", 8 "boat", 24
// "backpack", 26 "handbag", 28 "suitcase", 63 "laptop", 67 "cell phone"; any other number "unknown".
std::string classNameForNumber(int32_t number);
// The number of a listed name (exact, case-sensitive); 0 ("person") for any other text, "unknown"
// included.
int32_t classNumberForName(const std::string& name);

}  // namespace vms_common::kova_core
