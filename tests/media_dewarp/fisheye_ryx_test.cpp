/*
 * Tests the dewarping of a fisheye picture into a flat view or a panorama strip, using synthetic
 * sources whose bytes give away their coordinates. Typically a test fills a source, sizes a
 * target, sets the plain fields of a FisheyeDewarpRyx and calls dewarp() or panorama(); the checks
 * then read the pixels, the maps from view to source, or the computation counters. Outlines depend
 * on order: dewarp() has to collect the points before drawOutline() can mark them, and for a
 * ceiling or floor view panorama() builds its table before drawPanoramaOutline() uses it.
 */
#include "common/media/dewarp/fisheye_dewarp_ryx.h"

#include "common/media/bitmap/ryx_bitmap.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

using vms_common::fish_eye::dewarpLocationCode;
using vms_common::fish_eye::DewarpMapPrecision;
using vms_common::fish_eye::FisheyeDewarpRyx;
using vms_common::graphics::RyxBitmap;
using RyxBytes = std::array<uint8_t, 3>;

constexpr int kRyxCeiling = vms_common::fish_eye::DewarpCeiling;
constexpr int kRyxFloor = vms_common::fish_eye::DewarpFloor;
constexpr int kRyxWall = vms_common::fish_eye::DewarpWall;

// Every pixel different from its neighbours, so that a copied pixel tells where it came from.
void ryxFillSource(RyxBitmap& bitmap, int width, int height)
{
    bitmap.setFormat(0);
    bitmap.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.plane(0) + int64_t(y) * bitmap.stride(0);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x);
            row[3 * x + 1] = uint8_t(y);
            // Tells apart the 256-pixel blocks in which the first two bytes repeat: (960, 540)
            // becomes {192, 28, 20}, from 1 + 3 + 8 x 2. The 1 keeps the byte above zero at these
            // sizes, so no source pixel can be mistaken for the black of an unprojected one.
            row[3 * x + 2] = uint8_t(1 + (x >> 8) + 8 * (y >> 8));
        }
    }
}

// The fill value shows later whether a call wrote to the target at all. It covers whole strides,
// so the row padding has a known value too.
void ryxSized(RyxBitmap& bitmap, int width, int height, uint8_t value = 77)
{
    bitmap.setFormat(0);
    bitmap.resize(width, height, false);
    std::memset(bitmap.plane(0), value, size_t(bitmap.stride(0)) * size_t(height));
}

RyxBytes ryxBytesAt(const RyxBitmap& bitmap, int x, int y)
{
    const uint8_t* p = bitmap.plane(0) + int64_t(y) * bitmap.stride(0) + 3 * x;
    return {p[0], p[1], p[2]};
}

// Filled by position in the tables below, so the order of the fields matters: mount, pan, tilt,
// zoom, then the three corrections.
struct RyxView {
    int location;
    float pan, tilt, zoom;
    int radiusCompensation, centerOffsetX, centerOffsetY;
};

// Sets fields only; the maps follow at the next dewarp().
void ryxConfigure(FisheyeDewarpRyx& d, const RyxView& v)
{
    d.location = v.location;
    d.pan = v.pan;
    d.tilt = v.tilt;
    d.zoom = v.zoom;
    d.radiusCompensation = v.radiusCompensation;
    d.centerOffsetX = v.centerOffsetX;
    d.centerOffsetY = v.centerOffsetY;
}

