/*
 * Runs frame correction over synthetic pictures and checks the outcome against OpenCV, against
 * numbers worked out by hand and against untouched copies. A typical test paints a picture, sets
 * the parameters of a FrameCorrection, calls apply and then compares pixels or reads the build
 * counters, which tell whether maps and homographies were reused. Passing one bitmap as input and
 * output corrects it in place, so a test that needs the original paints or copies it separately.
 * Two parameterized suites cover values that must leave the frame alone and areas that no
 * homography can map.
 */
#include "common/media/correction/frame_correction.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using vms_common::graphics::BGR24;
using vms_common::graphics::CorrectionPoint;
using vms_common::graphics::FrameCorrection;
using vms_common::graphics::FrameCorrectionParameters;
using vms_common::graphics::RyxBitmap;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A picture with detail everywhere (a bent grid of stripes), so that any shift or warp changes pixels.
void correctionTestPicture(RyxBitmap& picture, int width, int height)
{
    picture.setFormat(BGR24);
    // ASSERT_TRUE works only in a function returning void, and its failure leaves just this
    // helper; the calling test runs on.
    ASSERT_TRUE(picture.resize(width, height, false));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.plane(0) + static_cast<ptrdiff_t>(y) * picture.stride(0);
        for (int x = 0; x < width; ++x) {
            // The casts keep the low eight bits, so the ramps wrap: at x 40, y 0 the first channel
            // is 280 - 256 = 24. The second channel jumps between 20 and 220 in blocks of 9 by 11
            // pixels, and those hard edges make even a small shift show up as a large difference.
            row[3 * x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xff);
            row[3 * x + 1] = static_cast<uint8_t>(((x / 9 + y / 11) % 2) * 200 + 20);
            row[3 * x + 2] = static_cast<uint8_t>((x * y) >> 6);
        }
    }
}

// Puts a Mat header over the bitmap's own pixels without copying them. The bitmap must outlive the
// Mat and keep its buffer, and a write through the Mat changes the bitmap although it comes in as
// const.
cv::Mat correctionTestMat(const RyxBitmap& picture)
{
    return cv::Mat(picture.height(), picture.width(), CV_8UC3, picture.plane(0),
                   static_cast<size_t>(picture.stride(0)));
}

// The largest difference of one channel between two pictures of one size.
int correctionLargestDifference(const RyxBitmap& a, const RyxBitmap& b)
{
    cv::Mat difference;
    // absdiff throws when the sizes differ, so a wrongly sized picture fails the test instead of
    // being compared in part.
    cv::absdiff(correctionTestMat(a), correctionTestMat(b), difference);
    double largest = 0;
    // minMaxLoc finds extremes in single-channel data, so the three channels are viewed as
    // separate columns; the result is the worst channel, not a sum over the pixel.
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return static_cast<int>(largest);
}

// Corners are x, y pairs as fractions of the picture, running top left, top right, bottom right,
// bottom left. Perspective stays off until a test enables it, and the 1 by 1 proportions ask for a
// square.
FrameCorrectionParameters defaultCorners()
{
    FrameCorrectionParameters parameters;
    parameters.corners = {0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f};
    parameters.frameWidth = 1;
    parameters.frameHeight = 1;
    return parameters;
}

// Fractions scale by size minus one: 0.8 * 704 = 563.2 for the width, 0.9 * 576 = 518.4 for the
// bottom edge and 0.1 * 704 = 70.4 for the left side. The square grows upwards from the bottom
// edge, so its top lies at 518.4 - 563.2 = -44.8, above the picture.
TEST(FrameCorrection, TheDefaultCornersOfAPalPictureGiveASquareOnTheirBottomEdge)
{
    const auto target = vms_common::graphics::perspectiveTarget(defaultCorners(), 705, 577);
    EXPECT_NEAR(target[1].x - target[0].x, 563.2, 1e-3);
    EXPECT_NEAR(target[2].x - target[3].x, 563.2, 1e-3);
    EXPECT_NEAR(target[2].y, 518.4, 1e-3);
    EXPECT_NEAR(target[3].y, 518.4, 1e-3);
    EXPECT_NEAR(target[3].y - target[0].y, 563.2, 1e-3);
    EXPECT_NEAR(target[0].x, 70.4, 1e-3);
}

