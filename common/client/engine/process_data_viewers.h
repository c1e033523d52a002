// Overlay viewers: each analytics result of a picture message becomes an object that is at once the
// result (the process data of its kind) and its painter (TProcessDataViewer). Viewers come from pools,
// one per kind, held by the process factory of a device viewer; an item shares its viewers through
// shared pointers that give them back, reset, when the last holder lets go.
//
//   ProcessDataViewerPools pools;
//   std::shared_ptr<TPlavikDataViewer> plates = pools.take(pools.plavik);
//   plates->setData(bytes, length);
//   item->addProcessData(plates);           // back in the pool when the item is reset
//
// Colours are 24-bit values written into a pixel as bits 16-23, 8-15, 0-7; a BGR24 frame thus shows
// 0x00BBGGRR as red RR, green GG, blue BB.
//
// Pools lock around taking and giving back, from any thread. The remembered events are read and changed
// by the picture loader alone, which never runs for two items of one factory at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/pools/object_pool.h"
#include "common/base/pools/shared_block_allocator.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/process/quiro_data.h"
#include "common/model/analytics/process/quiro_event_data.h"
#include "common/model/analytics/process/text_process_data.h"

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core_client {

// Colour of a new viewer (orange).
constexpr int32_t viewerDefaultColor = 0x00A9FF;
// Colour the loader gives plate, motion and object-recognition viewers (yellow green).
constexpr int32_t viewerLoadedColor = 0x23CDC2;

// The part of the source picture, in source pixels, that a target shows.
struct ViewerWindow {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class TProcessDataViewer {
public:
    TProcessDataViewer() = default;
    virtual ~TProcessDataViewer() = default;
    TProcessDataViewer(const TProcessDataViewer&) = delete;
    TProcessDataViewer& operator=(const TProcessDataViewer&) = delete;

    // Draws the data into target (24 bits per pixel, rows top-down), which shows the window of a source
    // picture of sourceWidth x sourceHeight turned by rotation (0, 90, 180, 270). context is the display
    // task's (null from the export). The base draws nothing.
    virtual void draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth,
                      int32_t sourceHeight, int32_t rotation, void* context);

    int32_t color() const { return color_; }
    void setColor(int32_t color) { color_ = color; }
    // Set on the after-image copies of object-recognition events; no drawing reads it.
    bool replayCopy() const { return replayCopy_; }
    void setReplayCopy(bool copy) { replayCopy_ = copy; }

private:
    bool replayCopy_ = false;
    int32_t color_ = viewerDefaultColor;
};

class TMotionDataViewer : public kova_core::TMotionData, public TProcessDataViewer {};

class TQuiroDataViewer : public kova_core::QuiroData, public TProcessDataViewer {};

class TQuiroEventDataViewer : public kova_core::TQuiroEventData, public TProcessDataViewer {
public:
    // Clears the replay-copy flag, then the data's reset.
    void reset() override;
    // Becomes a copy of the other: its age and its event data.
    void assignFrom(const TQuiroEventDataViewer& other);
    // The field id the event came in, which may differ from the kind its record states.
    void setTypeId(int32_t id) { setKind(id); }

    // Pictures since the event arrived; its after-image fades by 5 % per step.
    int32_t age = 0;
};

class TPlavikDataViewer : public kova_core::PlavikData, public TProcessDataViewer {};

class TQuiroTrackingDataViewer : public kova_core::QuiroTrackingData, public TProcessDataViewer {};

// The four kinds that hold SVG text draw nothing themselves: the media engine's SVG, on-screen-message
// and privacy-blur steps find their text in the item by type id.
class SvgProcessDataViewer : public kova_core::SvgProcessData, public TProcessDataViewer {};

class VcaBlobProcessDataViewer : public kova_core::VcaBlobProcessData, public TProcessDataViewer {};

class GPSDataViewer : public kova_core::GPSData, public TProcessDataViewer {};

class BlurProcessDataViewer : public kova_core::BlurProcessData, public TProcessDataViewer {};

class OSMProcessDataViewer : public kova_core::OSMProcessData, public TProcessDataViewer {};

template <typename V>
using ViewerPool = ryx::Pool<V, ryx::DefaultInitPolicy<V>, ryx::DefaultPoolDeleter<V>,
                             kova_core::ProcessDataResetPolicy, ryx::MutexLockPolicy>;

// The viewer pools of one process factory, shared by all its items.
struct ProcessDataViewerPools {
    ProcessDataViewerPools();
    ~ProcessDataViewerPools();
    ProcessDataViewerPools(const ProcessDataViewerPools&) = delete;
    ProcessDataViewerPools& operator=(const ProcessDataViewerPools&) = delete;

    // A viewer of the pool inside a shared pointer that gives it back; never null (the pools have no
    // limit). Allocates only while the pool or the block cache is cold.
    template <typename V>
    std::shared_ptr<V> take(ViewerPool<V>& pool)
    {
        typename ViewerPool<V>::Pointer viewer = pool.acquire();
        ryx::DefaultPoolDeleter<V> deleter = viewer.get_deleter();
        return std::shared_ptr<V>(viewer.release(), deleter, ryx::SharedBlockAllocator<V>(blocks));
    }

    // Control blocks of the shared pointers handed out; declared first, so it outlives the pools.
    std::shared_ptr<ryx::SharedBlockCache> blocks;
    ViewerPool<TMotionDataViewer> motion;
    ViewerPool<TQuiroDataViewer> quiro;
    ViewerPool<TQuiroEventDataViewer> quiroEvent;
    ViewerPool<TPlavikDataViewer> plavik;
    ViewerPool<TQuiroTrackingDataViewer> quiroTracking;
    ViewerPool<SvgProcessDataViewer> svg;
    ViewerPool<VcaBlobProcessDataViewer> vcaBlob;
    ViewerPool<GPSDataViewer> gps;
    ViewerPool<BlurProcessDataViewer> blur;
    ViewerPool<OSMProcessDataViewer> osm;
    // The after-image of object-recognition events in live view; released before the pools.
    std::vector<std::shared_ptr<TQuiroEventDataViewer>> rememberedEvents;
    // Fields the loader skipped (malformed), for the log's rate limit.
    std::atomic<uint32_t> skippedFields{0};
};

}  // namespace vms_common::kova_core_client