TEST(FisheyeRyx, Ranges)
{
    FisheyeDewarpRyx d;
    // Start values outside the expected results, so a range that is not written fails the checks.
    float min = -1;
    float max = -1;
    d.tiltRange(1600, 900, min, max);
    // The lowest tilt puts the top edge of the view on the horizon: atan(1.5 / (16 / 9) x 0.5) =
    // atan(0.4219) = 22.87 degrees. Zooming in narrows the view, so at zoom 100 the limit falls to
    // about 1.61 degrees.
    EXPECT_NEAR(min, 22.87, 0.01) << "zoom 0 on 16:9: F = 1.5";
    EXPECT_EQ(max, 90.0f);
    d.zoom = 100;
    d.tiltRange(1600, 900, min, max);
    EXPECT_NEAR(min, std::atan(0.1 / (16.0 / 9.0) * 0.5) * 180 / M_PI, 1e-4) << "zoom 100: F = 0.1";
    d.zoom = 0;
    d.panRange(1600, 900, min, max);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 360.0f);

    d.location = kRyxFloor;
    d.tiltRange(1600, 900, min, max);
    EXPECT_EQ(min, 0.0f);
    // The floor mirrors the ceiling: its limit is at the top end, 90 - 22.87 = 67.13 degrees. The
    // wall below has that limit on both sides.
    EXPECT_NEAR(max, 90 - 22.87, 0.01);

    d.location = kRyxWall;
    d.tiltRange(1600, 900, min, max);
    EXPECT_NEAR(min, 22.87 - 90, 0.01);
    EXPECT_NEAR(max, 90 - 22.87, 0.01);
    d.panRange(1600, 900, min, max);
    // Half the width at zoom 0 is 1.5 / 2 = 0.75, an angle of 36.87 degrees, which leaves the pan
    // 53.13 degrees to either side.
    EXPECT_NEAR(min, std::atan(0.75) * 180 / M_PI - 90, 1e-4);
    EXPECT_NEAR(max, 90 - std::atan(0.75) * 180 / M_PI, 1e-4);

    d.location = 7;
    // An unknown mount must leave both outputs as they were, so a caller has to give them values
    // beforehand.
    min = max = 123;
    d.tiltRange(1600, 900, min, max);
    d.panRange(1600, 900, min, max);
    EXPECT_EQ(min, 123);
    EXPECT_EQ(max, 123);

    EXPECT_EQ(dewarpLocationCode("Floor"), kRyxFloor);
    EXPECT_EQ(dewarpLocationCode("Wall"), kRyxWall);
    // The names are case-sensitive, and text that is not recognised falls back to the ceiling.
    EXPECT_EQ(dewarpLocationCode("wall"), kRyxCeiling);
    EXPECT_EQ(dewarpLocationCode("Ceiling"), kRyxCeiling);
}

TEST(FisheyeRyx, CeilingAtTilt90LooksAtTheCentre)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    RyxBitmap view;
    ryxSized(view, 640, 360);
    FisheyeDewarpRyx d;
    // At 90 degrees the view looks along the lens axis, so its middle pixel (320, 180) has to come
    // from the middle of the source.
    d.tilt = 90;
    d.dewarp(source, view, false);
    EXPECT_EQ(d.mapXRow(180)[320], 960);
    EXPECT_EQ(d.mapYRow(180)[320], 540);
    EXPECT_EQ(ryxBytesAt(view, 320, 180), ryxBytesAt(source, 960, 540));

    d.centerOffsetX = 40;
    d.centerOffsetY = -20;
    d.dewarp(source, view, false);
    EXPECT_EQ(d.mapXRow(180)[320], 1000) << "the centre offsets move the circle";
    EXPECT_EQ(d.mapYRow(180)[320], 520);
}

TEST(FisheyeRyx, HorizonAtTheMinimumTilt)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    RyxBitmap view;
    ryxSized(view, 640, 360);
    FisheyeDewarpRyx d;
    float min = 0;
    float max = 0;
    // Asked with the size of the view, not of the source, because the limit depends on the aspect
    // ratio of the target.
    d.tiltRange(640, 360, min, max);
    d.tilt = min;
    d.dewarp(source, view, false);
    // The top row lies on the lens's horizon: the rim of the circle, radius 540 around (960, 540).
    for (int j = 0; j < 640; j += 7) {
        const double r = std::hypot(d.mapXRow(0)[j] - 960.0, d.mapYRow(0)[j] - 540.0);
        EXPECT_NEAR(r, 540.0, 1.5) << "column " << j;
    }
    // Lower: rows beyond the horizon turn black, the rest is projected.
    d.tilt = min - 5;
    d.dewarp(source, view, false);
    int black = 0;
    for (int i = 0; i < 360; ++i) {
        // A map entry of -1 means that the view pixel has no source; column 100 stands for its row
        // here.
        const bool rowBlack = d.mapXRow(i)[100] == -1;
        black += rowBlack;
        if (rowBlack) {
            EXPECT_EQ(ryxBytesAt(view, 100, i), (RyxBytes{0, 0, 0}));
            // The counter already includes this row, so row 0 compares with 0. A black row below a
            // projected one would break the equality.
            EXPECT_EQ(i, black - 1) << "black rows are the top rows";
        }
    }
    // Both bounds are needed: some rows must have turned black, but not the whole view.
    EXPECT_GT(black, 10);
    EXPECT_LT(black, 360);
}

