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
// by the picture loader alone, which never runs for two items of one factory at once. A viewer draws on
// one thread at a time (the display task of its item).
//
// Drawing is bounded for any picture message: an empty window (right <= left or bottom <= top), a grid
// without columns or rows and any rotation other than 0, 90, 180 and 270 draw nothing; coordinates are
// mapped in 64-bit integers or floating point and never converted to integers out of range. A warm viewer
// allocates nothing while drawing: its drawing objects, texts, point lists and colour block keep their
// capacity between pictures.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/pools/embedded_shared_block.h"
#include "common/base/pools/object_pool.h"
#include "common/media/overlay/overlay_point2d.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/process/quiro_data.h"
#include "common/model/analytics/process/quiro_event_data.h"
#include "common/model/analytics/process/text_process_data.h"

namespace vms_common::graphics {
class RyxBitmap;
class TRyxBitmapLine;
class TRyxBitmapPolygon;
class TRyxBitmapRectangle;
class TRyxBitmapText;
}  // namespace vms_common::graphics

namespace vms_common::kova_core {
class TProcessItem;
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

// Each viewer carries the room for the control block of the shared pointer its pool hands it out in.
class TProcessDataViewer : public ryx::EmbeddedSharedBlock {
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

// Tints the motion cells: each cell with a level L above 0 is blended with the viewer's colour, which
// makes up (L x 100 / 8) / 255 of the result (100/255 at level 8; the weight is limited to the whole).
class TMotionDataViewer : public kova_core::TMotionData, public TProcessDataViewer {
public:
    TMotionDataViewer();
    ~TMotionDataViewer() override;

    // Also sizes the scratch for the rotated copy of the grid.
    void setGridSize(int32_t analysisColumns, int32_t analysisRows, int32_t columns, int32_t rows) override;
    // Uses target, window, sourceWidth, sourceHeight and rotation.
    void draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth, int32_t sourceHeight,
              int32_t rotation, void* context) override;

private:
    // Blends one cell of width x height pixels (BGR24 rows stride bytes apart) with the colour, the
    // picture at weight / 255.
    void motionBlendCell(uint8_t* pixels, int64_t stride, int32_t width, int32_t height, int32_t weight,
                         int32_t colour);

    // The colour's share of every byte of a cell's row, for the cell being blended; it only grows.
    std::vector<uint16_t> blendTerms_;
    // The weight and colour the terms were made for, and how many bytes of them: the cells of one level
    // share them.
    int32_t blendTermsWeight_ = -1;
    int32_t blendTermsColour_ = 0;
    size_t blendTermsBytes_ = 0;
    TRyxMemoryStream scratch_;
};

// Frames the detected objects in the viewer's colour, written without blending; the bottom-right corner
// pixel of a box is left out.
class TQuiroDataViewer : public kova_core::QuiroData, public TProcessDataViewer {
public:
    // Uses target, window, sourceWidth, sourceHeight and rotation.
    void draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth, int32_t sourceHeight,
              int32_t rotation, void* context) override;
};

// Draws the geometry of a rule event in red (tripwire lines, zone polygons, segment polylines), fading by
// 5 % for every picture of its age. Rotation is not applied.
class TQuiroEventDataViewer : public kova_core::TQuiroEventData, public TProcessDataViewer {
public:
    // The most points a zone event holds.
    static constexpr int32_t maxZonePoints = 8;

    TQuiroEventDataViewer();
    ~TQuiroEventDataViewer() override;

    // Clears the replay-copy flag, then the data's reset.
    void reset() override;
    // Becomes a copy of the other: its age, the colours of its line and shape, and its event data.
    void assignFrom(const TQuiroEventDataViewer& other);
    // The field id the event came in, which may differ from the kind its record states.
    void setTypeId(int32_t id) { setKind(id); }
    // Uses target, window, sourceWidth and sourceHeight.
    void draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth, int32_t sourceHeight,
              int32_t rotation, void* context) override;

    // Pictures since the event arrived; its after-image fades by 5 % per step.
    int32_t age() const { return age_; }
    void setAge(int32_t age) { age_ = age; }
    // The loader's number of a remembered event, new each time a viewer is remembered (0: none); a reset
    // leaves it.
    uint64_t rememberedSerial() const { return rememberedSerial_; }
    void setRememberedSerial(uint64_t serial) { rememberedSerial_ = serial; }
    graphics::TRyxBitmapLine& line() { return *line_; }
    graphics::TRyxBitmapPolygon& shape() { return *shape_; }

