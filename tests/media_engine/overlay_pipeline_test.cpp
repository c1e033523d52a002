// Overlays through the picture loader: live events fading over the following pictures, the SVG-text
// viewers that draw nothing, the privacy-mask text of an item, and a decoded 1280 x 720 picture with every
// overlay and a privacy mask from one picture message, saved for a person to look at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/privacy_mask_frame.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/overlay_viewer_support.h"
#include "tests/media_engine/picture_message_support.h"

namespace {

using namespace vexor::test::overlays;
using namespace vexor::test::pictures;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::TVideoDataStream;
using namespace vms_common::kova_core_client;

// Maps 0..1 onto the full range of an unsigned 32-bit number: 1.0 gives 4294967295 and 0.5 gives
// 2147483648 after rounding. The argument must stay within 0..1, since the narrowing cast would
// wrap anything larger. llround is used because the upper half does not fit a signed 32-bit
// result.
uint32_t pipelineFraction(double f)
{
    return static_cast<uint32_t>(std::llround(f * 4294967295.0));
}

// An event record of the type with the payload and the text "in".
std::string pipelineEvent(int32_t type, const std::string& payload)
{
    // The leading length counts the whole record: 12 bytes for the three integers, itself
    // included, then the payload and 3 bytes of text. Two points make a payload of 16 and a length
    // of 31. The text is built with an explicit size, as its closing zero would otherwise be
    // dropped.
    return valueBytes(int32_t(12 + payload.size() + 3)) + valueBytes(int32_t{0x40060002}) + valueBytes(type) + payload +
           std::string("in\0", 3);
}

// Writes x then y, 8 bytes a point, without a count; a record that needs one has to put it in
// front itself.
std::string pipelinePoints(const std::vector<std::pair<double, double>>& points)
{
    std::string bytes;
    for (const auto& p : points) {
        bytes += valueBytes(pipelineFraction(p.first)) + valueBytes(pipelineFraction(p.second));
    }
    return bytes;
}

// Gives each test its own factory with a device and settings. Items loaded one after another in a
// test come from that same factory, which is what the fading test relies on to see an event again
// in later pictures.
class OverlayPipeline : public ::testing::Test {
protected:
    OverlayPipeline()
    {
        device.id->setValue(11);
        factory.setDevice(&device);
        factory.setSettings(&settings);
    }
    // Runs before the members are destroyed, so the factory has stopped while the device, settings
    // and decoders still exist.
    ~OverlayPipeline() override { factory.stopAndWait(nullptr); }

    // Makes an item and fills it from a message built of the given fields. The caller holds the
    // item and must call release() when done. The null check is an EXPECT because an ASSERT cannot
    // be used in a function that returns a value.
    TProcessItemViewer* load(const std::vector<WireField>& fields)
    {
        TProcessItemViewer* item = factory.NewSequencedProcessItem();
        EXPECT_NE(item, nullptr);
        item->setDisplayType(1);
        loadProcessItem(parsedMessage(fields), *item);
        return item;
    }

