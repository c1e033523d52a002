// The per-frame privacy-mask document: the text built from a camera's mask settings (typed here as it
// must come out), when there is none, the fail-closed whole-picture mask, the renderer applying it, and
// documents built while another thread replaces the mask.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/text/text_conversions.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/model/analytics/privacy_mask_frame.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/recording_log_sink.h"

namespace {

using namespace vms_common::kova_core;
using vms_common::graphics::ImagePrivacyMask;
using vms_common::graphics::RyxBitmap;

// Points are in the units of the settings' own normalized screen with y growing upwards, so the
// same pair means another place once the width or height passed beside it changes. The colour goes
// into the text as written, which lets a test send one that is not in #rrggbb form.
struct MaskRegion {
    const char* colour;
    bool enabled;
    std::vector<std::pair<int32_t, int32_t>> points;
};

// A settings text as the recording server sends it.
std::string maskSettingsText(bool enabled, int32_t width, int32_t height, const std::string& howToBlur, int32_t radius,
                             const std::vector<MaskRegion>& regions)
{
    // Values are joined in without XML escaping, so a caller must not pass markup characters in
    // the blur kind or a colour. The list's size attribute stays 64 however many regions follow.
    std::string text = "<?xml version=\"1.0\"?><PrivacyMask><enabled>" + std::string(enabled ? "true" : "false") +
                       "</enabled><howToBlur>" + howToBlur + "</howToBlur><blurRadius>" + std::to_string(radius) +
                       "</blurRadius><normalizedScreenSize><normalizedScreenWidth>" + std::to_string(width) +
                       "</normalizedScreenWidth><normalizedScreenHeight>" + std::to_string(height) +
                       "</normalizedScreenHeight></normalizedScreenSize><PrivacyMaskRegionList size=\"64\">";
    for (const MaskRegion& region : regions) {
        text += "<PrivacyMaskRegion><color>" + std::string(region.colour) + "</color><enabled>" +
                (region.enabled ? "true" : "false") + "</enabled><RegionCoordinatesList>";
        for (const auto& point : region.points) {
            text += "<RegionCoordinates><positionX>" + std::to_string(point.first) + "</positionX><positionY>" +
                    std::to_string(point.second) + "</positionY></RegionCoordinates>";
        }
        text += "</RegionCoordinatesList></PrivacyMaskRegion>";
    }
    return text + "</PrivacyMaskRegionList></PrivacyMask>";
}

// Holds one camera record, one item pointing to it and one document pool. Tests change the
// settings through the device and call build() to see what the next frame would carry.
class PrivacyMaskFrame : public ::testing::Test {
protected:
    PrivacyMaskFrame()
    {
        item.setDevice(&device);
        // The frame needs some bytes, because an empty one gets no mask document. What the bytes
        // are does not matter here.
        item.frameStream()->write("frame", 5);
        item.setFrameTime(kova::TDateTime(45000.5));
    }

    // The texts of the item's mask documents, in order.
    std::vector<std::string> documents() const
    {
        std::vector<std::string> texts;
        for (const auto& data : item.processData()) {
            // Entries of another kind are skipped: the cast gives null for them.
            if (auto* blur = dynamic_cast<BlurProcessData*>(data.get())) {
                texts.push_back(blur->text());
            }
        }
        return texts;
    }

    // Clears the item before building, so the front text is from this call and not from an earlier
    // one. An empty result stands for no document at all.
    std::string build()
    {
        item.clearProcessData();
        createBlurProcessData(pool, item);
        const std::vector<std::string> texts = documents();
        return texts.empty() ? std::string() : texts.front();
    }

