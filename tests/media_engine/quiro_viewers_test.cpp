// Object-recognition overlays and the box mapping of the media engine, as pixel tables on small BGR24
// targets, in the C locale and in one whose decimal separator is a comma.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/media_engine/box_mapping.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/model/analytics/process/quiro_data.h"
#include "common/model/analytics/process/quiro_event_data.h"
#include "tests/common/test_support.h"
#include "tests/media_engine/overlay_viewer_support.h"

namespace {

using namespace vexor::test::overlays;
using vexor::test::pictures::valueBytes;
using vms_common::graphics::RyxBitmap;
using vms_common::kova_core::TQuiroTarget;
using namespace vms_common::kova_core_client;

// The largest 32-bit unsigned value stands for 1.0, so a coordinate between 0 and 1 uses the whole
// range of the wire integer.
constexpr uint32_t kFull = 4294967295u;

// Valid for 0 to 1 only, since anything larger would wrap in the cast. The product is computed in
// double and rounded half away from zero: 0.5 gives 2147483647.5, which becomes 2147483648.
uint32_t fraction(double f)
{
    return static_cast<uint32_t>(std::llround(f * kFull));
}

// Packs a 4-byte count and then 28 bytes per box: left, top, width and height as 32-bit fractions,
// followed by 12 zero bytes. Callers that pass a size by hand rely on this, so three boxes take 4
// + 3 * 28 = 88 bytes.
std::string objectBytes(const std::vector<std::array<double, 4>>& boxes)
{
    std::string bytes = valueBytes(int32_t(boxes.size()));
    for (const auto& b : boxes) {
        for (double v : b) {
            bytes += valueBytes(fraction(v));
        }
        bytes += std::string(12, '\0');
    }
    return bytes;
}

// The leading length counts the whole record: three 4-byte header values, the payload and the
// closing zero byte. Two points make a 16-byte payload and a length of 12 + 16 + 1 = 29, the same
// size the tests hand to setData.
std::string eventRecord(int32_t type, const std::string& payload)
{
    return valueBytes(int32_t(12 + payload.size() + 1)) + valueBytes(int32_t{0x40060002}) + valueBytes(type) + payload +
           std::string(1, '\0');
}

// Eight bytes per point, x before y, with no count in front; a record that needs a count has to
// add it itself.
std::string pointBytes(const std::vector<std::pair<double, double>>& points)
{
    std::string bytes;
    for (const auto& p : points) {
        bytes += valueBytes(fraction(p.first)) + valueBytes(fraction(p.second));
    }
    return bytes;
}

// Each test body runs once per parameter value. The locale member is built with the fixture and
// destroyed with it, so the comma separator is in force for the whole body and gone before the
// next test.
class QuiroViewers : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // A missing German locale must not pass unnoticed in CI, so it fails there and only skips
        // elsewhere. Both macros return from SetUp, and the test body does not run after either.
        if (GetParam() && !locale_.active()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "locale de_DE.UTF-8 missing";
            }
            GTEST_SKIP() << "locale de_DE.UTF-8 missing";
        }
    }

private:
    // Only the German run switches.
    struct MaybeLocale {
        // Owns the locale object. In the C run the pointer stays null, which active() reports as
        // false and the destructor's delete accepts.
        MaybeLocale(bool on) : locale(on ? new ScopedGermanLocale : nullptr) {}
        ~MaybeLocale() { delete locale; }
        bool active() const { return locale && locale->active(); }
        ScopedGermanLocale* locale;
    } locale_{GetParam()};
};

// The lambda supplies the suffix of each test name, so a failure shows which locale it came from.
INSTANTIATE_TEST_SUITE_P(Locales, QuiroViewers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "German" : "C"; });