TEST(FrameCorrection, TheHomographyTakesTheMarkedCornersOntoTheTarget)
{
    RyxBitmap frame;
    correctionTestPicture(frame, 705, 577);
    FrameCorrection correction;
    correction.parameters = defaultCorners();
    // An irregular quadrilateral, so the matrix needs real perspective terms; a plain scale and
    // shift could not pass for it.
    correction.parameters.corners = {0.2f, 0.15f, 0.75f, 0.1f, 0.95f, 0.85f, 0.05f, 0.9f};
    correction.parameters.frameWidth = 3;
    correction.parameters.frameHeight = 2;
    correction.parameters.perspectiveEnabled = true;
    correction.apply(frame, frame);
    ASSERT_EQ(correction.homographyBuilds(), 1);
    const auto& h = correction.homography();
    const auto from = vms_common::graphics::perspectiveSource(correction.parameters, 705, 577);
    const auto to = vms_common::graphics::perspectiveTarget(correction.parameters, 705, 577);
    for (size_t i = 0; i < from.size(); ++i) {
        // The mapping is projective: the third row gives w, and x and y are right only after
        // division by it.
        const double w = h[6] * from[i].x + h[7] * from[i].y + h[8];
        EXPECT_NEAR((h[0] * from[i].x + h[1] * from[i].y + h[2]) / w, to[i].x, 1e-2) << i;
        EXPECT_NEAR((h[3] * from[i].x + h[4] * from[i].y + h[5]) / w, to[i].y, 1e-2) << i;
    }
    // Height over width as the proportions say.
    EXPECT_NEAR((to[3].y - to[0].y) / (to[1].x - to[0].x), 2.0 / 3.0, 1e-4);
}

struct UnchangedCase {
    const char* name;
    float distortion;
    bool perspective;
};

class FrameCorrectionUnchanged : public ::testing::TestWithParam<UnchangedCase> {};

// A positive, NaN or infinite distortion must turn the whole correction off, perspective and zoom
// included, and must not even cost a map build.
TEST_P(FrameCorrectionUnchanged, TheFrameStaysByteForByte)
{
    RyxBitmap frame;
    correctionTestPicture(frame, 321, 239);
    RyxBitmap before;
    ASSERT_TRUE(before.copyFrom(frame));
    FrameCorrection correction;
    if (GetParam().perspective) {
        correction.parameters = defaultCorners();
        correction.parameters.perspectiveEnabled = true;
        correction.parameters.zoom = 1.5f;
    }
    // Set after the block above, because assigning defaultCorners() replaces the whole parameter
    // set and would wipe the distortion.
    correction.parameters.distortion = GetParam().distortion;
    correction.apply(frame, frame);
    EXPECT_EQ(correctionLargestDifference(frame, before), 0);
    EXPECT_EQ(correction.undistortionMapBuilds(), 0);
}