private:
    // Rebuilds the shape's points from count event points (fractions of the picture) read at bytes.
    void setShapePoints(const char* bytes, size_t count, const ViewerWindow& window, int32_t sourceWidth,
                        int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);
    void setShapePoints(const std::vector<kova_core::TPointUnsigned>& points, const ViewerWindow& window,
                        int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);
    // Draws the line from the four coordinates at bytes (x1, y1, x2, y2).
    void drawLine(graphics::RyxBitmap& target, const char* bytes, const ViewerWindow& window, int32_t sourceWidth,
                  int32_t sourceHeight);

    std::unique_ptr<graphics::TRyxBitmapLine> line_;
    std::unique_ptr<graphics::TRyxBitmapPolygon> shape_;
    // Point objects the shape gave back, for its next points.
    std::vector<std::unique_ptr<math::Point2D<int>>> sparePoints_;
    int32_t age_ = 0;
    uint64_t rememberedSerial_ = 0;
};

// A live event remembered for its after-images: its viewer (the event's copy) and, beside it, what every
// picture reads and ages, so that replaying twenty events reads one short array and not lines all over
// twenty viewers. The viewer's own age stays the one it was remembered at.
struct RememberedQuiroEvent {
    std::unique_ptr<TQuiroEventDataViewer> viewer;
    // The viewer's rememberedSerial.
    uint64_t serial = 0;
    // Pictures it has been replayed on.
    int32_t age = 0;
    // The viewer's device id and validity.
    int32_t deviceId = 0;
    bool valid = false;
};

// The after-image copies one live picture replays, taken from their pool as one: the item holds each copy
// through a pointer that shares the set's single control block, so twenty copies cost one pool take and
// one block instead of twenty of each (and a lock pair apiece). The set keeps its copies, warm, for the
// next picture; the last pointer of the item's copies gives the set back, reset.
//
// A kept copy still holds the event data of the remembered event it was made from (holders only draw and
// read it), and the next picture replays mostly the same events: a copy of an event the set already holds
// takes only the event's age and validity, instead of its bytes, texts and points again.
class QuiroEventReplaySet : public ryx::EmbeddedSharedBlock {
public:
    QuiroEventReplaySet();
    ~QuiroEventReplaySet();
    QuiroEventReplaySet(const QuiroEventReplaySet&) = delete;
    QuiroEventReplaySet& operator=(const QuiroEventReplaySet&) = delete;

    // One more copy, in the state a viewer fresh from its pool is in; made on first use.
    TQuiroEventDataViewer& add();
    // One more copy, of the remembered event (its serial names it) at its age and validity, as assignFrom
    // makes it.
    TQuiroEventDataViewer& addCopyOf(const RememberedQuiroEvent& remembered);
    size_t size() const { return used_; }
    // Takes the copies handed out since the last reset back; keeps every copy, and what it holds, for
    // reuse. A copy is made whole again when it is handed out next (the age of the event it holds, or a
    // reset and the whole event of another), so the copies the next picture replays again are not reset.
    void reset();

private:
    std::vector<std::unique_ptr<TQuiroEventDataViewer>> copies_;
    // The serial of the remembered event whose data each copy holds (0: none, or not known).
    std::vector<uint64_t> sources_;
    size_t used_ = 0;
};

// Frames every licence plate and writes "text, confidence%, value" beside it.
class TPlavikDataViewer : public kova_core::PlavikData, public TProcessDataViewer {
public:
    TPlavikDataViewer();
    ~TPlavikDataViewer() override;

