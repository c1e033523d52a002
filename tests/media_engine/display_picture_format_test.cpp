// The format the render step scales a picture into: RGB32, the window's own, when everything drawn over the
// picture draws on it, else BGR24; and the 32-bit picture holds the colours the 24-bit one holds, on a
// decoded H.264 clip at the sizes panels have (odd widths included), its alpha bytes opaque.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::DisplayTask;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;

// These two sizes must agree with testsrc2's size in the ffmpeg arguments below; the tests use
// them both to check the decoded byte count and to lay out the planes.
constexpr int kFormatClipWidth = 1280;
constexpr int kFormatClipHeight = 720;

class FormatTestHandle : public IBitmapOutputHandle {
public:
    explicit FormatTestHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        // The cast yields null for a null pointer as well as for a handle of another type, so both
        // compare unequal.
        auto* handle = dynamic_cast<const FormatTestHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

// Discards what it is asked to draw, because the tests read the rendered bitmaps from the item
// instead. The handle is a member, so its pointer is good only while the output lives.
class FormatTestOutput : public IBitmapOutput {
public:
    explicit FormatTestOutput(int window) : handle_(window) {}
    void draw(const RyxBitmap&) override {}
    const IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    FormatTestHandle handle_;
};

// One picture of FFmpeg's moving test pattern, encoded with x264 and decoded back: the tight YUV420P bytes.
const std::string& formatClipPicture()
{
    // Initialised once per process, so all the parameterised sizes share one ffmpeg run. A failure
    // is kept too: the empty string stays, and each test then stops at its size check.
    static const std::string picture = [] {
        const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
        if (ffmpeg.empty()) {
            return std::string();
        }
        const std::string clip =
            vexor::test::media::ffmpegFile(ffmpeg, "format720.h264",
                                           {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-frames:v", "1",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "h264"});
        return clip.empty() ? std::string() : vexor::test::media::ffmpegRawYuv(ffmpeg, clip);
    }();
    return picture;
}

struct FormatPanelSize {
    int32_t width;
    int32_t height;
    bool bar;  // The on-screen bar drawn over the picture.
};

// Lets gtest print the parameter readably, for example "641x480 with the bar", instead of as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const FormatPanelSize& size)
{
    return out << size.width << "x" << size.height << (size.bar ? " with the bar" : "");
}

class DisplayPictureFormatTest : public ::testing::TestWithParam<FormatPanelSize> {
protected:
    TDisplayContextItem& addPanel(int32_t width, int32_t height, bool bar)
    {
        // The pre-increment numbers the panels of one test 1, 2 and so on, so their handles never
        // compare equal.
        std::unique_ptr<IBitmapOutput> output = std::make_unique<FormatTestOutput>(++windows_);
        // Held until the function returns, so adding the panel and changing its flags happen under
        // one write lock.
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        TDisplayContextItem& panel = *engine.displayContexts().add(output, width, height);
        if (!bar) {
            // Bit 8 is the on-screen bar. With bar true the flags stay as add() left them.
            panel.viewerFlags &= ~8;
        }
        return panel;
    }

    // A frame whose decoded picture is the clip's YUV420P picture.
    std::shared_ptr<ViewerItem> clipFrame(const std::string& tight)
    {
        std::shared_ptr<ViewerItem> item = engine.createItem();
        RyxBitmap& picture = *item->resource->bitmap();
        picture.setFormat(vms_common::graphics::YUV420P);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this function
        // returns a value.
        EXPECT_TRUE(picture.resize(kFormatClipWidth, kFormatClipHeight, false));
        const char* from = tight.data();
        for (int plane = 0; plane < 3; ++plane) {
            for (int row = 0; row < picture.planeRows(plane); ++row) {
                // The source has no padding between rows while the bitmap may have some, so the
                // source advances by rowBytes and the destination by stride. For the 1280x720 clip
                // that is 720 rows of 1280 bytes, then 360 rows of 640 for each chroma plane.
                std::copy(from, from + picture.rowBytes(plane),
                          reinterpret_cast<char*>(picture.plane(plane)) + int64_t(row) * picture.stride(plane));
                from += picture.rowBytes(plane);
            }
        }
        const char encoded = 1;
        item->resource->frameStream()->write(&encoded, 1);
        return item;
    }

    // Finds the bitmap by the context's address, not by its size, since the two panels under
    // comparison are equally large. The item keeps ownership; null means nothing was rendered for
    // that panel.
    const RyxBitmap* rendered(const ViewerItem& item, const TDisplayContextItem& context)
    {
        for (const auto& [target, bitmap] : item.resource->extraBitmaps()) {
            if (target == &context) {
                return bitmap.get();
            }
        }
        return nullptr;
    }

    // Declared before the task, so it is built first and destroyed last.
    DeviceViewerEngine engine{"", 0, 1};
    DisplayTask task{nullptr, nullptr, nullptr};

private:
    int windows_ = 0;
};

// Two panels of the same size show the same picture; the second has a drawing callback that draws nothing,
// which takes the render onto the 24-bit path every overlay draws on.
TEST_P(DisplayPictureFormatTest, ThirtyTwoBitPictureHasTheColoursOfTheTwentyFourBitOne)
{
    const std::string& tight = formatClipPicture();
    // 1280 * 720 * 3 / 2 is 1382400 bytes, exactly one YUV420P picture. Without ffmpeg the string
    // is empty and the test fails here instead of being skipped.
    ASSERT_EQ(tight.size(), size_t(kFormatClipWidth) * kFormatClipHeight * 3 / 2) << "ffmpeg's clip";
    const FormatPanelSize size = GetParam();
    TDisplayContextItem& direct = addPanel(size.width, size.height, size.bar);
    TDisplayContextItem& packed = addPanel(size.width, size.height, size.bar);
    // Being set is what matters: the empty body leaves the pixels untouched, so the two pictures
    // remain comparable.
    packed.drawCallback = [](TDisplayContextItem*, RyxBitmap*) {};
    std::shared_ptr<ViewerItem> item = clipFrame(tight);
    task.process(item);
    const RyxBitmap* wide = rendered(*item, direct);
    const RyxBitmap* narrow = rendered(*item, packed);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(wide->format(), vms_common::graphics::RGB32);
    EXPECT_EQ(narrow->format(), vms_common::graphics::BGR24);
    // The loop below indexes both pictures with the bounds of the wide one, so unequal sizes must
    // stop the test first.
    ASSERT_EQ(wide->width(), narrow->width());
    ASSERT_EQ(wide->height(), narrow->height());

    int64_t total = 0;
    int largest = 0;
    int transparent = 0;
    for (int y = 0; y < wide->height(); ++y) {
        const uint8_t* row = wide->plane(0) + int64_t(y) * wide->stride(0);
        for (int x = 0; x < wide->width(); ++x) {
            const uint32_t a = wide->pixel(x, y);
            const uint32_t b = narrow->pixel(x, y);
            // Compares the three colour bytes and leaves out the top one. For 0xFF102030 against
            // 0x00102130 the differences are 0, 1 and 0.
            for (int shift : {0, 8, 16}) {
                // Both bytes become int before the subtraction; in unsigned arithmetic a negative
                // difference would wrap.
                const int difference = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                total += difference;
                largest = std::max(largest, difference);
            }
            // Alpha is read from the row's raw bytes, the fourth of each pixel, so the check does
            // not depend on what pixel() returns in its top byte.
            transparent += row[4 * x + 3] != 255 ? 1 : 0;
        }
    }
    // The average runs over channels, not pixels. At 320x180 there are 172800 samples, so the
    // summed difference must stay below 8640; the separate limit of 2 catches a few badly wrong
    // pixels that the average would hide.
    const double mean = static_cast<double>(total) / (3.0 * wide->width() * wide->height());
    EXPECT_LT(mean, 0.05);
    EXPECT_LE(largest, 2);
    EXPECT_EQ(transparent, 0) << "pixels of the 32-bit picture whose alpha byte is not 255";
}

// Covers enlarging, shrinking and the clip's own size. At the odd width 467 a BGR24 row holds 1401
// bytes of pixels, not a multiple of four, against 1868 in RGB32.
INSTANTIATE_TEST_SUITE_P(PanelSizes, DisplayPictureFormatTest,
                         ::testing::Values(FormatPanelSize{1868, 1037, true}, FormatPanelSize{467, 259, false},
                                           FormatPanelSize{1280, 720, false}, FormatPanelSize{641, 480, true},
                                           FormatPanelSize{320, 180, true}));

// Each overlay that only the 24-bit painters draw takes the picture to BGR24; the plain view, with or
// without the bar, is scaled into RGB32.
TEST(DisplayPictureFormatChoice, OverlaysOfTheTwentyFourBitPaintersTakeBgr24)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*set)(TDisplayContextItem&);
        int32_t format;
    };
    const std::vector<Case> cases{
        {"plain view", [](TDisplayContextItem&) {}, vms_common::graphics::RGB32},
        {"bar off", [](TDisplayContextItem& panel) { panel.viewerFlags &= ~8; }, vms_common::graphics::RGB32},
        {"drawing callback", [](TDisplayContextItem& panel) { panel.drawCallback = [](auto*, auto*) {}; },
         vms_common::graphics::BGR24},
        {"drawing callback with drawing objects off",
         [](TDisplayContextItem& panel) {
             panel.drawCallback = [](auto*, auto*) {};
             // Bit 4 enables the drawing objects. With it cleared the callback is still set, yet
             // RGB32 is expected: the choice must look at the flag as well as the callback.
             panel.viewerFlags &= ~4;
         },
         vms_common::graphics::RGB32},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so no flag, callback or panel carries over and exactly one
        // bitmap is expected.
        DeviceViewerEngine engine{"", 0, 1};
        DisplayTask task{nullptr, nullptr, nullptr};
        std::unique_ptr<IBitmapOutput> output = std::make_unique<FormatTestOutput>(1);
        TDisplayContextItem* panel = nullptr;
        {
            // The inner scope releases the write lock before the frame is processed.
            kova::TWriteLocker writer(*engine.displayContexts().lock);
            panel = engine.displayContexts().add(output, 320, 180);
        }
        c.set(*panel);
        std::shared_ptr<ViewerItem> item = engine.createItem();
        RyxBitmap& picture = *item->resource->bitmap();
        // The source is BGR24 in all the cases, so an RGB32 result shows that the target format
        // does not simply follow the source. No clip is needed here, so this test runs without
        // ffmpeg.
        picture.setFormat(vms_common::graphics::BGR24);
        ASSERT_TRUE(picture.resize(64, 36, false));
        picture.clear();
        const char encoded = 1;
        item->resource->frameStream()->write(&encoded, 1);
        task.process(item);
        // Guards the front() call below, which is undefined on an empty container. A failure here
        // ends the whole test, so the remaining cases do not run.
        ASSERT_EQ(item->resource->extraBitmaps().size(), 1u) << c.what;
        EXPECT_EQ(item->resource->extraBitmaps().front().second->format(), c.format) << c.what;
        // The task's own picture must have the chosen format too, not only the bitmap stored for
        // the panel.
        EXPECT_EQ(task.picture.format(), c.format) << c.what;
    }
}

}  // namespace
