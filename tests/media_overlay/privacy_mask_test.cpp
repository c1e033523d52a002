#include "common/base/text/text_conversions.h"
#include "common/media/overlay/privacy_mask.h"

#include "tests/common/recording_log_sink.h"
#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vexor::test::bytesAt;
using vexor::test::fillGradient;
using vexor::test::fillPicture;
using vexor::test::ScopedLogCapture;
using vms_common::graphics::ImagePrivacyMask;
using vms_common::graphics::RyxBitmap;
using Bytes = std::array<uint8_t, 3>;

std::string maskText(const std::string& howToBlur, const std::string& radius, const std::string& viewBox,
                     const std::string& points)
{
    std::string text = "<?xml version=\"1.0\"?><blur><frame HowToBlur=\"" + howToBlur + "\"";
    if (!radius.empty()) {
        text += " blurRadius=\"" + radius + "\"";
    }
    text += "><svg viewBox=\"" + viewBox + "\">";
    if (!points.empty()) {
        text += "<polygon points=\"" + points + "\"/>";
    }
    return text + "</svg></frame></blur>";
}

cv::Mat wrap(RyxBitmap& bitmap)
{
    return cv::Mat(bitmap.height(), bitmap.width(), CV_8UC3, bitmap.plane(0), size_t(bitmap.stride(0)));
}

// Compares the picture with the original outside the rectangle [x0, x1) x [y0, y1) and with `inside`
// within it; returns the number of differing pixels.
int differences(const RyxBitmap& picture, const RyxBitmap& original, const cv::Mat& inside, int x0, int y0, int x1,
                int y1)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Bytes got = bytesAt(picture, x, y);
            Bytes want;
            if (x >= x0 && x < x1 && y >= y0 && y < y1) {
                const cv::Vec3b& v = inside.at<cv::Vec3b>(y, x);
                want = {v[0], v[1], v[2]};
            } else {
                want = bytesAt(original, x, y);
            }
            count += got != want;
        }
    }
    return count;
}

bool allBlack(const RyxBitmap& bitmap)
{
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint8_t* row = bitmap.plane(0) + int64_t(y) * bitmap.stride(0);
        if (std::any_of(row, row + bitmap.width() * 3, [](uint8_t v) { return v != 0; })) {
            return false;
        }
    }
    return true;
}

TEST(PrivacyMask, PixelateChangesOnlyTheInsideOfTheSquare)
{
    RyxBitmap frame;
    fillGradient(frame, 1920, 1080);
    RyxBitmap original;
    original.copyFrom(frame);
    ImagePrivacyMask mask(0, 0, 1920, 1080);
    mask.apply(maskText("pixel", "20", "0 0 1920 1080", "400,300 800,300 800,700 400,700"), &frame);

    cv::Mat shrunk;
    cv::resize(wrap(original), shrunk, cv::Size(96, 54), 0, 0, cv::INTER_LINEAR);
    cv::Mat enlarged;
    cv::resize(shrunk, enlarged, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);
    // cv::fillPolygon fills the square with its edges: columns 400 to 800, rows 300 to 700.
    EXPECT_EQ(differences(frame, original, enlarged, 400, 300, 801, 701), 0);
}

