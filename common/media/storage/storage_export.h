// The blocks an export in progress protects from deletion: the block list gives every block of the
// exported range an export lock and lists its id here. The owner releases the blocks one by one
// (unlockExportBlock of the list) or through the release callback, which the destructor calls for every
// id still listed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vms_common::kova_storage {

class TDeviceDataExport {
public:
    TDeviceDataExport() = default;
    virtual ~TDeviceDataExport();
    TDeviceDataExport(const TDeviceDataExport&) = delete;
    TDeviceDataExport& operator=(const TDeviceDataExport&) = delete;

    void setDeviceNumber(int32_t number) { deviceNumber_ = number; }
    int32_t deviceNumber() const { return deviceNumber_; }
    void setCurrentBlock(uint64_t id) { currentBlockId_ = id; }
    uint64_t currentBlock() const { return currentBlockId_; }
    // The export has moved on to block id: the current block is released (through the callback) and
    // dropped from the list; id becomes current. Nothing when id is already current.
    void moveToBlock(uint64_t id);

    std::function<void(unsigned long long)> releaseCallback;
    std::vector<uint64_t> blockIds;

private:
    int32_t deviceNumber_ = -1;
    uint64_t currentBlockId_ = 0;
};

}  // namespace vms_common::kova_storage
