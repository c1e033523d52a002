// Process data: the analytics result of one video frame (licence plates, motion grid, GPS position, VCA
// overlay texts...), one record per kind. Records travel as one packet field whose id is the record's
// kind id, wait in pools between frames, and are stored with exported video through IProcessDataWriter.
//
//   using BlurPool = ryx::Pool<BlurProcessData, ryx::DefaultInitPolicy<BlurProcessData>,
//                              ryx::DefaultPoolDeleter<BlurProcessData>, ProcessDataResetPolicy,
//                              ryx::MutexLockPolicy>;
//
// Byte forms are little-endian. Every reader of received bytes (the setData operations of the kinds)
// checks each count and length against the bytes it was given and rejects what does not fit.
//
// Records have no lock: one pipeline task uses a record at a time.
#pragma once

#include <cstdint>
#include <string>

#include "common/system/datetime/date_time.h"

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core {

class TDeviceSettings;
class TProcessSettings;

// Kind ids: the packet field id under which each kind travels.
constexpr int32_t kindPlavikData = 0x40070001;
constexpr int32_t kindQuiroData = 0x40060001;
constexpr int32_t kindQuiroTrackingData = 0x40060003;
constexpr int32_t kindMotionData = 0x400A0003;
constexpr uint32_t fieldMotionForm = 0x400A0004;
constexpr int32_t kindGpsData = 0x40110157;
constexpr int32_t kindSvgProcessData = 0x40110153;
constexpr int32_t kindOsmProcessData = 0x4011017C;
constexpr int32_t kindBlurProcessData = 0x40110182;
constexpr int32_t kindVcaBlobProcessData = 0x40110158;

// Packet items of process data are data items (kind 2: id, then the bytes padded to a multiple of 4).
constexpr int32_t processDataItemKind = 2;

// The sink through which records are stored (the export's local device data storage keeps one data file
// per type name and writes the version into that file's header).
class IProcessDataWriter {
public:
    virtual ~IProcessDataWriter();
    // True when the record was stored.
    virtual bool write(const std::string& typeName, int version, const kova::TDateTime& time, const char* data,
                       int32_t size) = 0;
};

class TProcessData {
public:
    explicit TProcessData(int32_t kind);
    virtual ~TProcessData();
    TProcessData(const TProcessData&) = delete;
    TProcessData& operator=(const TProcessData&) = delete;

    // Hands the record to the writer under its type name and version; the result is the writer's.
    virtual bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) = 0;
    // Adds the record as it travels from server to client. The base adds nothing.
    virtual void toPacket(network::TNVPacket& packet);
    // Adds the record to an outgoing picture packet of one stream of a device, subject to the device's
    // and the process's settings. The base adds nothing.
    virtual void toPacket(network::TNVPacket& packet, TDeviceSettings& device, TProcessSettings& settings,
                          int streamIndex);
    // The record's bytes (null in the base) and their number (0 in the base).
    virtual const char* data() const;
    virtual int32_t size() const;
    // Prepares the record for reuse: time 0, not valid.
    virtual void reset();
    // Rebuilds the record's bytes from its structured fields. The base does nothing.
    virtual void encode();

    int32_t kind() const { return kind_; }
    const kova::TDateTime& time() const { return time_; }
    void setTime(const kova::TDateTime& time) { time_ = time; }
    bool isValid() const { return valid_; }
    void setValid(bool valid) { valid_ = valid; }

protected:
    void setKind(int32_t kind) { kind_ = kind; }
    // The record's own time when its day count is set (NaN counts as set), else the frame time.
    kova::TDateTime ownTimeWhenSet(const kova::TDateTime& frameTime) const;

private:
    int32_t kind_;
    kova::TDateTime time_;
    bool valid_ = false;
};

// The reset policy of every pool of process data records and overlay viewers: the record's own (virtual)
// reset runs before it goes back into the pool.
struct ProcessDataResetPolicy {
    template <typename T>
    void reset(T* record) const
    {
        if (record) {
            record->reset();
        }
    }
};

// The device-type text of a device type number: 0 "None", 1 "Camera", 2 "IntercomServer", 3 "IO",
// 4 "Decoder", any other value "Unknown".
std::string deviceTypeName(int32_t deviceType);

// The device category (the numbers deviceTypeName names) of a device type code: codes 1 to 49, 51, 52 and
// 56 to 81 are cameras (1), 50 and 55 I/O modules (3), every other code none (0). Intercom servers and
// decoders are never derived from a type code.
int32_t deviceCategory(uint32_t deviceType);

}  // namespace vms_common::kova_core