    // The factory is given the addresses of the device and the settings, so both are declared
    // ahead of it and are destroyed after it.
    vms_common::kova_core::TDeviceSettings device;
    vms_common::kova_core::TProcessSettings settings;
    // Before the factory, so that it outlives the factory's items.
    vms_common::graphics::VideoDecoderSet decoders{"", 0};
    TProcessFactoryViewer factory;
};

// Only the first picture's message carries the event; the later ones carry just a time. The event
// must therefore come from what was kept, one step older with each picture, and be gone at age 20.
TEST_F(OverlayPipeline, LiveEventFadesAndIsGoneOnThe21stPicture)
{
    const std::string tripwire = pipelineEvent(0x40060065, pipelinePoints({{0.0, 0.5}, {1.0, 0.5}}));
    struct Expected {
        int picture;
        std::vector<int32_t> ages;
        PixelBytes pixel;  // grey 100 under red faded by age x 5 percent
    };
    // Pixels are in blue, green, red order. At age 10 half the red is left: 100 x 0.5 = 50 in blue
    // and green, and 50 + 127.5, rounded to 178, in red. The first picture holds two event viewers
    // of age 0, the following ones a single viewer.
    const Expected checks[] = {{1, {0, 0}, {0, 0, 255}},  {2, {1}, {5, 5, 248}},     {11, {10}, {50, 50, 178}},
                               {20, {19}, {95, 95, 108}}, {21, {}, {100, 100, 100}}, {22, {}, {100, 100, 100}}};
    // Index of the next entry to check; it moves on only when that picture comes up, so the
    // entries must be in ascending picture order.
    size_t next = 0;
    for (int picture = 1; picture <= 22; ++picture) {
        // Dividing by 86400, the seconds in a day, moves the time on by one second per picture.
        std::vector<WireField> fields = {timeField(0x40010002, 45000.0 + picture / 86400.0)};
        if (picture == 1) {
            fields.push_back({0x40060002, tripwire});
        }
        TProcessItemViewer* item = load(fields);
        // Nothing is decoded here, so the item's bitmap is given a size by hand.
        ASSERT_TRUE(item->bitmap()->resize(200, 100, false));
        RyxBitmap target;
        makeTarget(target, 20, 10, 100);
        // The window covers the whole 200 x 100 picture and is drawn onto a 20 x 10 target, so the
        // line at height 0.5 falls on row 5. Row 4 is checked below to show that the line does not
        // spill upwards.
        item->drawOverlays(target, ViewerWindow{0, 0, 200, 100});
        if (next < std::size(checks) && checks[next].picture == picture) {
            std::vector<int32_t> ages;
            for (const auto& data : item->processData()) {
                // Other kinds of process data give null here and are passed over.
                if (auto* event = dynamic_cast<TQuiroEventDataViewer*>(data.get())) {
                    ages.push_back(event->age());
                }
            }
            EXPECT_EQ(ages, checks[next].ages) << "picture " << picture;
            EXPECT_EQ(bytesAt(target, 10, 5), checks[next].pixel) << "picture " << picture;
            EXPECT_EQ(bytesAt(target, 10, 4), (PixelBytes{100, 100, 100}));
            ++next;
        }
        item->release();
    }
    // Fails if an entry of the table was never reached, which would otherwise pass unnoticed.
    EXPECT_EQ(next, std::size(checks));
}

TEST_F(OverlayPipeline, SvgTextViewersChangeNoPixel)
{
    const std::string svg = "<svg viewBox=\"0 0 720 576\"><rect x=\"0\" y=\"0\" width=\"720\" height=\"576\"/></svg>";
    TProcessItemViewer* item = load({{0x40110153, svg}, {0x40110158, svg}, {0x4011017C, svg}, {0x40110182, svg}});
    // Makes sure the four viewers exist, since an item without any would leave the picture
    // unchanged as well.
    ASSERT_EQ(item->processData().size(), 4u);
    ASSERT_TRUE(item->bitmap()->resize(64, 48, false));
    RyxBitmap target;
    target.resize(64, 48, false);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Neighbouring pixels differ, so even a small change or shift would show. The factors
            // keep the values within a byte: 63 x 4 = 252 and 47 x 5 = 235.
            target.setPixel(x, y, uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y));
        }
    }
    RyxBitmap before;
    ASSERT_TRUE(before.copyFrom(target));
    item->drawOverlays(target, ViewerWindow{0, 0, 64, 48});
    for (int y = 0; y < 48; ++y) {
        // Only the 64 x 3 visible bytes of a row are compared, not the padding up to the stride.
        ASSERT_EQ(std::memcmp(target.plane(0) + y * target.stride(0), before.plane(0) + y * before.stride(0), 64 * 3),
                  0)
            << "row " << y;
    }
    item->release();
}

TEST_F(OverlayPipeline, FindBlurSvgFindsTheMaskBehindAnOnScreenMessage)
{
    // The mask comes last, after two other texts, so taking simply the first text found would give
    // the wrong one.
    TProcessItemViewer* item =
        load({{0x4011017C, "<osm/>"}, {0x40110153, "<svg/>"}, {0x40110182, "<frame>mask</frame>"}});
    EXPECT_EQ(findBlurSvg(*item), "<frame>mask</frame>");
    item->release();
    // With the mask field left out the result must be empty rather than one of the remaining
    // texts.
    TProcessItemViewer* without = load({{0x4011017C, "<osm/>"}, {0x40110153, "<svg/>"}});
    EXPECT_EQ(findBlurSvg(*without), "");
    without->release();
}