TEST_P(QuiroViewers, BoxMappingAtTheFourRotations)
{
    RyxBitmap target;
    makeTarget(target, 100, 100, 0);
    // The x edges fall on half pixels of a 100-pixel target, which pins down the rounding: 12.5
    // and 37.5 are expected as 12 and 37, so fractions are cut off.
    const TQuiroTarget box{0.125f, 0.25f, 0.25f, 0.5f};
    struct Case {
        int rotation;
        int left, top, right, bottom;
    };
    // At 90 and 270 degrees the axes swap. For 90 the rows come from 1 minus the x edges: 1 -
    // 0.375 = 0.625 gives 62, and 1 - 0.125 = 0.875 gives 87. At 180 the same two values become
    // the left and right edges.
    const Case cases[] = {{0, 12, 25, 37, 75}, {90, 25, 62, 75, 87}, {180, 62, 25, 87, 75}, {270, 25, 12, 75, 37}};
    for (const Case& c : cases) {
        int32_t l = -1, t = -1, r = -1, b = -1;
        ASSERT_TRUE(mapBoxToBitmap(target, ViewerWindow{0, 0, 100, 100}, 100, 100, c.rotation, box, l, t, r, b));
        EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{c.left, c.top, c.right, c.bottom}))
            << "rotation " << c.rotation;
    }
    // A zoomed window of a 100 x 100 source on a 200 x 100 target.
    RyxBitmap wide;
    makeTarget(wide, 200, 100, 0);
    int32_t l = 0, t = 0, r = 0, b = 0;
    // The box spans x 12.5 to 37.5 and y 25 to 75 in the source. Less the window origin and scaled
    // by 200 / 50 = 4 and 100 / 50 = 2, that is -30 to 70 and 30 to 130. The mapping does not clip
    // to the target, so callers must expect negative and oversized edges.
    ASSERT_TRUE(mapBoxToBitmap(wide, ViewerWindow{20, 10, 70, 60}, 100, 100, 0, box, l, t, r, b));
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{-30, 30, 70, 130}));

    // Nothing is written for other rotations, an empty window or a box without finite edges.
    l = t = r = b = 7;
    EXPECT_FALSE(mapBoxToBitmap(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 45, box, l, t, r, b));
    EXPECT_FALSE(mapBoxToBitmap(target, ViewerWindow{0, 0, 0, 100}, 100, 100, 0, box, l, t, r, b));
    // A window whose bottom lies above its top counts as empty, just like one of zero width.
    EXPECT_FALSE(mapBoxToBitmap(target, ViewerWindow{0, 50, 100, 40}, 100, 100, 0, box, l, t, r, b));
    const TQuiroTarget notANumber{std::numeric_limits<float>::quiet_NaN(), 0, 1, 1};
    EXPECT_FALSE(mapBoxToBitmap(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, notANumber, l, t, r, b));
    // The sevens set before the four refused calls must survive them all, so a caller keeps its
    // old values when the result is false.
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{7, 7, 7, 7}));
    // Far outside: held at 2^30, not converted out of range.
    ASSERT_TRUE(mapBoxToBitmap(target, ViewerWindow{0, 0, 1, 1}, 2000000000, 2000000000, 0,
                               TQuiroTarget{0.5f, 0.5f, 0.5f, 0.5f}, l, t, r, b));
    // Unclamped, the right edge would be 1.0 * 2000000000 * 100 = 2 * 10^11, which does not fit in
    // int32_t.
    EXPECT_EQ(r, 1 << 30);
}

TEST_P(QuiroViewers, ObjectBoxesAreFramedWithoutTheirCornerPixel)
{
    TQuiroDataViewer viewer;
    viewer.setColor(viewerLoadedColor);
    // The whole picture, one with width 0, and one wholly outside the window.
    ASSERT_TRUE(
        viewer.setData(objectBytes({{0, 0, 1, 1}, {0.25, 0.25, 0, 0.5}, {0.9, 0.9, 0.05, 0.05}}).c_str(), 4 + 3 * 28));
    RyxBitmap target;
    makeTarget(target, 8, 6, 9);
    // The window shows a quarter of the source, so the first box maps to 0 to 16 by 0 to 12 on an
    // 8 x 6 target. Its frame is still expected on the target's last column and row, which means
    // the edges are clamped before drawing.
    viewer.draw(target, ViewerWindow{0, 0, 40, 30}, 80, 60, 0, nullptr);
    const PixelBytes colour = colourBytes(viewerLoadedColor);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The right and bottom lines both stop one pixel short of their shared corner, so (7,
            // 5) keeps the background.
            const bool edge = (x == 0 || x == 7 || y == 0 || y == 5) && !(x == 7 && y == 5);
            EXPECT_EQ(bytesAt(target, x, y), (edge ? colour : PixelBytes{9, 9, 9})) << x << ", " << y;
        }
    }
    // Any other rotation draws nothing.
    makeTarget(target, 8, 6, 9);
    viewer.draw(target, ViewerWindow{0, 0, 80, 60}, 80, 60, 45, nullptr);
    // Negative angles are not normalised: -90 is refused and not taken as 270.
    viewer.draw(target, ViewerWindow{0, 0, 80, 60}, 80, 60, -90, nullptr);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(bytesAt(target, x, y), (PixelBytes{9, 9, 9}));
        }
    }
}

