// Drawing of the object-recognition viewers: detected object boxes, rule-event geometry and tracks.
#include <algorithm>
#include <cstring>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/media_engine/box_mapping.h"
#include "common/media_engine/details/viewer_drawing.h"
#include "common/media_engine/process_data_viewers.h"

namespace vms_common::kova_core_client {

using details::ViewerTarget;
using details::viewerTruncate;
using details::viewerWindowEmpty;

namespace {

// Red in the colour convention of the viewers.
constexpr int32_t quiroEventColour = 0x0000FF;
// Percent of fading per picture of an event's age.
constexpr int32_t quiroFadePerAge = 5;

// Copies the bytes instead of casting the pointer, because a payload address need not be aligned
// for a 32-bit read. The caller must make sure that four bytes are readable.
uint32_t quiroReadUnsigned(const char* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// An event coordinate (a fraction of the picture from 0 to 4294967295) in target pixels, in double
// precision: first onto the source picture, then through the window.
bool quiroMapFraction(uint32_t fraction, int32_t sourceSize, int32_t windowStart, int32_t windowEnd, int32_t targetSize,
                      int32_t& result)
{
    // Example: fraction 2147483648 of a 1920 wide source is about 960; with a window from 480 to
    // 1440 and a 640 wide target the next line gives (960 - 480) * 640 / 960, about 320.
    const double source = fraction / 4294967295.0 * sourceSize;
    // The window width is the divisor, so draw turns away an empty window before any mapping. The
    // subtraction is done in double, as two far apart int32_t edges could overflow.
    return viewerTruncate((source - windowStart) * targetSize / (static_cast<double>(windowEnd) - windowStart), result);
}

}  // namespace

// ---- Detected objects

void TQuiroDataViewer::draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth,
                            int32_t sourceHeight, int32_t rotation, void*)
{
    const ViewerTarget surface(target);
    // The clamps to width - 1 and height - 1 further down are only defined for a surface of at
    // least one pixel each way.
    if (!surface.usable() || viewerWindowEmpty(window)) {
        return;
    }
    uint8_t colour[3];
    details::viewerColourBytes(color(), colour);
    const int32_t width = static_cast<int32_t>(surface.width);
    const int32_t height = static_cast<int32_t>(surface.height);
    // Writes one pixel of three bytes without a bounds check; the loops below may call it only
    // with coordinates already limited to the surface.
    auto put = [&](int32_t x, int32_t y) {
        uint8_t* p = surface.pixels + y * surface.stride + int64_t(x) * 3;
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
    };
    for (const kova_core::TQuiroTarget* object : targets()) {
        // Also false for widths and heights that are not numbers.
        if (!object || !(object->width > 0 && object->height > 0)) {
            continue;
        }
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        if (!mapBoxToBitmap(target, window, sourceWidth, sourceHeight, rotation, *object, left, top, right, bottom)) {
            continue;
        }
        // A box wholly outside must go before the clamping: on a 640 wide target a box from 700 to
        // 800 would otherwise shrink to column 639 and show as a line on the edge.
        if (right < 0 || left >= width || bottom < 0 || top >= height) {
            continue;
        }
        // A box partly outside keeps a full outline, its cut sides drawn on the border: left -20
        // becomes 0. The right and bottom need only an upper limit, since the test above has ruled
        // out negative values.
        left = std::clamp(left, 0, width - 1);
        top = std::clamp(top, 0, height - 1);
        right = std::min(right, width - 1);
        bottom = std::min(bottom, height - 1);
        for (int32_t x = left; x < right; ++x) {
            put(x, top);
            put(x, bottom);
        }
        for (int32_t y = top; y < bottom; ++y) {
            put(left, y);
            put(right, y);
        }
    }
}

// ---- Rule events

TQuiroEventDataViewer::TQuiroEventDataViewer()
    : line_(std::make_unique<graphics::TRyxBitmapLine>()), shape_(std::make_unique<graphics::TRyxBitmapPolygon>())
{
    line_->setColor(quiroEventColour);
    shape_->setColor(quiroEventColour);
}

TQuiroEventDataViewer::~TQuiroEventDataViewer() = default;

// Leaves the age and the two colours as they are in this body; addCopyOf overwrites them
// afterwards through assignFrom and setAge.
void TQuiroEventDataViewer::reset()
{
    setReplayCopy(false);
    TQuiroEventData::reset();
}

// Copies the age, both colours and the event data. Transparency and mapped points are not carried
// over, because draw works them out again from the age and the data each time.
void TQuiroEventDataViewer::assignFrom(const TQuiroEventDataViewer& other)
{
    age_ = other.age_;
    line_->setColor(static_cast<int32_t>(other.line_->color()));
    shape_->setColor(static_cast<int32_t>(other.shape_->color()));
    assign(other);
}

QuiroEventReplaySet::QuiroEventReplaySet() = default;

QuiroEventReplaySet::~QuiroEventReplaySet() = default;

// Slots below used_ are handed out, those from used_ on are kept for reuse. copies_ and sources_
// grow together so that one index serves both. The vector holds pointers, so a returned reference
// survives its growth, but after reset the same object can be handed out again.
TQuiroEventDataViewer& QuiroEventReplaySet::add()
{
    if (used_ == copies_.size()) {
        copies_.push_back(std::make_unique<TQuiroEventDataViewer>());
        sources_.push_back(0);
    } else {
        // A kept copy still holds what its last holders saw.
        copies_[used_]->reset();
    }
    // What a caller writes into this copy is not known here.
    sources_[used_] = 0;
    return *copies_[used_++];
}

// Reuses the copy that already holds this event, found by serial, and otherwise fills another one.
// Example: the last picture replayed 5, 6, 7 and this one wants 6, 7, 8. Serial 6 is swapped to
// slot 0 and 7 to slot 1, which leaves 5 in slot 2; 8 is not found, so add resets that copy and it
// is filled anew. Serial 0 means an unknown source and is never searched for.
TQuiroEventDataViewer& QuiroEventReplaySet::addCopyOf(const RememberedQuiroEvent& remembered)
{
    const uint64_t serial = remembered.serial;
    if (serial != 0) {
        // The copies not handed out yet are in the order their events were replayed last time, which the
        // next picture keeps but for the events dropped in front: the one wanted is mostly the next.
        for (size_t i = used_; i < copies_.size(); ++i) {
            if (sources_[i] == serial) {
                // Both vectors must be swapped alike, or a serial would point at another event's
                // data. The copy that was in front moves back to slot i and can still be matched
                // later.
                std::swap(copies_[used_], copies_[i]);
                std::swap(sources_[used_], sources_[i]);
                TQuiroEventDataViewer& copy = *copies_[used_++];
                // The data, kind, validity and colours are the event's already (its holders only drew and read
                // them): only the age is this picture's.
                copy.setAge(remembered.age);
                return copy;
            }
        }
    }
    TQuiroEventDataViewer& copy = add();
    copy.assignFrom(*remembered.viewer);
    copy.setAge(remembered.age);
    // add has already moved used_ on and set the serial to 0, hence the index minus one. Writing
    // it after the copying means that a copy which failed halfway by an exception is not matched
    // later.
    sources_[used_ - 1] = serial;
    return copy;
}

// Only rewinds the counter. The copies and their serials stay, which is what lets addCopyOf find
// them for the next picture.
void QuiroEventReplaySet::reset()
{
    used_ = 0;
}

// Makes the polygon hold exactly count points, mapped from count pairs of 8 bytes each, x first
// and then y. If one coordinate cannot be mapped, the polygon ends up with no points.
void TQuiroEventDataViewer::setShapePoints(const char* bytes, size_t count, const ViewerWindow& window,
                                           int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                           int32_t targetHeight)
{
    graphics::TRyxBitmapPolygon::PointList& points = shape_->points();
    // Points go to the spare list and come back from it, so a warm viewer allocates none.
    while (points.size() > count) {
        sparePoints_.emplace_back(points.back());
        points.pop_back();
    }
    while (points.size() < count) {
        if (sparePoints_.empty()) {
            points.push_back(new math::Point2D<int>());
        } else {
            // release() has to come before pop_back: the polygon's list now holds the point, and a
            // spare entry still owning it would delete it.
            points.push_back(sparePoints_.back().release());
            sparePoints_.pop_back();
        }
    }
    for (size_t i = 0; i < count; ++i) {
        math::Point2D<int>& point = *points[i];
        if (!quiroMapFraction(quiroReadUnsigned(bytes + i * 8), sourceWidth, window.left, window.right, targetWidth,
                              point.x) ||
            !quiroMapFraction(quiroReadUnsigned(bytes + i * 8 + 4), sourceHeight, window.top, window.bottom,
                              targetHeight, point.y)) {
            // With a count of 0 the call moves every point to the spare list and reads no bytes,
            // so it goes one level deep and leaves no half-mapped shape.
            setShapePoints(bytes, 0, window, sourceWidth, sourceHeight, targetWidth, targetHeight);
            return;
        }
    }
}

// Reads the vector's memory as raw pairs, which the size check allows. An empty vector is fine, as
// a count of 0 never touches the pointer.
void TQuiroEventDataViewer::setShapePoints(const std::vector<kova_core::TPointUnsigned>& points,
                                           const ViewerWindow& window, int32_t sourceWidth, int32_t sourceHeight,
                                           int32_t targetWidth, int32_t targetHeight)
{
    static_assert(sizeof(kova_core::TPointUnsigned) == 8, "points are x, y pairs of 32 bits");
    setShapePoints(reinterpret_cast<const char*>(points.data()), points.size(), window, sourceWidth, sourceHeight,
                   targetWidth, targetHeight);
}

// Reads 16 bytes, x and y of the start and then of the end, so the caller must check the payload
// size first. Nothing is drawn unless all four coordinates can be mapped.
void TQuiroEventDataViewer::drawLine(graphics::RyxBitmap& target, const char* bytes, const ViewerWindow& window,
                                     int32_t sourceWidth, int32_t sourceHeight)
{
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    const int32_t width = target.width();
    const int32_t height = target.height();
    if (quiroMapFraction(quiroReadUnsigned(bytes), sourceWidth, window.left, window.right, width, x1) &&
        quiroMapFraction(quiroReadUnsigned(bytes + 4), sourceHeight, window.top, window.bottom, height, y1) &&
        quiroMapFraction(quiroReadUnsigned(bytes + 8), sourceWidth, window.left, window.right, width, x2) &&
        quiroMapFraction(quiroReadUnsigned(bytes + 12), sourceHeight, window.top, window.bottom, height, y2)) {
        line_->setPoints(x1, y1, x2, y2);
        line_->draw(target);
    }
}

void TQuiroEventDataViewer::draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t sourceWidth,
                                 int32_t sourceHeight, int32_t, void*)
{
    const ViewerTarget surface(target);
    if (!surface.usable() || viewerWindowEmpty(window)) {
        return;
    }
    // Age 7 gives 35 percent, and from age 20 on it stays at 100. The product is taken in 64 bits
    // so that a huge age cannot overflow, and a negative age counts as 0.
    const int32_t transparency = static_cast<int32_t>(std::clamp<int64_t>(int64_t(age_) * quiroFadePerAge, 0, 100));
    line_->setTransparency(transparency);
    shape_->setTransparency(transparency);
    const int32_t width = target.width();
    const int32_t height = target.height();
    const char* bytes = payload();
    const int32_t size = payloadSize();
    switch (eventType()) {
    case kova_core::quiroEventTripwire:
        if (size >= 16) {
            drawLine(target, bytes, window, sourceWidth, sourceHeight);
        }
        break;
    case kova_core::quiroEventMultilineTripwire:
        // Two lines of 16 bytes each; a payload with room for just one draws neither.
        if (size >= 32) {
            drawLine(target, bytes, window, sourceWidth, sourceHeight);
            drawLine(target, bytes + 16, window, sourceWidth, sourceHeight);
        }
        break;
    case kova_core::quiroEventZone:
        // Zone rule, point count, room for 8 points.
        if (size >= 8 + maxZonePoints * 8) {
            int32_t count = 0;
            std::memcpy(&count, bytes + 4, sizeof count);
            // The count comes from the payload. Without the limit a negative one would turn into a
            // huge size_t, and a large one would read past the points checked for above.
            count = std::clamp(count, 0, maxZonePoints);
            setShapePoints(bytes + 8, static_cast<size_t>(count), window, sourceWidth, sourceHeight, width, height);
            shape_->setClosed(true);
            shape_->draw(target);
        }
        break;
    case kova_core::quiroEventSegmentTripwire:
        setShapePoints(points(), window, sourceWidth, sourceHeight, width, height);
        // The same polygon serves every kind of event, so the closed flag is set before each
        // drawing; a zone drawn earlier would have left it on.
        shape_->setClosed(false);
        shape_->draw(target);
        break;
    case kova_core::quiroEventMultilineSegmentTripwire:
        // Each line overwrites the polygon's points, so it must be drawn before the next one is
        // set.
        for (const std::vector<kova_core::TPointUnsigned>& line : linePoints()) {
            setShapePoints(line, window, sourceWidth, sourceHeight, width, height);
            shape_->setClosed(false);
            shape_->draw(target);
        }
        break;
    default:
        break;
    }
}