// The privacy-mask text a device with two regions gives.
std::string pipelineMaskText()
{
    // The region is given in a 1280 x 720 space with y counted from the bottom, so y 520..700
    // becomes rows 20..200 from the top. The text is returned as a string of its own and so
    // outlives the local camera, item and pool.
    vms_common::kova_core::TDeviceSettings camera;
    camera.savePrivacyMask(
        "<PrivacyMask><enabled>true</enabled><howToBlur>color</howToBlur><blurRadius>0</blurRadius>"
        "<normalizedScreenSize><normalizedScreenWidth>1280</normalizedScreenWidth>"
        "<normalizedScreenHeight>720</normalizedScreenHeight></normalizedScreenSize>"
        "<PrivacyMaskRegionList size=\"64\"><PrivacyMaskRegion><color>#3050A0</color><enabled>true</enabled>"
        "<RegionCoordinatesList>"
        "<RegionCoordinates><positionX>1000</positionX><positionY>700</positionY></RegionCoordinates>"
        "<RegionCoordinates><positionX>1260</positionX><positionY>700</positionY></RegionCoordinates>"
        "<RegionCoordinates><positionX>1260</positionX><positionY>520</positionY></RegionCoordinates>"
        "<RegionCoordinates><positionX>1000</positionX><positionY>520</positionY></RegionCoordinates>"
        "</RegionCoordinatesList></PrivacyMaskRegion></PrivacyMaskRegionList></PrivacyMask>");
    vms_common::kova_core::TProcessItem item;
    item.setDevice(&camera);
    item.frameStream()->write("f", 1);
    vms_common::kova_core::BlurProcessDataPool pool(0, SIZE_MAX);
    vms_common::kova_core::createBlurProcessData(pool, item);
    // Nothing else adds process data to this item, so the front entry is taken to be the mask
    // without a type check. An empty string means that no mask was made, which the caller asserts
    // against.
    return item.processData().empty()
               ? std::string()
               : static_cast<vms_common::kova_core::BlurProcessData&>(*item.processData().front()).text();
}

// Writes a binary PPM, which needs no image library. The picture must be BGR24. An existing file
// is overwritten, and false is returned if the file cannot be opened or closed.
bool pipelineSavePicture(const RyxBitmap& picture, const std::string& ppmPath)
{
    // Binary mode keeps bytes that equal a line feed from being translated on platforms that do
    // so.
    FILE* out = std::fopen(ppmPath.c_str(), "wb");
    if (!out) {
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t* row = picture.plane(0) + y * picture.stride(0);
        for (int x = 0; x < picture.width(); ++x) {
            // PPM wants red first while the bitmap stores blue first, so the outer two bytes
            // change places.
            const uint8_t rgb[3] = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
            std::fwrite(rgb, 1, 3, out);
        }
    }
    // Closing writes out what is still buffered, so its result belongs to the success of the save.
    return std::fclose(out) == 0;
}