TEST(FisheyeRyx, RecomputesOnlyWhatAChangeNeeds)
{
    RyxBitmap source;
    ryxFillSource(source, 1280, 720);
    RyxBitmap view;
    ryxSized(view, 320, 180);
    FisheyeDewarpRyx d;
    d.tilt = 60;
    d.dewarp(source, view, false);
    EXPECT_EQ(d.mapComputations(), 1);
    EXPECT_EQ(d.lengthComputations(), 1);

    // The steps run in order on the same object and keep their changes, so each one is measured
    // against the state the previous one left. By the expected counts, the lengths depend on zoom
    // and target size, while the maps depend on every setting listed.
    struct Step {
        const char* change;
        void (*apply)(FisheyeDewarpRyx&, RyxBitmap&);
        int maps, lengths;
    } steps[] = {
        {"nothing", [](FisheyeDewarpRyx&, RyxBitmap&) {}, 0, 0},
        {"pan", [](FisheyeDewarpRyx& x, RyxBitmap&) { x.pan = 30; }, 1, 0},
        {"tilt", [](FisheyeDewarpRyx& x, RyxBitmap&) { x.tilt = 50; }, 1, 0},
        {"zoom", [](FisheyeDewarpRyx& x, RyxBitmap&) { x.zoom = 20; }, 1, 1},
        {"radius", [](FisheyeDewarpRyx& x, RyxBitmap&) { x.radiusCompensation = 5; }, 1, 0},
        {"centre", [](FisheyeDewarpRyx& x, RyxBitmap&) { x.centerOffsetY = 3; }, 1, 0},
        {"mount", [](FisheyeDewarpRyx& x, RyxBitmap&) { x.location = 1; }, 1, 0},
        {"target size", [](FisheyeDewarpRyx&, RyxBitmap& v) { ryxSized(v, 336, 180); }, 1, 1},
        {"nothing again", [](FisheyeDewarpRyx&, RyxBitmap&) {}, 0, 0},
    };
    for (const Step& s : steps) {
        // The counters are running totals, so a step is judged by the difference.
        const int maps = d.mapComputations();
        const int lengths = d.lengthComputations();
        s.apply(d, view);
        d.dewarp(source, view, false);
        EXPECT_EQ(d.mapComputations() - maps, s.maps) << s.change;
        EXPECT_EQ(d.lengthComputations() - lengths, s.lengths) << s.change;
    }
}

TEST(FisheyeRyx, Pan370IsPan10)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    RyxBitmap a;
    RyxBitmap b;
    ryxSized(a, 320, 180);
    ryxSized(b, 320, 180);
    FisheyeDewarpRyx first;
    FisheyeDewarpRyx second;
    first.tilt = second.tilt = 45;
    first.pan = 370;
    second.pan = 10;
    first.dewarp(source, a, false);
    second.dewarp(source, b, false);
    for (int i = 0; i < 180; ++i) {
        // Compares the 320 x 3 picture bytes of a row and leaves out the padding after them.
        ASSERT_EQ(std::memcmp(a.plane(0) + i * a.stride(0), b.plane(0) + i * b.stride(0), 320 * 3), 0) << i;
    }
}