// ---- Tracks

TQuiroTrackingDataViewer::TQuiroTrackingDataViewer() : segmentLine_(std::make_unique<graphics::TRyxBitmapLine>())
{
    // draw sets the colour again for each segment, while the width set here stays in force.
    segmentLine_->setColor(viewerLoadedColor);
    segmentLine_->setWidth(2);
}

TQuiroTrackingDataViewer::~TQuiroTrackingDataViewer() = default;

namespace {

// A track coordinate in target pixels, truncated toward zero; false when it is not a finite value within
// 32 bits.
bool quiroTrackCoordinate(float value, int32_t& result)
{
    // Converting a float outside the int32_t range is undefined, so the test comes before the
    // cast. Being written as a negated range, it also turns away NaN. The upper limit is exclusive
    // because 2147483648 is one more than the largest int32_t.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) {
        return false;
    }
    result = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// Walks the track records, which follow a 4-byte head in the stream. A coordinate is a fraction of
// the target size less the window's start: 0.5 on a 640 wide target with the window at 100 gives
// 220.
void TQuiroTrackingDataViewer::draw(graphics::RyxBitmap& target, const ViewerWindow& window, int32_t, int32_t, int32_t,
                                    void*)
{
    const ViewerTarget surface(target);
    if (!surface.usable() || viewerWindowEmpty(window)) {
        return;
    }
    const float width = static_cast<float>(surface.width);
    const float height = static_cast<float>(surface.height);
    const float left = static_cast<float>(window.left);
    const float top = static_cast<float>(window.top);
    const char* bytes = stream().memory();
    const uint64_t size = stream().size();
    for (int64_t i = 0; i < trackCount(); ++i) {
        const uint64_t offset = 4 + static_cast<uint64_t>(i) * kova_core::quiroTrackBytes;
        // The track count may promise more than the stream holds; the first record that does not
        // fit ends the loop, as later ones lie further on still.
        if (!bytes || offset + kova_core::quiroTrackBytes > size) {
            break;
        }
        float segment[4];
        int32_t colour = 0;
        int32_t opacity = 0;
        // A record starts with four floats, x and y of both ends, followed by colour and opacity.
        // These copies read 24 bytes, so the check above covers them only while quiroTrackBytes is
        // at least 24.
        std::memcpy(segment, bytes + offset, sizeof segment);
        std::memcpy(&colour, bytes + offset + 16, sizeof colour);
        std::memcpy(&opacity, bytes + offset + 20, sizeof opacity);
        int32_t x1 = 0;
        int32_t y1 = 0;
        int32_t x2 = 0;
        int32_t y2 = 0;
        if (!quiroTrackCoordinate(width * segment[0] - left, x1) ||
            !quiroTrackCoordinate(height * segment[1] - top, y1) ||
            !quiroTrackCoordinate(width * segment[2] - left, x2) ||
            !quiroTrackCoordinate(height * segment[3] - top, y2)) {
            // Skips just this record; the next offset depends on the index alone.
            continue;
        }
        segmentLine_->setColor(colour);
        // Opacity 30 becomes transparency 70, and an opacity above 100 becomes 0. The subtraction
        // in 64 bits keeps an extreme negative opacity from overflowing.
        segmentLine_->setTransparency(static_cast<int32_t>(std::clamp<int64_t>(100 - int64_t(opacity), 0, 100)));
        segmentLine_->setPoints(x1, y1, x2, y2);
        segmentLine_->draw(target);
    }
}

}  // namespace vms_common::kova_core_client
