/*
 * Turns a received block of detection records into a list of target objects and a byte stream that
 * agree on one count. setData fills both; toPacket and saveTo pass on the stream alone, so a later
 * change to a target reaches neither the packet nor the store. The lookups at the end translate
 * between class numbers and names through one shared table.
 */
#include "common/model/analytics/process/quiro_data.h"

#include <algorithm>

#include "common/model/analytics/process/process_byte_reader.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

namespace {

// Divides in double because a float has 24 significant bits and cannot hold every 32-bit value
// exactly. 0 gives 0, 4294967295 gives 1 and 2147483648 about 0.5.
float normalised(uint32_t value)
{
    return static_cast<float>(static_cast<double>(value) / 4294967295.0);
}

struct QuiroClassName {
    int32_t number;
    const char* name;
};

constexpr QuiroClassName quiroClassNames[] = {
    {0, "person"},    {1, "bicycle"}, {2, "car"},         {3, "motorbike"}, {5, "bus"},
    {6, "train"},     {7, "truck"},   {8, "boat"},        {24, "backpack"}, {26, "handbag"},
    {28, "suitcase"}, {63, "laptop"}, {67, "cell phone"},
};

}  // namespace

QuiroData::QuiroData() : TProcessData(kindQuiroData)
{
}

bool QuiroData::setData(const char* bytes, int32_t length)
{
    spareTargets_.insert(spareTargets_.end(), targets_.begin(), targets_.end());
    targets_.clear();
    // Count and stream are emptied before the first read, so an early return cannot leave the
    // previous frame's data behind.
    targetCount_ = 0;
    stream_.clear();
    ProcessByteReader reader(bytes, length);
    int32_t received = 0;
    if (!reader.read(received)) {
        return false;
    }
    // A stated count of 40 becomes 25, so 700 bytes must follow and further records are ignored; a
    // negative count becomes 0.
    const int32_t kept = std::clamp(received, 0, quiroMaxTargets);
    const char* records = reader.take(static_cast<int64_t>(kept) * quiroTargetBytes);
    if (!records) {
        return false;
    }
    ProcessByteReader recordReader(records, static_cast<int64_t>(kept) * quiroTargetBytes);
    for (int32_t i = 0; i < kept; ++i) {
        uint32_t box[4] = {0, 0, 0, 0};
        uint32_t unused = 0;
        TQuiroTarget* target = nullptr;
        if (spareTargets_.empty()) {
            target = new TQuiroTarget;
        } else {
            target = spareTargets_.back();
            spareTargets_.pop_back();
            *target = TQuiroTarget();
        }
        for (uint32_t& value : box) {
            recordReader.read(value);
        }
        // Read only to step over 4 bytes: 16 for the box, 4 here and 8 extra make up the 28 of a
        // record.
        recordReader.read(unused);
        recordReader.read(target->extra);
        target->x = normalised(box[0]);
        target->y = normalised(box[1]);
        target->width = normalised(box[2]);
        target->height = normalised(box[3]);
        target->state = 1;
        targets_.Add(target);
    }
    targetCount_ = kept;
    stream_.writeInt32(kept);
    stream_.write(records, kept * quiroTargetBytes);
    return true;
}

void QuiroData::toPacket(network::TNVPacket& packet)
{
    packet.addField(static_cast<uint32_t>(kind()), data(), size(), processDataItemKind);
}

bool QuiroData::saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer)
{
    return writer.write("Quiro", 1, ownTimeWhenSet(frameTime), data(), size());
}

std::string classNameForNumber(int32_t number)
{
    // The numbers have gaps (4 and 9 to 23 are missing), so the table is searched, not indexed.
    for (const QuiroClassName& entry : quiroClassNames) {
        if (entry.number == number) {
            return entry.name;
        }
    }
    return "unknown";
}

int32_t classNumberForName(const std::string& name)
{
    for (const QuiroClassName& entry : quiroClassNames) {
        if (name == entry.name) {
            return entry.number;
        }
    }
    return 0;
}

}  // namespace vms_common::kova_core