TEST(FisheyeRyx, VectorMapsAgreeWithTheScalarReference)
{
    // The views include pans beyond a half turn, both zoom ends, negative offsets and tilts
    // outside the allowed range. The ceiling view at tilt 10 and zoom 0 lies below the 22.87
    // limit, so rows without a source are compared as well.
    const RyxView views[] = {
        {kRyxCeiling, 0, 90, 0, 0, 0, 0},        {kRyxCeiling, 37, 30, 10, 0, 0, 0},
        {kRyxCeiling, -250, 23, 0, -40, 15, -8}, {kRyxCeiling, 123, 70, 100, 0, 0, 0},
        {kRyxCeiling, 10, 10, 0, 0, 0, 0},       {kRyxFloor, 200, 20, 50, 12, -30, 4},
        {kRyxFloor, 0, 0, 0, 0, 0, 0},           {kRyxWall, 0, 0, 0, 0, 0, 0},
        {kRyxWall, 40, -30, 30, 20, 0, 0},       {kRyxWall, 180, 10, 0, 0, 0, 0},
        {kRyxWall, -70, 60, 80, 0, -100, 100},
    };
    // The second target is 333 pixels wide, which no even vector width divides, so the pixels left
    // at the end of a row are tested too.
    const int sizes[][4] = {{1920, 1080, 640, 360}, {1280, 960, 333, 251}};
    RyxBitmap source;
    for (const auto& size : sizes) {
        ryxFillSource(source, size[0], size[1]);
        for (const RyxView& v : views) {
            RyxBitmap fast;
            RyxBitmap slow;
            ryxSized(fast, size[2], size[3]);
            ryxSized(slow, size[2], size[3]);
            FisheyeDewarpRyx vector;
            FisheyeDewarpRyx reference;
            // Chosen before the first dewarp(), so the reference maps are computed the scalar way
            // from the start.
            reference.setMapPrecision(DewarpMapPrecision::ScalarReference);
            ryxConfigure(vector, v);
            ryxConfigure(reference, v);
            vector.dewarp(source, fast, false);
            reference.dewarp(source, slow, false);
            int worst = 0;
            for (int i = 0; i < size[3]; ++i) {
                for (int j = 0; j < size[2]; ++j) {
                    worst = std::max(worst, std::abs(vector.mapXRow(i)[j] - reference.mapXRow(i)[j]));
                    worst = std::max(worst, std::abs(vector.mapYRow(i)[j] - reference.mapYRow(i)[j]));
                }
            }
            // One source pixel of difference is allowed, for coordinates that round to different
            // sides in the two computations.
            EXPECT_LE(worst, 1) << "mount " << v.location << " pan " << v.pan << " tilt " << v.tilt << " zoom "
                                << v.zoom << " target " << size[2] << "x" << size[3];
        }
    }
}