TEST(PrivacyMask, ZoomedToTheLeftHalf)
{
    RyxBitmap frame;
    fillGradient(frame, 1920, 1080);
    RyxBitmap original;
    original.copyFrom(frame);
    ImagePrivacyMask mask(0, 0, 1920, 1080);
    mask.setZoom(0.0f, 0.0f, 0.5f, 1.0f);
    int x = 400;
    int y = 300;
    mask.apply(maskText("pixel", "20", "0 0 1920 1080", "400,300 800,300 800,700 400,700"), &frame);
    mask.mapPoint(x, y);
    EXPECT_EQ(x, 800) << "x doubled";
    EXPECT_EQ(y, 300);

    cv::Mat shrunk;
    cv::resize(wrap(original), shrunk, cv::Size(48, 54), 0, 0, cv::INTER_LINEAR);
    cv::Mat enlarged;
    cv::resize(shrunk, enlarged, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(differences(frame, original, enlarged, 800, 300, 1601, 701), 0);
}

TEST(PrivacyMask, HazeIsTheBoxFilterOfTheWholePicture)
{
    RyxBitmap frame;
    fillGradient(frame, 640, 480);
    RyxBitmap original;
    original.copyFrom(frame);
    ImagePrivacyMask mask(0, 0, 640, 480);
    // A square touching the picture's left border: the filter reads the picture around it.
    mask.apply(maskText("haze", "10", "0 0 640 480", "0,100 300,100 300,400 0,400"), &frame);
    cv::Mat blurred;
    cv::blur(wrap(original), blurred, cv::Size(64, 48), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    EXPECT_EQ(differences(frame, original, blurred, 0, 100, 301, 401), 0);
}

// Several polygons, sharing rows, with slanted edges (runs of every length, ends at every offset) and one
// reaching beyond the picture: inside the filled polygons the picture is the treated one, pixel for
// pixel, and outside them it is untouched, also inside the box around them.
TEST(PrivacyMask, TreatsExactlyTheFilledPolygons)
{
    const char* const points[] = {"50,50 300,61 121,403", "500,100 707,80 693,301 561,463", "330,10 337,12 333,470"};
    struct Case {
        const char* howToBlur;
        const char* radius;
    } cases[] = {{"pixel", "10"}, {"haze", "10"}, {"pixel", "0"}};
    for (const Case& c : cases) {
        RyxBitmap frame;
        fillGradient(frame, 641, 480);
        RyxBitmap original;
        original.copyFrom(frame);
        std::string text = maskText(c.howToBlur, c.radius, "0 0 641 480", points[0]);
        const std::string more =
            std::string("<polygon points=\"") + points[1] + "\"/><polygon points=\"" + points[2] + "\"/></svg>";
        text.replace(text.find("</svg>"), 6, more);
        ScopedLogCapture log;
        ImagePrivacyMask(0, 0, 641, 480).apply(text, &frame);

        cv::Mat treated;
        if (std::string(c.howToBlur) == "haze") {
            cv::blur(wrap(original), treated, cv::Size(64, 48), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
        } else if (std::string(c.radius) == "0") {
            treated = cv::Mat::zeros(480, 641, CV_8UC3);
        } else {
            cv::Mat shrunk;
            cv::resize(wrap(original), shrunk, cv::Size(64, 48), 0, 0, cv::INTER_LINEAR);
            cv::resize(shrunk, treated, cv::Size(641, 480), 0, 0, cv::INTER_LINEAR);
        }
        cv::Mat filled = cv::Mat::zeros(480, 641, CV_8UC1);
        for (const char* polygon : points) {
            std::vector<cv::Point> contour;
            for (const std::string& pair : kova::splitString(polygon, " ", false)) {
                const std::vector<std::string> xy = kova::splitString(pair, ",", false);
                contour.emplace_back(kova::strToIntDef(xy[0], 0), kova::strToIntDef(xy[1], 0));
            }
            cv::fillPoly(filled, std::vector<std::vector<cv::Point>>{contour}, cv::Scalar(255));
        }
        int wrong = 0;
        int inside = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 641; ++x) {
                Bytes want = bytesAt(original, x, y);
                if (filled.at<uint8_t>(y, x) != 0) {
                    const cv::Vec3b v = treated.at<cv::Vec3b>(y, x);
                    want = {v[0], v[1], v[2]};
                    ++inside;
                }
                wrong += bytesAt(frame, x, y) != want ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 50000) << c.howToBlur << " " << c.radius;
        EXPECT_EQ(wrong, 0) << c.howToBlur << " " << c.radius;
    }
}

TEST(PrivacyMask, MapsTheViewBoxOntoTheArea)
{
    ImagePrivacyMask mask(10, 20, 1000, 500);
    RyxBitmap frame;
    fillPicture(frame, 8, 8, 1);
    mask.apply(maskText("pixel", "4", "0 0 10000 10000", "1,1 2,1 2,2"), &frame);
    EXPECT_EQ(mask.viewBoxWidth(), 10000);
    int x = 5000;
    int y = 10000;
    mask.mapPoint(x, y);
    EXPECT_EQ(x, 510);
    EXPECT_EQ(y, 520);
    // Wide arithmetic: a far-away vertex is kept at the 32-bit limit instead of overflowing.
    x = INT32_MAX;
    y = INT32_MIN;
    mask.mapPoint(x, y);
    EXPECT_EQ(x, 214748374);
    EXPECT_EQ(y, -107374162);
}

TEST(PrivacyMask, ShapesOnTheBorderOrOutsideAndEmptySvg)
{
    RyxBitmap frame;
    fillGradient(frame, 320, 240);
    RyxBitmap original;
    original.copyFrom(frame);
    ImagePrivacyMask mask(0, 0, 320, 240);
    ScopedLogCapture log;
    mask.apply(maskText("pixel", "8", "0 0 320 240", "1000,1000 2000,1000 2000,2000"), &frame);
    mask.apply(maskText("haze", "8", "0 0 320 240", ""), &frame);
    mask.apply(maskText("pixel", "8", "0 0 320 240", "-50,-50 10,-50 10,10 -50,10"), &frame);
    EXPECT_TRUE(log->lines().empty());
    int changed = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inCorner = x <= 10 && y <= 10;
            if (bytesAt(frame, x, y) != bytesAt(original, x, y)) {
                ++changed;
                EXPECT_TRUE(inCorner) << x << "," << y;
            }
        }
    }
    EXPECT_GT(changed, 0) << "the corner polygon is clipped, not ignored";
}