    // Members are destroyed in reverse order, so the item goes first, while the device it points
    // to and the pool its documents were built with still exist. Keep the item last.
    BlurProcessDataPool pool{0, SIZE_MAX};
    TDeviceSettings device;
    TProcessItem item;
};

// Points are scaled to a 10000 x 10000 box and y is flipped. On the 720 x 576 screen, 100,100
// becomes x = 100 * 10000 / 720 = 1388, cut down, and y = 10000 - 1736 = 8264, where 1736 is 100 *
// 10000 / 576 cut down. Cutting after the flip would give 8263 instead.
const char* const kTwoRegions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<frame HowToBlur=\"pixel\" blurRadius=\"12\">\n"
    "\t<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"0 0 10000 10000\">\n"
    "\t\t<polygon stroke=\"rgb(255,128,0)\" stroke-width=\"3\" style=\"fill:rgb(255,128,0);\" "
    "points=\"5000,5000 1388,8264\" />\n"
    "\t\t<polygon stroke=\"rgb(0,0,0)\" stroke-width=\"3\" style=\"fill:rgb(0,0,0);\" "
    "points=\"0,10000 10000,10000 10000,0 0,0 10000,10000\" />\n"
    "\t</svg>\n"
    "</frame>\n";

// The second region is disabled and leaves no polygon. The third has a colour that is not a hex
// value and comes out black, and its points beyond the screen are held to the edges: -5,9999
// becomes 0,0 and 800,-1 becomes 10000,10000.
TEST_F(PrivacyMaskFrame, TwoRegionsOnA720By576Screen)
{
    device.savePrivacyMask(maskSettingsText(true, 720, 576, "pixel", 12,
                                            {{"#FF8000", true, {{360, 288}, {100, 100}}},
                                             {"#00ff00", false, {{1, 1}}},
                                             {"red", true, {{0, 0}, {720, 0}, {720, 576}, {-5, 9999}, {800, -1}}}}));
    ASSERT_FALSE(device.isPrivacyMaskFailed());
    EXPECT_EQ(build(), kTwoRegions);
    ASSERT_EQ(item.processData().size(), 1u);
    const auto& data = *item.processData().front();
    EXPECT_EQ(data.kind(), kindBlurProcessData);
    EXPECT_EQ(data.time().value(), 45000.5);
    EXPECT_FALSE(data.isValid());
}

// An enabled mask whose regions are all disabled still gives a document, with a self-closed svg.
// That differs from a mask switched off, which gives none.
TEST_F(PrivacyMaskFrame, EnabledWithoutRegionsGivesAnEmptySvgAndTheKindUnchanged)
{
    device.savePrivacyMask(maskSettingsText(true, 10000, 10000, "", 0, {{"#123456", false, {{1, 1}}}}));
    EXPECT_EQ(build(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<frame HowToBlur=\"\" blurRadius=\"0\">\n"
                       "\t<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"0 0 "
                       "10000 10000\" />\n"
                       "</frame>\n");
    // On a 10000 x 10000 screen x stays as it is and y is still flipped: 0,0 becomes 0,10000 and
    // 10000,10000 becomes 10000,0.
    device.savePrivacyMask(
        maskSettingsText(true, 10000, 10000, "haze", 3, {{"#0000ff", true, {{0, 0}, {10000, 0}, {10000, 10000}}}}));
    const std::string text = build();
    EXPECT_NE(text.find("<frame HowToBlur=\"haze\" blurRadius=\"3\">"), std::string::npos) << text;
    EXPECT_NE(text.find("points=\"0,10000 10000,10000 10000,0\""), std::string::npos) << text;
}

// One condition is taken away at a time, and the ASSERT_NE checks between show that a document was
// being built just before. Without them an empty text could be left over from the previous step.
TEST_F(PrivacyMaskFrame, NoDocumentWithoutSomethingToMask)
{
    const std::string on = maskSettingsText(true, 720, 576, "color", 0, {{"#FF8000", true, {{1, 1}}}});
    device.savePrivacyMask(maskSettingsText(false, 720, 576, "color", 0, {{"#FF8000", true, {{1, 1}}}}));
    EXPECT_EQ(build(), "") << "mask off";
    device.savePrivacyMask(on);
    ASSERT_NE(build(), "");

    item.setNoVideo(true);  // also empties the frame
    EXPECT_EQ(build(), "") << "no video";
    // Video is back but the frame is still empty, so this step tests the empty frame by itself.
    // One written byte is then enough to bring the document back.
    item.setNoVideo(false);
    EXPECT_EQ(build(), "") << "empty frame";
    item.frameStream()->write("x", 1);
    ASSERT_NE(build(), "");

    item.setDevice(nullptr);
    EXPECT_EQ(build(), "") << "no settings";
    // build() also returns an empty string for a document with empty text, so the list itself is
    // checked here.
    EXPECT_TRUE(item.processData().empty());
}

// The polygon runs along the four corners of the view box. The kind is "color" whatever the
// settings ask for, and the radius is the one value filled in.
const char* const kWholePicture =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<frame HowToBlur=\"color\" blurRadius=\"%d\">\n"
    "\t<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" viewBox=\"0 0 10000 10000\">\n"
    "\t\t<polygon stroke=\"rgb(0,0,0)\" stroke-width=\"3\" style=\"fill:rgb(0,0,0);\" "
    "points=\"0,0 10000,0 10000,10000 0,10000\" />\n"
    "\t</svg>\n"
    "</frame>\n";

std::string wholePicture(int32_t radius)
{
    return kova::format(kWholePicture, radius);
}

// The settings text stops before its root element is closed, so it does not parse. Both builds
// must give the whole-picture mask, but the second must not log again.
TEST_F(PrivacyMaskFrame, UnreadableSettingsHideTheWholePictureLoggedOnce)
{
    device.id->setValue(93501);
    vexor::test::ScopedLogCapture capture;
    device.savePrivacyMask("<PrivacyMask><enabled>true</enabled>");
    ASSERT_TRUE(device.isPrivacyMaskFailed());
    // Drops what saving the bad text logged, so the count below covers the two builds alone.
    capture->clear();
    EXPECT_EQ(build(), wholePicture(0));
    EXPECT_EQ(build(), wholePicture(0));
    int lines = 0;
    for (const auto& line : capture->lines()) {
        lines += line.text.find("Privacy mask of device 93501") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
}

// A zero or negative side gives no usable scale for the points, although the XML itself reads
// well. The region and the "haze" kind are given up for a black whole picture, while the radius of
// 9 is kept.
TEST_F(PrivacyMaskFrame, ScreenWithoutSizeHidesTheWholePicture)
{
    struct Case {
        int32_t id;
        int32_t width;
        int32_t height;
    };
    for (const Case& c : {Case{93511, 0, 576}, Case{93512, 720, 0}, Case{93513, -720, 576}, Case{93514, 720, -1}}) {
        device.id->setValue(c.id);
        vexor::test::ScopedLogCapture capture;
        device.savePrivacyMask(maskSettingsText(true, c.width, c.height, "haze", 9,
                                                {{"#FF8000", true, {{360, 288}, {100, 100}, {5, 5}}}}));
        EXPECT_EQ(build(), wholePicture(9)) << c.width << " x " << c.height;
        EXPECT_EQ(build(), wholePicture(9));
        int lines = 0;
        for (const auto& line : capture->lines()) {
            // The searched text carries the case's own id, so a line about another device would
            // not be counted.
            lines += line.text.find("Privacy mask of device " + std::to_string(c.id)) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(lines, 1) << c.width << " x " << c.height;
    }
}

// The renderer fills the mapped polygons in their colour and leaves every other pixel as it was.
TEST_F(PrivacyMaskFrame, RendererFillsThePolygonsOfTheDocument)
{
    // Two rectangles in a 1000 x 1000 screen: x 100..400, y 250..750 (upwards) and x 600..900, y 0..100.
    device.savePrivacyMask(maskSettingsText(true, 1000, 1000, "color", 0,
                                            {{"#FF8000", true, {{100, 250}, {400, 250}, {400, 750}, {100, 750}}},
                                             {"#0040c0", true, {{600, 0}, {900, 0}, {900, 100}, {600, 100}}}}));
    const std::string text = build();
    ASSERT_NE(text, "");

    RyxBitmap frame;
    ASSERT_TRUE(frame.resize(1920, 1080, false));
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            // The colour changes from pixel to pixel, so a moved or smeared area outside the
            // polygons would show, which a plain background would hide. Values wrap at 256: at x
            // 100, y 50 the first is 750 - 512 = 238.
            frame.setPixel(x, y, uint8_t(x * 7 + y), uint8_t(x ^ y), uint8_t(y * 3));
        }
    }
    // The mask is drawn into the frame in place, so the comparison needs a copy taken beforehand.
    RyxBitmap original;
    ASSERT_TRUE(original.copyFrom(frame));
    ImagePrivacyMask mask(0, 0, 1920, 1080);
    mask.apply(text, &frame);

    // Picture boxes of the two rectangles (y flipped): x 192..768, y 270..810 and x 1152..1728, y 972..1080.
    struct Box {
        int left, top, right, bottom;
        uint32_t colour;
    };
    // For the first box, x 100 of 1000 is 192 of 1920, and the upper edge at y 750 lies 250 below
    // the top, which is 270 of 1080.
    const Box boxes[] = {{192, 270, 768, 810, 0xFF8000}, {1152, 972, 1728, 1080, 0x0040C0}};
    // A band of 3 pixels on either side of each edge is left unchecked, since the outline stroke
    // and rounding decide the colour there. Pixels further in must have the exact fill, pixels
    // further out must be untouched.
    const int margin = 3;
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            bool near = false;
            for (const Box& b : boxes) {
                const bool inside =
                    x > b.left + margin && x < b.right - margin && y > b.top + margin && y < b.bottom - margin;
                if (inside) {
                    ASSERT_EQ(frame.pixel(x, y), b.colour) << x << ", " << y;
                }
                // Takes in the inside of the box as well as its band, so the untouched check below
                // skips both.
                near = near ||
                       (x >= b.left - margin && x <= b.right + margin && y >= b.top - margin && y <= b.bottom + margin);
            }
            if (!near) {
                ASSERT_EQ(frame.pixel(x, y), original.pixel(x, y)) << x << ", " << y;
            }
        }
    }
}