TEST(FisheyeRyx, FrameIsTheNearestRemapOverTheMaps)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    const RyxView views[] = {
        {kRyxCeiling, 20, 25, 0, 0, 0, 0}, {kRyxFloor, 80, 30, 40, 0, 0, 0}, {kRyxWall, 30, 20, 0, 0, 0, 0}};
    for (const RyxView& v : views) {
        RyxBitmap view;
        ryxSized(view, 400, 226);
        FisheyeDewarpRyx d;
        ryxConfigure(d, v);
        d.dewarp(source, view, false);
        // One pair of 16-bit x and y per view pixel. With the empty second map, remap() takes them
        // as whole source coordinates, so nothing is interpolated.
        cv::Mat map(226, 400, CV_16SC2);
        for (int i = 0; i < 226; ++i) {
            for (int j = 0; j < 400; ++j) {
                map.at<cv::Vec2s>(i, j) = cv::Vec2s(d.mapXRow(i)[j], d.mapYRow(i)[j]);
            }
        }
        // Wraps the source without copying it; the stride has to be passed because rows may end in
        // padding.
        cv::Mat src(1080, 1920, CV_8UC3, source.plane(0), size_t(source.stride(0)));
        cv::Mat expected;
        // An entry of -1 lies outside the source, so the constant border turns it black, just as
        // dewarp() is expected to.
        cv::remap(src, expected, map, cv::Mat(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        int differing = 0;
        for (int i = 0; i < 226; ++i) {
            // Counts differing rows, so that a mismatch gives one message for the mount instead of
            // one per row.
            differing += std::memcmp(expected.ptr(i), view.plane(0) + i * view.stride(0), 400 * 3) != 0;
        }
        EXPECT_EQ(differing, 0) << "mount " << v.location;
    }
}

TEST(FisheyeRyx, WallRaysPointingAwayShowTheFirstSourcePixel)
{
    RyxBitmap source;
    ryxFillSource(source, 640, 480);
    RyxBitmap view;
    ryxSized(view, 160, 90);
    FisheyeDewarpRyx d;
    d.location = kRyxWall;
    d.pan = 180;  // the view turned round: every ray points away from the lens
    d.dewarp(source, view, false);
    for (int i = 0; i < 90; i += 11) {
        for (int j = 0; j < 160; j += 13) {
            // Unlike a ray above the ceiling view's horizon, which gives black, such a ray gives
            // source pixel (0, 0). Its bytes are {0, 0, 1}, so the two results can be told apart.
            EXPECT_EQ(ryxBytesAt(view, j, i), ryxBytesAt(source, 0, 0)) << j << "," << i;
        }
    }
}

TEST(FisheyeRyx, NothingForAnEmptySourceBlackForAnUnknownMount)
{
    RyxBitmap empty;
    RyxBitmap view;
    ryxSized(view, 64, 36, 77);
    FisheyeDewarpRyx d;
    // Without a source the call returns early: the target keeps its 77s, and no outline is
    // collected although it was asked for.
    d.dewarp(empty, view, true);
    EXPECT_EQ(ryxBytesAt(view, 10, 10), (RyxBytes{77, 77, 77}));
    EXPECT_FALSE(d.outlineCollected);

    RyxBitmap source;
    ryxFillSource(source, 320, 240);
    // Here the source is valid but the mount is not, and the target is cleared instead of left
    // alone.
    d.location = 5;
    d.dewarp(source, view, true);
    EXPECT_EQ(ryxBytesAt(view, 10, 10), (RyxBytes{0, 0, 0}));

    RyxBitmap yuv;
    yuv.setFormat(vms_common::graphics::YUV420P);
    yuv.resize(320, 240, false);
    // The mount is made valid and the target filled again, so the pixel format is the one
    // remaining reason for the target to stay untouched.
    d.location = kRyxCeiling;
    ryxSized(view, 64, 36, 77);
    d.dewarp(yuv, view, true);
    EXPECT_EQ(ryxBytesAt(view, 10, 10), (RyxBytes{77, 77, 77})) << "a 3-byte source is required";
}

TEST(FisheyeRyx, OutlineOfAView)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    RyxBitmap view;
    ryxSized(view, 640, 360);
    FisheyeDewarpRyx d;
    d.tilt = 50;
    d.dewarp(source, view, true);
    EXPECT_TRUE(d.outlineCollected);
    // Two points per column and two per row: 2 x 640 + 2 x 360 = 2000.
    ASSERT_EQ(d.outlineX().size(), 2000u);
    // Row 0 and the last row per column, then column 0 and the last column per row.
    EXPECT_EQ(d.outlineX()[0], d.mapXRow(0)[0]);
    // Column j uses entries 2j (top) and 2j + 1 (bottom). Row i follows at 1280 + 2i (left) and
    // 1280 + 2i + 1 (right), so the last entry, 1999, is the right end of row 359.
    EXPECT_EQ(d.outlineY()[1], d.mapYRow(359)[0]);
    EXPECT_EQ(d.outlineX()[2], d.mapXRow(0)[1]);
    EXPECT_EQ(d.outlineX()[1280], d.mapXRow(0)[0]);
    EXPECT_EQ(d.outlineY()[1281], d.mapYRow(0)[639]);
    EXPECT_EQ(d.outlineX()[1999], d.mapXRow(359)[639]);

    // Without collecting, the points stay and the flag follows the call.
    d.tilt = 60;
    d.dewarp(source, view, false);
    // The points still belong to the view at tilt 50, so a reader has to look at the flag before
    // taking them for the current view.
    EXPECT_FALSE(d.outlineCollected);
    EXPECT_EQ(d.outlineX().size(), 2000u);

    // Drawn on a picture of the whole source at half size: marker colour at the points.
    RyxBitmap overview;
    ryxSized(overview, 960, 540, 0);
    d.drawOutline(overview, 1920, 1080);
    // The points are source coordinates and are scaled to the picture drawn on; the same
    // whole-number division is used here to find the marker's pixel.
    const int px = d.outlineX()[0] * 960 / 1920;
    const int py = d.outlineY()[0] * 540 / 1080;
    EXPECT_EQ(ryxBytesAt(overview, px, py), (RyxBytes{0, 206, 187}));
    d.drawOutline(overview, 0, 1080);  // no division by a zero size
}