    // Uses target and window.
    void draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth, int32_t sourceHeight,
              int32_t rotation, void* context) override;

    graphics::TRyxBitmapRectangle& box() { return *box_; }
    graphics::TRyxBitmapText& label() { return *label_; }

private:
    std::unique_ptr<graphics::TRyxBitmapRectangle> box_;
    std::unique_ptr<graphics::TRyxBitmapText> label_;
    std::string labelText_;
};

// Draws the tracks of followed objects: each segment in its own colour and opacity, two pixels wide.
class TQuiroTrackingDataViewer : public kova_core::QuiroTrackingData, public TProcessDataViewer {
public:
    TQuiroTrackingDataViewer();
    ~TQuiroTrackingDataViewer() override;

    // Uses target and window; the window's left and top shift the segments, its size does not scale them.
    void draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth, int32_t sourceHeight,
              int32_t rotation, void* context) override;

    graphics::TRyxBitmapLine& segmentLine() { return *segmentLine_; }

private:
    std::unique_ptr<graphics::TRyxBitmapLine> segmentLine_;
};

// The four kinds that hold SVG text draw nothing themselves: the media engine's SVG, on-screen-message
// and privacy-blur steps find their text in the item by type id.
class SvgProcessDataViewer : public kova_core::SvgProcessData, public TProcessDataViewer {};

class VcaBlobProcessDataViewer : public kova_core::VcaBlobProcessData, public TProcessDataViewer {};

// Writes "GPS: latitude N, longitude E, count" at the top left over a darkened band.
class GPSDataViewer : public kova_core::GPSData, public TProcessDataViewer {
public:
    GPSDataViewer();
    ~GPSDataViewer() override;

    // Uses the target only.
    void draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth, int32_t sourceHeight,
              int32_t rotation, void* context) override;

    graphics::TRyxBitmapText& line() { return *line_; }

private:
    std::unique_ptr<graphics::TRyxBitmapText> line_;
    std::string lineText_;
};

class BlurProcessDataViewer : public kova_core::BlurProcessData, public TProcessDataViewer {};

class OSMProcessDataViewer : public kova_core::OSMProcessData, public TProcessDataViewer {};

// The privacy-mask text of the first blur data among the item's process data; empty when it has none.
std::string findBlurSvg(const kova_core::TProcessItem& item);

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
    // limit). The pointer's control block lives in the viewer, so only a cold pool allocates, and the pool's
    // lock is the only one taken.
    template <typename V>
    std::shared_ptr<V> take(ViewerPool<V>& pool)
    {
        return ryx::shareEmbedded(pool.acquire());
    }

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
    ViewerPool<QuiroEventReplaySet> quiroEventReplay;
    // Remembers a copy of a live event for its after-images, in a viewer a forgotten event left (else a new
    // one): the list is the loader's alone, so its viewers need neither a pool's lock nor a shared pointer.
    void remember(const TQuiroEventDataViewer& event);
    // Takes a remembered event that is dropped from the list, reset, for the next one to remember.
    void forget(std::unique_ptr<TQuiroEventDataViewer> event);

    // The after-image of object-recognition events in live view, oldest first.
    std::vector<RememberedQuiroEvent> rememberedEvents;
    // Viewers of dropped events, for the next events to remember.
    std::vector<std::unique_ptr<TQuiroEventDataViewer>> forgottenEvents;
    // The last serial given to a remembered event.
    uint64_t lastRememberedSerial = 0;
    // The UTC time of a steady-clock reading (an item's hand-out time): the pair of clocks is read again at
    // most once a second, so the position of a picture costs no clock read besides its hand-out's. Only the
    // loader calls it.
    kova::TDateTime utcAt(int64_t steadyNanoseconds);
    // Fields the loader skipped (malformed), for the log's rate limit.
    std::atomic<uint32_t> skippedFields{0};

private:
    // The steady clock and the UTC time (in days) read together last; 0: not yet.
    int64_t clockPairSteady_ = 0;
    double clockPairUtc_ = 0;
};

}  // namespace vms_common::kova_core_client