// The case name becomes part of the test name, where gtest wants unique names made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCorrectionUnchanged,
    ::testing::Values(UnchangedCase{"Defaults", 0, false}, UnchangedCase{"Positive", 0.00001f, false},
                      UnchangedCase{"PositiveWithPerspective", 0.00001f, true}, UnchangedCase{"NaN", kNaN, false},
                      UnchangedCase{"NaNWithPerspective", kNaN, true}, UnchangedCase{"Infinity", kInfinity, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The distortion is OpenCV's first radial coefficient for a focal length of about 10.01 pixels.
// With -0.00005, the right edge lies 352 / 10.01 = 35.15 from the centre, the factor is 1 -
// 0.00005 * 35.15² = 0.938, and the edge pixel is sampled at 352 + 330.2 = 682.2 instead of 704.
TEST(FrameCorrection, TheLensCorrectionIsWhatOpenCvUndistortMakesOfTheFrame)
{
    for (const float k : {-0.00005f, -0.0001f}) {
        RyxBitmap frame;
        correctionTestPicture(frame, 705, 577);
        RyxBitmap expected;
        correctionTestPicture(expected, 705, 577);
        const float focal = static_cast<float>(705 * 10.0 / 704.0);
        // Centred, halved in whole pixels.
        const cv::Matx33f camera(focal, 0, 352, 0, focal, 288, 0, 0, 1);
        cv::Mat reference;
        cv::undistort(correctionTestMat(frame), reference, camera, cv::Vec4f(k, 0, 0, 0));
        // Size and type already match, so copyTo keeps the buffer and writes straight into the
        // pixels of expected.
        reference.copyTo(correctionTestMat(expected));

        FrameCorrection correction;
        correction.parameters.distortion = k;
        correction.apply(frame, frame);
        EXPECT_LE(correctionLargestDifference(frame, expected), 1) << k;
        // The correction moved pixels at all.
        RyxBitmap original;
        correctionTestPicture(original, 705, 577);
        EXPECT_GT(correctionLargestDifference(frame, original), 100) << k;
    }
}

// Repeated calls feed the corrected frame back in, which is fine here since only the counters
// matter. They must follow parameters and picture size, not the number of calls.
TEST(FrameCorrection, MapsAndHomographyAreBuiltOnlyWhenTheirInputsChange)
{
    RyxBitmap frame;
    correctionTestPicture(frame, 400, 300);
    FrameCorrection correction;
    correction.parameters = defaultCorners();
    correction.parameters.distortion = -0.00005f;
    correction.parameters.perspectiveEnabled = true;
    for (int i = 0; i < 3; ++i) {
        correction.apply(frame, frame);
    }
    EXPECT_EQ(correction.homographyBuilds(), 1);
    EXPECT_EQ(correction.undistortionMapBuilds(), 1);

    // Zoom enters the homography alone, so the lens map has to survive the change.
    correction.parameters.zoom = 1.25f;
    for (int i = 0; i < 3; ++i) {
        correction.apply(frame, frame);
    }
    EXPECT_EQ(correction.homographyBuilds(), 2);
    EXPECT_EQ(correction.undistortionMapBuilds(), 1);

    // Another picture size makes both stale, and the second call must already reuse the new ones.
    RyxBitmap larger;
    correctionTestPicture(larger, 640, 480);
    correction.apply(larger, larger);
    correction.apply(larger, larger);
    EXPECT_EQ(correction.homographyBuilds(), 3);
    EXPECT_EQ(correction.undistortionMapBuilds(), 2);
}

struct UnmappableCase {
    const char* name;
    int corner;  // index into the corner numbers, -1 for none
    float cornerValue;
    float frameWidth;
    float frameHeight;
    float zoom;
};

class FrameCorrectionUnmappable : public ::testing::TestWithParam<UnmappableCase> {};

// Parameters come from servers: an area no homography maps leaves the lens-corrected picture, and the
// homography is not tried again frame after frame.
TEST_P(FrameCorrectionUnmappable, LeavesTheLensCorrectedPicture)
{
    const UnmappableCase& c = GetParam();
    FrameCorrectionParameters parameters = defaultCorners();
    parameters.distortion = -0.00005f;
    if (c.corner >= 0) {
        // Even indexes are x values and odd ones y values, so index 3 is the y of the top right
        // corner.
        parameters.corners[static_cast<size_t>(c.corner)] = c.cornerValue;
    }
    parameters.frameWidth = c.frameWidth;
    parameters.frameHeight = c.frameHeight;
    parameters.zoom = c.zoom;

    RyxBitmap lensOnly;
    correctionTestPicture(lensOnly, 320, 240);
    FrameCorrection reference;
    reference.parameters = parameters;
    // Perspective is still off in this copy, which makes lensOnly the picture that a failed
    // homography has to leave behind.
    reference.apply(lensOnly, lensOnly);

    RyxBitmap frame;
    correctionTestPicture(frame, 320, 240);
    FrameCorrection correction;
    correction.parameters = parameters;
    correction.parameters.perspectiveEnabled = true;
    correction.apply(frame, frame);
    // The second call must not count another build, although a NaN parameter set never compares
    // equal to itself. It also applies the lens correction twice, so the pixel check below uses a
    // fresh picture corrected once.
    correction.apply(frame, frame);
    EXPECT_EQ(correction.homographyBuilds(), 1);

    RyxBitmap once;
    correctionTestPicture(once, 320, 240);
    FrameCorrection single;
    single.parameters = correction.parameters;
    single.apply(once, once);
    EXPECT_EQ(correctionLargestDifference(once, lensOnly), 0);

    // Without lens correction the frame stays as it was.
    RyxBitmap plain;
    correctionTestPicture(plain, 320, 240);
    RyxBitmap before;
    ASSERT_TRUE(before.copyFrom(plain));
    FrameCorrection perspectiveOnly;
    perspectiveOnly.parameters = correction.parameters;
    perspectiveOnly.parameters.distortion = 0;
    perspectiveOnly.apply(plain, plain);
    EXPECT_EQ(correctionLargestDifference(plain, before), 0);
}

// CollapsedEdge sets the x of the top right corner to 0.1, which puts it on the top left corner at
// (0.1, 0.1); three distinct points do not determine a homography. With corner -1 the corner value
// is ignored.
INSTANTIATE_TEST_SUITE_P(Cases, FrameCorrectionUnmappable,
                         ::testing::Values(UnmappableCase{"NaNCorner", 3, kNaN, 1, 1, 1},
                                           UnmappableCase{"InfiniteCorner", 4, kInfinity, 1, 1, 1},
                                           UnmappableCase{"ZeroFrameWidth", -1, 0, 0, 1, 1},
                                           UnmappableCase{"NaNZoom", -1, 0, 1, 1, kNaN},
                                           UnmappableCase{"CollapsedEdge", 2, 0.1f, 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCorrection, AnotherOutputTakesTheCorrectedPictureAndTheInputStays)
{
    RyxBitmap input;
    correctionTestPicture(input, 352, 288);
    RyxBitmap before;
    ASSERT_TRUE(before.copyFrom(input));
    FrameCorrection correction;
    correction.parameters = defaultCorners();
    correction.parameters.perspectiveEnabled = true;
    // Starts without a size; apply has to give it the dimensions of the input.
    RyxBitmap output;
    correction.apply(input, output);
    EXPECT_EQ(correctionLargestDifference(input, before), 0);
    ASSERT_EQ(output.width(), 352);
    ASSERT_EQ(output.height(), 288);

    RyxBitmap inPlace;
    ASSERT_TRUE(inPlace.copyFrom(input));
    FrameCorrection second;
    second.parameters = correction.parameters;
    second.apply(inPlace, inPlace);
    EXPECT_EQ(correctionLargestDifference(output, inPlace), 0);
    EXPECT_GT(correctionLargestDifference(output, before), 100);

    // OpenCV's own warp over the exact mapping of the four corners makes the same picture.
    const auto from = vms_common::graphics::perspectiveSource(correction.parameters, 352, 288);
    // At 352 by 288 the target is 0.8 * 351 = 280.8 wide and stands on y = 258.3, so its top
    // corners lie at -22.5 and that strip is cut off.
    const auto to = vms_common::graphics::perspectiveTarget(correction.parameters, 352, 288);
    std::vector<cv::Point2f> fromPoints;
    std::vector<cv::Point2f> toPoints;
    for (size_t i = 0; i < from.size(); ++i) {
        fromPoints.emplace_back(static_cast<float>(from[i].x), static_cast<float>(from[i].y));
        toPoints.emplace_back(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
    }
    RyxBitmap expected;
    ASSERT_TRUE(expected.copyFrom(before));
    cv::Mat expectedImage = correctionTestMat(expected);
    // Without WARP_INVERSE_MAP the matrix is taken as source to target. Pixels with no source
    // behind them become black, and expectedImage already has the right size and type, so the
    // result lands in expected.
    cv::warpPerspective(correctionTestMat(before), expectedImage, cv::getPerspectiveTransform(fromPoints, toPoints),
                        expectedImage.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    EXPECT_LE(correctionLargestDifference(output, expected), 1);
}

TEST(FrameCorrection, ParameterSetsCompareByValueAndANaNNeverEqualsItself)
{
    FrameCorrectionParameters a = defaultCorners();
    FrameCorrectionParameters b = defaultCorners();
    EXPECT_EQ(a, b);
    b.corners[6] = 0.11f;
    EXPECT_NE(a, b);
    // Back to equal sets, so that the flag is the only difference in the next check.
    b = a;
    b.perspectiveEnabled = true;
    EXPECT_NE(a, b);
    a.zoom = kNaN;
    // Even an exact copy differs once it holds a NaN, so a cache relying on this comparison alone
    // would rebuild for every frame.
    b = a;
    EXPECT_NE(a, b);
}

}  // namespace