TEST(FisheyeRyx, BlackRowsAreNeverMarked)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    RyxBitmap view;
    ryxSized(view, 640, 360);
    FisheyeDewarpRyx d;
    d.tilt = 5;  // far below the minimum: the top rows look above the horizon
    d.dewarp(source, view, true);
    // Makes sure that the outline really holds points without a source, as the check below would
    // otherwise prove nothing.
    ASSERT_EQ(d.outlineX()[0], -1);
    RyxBitmap overview;
    ryxSized(overview, 640, 360, 0);
    d.drawOutline(overview, 1920, 1080);
    // Whole-number division rounds towards zero, so -1 x 640 / 1920 gives 0 and an unfiltered
    // point would land in the corner.
    EXPECT_EQ(ryxBytesAt(overview, 0, 0), (RyxBytes{0, 0, 0})) << "-1 would map to (0, 0)";
    int markers = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            markers += ryxBytesAt(overview, x, y) == RyxBytes{0, 206, 187};
        }
    }
    // The points that do have a source must still be drawn.
    EXPECT_GT(markers, 100);
}

TEST(FisheyeRyx, MarkerBlendsItsNeighbours)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    RyxBitmap view;
    ryxSized(view, 64, 36);
    FisheyeDewarpRyx d;
    d.tilt = 90;
    d.dewarp(source, view, true);
    RyxBitmap overview;
    // As large as the source, so outline points need no scaling, and evenly grey, so each changed
    // pixel shows up.
    ryxSized(overview, 1920, 1080, 100);
    d.drawOutline(overview, 1920, 1080);
    // Every other changed pixel is the background blended towards the marker once or more:
    // each byte (3 x old + marker byte) / 4.
    std::set<RyxBytes> blends;
    RyxBytes b{100, 100, 100};
    const RyxBytes m{0, 206, 187};
    // Neighbouring markers overlap and can blend a pixel several times. From 100 the bytes go to
    // {75, 126, 121}, then {56, 146, 137}, and rounding down stops them at {0, 203, 184} well
    // within 30 rounds. The set therefore covers every number of blends and does not contain the
    // marker colour itself.
    for (int k = 0; k < 30; ++k) {
        for (int c = 0; c < 3; ++c) {
            b[c] = uint8_t((3 * b[c] + m[c]) / 4);
        }
        blends.insert(b);
    }
    ASSERT_TRUE(blends.count(RyxBytes{75, 126, 121}));
    int markers = 0;
    int blended = 0;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const RyxBytes p = ryxBytesAt(overview, x, y);
            if (p == RyxBytes{100, 100, 100}) {
                continue;
            }
            if (p == m) {
                ++markers;
            } else {
                ++blended;
                EXPECT_TRUE(blends.count(p)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(ryxBytesAt(overview, d.outlineX()[0], d.outlineY()[0]), m);
    EXPECT_GT(markers, 100);
    EXPECT_GT(blended, markers);
}

TEST(FisheyeRyx, CeilingPanoramaRadii)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    RyxBitmap strip;
    ryxSized(strip, 1920, 384);
    FisheyeDewarpRyx d;
    d.panorama(source, strip);
    const auto& table = d.panoramaTable();
    // One entry per strip pixel, row after row without padding: a byte offset into the source
    // plane, or a negative value where the strip pixel has no source.
    ASSERT_EQ(table.size(), size_t(1920) * 384);
    const int stride = source.stride(0);
    // Turns an offset back into a position. With rows of 5760 bytes, 3113280 is row 540 with 2880
    // bytes left, which is column 960, so the radius is 0.
    auto radiusAt = [&](int row, int column) {
        const int32_t e = table[size_t(row) * 1920 + size_t(column)];
        const int sy = e / stride;
        const int sx = (e % stride) / 3;
        return std::hypot(sx - 960.0, sy - 540.0);
    };
    int checked = 0;
    for (int c = 100; c < 1920; c += 97) {
        // On the rim an entry may be negative, so such columns are skipped and the rest are
        // counted, to show that enough were tested.
        if (table[size_t(c)] >= 0) {
            EXPECT_NEAR(radiusAt(0, c), 540.0, 1.5) << c;
            ++checked;
        }
        // The radius shrinks by 432 / 384 = 1.125 source pixels per strip row, from 540 at the top
        // to about 109.1 in row 383.
        EXPECT_NEAR(radiusAt(383, c), 540.0 - 383.0 * 432.0 / 384.0, 1.5) << c;
        // The strip shows the source pixel of its table entry.
        const int32_t e = table[size_t(383) * 1920 + size_t(c)];
        EXPECT_EQ(ryxBytesAt(strip, c, 383),
                  (RyxBytes{source.plane(0)[e], source.plane(0)[e + 1], source.plane(0)[e + 2]}));
    }
    EXPECT_GT(checked, 10);
    // Column 0 starts below the centre (phi = pi / 2).
    EXPECT_EQ(table[size_t(100) * 1920] / stride > 540, true);
}