TEST_F(OverlayPipeline, DecodedPictureWithEveryOverlayAndAMask)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // One frame of ffmpeg's built-in test pattern as a JPEG, so no picture file has to be kept
    // with the tests.
    const std::string jpeg = vexor::test::media::ffmpegFile(
        ffmpeg, "overlays1280.jpg",
        {"-f", "lavfi", "-i", "testsrc2=size=1280x720", "-frames:v", "1", "-q:v", "3", "-f", "mjpeg"});
    ASSERT_FALSE(jpeg.empty());
    // Wraps the JPEG bytes in a frame stream; its raw data, not the bare JPEG, goes into the
    // message below.
    TVideoDataStream frame;
    frame.setFrameType(0);
    const std::string jpegBytes = vexor::test::readFile(jpeg);
    frame.write(jpegBytes.data(), int(jpegBytes.size()));
    const std::string mask = pipelineMaskText();
    ASSERT_NE(mask, "");

    // Two records, each a text length, the text and six integers. The length includes the closing
    // zero, so the seven characters of "B-XY 42" give 8, and the explicit string sizes keep that
    // zero.
    const std::string plates = valueBytes(int32_t{2}) + valueBytes(int32_t{8}) + std::string("B-XY 42\0", 8) +
                               valueBytes(int32_t{987}) + valueBytes(int32_t{300}) + valueBytes(int32_t{420}) +
                               valueBytes(int32_t{480}) + valueBytes(int32_t{470}) + valueBytes(int32_t{250}) +
                               valueBytes(int32_t{4}) + std::string("TOP\0", 4) + valueBytes(int32_t{655}) +
                               valueBytes(int32_t{700}) + valueBytes(int32_t{8}) + valueBytes(int32_t{860}) +
                               valueBytes(int32_t{50}) + valueBytes(int32_t{1234});
    std::string objects = valueBytes(int32_t{2});
    // Left, top, width and height as fractions, followed by 12 zero bytes, make 28 bytes per
    // object. The first box spans x 256..512 and has an edge at row 360.
    for (const auto& box : std::vector<std::array<double, 4>>{{0.2, 0.5, 0.2, 0.25}, {0.55, 0.3, 0.1, 0.4}}) {
        for (double v : box) {
            objects += valueBytes(pipelineFraction(v));
        }
        objects += std::string(12, '\0');
    }
    const std::string tripwire = pipelineEvent(0x40060065, pipelinePoints({{0.05, 0.9}, {0.6, 0.6}}));
    // The count says four points, yet eight pairs are written: the last four are zeros that fill
    // up the list.
    const std::string zone = pipelineEvent(
        0x40060066,
        valueBytes(int32_t{1}) + valueBytes(int32_t{4}) +
            pipelinePoints({{0.7, 0.1}, {0.95, 0.15}, {0.9, 0.45}, {0.68, 0.4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    // Coordinates are plain floats here, not the 32-bit fractions used for events and objects. The
    // parameter types fix the size of each value, giving 24 bytes per segment. The three segments
    // below join end to start with falling opacity.
    auto segment = [](float x1, float y1, float x2, float y2, int32_t colour, int32_t opacity) {
        return valueBytes(x1) + valueBytes(y1) + valueBytes(x2) + valueBytes(y2) + valueBytes(colour) +
               valueBytes(opacity);
    };
    const std::string tracks = valueBytes(int32_t{3}) + segment(0.1f, 0.3f, 0.2f, 0.35f, 0x00FFFF, 100) +
                               segment(0.2f, 0.35f, 0.3f, 0.33f, 0x00FFFF, 80) +
                               segment(0.3f, 0.33f, 0.4f, 0.4f, 0x00FFFF, 60);
    std::string motion = valueBytes(int32_t{40}) + valueBytes(int32_t{30});
    // One bit for each of the 40 x 30 = 1200 cells, hence 150 bytes.
    std::string bits(150, '\0');
    for (int row = 18; row < 24; ++row) {
        for (int column = 4; column < 12; ++column) {
            const int cell = row * 40 + column;
            // The highest bit of a byte is its leftmost cell. Row 18, column 4 is cell 724, which
            // is byte 90 and bit 4 from the top, mask 0x08.
            bits[cell / 8] = char(bits[cell / 8] | (0x80 >> (cell % 8)));
        }
    }
    motion += bits;
    const std::string gps = valueBytes(-33.868820) + valueBytes(151.209296) + valueBytes(int32_t{9});

    // The decoders are handed over before the item is made, because this test has its item decode
    // a real picture.
    factory.setDecoders(&decoders);
    // The event field appears twice, once for the tripwire and once for the zone, as each field
    // carries a single event record.
    TProcessItemViewer* item = load({
        timeField(0x40010002, 45000.5),
        {0x40010046, std::string(frame.rawData(), frame.rawSize())},
        {0x40070001, plates},
        {0x40060001, objects},
        {0x40060002, tripwire},
        {0x40060002, zone},
        {0x40060003, tracks},
        {0x400A0003, motion},
        int32Field(0x400A0004, 2),
        {0x40110157, gps},
        {0x40110182, mask},
    });
    // Zero means success. The size and format are asserted next because the saving code and the
    // pixel checks count on three bytes per pixel at 1280 x 720.
    ASSERT_EQ(item->decode(1, nullptr), 0);
    RyxBitmap& picture = *item->bitmap();
    ASSERT_EQ(picture.width(), 1280);
    ASSERT_EQ(picture.height(), 720);
    ASSERT_EQ(picture.format(), vms_common::graphics::BGR24);

    // The mask is applied before the overlays, so they are drawn on top of it; in the other order
    // it would paint over whatever reaches into its region.
    vms_common::graphics::ImagePrivacyMask privacy(0, 0, 1280, 720);
    privacy.apply(findBlurSvg(*item), &picture);
    item->drawOverlays(picture, ViewerWindow{0, 0, 1280, 720});

    // The mask region (x 1000..1260, y 20..200 after the flip) in its colour.
    EXPECT_EQ(picture.pixel(1040, 190), 0x3050A0u);
    // Lies 10 pixels inside the top right corner of the region. Without the flip the region would
    // fill rows 520..700 and miss both sampled pixels.
    EXPECT_EQ(picture.pixel(1250, 30), 0x3050A0u);
    // An object box edge in the loaded colour, and a motion cell tinted (neither black nor untouched).
    EXPECT_EQ(bytesAt(picture, 300, 360), colourBytes(viewerLoadedColor));
    // Falls back to the current directory when the variable is not set; the test for null comes
    // first because a string cannot be built from a null pointer.
    const std::string folder =
        std::string(std::getenv("VEXOR_BINARY_DIR") ? std::getenv("VEXOR_BINARY_DIR") : ".") + "/screenshots/client";
    // Opening a file for writing does not create its folders, so they have to exist before the
    // save.
    std::filesystem::create_directories(folder);
    const std::string ppm = folder + "/overlays_1280x720.ppm";
    ASSERT_TRUE(pipelineSavePicture(picture, ppm));
    // The -y option lets ffmpeg replace the PNG of an earlier run instead of refusing; the PPM
    // stays beside it.
    EXPECT_EQ(
        vexor::test::media::runProgram(ffmpeg, {"-v", "error", "-y", "-i", ppm, folder + "/overlays_1280x720.png"}), 0);
    // The picture is a reference into the item, so the release comes after its last use.
    item->release();
}

}  // namespace