// One thread replaces the mask while four build documents: each document is wholly the one of the old or
// of the new settings.
TEST_F(PrivacyMaskFrame, DocumentsBuiltWhileTheMaskIsReplacedAreWhole)
{
    // The two settings differ in screen size, kind, radius, colours and number of polygons, so a
    // document mixing them would match neither text.
    const std::string first = maskSettingsText(
        true, 720, 576, "pixel", 12, {{"#FF8000", true, {{360, 288}, {100, 100}}}, {"#00ff00", true, {{0, 0}}}});
    const std::string second = maskSettingsText(true, 10000, 10000, "haze", 3,
                                                {{"#0000ff", true, {{0, 0}, {10000, 0}, {10000, 10000}, {5, 5}}}});
    device.savePrivacyMask(first);
    // The expected texts are built on one thread before any other starts. The comparison is about
    // mixing, not about whether the text itself is right.
    const std::string firstText = build();
    device.savePrivacyMask(second);
    const std::string secondText = build();
    ASSERT_NE(firstText, secondText);

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::atomic<int> whole{0};
    std::atomic<int> torn{0};
    std::vector<std::thread> builders;
    for (int t = 0; t < 4; ++t) {
        builders.emplace_back([&] {
            // Each builder has its own item, so the threads share just the device and the pool.
            TProcessItem own;
            own.setDevice(&device);
            own.frameStream()->write("f", 1);
            // At least 300 documents each, and on until the mask has been replaced a few times.
            for (int i = 0; i < 300 || swaps.load() < 20; ++i) {
                own.clearProcessData();
                createBlurProcessData(pool, own);
                // front() and the cast result are used unchecked: both settings are enabled and
                // the item has a device and a non-empty frame, so a document must be there.
                const auto* blur = dynamic_cast<BlurProcessData*>(own.processData().front().get());
                const bool ok = blur->text() == firstText || blur->text() == secondText;
                (ok ? whole : torn)++;
            }
        });
    }
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            device.savePrivacyMask(i % 2 ? first : second);
            // Both texts already enable the mask, so this adds a second kind of write without
            // changing what a document should say.
            device.setPrivacyMaskEnabled(true);
            ++swaps;
        }
    });
    // The builders must be joined before the writer is told to stop: they loop until 20 swaps are
    // counted, and would never end if the writer quit earlier.
    for (std::thread& builder : builders) {
        builder.join();
    }
    stop = true;
    writer.join();
    // Each of the four builders makes at least 300 passes, so a lower count would mean that some
    // documents matched neither text.
    EXPECT_GE(whole.load(), 4 * 300);
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