TEST(PrivacyMask, ColourPaintsTheShapesInTheirColours)
{
    RyxBitmap frame;
    fillPicture(frame, 200, 100, 50);
    ImagePrivacyMask mask(0, 0, 200, 100);
    const std::string text = "<blur><frame HowToBlur=\"color\" blurRadius=\"0\"><svg viewBox=\"0 0 200 100\">"
                             "<polygon points=\"10,10 60,10 60,60 10,60\" style=\"fill:rgb(0,0,255)\" "
                             "stroke=\"rgb(0,0,255)\"/></svg></frame></blur>";
    mask.apply(text, &frame);
    EXPECT_EQ(bytesAt(frame, 30, 30), (Bytes{255, 0, 0})) << "opaque blue, not blended";
    EXPECT_EQ(bytesAt(frame, 100, 30), (Bytes{50, 50, 50}));
}

TEST(PrivacyMask, FailingTextsHideTheWholePictureAndAreLoggedOnce)
{
    const std::string cases[] = {
        "not xml at all <",
        "<blur><svg viewBox=\"0 0 10 10\"><polygon points=\"1,1 5,1 5,5\"/></svg></blur>",  // no frame
        "<blur><frame HowToBlur=\"pixel\" blurRadius=\"5\"/></blur>",  // no svg
        maskText("mosaic", "5", "0 0 100 100", "1,1 50,1 50,50"),  // unknown way
        maskText("", "5", "0 0 100 100", "1,1 50,1 50,50"),
        maskText("pixel", "5", "0 0 100 0", "1,1 50,1 50,50"),  // regions cannot be placed
        maskText("haze", "5", "0 0", "1,1 50,1 50,50"),
        std::string("<blur><frame HowToBlur=\"color\"><svg viewBox=\"0 0 0 100\"><polygon points=\"1,1 5,1 5,5\"/>") +
            "</svg></frame></blur>",
    };
    // Texts are logged once per process: a comment unique to this run keeps repeated runs apart.
    static int run = 0;
    ++run;
    for (const std::string& base : cases) {
        const std::string text = base + "<!-- run " + std::to_string(run) + " -->";
        RyxBitmap frame;
        fillPicture(frame, 100, 80, 200);
        ImagePrivacyMask mask(0, 0, 100, 80);
        ScopedLogCapture log;
        mask.apply(text, &frame);
        EXPECT_TRUE(allBlack(frame)) << text;
        EXPECT_EQ(log->lines().size(), 1u) << text;
        fillPicture(frame, 100, 80, 200);
        mask.apply(text, &frame);
        EXPECT_TRUE(allBlack(frame)) << text;
        EXPECT_EQ(log->lines().size(), 1u) << "the same text is logged once: " << text;
    }
}