TEST_P(QuiroViewers, BoxAtRotation90)
{
    TQuiroDataViewer viewer;
    // Three different byte values, so a mix-up of the colour channels would show.
    viewer.setColor(0x112233);
    ASSERT_TRUE(viewer.setData(objectBytes({{0.125, 0.25, 0.25, 0.5}}).c_str(), 4 + 28));
    RyxBitmap target;
    makeTarget(target, 100, 100, 0);
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 90, nullptr);
    const PixelBytes colour = colourBytes(0x112233);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Same edges as the 90 degree case of the mapping test. The half-open ranges leave out
            // only the corner (75, 87); the other three corners are each covered by one of the two
            // terms.
            const bool edge =
                ((y == 62 || y == 87) && x >= 25 && x < 75) || ((x == 25 || x == 75) && y >= 62 && y < 87);
            ASSERT_EQ(bytesAt(target, x, y), (edge ? colour : PixelBytes{0, 0, 0})) << x << ", " << y;
        }
    }
}

TEST_P(QuiroViewers, TripwireFadesWithItsAge)
{
    TQuiroEventDataViewer viewer;
    // Across the middle row of a 20 x 10 target.
    ASSERT_TRUE(viewer.setData(eventRecord(0x40060065, pointBytes({{0.0, 0.5}, {1.0, 0.5}})).c_str(), 12 + 16 + 1));
    struct Case {
        int age;
        PixelBytes pixel;  // on grey 100: red 0x0000FF blended by age x 5 percent
    };
    // At age 10 the blend is half and half: 100 * 0.5 + 255 * 0.5 = 177.5, rounded to 178. At age
    // 19 it is 95 + 12.75, rounded to 108. Age 25 would give 125 percent and is capped at 100,
    // leaving the grey untouched.
    for (const Case& c :
         {Case{0, {0, 0, 255}}, Case{10, {50, 50, 178}}, Case{19, {95, 95, 108}}, Case{25, {100, 100, 100}}}) {
        viewer.setAge(c.age);
        // A fresh target for each age, because blending over the previous line would change the
        // result.
        RyxBitmap target;
        makeTarget(target, 20, 10, 100);
        viewer.draw(target, ViewerWindow{0, 0, 200, 100}, 200, 100, 0, nullptr);
        EXPECT_EQ(viewer.line().transparency(), std::min(c.age * 5, 100));
        EXPECT_EQ(bytesAt(target, 10, 5), c.pixel) << "age " << c.age;
        EXPECT_EQ(bytesAt(target, 10, 4), (PixelBytes{100, 100, 100}));
    }
}

TEST_P(QuiroViewers, ZoneAfterASegmentTripwireIsStillClosed)
{
    // One viewer takes all the records in turn on purpose: the open state left by the segment must
    // not carry over to the zone, nor points from one record to the next.
    TQuiroEventDataViewer viewer;
    const std::string segment =
        eventRecord(0x4006006E, valueBytes(int32_t{3}) + pointBytes({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}}));
    ASSERT_TRUE(viewer.setData(segment.data(), int32_t(segment.size())));
    RyxBitmap target;
    makeTarget(target, 100, 100, 0);
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    EXPECT_FALSE(viewer.shape().closed());
    EXPECT_EQ(bytesAt(target, 50, 50), (PixelBytes{0, 0, 0})) << "an open polyline has no closing edge";

    // Zone: rule, a count of 3 points, room for 8.
    std::string zone =
        valueBytes(int32_t{1}) + valueBytes(int32_t{3}) + pointBytes({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}});
    // Fills the five unused point slots at 8 bytes each, so the point area has its full 64 bytes
    // while the count still says 3.
    zone += std::string(5 * 8, '\0');
    const std::string record = eventRecord(0x40060066, zone);
    ASSERT_TRUE(viewer.setData(record.data(), int32_t(record.size())));
    makeTarget(target, 100, 100, 0);
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    EXPECT_TRUE(viewer.shape().closed());
    EXPECT_EQ(viewer.shape().points().size(), 3u);
    EXPECT_EQ(bytesAt(target, 50, 50), colourBytes(0x0000FF)) << "the closing edge runs through the middle";

    // A count above 8 draws the 8 points the record has room for; a negative count none.
    std::string many = valueBytes(int32_t{1}) + valueBytes(int32_t{100000});
    for (int i = 0; i < 8; ++i) {
        many += pointBytes({{0.1 * i, 0.5}});
    }
    const std::string manyRecord = eventRecord(0x40060066, many);
    ASSERT_TRUE(viewer.setData(manyRecord.data(), int32_t(manyRecord.size())));
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    EXPECT_EQ(viewer.shape().points().size(), 8u);
    std::string negative = valueBytes(int32_t{1}) + valueBytes(int32_t{-5}) + std::string(64, '\0');
    const std::string negativeRecord = eventRecord(0x40060066, negative);
    ASSERT_TRUE(viewer.setData(negativeRecord.data(), int32_t(negativeRecord.size())));
    viewer.draw(target, ViewerWindow{0, 0, 100, 100}, 100, 100, 0, nullptr);
    // Zero also shows that the eight points of the record before were dropped.
    EXPECT_EQ(viewer.shape().points().size(), 0u);
}