TEST(FisheyeRyx, PanoramaTableFollowsTheSourceLayout)
{
    RyxBitmap packed;
    ryxFillSource(packed, 642, 480);
    RyxBitmap padded;
    padded.setAlign16(true);
    padded.resize(642, 480, false);
    for (int y = 0; y < 480; ++y) {
        // Copied row by row because the strides differ; both bitmaps then hold the same picture in
        // different layouts.
        std::memcpy(padded.plane(0) + y * padded.stride(0), packed.plane(0) + y * packed.stride(0), 642 * 3);
    }
    ASSERT_NE(packed.stride(0), padded.stride(0));
    RyxBitmap a;
    RyxBitmap b;
    ryxSized(a, 600, 120);
    ryxSized(b, 600, 120);
    FisheyeDewarpRyx d;
    d.panorama(packed, a);
    d.panorama(padded, b);
    // The table holds byte offsets, so the row length is part of them. Reusing the first table for
    // the padded source would shift the pixels a little more with every row.
    EXPECT_EQ(d.panoramaComputations(), 2) << "offsets of another row length are made again";
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(std::memcmp(a.plane(0) + i * a.stride(0), b.plane(0) + i * b.stride(0), 600 * 3), 0) << i;
    }
    d.panorama(padded, b);
    EXPECT_EQ(d.panoramaComputations(), 2);
}

TEST(FisheyeRyx, PanoramaOutlineMarksWhereTheViewLies)
{
    RyxBitmap source;
    ryxFillSource(source, 1920, 1080);
    for (int mount : {kRyxCeiling, kRyxFloor}) {
        FisheyeDewarpRyx d;
        d.location = mount;
        d.tilt = 45;
        d.pan = 60;
        RyxBitmap view;
        ryxSized(view, 320, 180);
        // Collects the outline in source coordinates, which drawPanoramaOutline() later looks for
        // in the panorama table.
        d.dewarp(source, view, true);
        RyxBitmap strip;
        ryxSized(strip, 960, 192);
        d.panorama(source, strip);
        // A separate black strip, so that marker pixels cannot be confused with picture content.
        // It has the size of the strip above, because the table is indexed by strip position.
        RyxBitmap marks;
        ryxSized(marks, 960, 192, 0);
        d.drawPanoramaOutline(marks, 1920, 1080);
        const int stride = source.stride(0);
        int markers = 0;
        for (int y = 0; y < 192; ++y) {
            for (int x = 0; x < 960; ++x) {
                if (ryxBytesAt(marks, x, y) != RyxBytes{0, 206, 187}) {
                    continue;
                }
                ++markers;
                const int32_t e = d.panoramaTable()[size_t(y) * 960 + size_t(x)];
                if (e < 0) {
                    continue;
                }
                const int sx = (e % stride) / 3;
                const int sy = e / stride;
                double nearest = 1e9;
                // Takes each marker back through the table to its source position and searches all
                // the outline points for the nearest. A few source pixels of distance are allowed,
                // since strip pixels and outline points are both coarser than the source.
                for (size_t k = 0; k < d.outlineX().size(); ++k) {
                    nearest = std::min(nearest, std::hypot(sx - d.outlineX()[k], sy - d.outlineY()[k]));
                }
                EXPECT_LT(nearest, 8.0) << "mount " << mount << " marker " << x << "," << y;
            }
        }
        EXPECT_GT(markers, 50) << "mount " << mount;
    }
    FisheyeDewarpRyx wall;
    wall.location = kRyxWall;
    RyxBitmap view;
    ryxSized(view, 320, 180);
    wall.dewarp(source, view, true);
    RyxBitmap marks;
    ryxSized(marks, 960, 192, 0);
    wall.drawPanoramaOutline(marks, 1920, 1080);
    EXPECT_EQ(ryxBytesAt(marks, 480, 96), (RyxBytes{0, 0, 0})) << "a wall panorama stays unmarked";
}

}  // namespace