TEST(PrivacyMask, MissingOrNonPositiveRadiusFillsTheRegionsBlack)
{
    static int run = 0;
    ++run;
    for (const char* radius : {"", "0", "-4", "abc"}) {
        RyxBitmap frame;
        fillPicture(frame, 100, 80, 200);
        ImagePrivacyMask mask(0, 0, 100, 80);
        ScopedLogCapture log;
        mask.apply(maskText("haze", radius, "0 0 100 80", "10,10 40,10 40,40 10,40") + "<!-- " + std::to_string(run) +
                       " -->",
                   &frame);
        EXPECT_EQ(bytesAt(frame, 20, 20), (Bytes{0, 0, 0})) << radius;
        EXPECT_EQ(bytesAt(frame, 60, 60), (Bytes{200, 200, 200})) << radius;
        EXPECT_EQ(log->lines().size(), 1u) << radius;
    }
    // A radius larger than the picture keeps a shrink of at least one pixel.
    RyxBitmap frame;
    fillGradient(frame, 100, 80);
    ImagePrivacyMask mask(0, 0, 100, 80);
    EXPECT_NO_THROW(mask.apply(maskText("pixel", "100000", "0 0 100 80", "0,0 99,0 99,79 0,79"), &frame));
    EXPECT_NO_THROW(mask.apply(maskText("haze", "100000", "0 0 100 80", "0,0 99,0 99,79 0,79"), &frame));
    EXPECT_FALSE(allBlack(frame));
}

TEST(PrivacyMask, PicturesThatCannotBeMaskedAreHidden)
{
    RyxBitmap yuv;
    yuv.setFormat(vms_common::graphics::YUV420P);
    yuv.resize(64, 48, false);
    std::memset(yuv.plane(0), 100, size_t(yuv.planeSize(0)));
    ImagePrivacyMask mask(0, 0, 64, 48);
    ScopedLogCapture log;
    static int run = 0;
    mask.apply(maskText("pixel", "4", "0 0 64 48", "1,1 20,1 20,20") + "<!-- " + std::to_string(++run) + " -->", &yuv);
    EXPECT_TRUE(std::all_of(yuv.plane(0), yuv.plane(0) + yuv.planeSize(0), [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(log->lines().size(), 1u);

    RyxBitmap empty;
    mask.apply(maskText("pixel", "4", "0 0 64 48", "1,1 20,1 20,20"), &empty);
    mask.apply("garbage", nullptr);
}

TEST(PrivacyMask, FrameSvgOrTheFirstSvgOfTheDocument)
{
    RyxBitmap frame;
    fillPicture(frame, 100, 80, 200);
    ImagePrivacyMask mask(0, 0, 100, 80);
    mask.apply("<doc><svg viewBox=\"0 0 100 80\"><rect points=\"10,10 40,10 40,40 10,40\"/></svg>"
               "<x><frame HowToBlur=\"haze\"/></x></doc>",
               &frame);
    EXPECT_EQ(bytesAt(frame, 20, 20), (Bytes{0, 0, 0})) << "the element name of a shape is not examined";
    EXPECT_EQ(bytesAt(frame, 60, 60), (Bytes{200, 200, 200}));
}

}  // namespace