TEST_P(QuiroViewers, AssignFromCopiesAgeColoursAndEvent)
{
    TQuiroEventDataViewer source;
    // Line and shape get different colours, so a copy that swapped them would fail.
    source.line().setColor(0x00FF00);
    source.shape().setColor(0xFF0000);
    source.setAge(7);
    const std::string record = eventRecord(0x40060065, pointBytes({{0.0, 0.5}, {1.0, 0.5}}));
    ASSERT_TRUE(source.setData(record.data(), int32_t(record.size())));
    TQuiroEventDataViewer copy;
    copy.assignFrom(source);
    EXPECT_EQ(copy.age(), 7);
    EXPECT_EQ(copy.line().color(), 0x00FF00u);
    EXPECT_EQ(copy.shape().color(), 0xFF0000u);
    EXPECT_EQ(copy.eventType(), 0x40060065);
}

TEST_P(QuiroViewers, TrackSegmentsShiftByTheWindowOnly)
{
    TQuiroTrackingDataViewer viewer;
    // Six 4-byte values per segment. Coordinates here are plain floats, unlike the integer
    // fractions of boxes and events, which is why NaN and huge values can occur and have to be
    // handled.
    auto segment = [](float x1, float y1, float x2, float y2, int32_t colour, int32_t opacity) {
        return valueBytes(x1) + valueBytes(y1) + valueBytes(x2) + valueBytes(y2) + valueBytes(colour) +
               valueBytes(opacity);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string bytes = valueBytes(int32_t{4}) + segment(0.5f, 0.5f, 1.0f, 0.5f, 0x0000FF, 100) +
                              segment(nan, 0.1f, 0.2f, 0.2f, 0x00FF00, 100) +
                              segment(0.1f, 1e20f, 0.2f, 0.2f, 0x00FF00, 100) +
                              segment(0.1f, 0.9f, 0.2f, 0.9f, 0xFF0000, std::numeric_limits<int32_t>::min());
    ASSERT_TRUE(viewer.setData(bytes.data(), int32_t(bytes.size())));
    RyxBitmap target;
    makeTarget(target, 200, 100, 0);
    // Positions scale with the target and then shift by the window's left edge: 0.5 * 200 - 20 =
    // 80 and 1.0 * 200 - 20 = 180. Neither the window's width nor the 1000 x 1000 source size
    // changes the scale.
    viewer.draw(target, ViewerWindow{20, 0, 60, 100}, 1000, 1000, 0, nullptr);
    // The first segment at row 50 from x 80 to 180, drawn with the cross brush (rows 49 to 51).
    for (int x = 70; x < 195; ++x) {
        const bool on = x >= 79 && x <= 181;  // the brush reaches one pixel past each end
        EXPECT_EQ(bytesAt(target, x, 50), (on ? colourBytes(0x0000FF) : PixelBytes{0, 0, 0})) << x;
    }
    // The segment with an opacity far below 0 is fully transparent; the others were skipped.
    int lit = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            lit += bytesAt(target, x, y) != PixelBytes{0, 0, 0} ? 1 : 0;
        }
    }
    // Columns 80 to 180 are 101 pixels on three rows, plus (79, 50) and (181, 50), 305 in all. An
    // exact total proves that the other three segments lit nothing anywhere on the target.
    EXPECT_EQ(lit, 101 * 3 + 2);  // the cross brush adds one pixel at each end
}

}  // namespace
