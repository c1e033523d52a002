// The on-screen bar and the frame overlays of the render step: the bar's blend and separator, its height
// from the font, the border, status icons with white transparent and kept inside the picture, the
// latency warning and its status posts, the status line, region texts, the "No Image" title, the grid
// image, the SVG frame markup, the first privacy mask only and the on-screen-message tokens.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/link_records/status/server_status.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_osd.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/osd_style.h"
#include "common/media_engine/osm_renderer_interface.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/osm/osm_model.h"
#include "common/system/messages/message_poster.h"
#include "common/translator/translator.h"

namespace {

using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::DeviceViewerEngine;
using vms_common::kova_core_client::DisplayTask;
using vms_common::kova_core_client::IOsmRenderer;
using vms_common::kova_core_client::OsmTokenFunction;
using vms_common::kova_core_client::StatusIcons;
using vms_common::kova_core_client::TDisplayContextItem;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;
namespace osd = vms_common::kova_core_client::osd;

constexpr double osdTestMillisecond = 1.0 / 86400000.0;

class OsdTestHandle : public IBitmapOutputHandle {
public:
    explicit OsdTestHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* handle = dynamic_cast<const OsdTestHandle*>(other);
        return handle != nullptr && handle->window == window;
    }
    int window;
};

class OsdTestOutput : public IBitmapOutput {
public:
    explicit OsdTestOutput(int window) : handle_(window) {}
    void draw(const RyxBitmap&) override {}
    const IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    OsdTestHandle handle_;
};

// Keeps the latency statuses the render posts.
class OsdTestPoster : public MessagePoster {
public:
    OsdTestPoster() { setMessagePoster(this); }
    ~OsdTestPoster() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        auto* status = static_cast<vms_common::kova_core_client::status::Status*>(object.get());
        posts.push_back({code, status->uniqueId, status->value, status->type});
        return true;
    }
    struct Post {
        int code;
        std::string uid;
        std::string state;
        int32_t type;
    };
    std::vector<Post> posts;
};

// Records every call and answers the token function for the box text it is given.
class OsdTestRenderer : public IOsmRenderer {
public:
    void draw(RyxBitmap& picture, const OSMModel& config, const std::string& frameText,
              const OsmTokenFunction& tokens) override
    {
        calls.push_back({picture.width(), picture.height(), config.id, frameText, tokens(boxText)});
    }
    struct Call {
        int32_t width;
        int32_t height;
        std::string configId;
        std::string frameText;
        std::string boxText;
    };
    std::string boxText = "%DeviceName% #%DeviceId% on %ServerId% / %DeviceName%";
    std::vector<Call> calls;
};

// Six solid 4 x 4 icons of their own colours, one white pixel each in its top-left corner.
void osdTestIcons(StatusIcons& icons)
{
    for (size_t i = 0; i < icons.icons.size(); ++i) {
        RyxBitmap& icon = icons.icons[i];
        icon.setFormat(vms_common::graphics::BGR24);
        icon.resize(4, 4, false);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                icon.setPixel(x, y, static_cast<uint8_t>(10 + i * 40), 20, 200);
            }
        }
        // Rows are stored lowest first: row 3 is the icon's top.
        icon.setPixel(0, 3, 255, 255, 255);
    }
}

uint32_t osdIconColour(size_t index)
{
    return (static_cast<uint32_t>(10 + index * 40) << 16) | (20u << 8) | 200u;
}

void osdFill(RyxBitmap& bitmap, int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    bitmap.setFormat(vms_common::graphics::BGR24);
    bitmap.resize(width, height, false);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            bitmap.setPixel(x, y, red, green, blue);
        }
    }
}

class DisplayOsdTest : public ::testing::Test {
protected:
    DisplayOsdTest()
    {
        osdTestIcons(icons);
        engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
            device.CameraUid->setText("uid-7");
            device.CameraName->setText("Gate");
        });
    }

    TDisplayContextItem& addPanel(int32_t width, int32_t height)
    {
        std::unique_ptr<IBitmapOutput> output = std::make_unique<OsdTestOutput>(++windows_);
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        TDisplayContextItem& panel = *engine.displayContexts().add(output, width, height);
        // Only what a test switches on.
        editStyle(panel, [](osd::Style& style) {
            for (auto& [number, on] : style.indicators) {
                on = false;
            }
        });
        panel.viewerFlags = 8;
        return panel;
    }

    // Replaces the panel's style by a changed copy, as a panel does.
    static void editStyle(TDisplayContextItem& panel, const std::function<void(osd::Style&)>& edit)
    {
        osd::Style style = *panel.style;
        edit(style);
        panel.setStyle(style);
    }

    // A frame of one grey level (an encoded byte marks it as holding a picture), taken at frameAge before
    // the task's render time.
    std::shared_ptr<ViewerItem> frame(int32_t width, int32_t height, double frameAgeMilliseconds = 0)
    {
        std::shared_ptr<ViewerItem> item = engine.createItem();
        osdFill(*item->resource->bitmap(), width, height, 100, 100, 100);
        const char encoded = 1;
        item->resource->frameStream()->write(&encoded, 1);
        item->resource->setFrameTime(task.renderTime - frameAgeMilliseconds * osdTestMillisecond);
        return item;
    }

    const RyxBitmap& render(ViewerItem& item, TDisplayContextItem& panel)
    {
        item.resource->releaseExtraBitmaps();
        task.render(*item.resource, panel);
        for (const auto& [target, bitmap] : item.resource->extraBitmaps()) {
            if (target == &panel) {
                return *bitmap;
            }
        }
        ADD_FAILURE() << "nothing rendered";
        static RyxBitmap none;
        return none;
    }

    DeviceViewerEngine engine{"", 0, 1};
    StatusIcons icons;
    DisplayTask task{nullptr, &icons, std::make_unique<ryx::Translator>()};

    void SetUp() override { task.renderTime = kova::TDateTime(46000.5); }

private:
    int windows_ = 0;
};

TEST(DisplayOsdPixels, BarAndSeparatorWeights)
{
    struct Case {
        int32_t opacity;
        int32_t bar;
        int32_t separator;
    };
    for (const Case& c : {Case{50, 128, 153}, Case{84, 215, 256}, Case{100, 256, 256}, Case{1, 2, 2},
                          Case{150, 256, 256}, Case{-5, 0, 0}}) {
        EXPECT_EQ(osd::barWeight(c.opacity), c.bar) << c.opacity;
        EXPECT_EQ(osd::separatorWeight(osd::barWeight(c.opacity)), c.separator) << c.opacity;
    }
}

// Opacity 50 on a grey picture with the colour 0x102030 (blue 0x10 first): bytes blend at 128, the
// separator at 153; at 84 the separator is the bar colour itself.
TEST(DisplayOsdPixels, BarBlendsItsRowsAndSeparatorByteByByte)
{
    RyxBitmap output;
    osdFill(output, 8, 20, 200, 200, 200);
    osd::blendBar(output, 0, 3, 3, 50, 0x102030);
    // Red (low byte 0x30), green 0x20, blue 0x10.
    const uint32_t bar = (((200 * 128 + 128 * 0x30) >> 8) << 16) | (((200 * 128 + 128 * 0x20) >> 8) << 8) |
                         ((200 * 128 + 128 * 0x10) >> 8);
    const uint32_t separator = (((200 * 103 + 153 * 0x30) >> 8) << 16) | (((200 * 103 + 153 * 0x20) >> 8) << 8) |
                               ((200 * 103 + 153 * 0x10) >> 8);
    for (int x : {0, 7}) {
        EXPECT_EQ(output.pixel(x, 0), bar);
        EXPECT_EQ(output.pixel(x, 2), bar);
        EXPECT_EQ(output.pixel(x, 3), separator);
        EXPECT_EQ(output.pixel(x, 4), 0xC8C8C8u);
    }
    osd::blendBar(output, 17, 3, 16, 84, 0x102030);
    EXPECT_EQ(output.pixel(3, 16), 0x302010u);
    EXPECT_EQ(output.pixel(3, 15), 0xC8C8C8u);

    RyxBitmap untouched;
    osdFill(untouched, 4, 4, 9, 9, 9);
    osd::blendBar(untouched, 0, 4, 4, 0, 0xFFFFFF);
    EXPECT_EQ(untouched.pixel(1, 1), 0x090909u);
    // Rows outside the bitmap are left out.
    osd::blendBar(untouched, -10, 40, 99, 100, 0xFFFFFF);
    EXPECT_EQ(untouched.pixel(3, 3), 0xFFFFFFu);
}

// Every byte of every pixel blends on its own, with the weight of its row and the colour byte of its channel,
// whatever the width (rows of a few pixels and widths that are no multiple of the several pixels a
// processor handles at once) and whatever the other pixels hold; the bytes beyond the row's pixels (the
// padding up to the stride) and the rows outside the bar are left as they were.
TEST(DisplayOsdPixels, BarBlendsEachByteOfPicturesOfAnyWidth)
{
    const int32_t colour = 0x3C7AE1;  // blue 0x3C, green 0x7A, red 0xE1
    const uint8_t colourBytes[3] = {0x3C, 0x7A, 0xE1};
    for (int32_t width : {1, 2, 3, 5, 7, 15, 16, 17, 31, 33, 63, 65, 321}) {
        SCOPED_TRACE(width);
        RyxBitmap output;
        output.setFormat(vms_common::graphics::BGR24);
        output.resize(width, 6, false);
        const int64_t stride = output.stride(0);
        uint8_t* bytes = output.plane(0);
        for (int64_t i = 0; i < stride * 6; ++i) {
            bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        const std::vector<uint8_t> before(bytes, bytes + stride * 6);
        // Rows 1 and 2 at opacity 60 (weight 153), the separator row 4 at weight 183.
        osd::blendBar(output, 1, 2, 4, 60, colour);
        for (int64_t row = 0; row < 6; ++row) {
            const int32_t weight = row == 1 || row == 2 ? 153 : row == 4 ? 183 : 0;
            for (int64_t i = 0; i < stride; ++i) {
                const size_t at = static_cast<size_t>(row * stride + i);
                const uint8_t expected =
                    weight == 0 || i >= int64_t{width} * 3
                        ? before[at]
                        : static_cast<uint8_t>((before[at] * (256 - weight) + weight * colourBytes[i % 3]) >> 8);
                ASSERT_EQ(bytes[at], expected) << "row " << row << " byte " << i;
            }
        }
    }
}

// Styles keep their colours as 0xRRGGBB: a red background draws a red bar, not a blue one.
TEST_F(DisplayOsdTest, StyleColoursAreRedGreenBlue)
{
    TDisplayContextItem& panel = addPanel(64, 48);
    editStyle(panel, [](osd::Style& style) {
        style.position = 1;
        style.backgroundColor = 0xFF0000;
        style.backgroundOpacity = 100;
    });
    std::shared_ptr<ViewerItem> item = frame(64, 48);
    const RyxBitmap& shown = render(*item, panel);
    ASSERT_EQ(shown.width(), 64);
    EXPECT_EQ(shown.pixel(60, 0), 0xFF0000u);
    EXPECT_EQ(shown.pixel(60, 13), 0xFF0000u);
    EXPECT_EQ(shown.pixel(60, 47), 0x646464u);
}

// A top bar at 9 points on a 96-dpi screen: 14 rows blended, the separator at row 14, row 15 as drawn.
TEST_F(DisplayOsdTest, TopBarAtNinePointsIsFourteenRows)
{
    TDisplayContextItem& panel = addPanel(64, 48);
    editStyle(panel, [](osd::Style& style) {
        style.position = 1;
        style.backgroundColor = 0;
        style.fontSize = 9;
    });
    std::shared_ptr<ViewerItem> item = frame(64, 48);
    const RyxBitmap& shown = render(*item, panel);
    ASSERT_EQ(shown.width(), 64);
    const uint32_t bar = ((100 * 128) >> 8) * 0x010101u;
    const uint32_t separator = ((100 * 103) >> 8) * 0x010101u;
    EXPECT_EQ(shown.pixel(60, 0), bar);
    EXPECT_EQ(shown.pixel(60, 13), bar);
    EXPECT_EQ(shown.pixel(60, 14), separator);
    EXPECT_EQ(shown.pixel(60, 15), 0x646464u);
    EXPECT_EQ(shown.pixel(60, 47), 0x646464u);

    // "OsdBarOpacity" away from its default wins over the style and is written into it, as a new style: one
    // taken before stays as it was.
    const std::shared_ptr<const osd::Style> before = panel.style;
    item->resource->settings().osdBarOpacity()->setValue(100);
    const RyxBitmap& opaque = render(*item, panel);
    EXPECT_EQ(opaque.pixel(60, 5), 0u);
    EXPECT_EQ(panel.style->backgroundOpacity, 100);
    EXPECT_EQ(panel.style->position, 1);
    EXPECT_EQ(before->backgroundOpacity, 50);
    // The next frame finds the opacity in the style and keeps the style it has.
    const std::shared_ptr<const osd::Style> written = panel.style;
    render(*item, panel);
    EXPECT_EQ(panel.style, written);
}

TEST_F(DisplayOsdTest, BorderIsDrawnItsWidthTimesWithoutBlending)
{
    TDisplayContextItem& panel = addPanel(40, 30);
    editStyle(panel, [](osd::Style& style) {
        style.backgroundOpacity = 0;
        style.indicators[osd::Border] = true;
        style.borderWidth = 3;
        style.borderColor = 0xFF0000;  // red, as styles keep it (0xRRGGBB)
    });
    std::shared_ptr<ViewerItem> item = frame(40, 30);
    const RyxBitmap& shown = render(*item, panel);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown.pixel(20, i), 0xFF0000u) << i;
        EXPECT_EQ(shown.pixel(i, 15), 0xFF0000u) << i;
        EXPECT_EQ(shown.pixel(39 - i, 15), 0xFF0000u) << i;
        EXPECT_EQ(shown.pixel(20, 29 - i), 0xFF0000u) << i;
    }
    EXPECT_EQ(shown.pixel(20, 3), 0x646464u);
    EXPECT_EQ(shown.pixel(3, 15), 0x646464u);

    // A width from a server beyond any panel outlines the whole output, at once; a font size beyond any
    // screen is drawn at the largest size.
    editStyle(panel, [](osd::Style& style) {
        style.borderWidth = 2147483647;
        style.fontSize = 2147483647;
        style.indicators[osd::BorderLatencyWarning] = true;
    });
    std::shared_ptr<ViewerItem> late = frame(40, 30, 10000);
    const RyxBitmap& covered = render(*late, panel);
    EXPECT_EQ(covered.pixel(20, 15), 0xFF0000u);
    EXPECT_EQ(covered.pixel(1, 28), 0xFF0000u);
}

TEST(DisplayOsdPixels, IconsKeepWhiteTransparentAndStayInsideTheOutput)
{
    StatusIcons icons;
    osdTestIcons(icons);
    const RyxBitmap& icon = icons.icons[0];
    struct Case {
        int32_t x;
        int32_t bottom;
    };
    // Inside, over each edge, and wholly outside.
    for (const Case& c : {Case{2, 8}, Case{-2, 8}, Case{8, 8}, Case{2, 2}, Case{2, 12}, Case{-9, 3}, Case{50, 50},
                          Case{-2147483647, 2147483647}}) {
        RyxBitmap output;
        osdFill(output, 10, 10, 1, 2, 3);
        osd::drawIcon(icon, output, c.x, c.bottom);
        for (int32_t y = 0; y < 10; ++y) {
            for (int32_t x = 0; x < 10; ++x) {
                const int64_t column = int64_t{x} - c.x;
                const int64_t row = int64_t{c.bottom} - 1 - y;  // stored row
                const bool covered = column >= 0 && column < 4 && row >= 0 && row < 4;
                const bool white = column == 0 && row == 3;
                const uint32_t expected = covered && !white ? osdIconColour(0) : 0x010203u;
                ASSERT_EQ(output.pixel(x, y), expected) << c.x << "," << c.bottom << " at " << x << "," << y;
            }
        }
    }
}

// Playback kinds show the playback icon whatever the recording flag; live kinds the recording icons.
TEST_F(DisplayOsdTest, StatusIconsByDisplayType)
{
    struct Case {
        uint32_t displayType;
        bool recording;
        size_t icon;
    };
    for (const Case& c : {Case{2, true, 2}, Case{6, false, 2}, Case{12, true, 2}, Case{17, true, 2}, Case{1, true, 0},
                          Case{1, false, 1}, Case{5, false, 1}}) {
        TDisplayContextItem& panel = addPanel(64, 48);
        editStyle(panel, [](osd::Style& style) {
            style.backgroundOpacity = 0;
            style.indicators[osd::IconRecord] = true;
        });
        std::shared_ptr<ViewerItem> item = frame(64, 48);
        item->resource->setDisplayType(c.displayType);
        item->resource->setDisplayOption(c.recording);
        const RyxBitmap& shown = render(*item, panel);
        // Bottom bar: the icon's lowest row 3 rows above the output's bottom, at x 5.
        EXPECT_EQ(shown.pixel(6, 44), osdIconColour(c.icon)) << c.displayType;
        EXPECT_EQ(shown.pixel(5, 41), 0x646464u) << "white stays transparent, type " << c.displayType;
    }
}

// Over the limit the red box and cross with "LatencyDelayed", otherwise "LatencyOk"; a status goes to the
// UI only when the panel's state changes.
TEST_F(DisplayOsdTest, LatencyWarningAndItsStatusPosts)
{
    OsdTestPoster poster;
    TDisplayContextItem& panel = addPanel(64, 48);
    editStyle(panel, [](osd::Style& style) {
        style.backgroundOpacity = 0;
        style.indicators[osd::BorderLatencyWarning] = true;
        style.borderWidth = 2;
    });
    struct Case {
        int32_t interval;
        double ageMilliseconds;
        bool delayed;
    };
    std::vector<std::string> expectedStates;
    for (const Case& c : {Case{0, 540, false}, Case{0, 560, true}, Case{0, 800, true}, Case{1000, 900, false},
                          Case{1000, 900, false}, Case{100, 150, true}}) {
        task.deviceLatencyInterval = c.interval;
        std::shared_ptr<ViewerItem> item = frame(64, 48, c.ageMilliseconds);
        const RyxBitmap& shown = render(*item, panel);
        const uint32_t red = 0xFF0000u;
        EXPECT_EQ(shown.pixel(30, 0) == red, c.delayed) << c.interval << "/" << c.ageMilliseconds;
        EXPECT_EQ(shown.pixel(30, 1) == red, c.delayed);
        EXPECT_EQ(shown.pixel(0, 20) == red, c.delayed);
        EXPECT_EQ(shown.pixel(30, 47) == red, c.delayed);
        // The cross passes the centre.
        EXPECT_EQ(shown.pixel(32, 24) == red, c.delayed);
        EXPECT_EQ(shown.pixel(30, 2), c.delayed ? 0x646464u : 0x646464u);
        const std::string state = c.delayed ? "LatencyDelayed" : "LatencyOk";
        if (expectedStates.empty() || expectedStates.back() != state) {
            expectedStates.push_back(state);
        }
    }
    ASSERT_EQ(poster.posts.size(), expectedStates.size());
    for (size_t i = 0; i < expectedStates.size(); ++i) {
        EXPECT_EQ(poster.posts[i].code, 104);
        EXPECT_EQ(poster.posts[i].uid, "uid-7");
        EXPECT_EQ(poster.posts[i].state, expectedStates[i]);
        EXPECT_EQ(poster.posts[i].type, 14);
    }

    // Not a live kind, or a frame without a time: no warning and no post.
    const size_t before = poster.posts.size();
    std::shared_ptr<ViewerItem> recorded = frame(64, 48, 5000);
    recorded->resource->setDisplayType(12);
    EXPECT_NE(render(*recorded, panel).pixel(30, 0), 0xFF0000u);
    std::shared_ptr<ViewerItem> timeless = frame(64, 48);
    timeless->resource->setFrameTime(kova::TDateTime(0.0));
    EXPECT_NE(render(*timeless, panel).pixel(30, 0), 0xFF0000u);
    EXPECT_EQ(poster.posts.size(), before);
}

TEST_F(DisplayOsdTest, StatusLinePieces)
{
    TDisplayContextItem& panel = addPanel(64, 48);
    std::shared_ptr<ViewerItem> item = frame(64, 48, 42.5);
    vms_common::kova_core_client::TProcessItemViewer& viewer = *item->resource;

    editStyle(panel, [](osd::Style& style) { style.indicators[osd::TextLatencyValue] = true; });
    EXPECT_EQ(task.statusLine(viewer, panel), " - Avg latency (10s) 42 ms");
    EXPECT_EQ(task.maxLatencySamples, 250u);

    editStyle(panel, [](osd::Style& style) {
        style.indicators[osd::TextLatencyValue] = false;
        style.indicators[osd::TextDeviceName] = true;
        style.indicators[osd::TextFrameRate] = true;
        style.indicators[osd::TextMotionValue] = true;
        style.indicators[osd::IconPtz] = true;
    });
    viewer.setFirstFrameRate(12.46f);
    viewer.setSecondFrameRate(25.0f);
    viewer.setMotionValue(37.256f);
    viewer.setDisplayOptionByteA(1);
    viewer.settings().motionActive()->setValue(true);
    EXPECT_EQ(task.statusLine(viewer, panel), "Gate PTZ Active - 12.5 fps - 25.0 fps - 37% Motion");
    viewer.settings().sendMotionGrid()->setValue(true);
    EXPECT_EQ(task.statusLine(viewer, panel), "Gate PTZ Active - 12.5 fps - 25.0 fps - 37.26% Motion");
    // A motion value that is not a number shows 0 rather than whatever the conversion gives.
    viewer.settings().sendMotionGrid()->setValue(false);
    viewer.setMotionValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(task.statusLine(viewer, panel), "Gate PTZ Active - 12.5 fps - 25.0 fps - 0% Motion");
}

TEST(DisplayOsdPixels, LatencyWindowKeepsTheNewestAndAveragesWithoutOverflow)
{
    std::vector<uint32_t> samples;
    EXPECT_EQ(osd::addLatencySample(samples, 3, 10), 10);
    EXPECT_EQ(osd::addLatencySample(samples, 3, 20), 15);
    EXPECT_EQ(osd::addLatencySample(samples, 3, 30), 20);
    EXPECT_EQ(osd::addLatencySample(samples, 3, 40), 30);
    EXPECT_EQ(samples, (std::vector<uint32_t>{20, 30, 40}));
    std::vector<uint32_t> huge;
    osd::addLatencySample(huge, 250, 0xFFFFFFFFu);
    EXPECT_EQ(osd::addLatencySample(huge, 250, 0xFFFFFFFFu), 2147483647);
}

// The title starts at 30 points and shrinks until it leaves more than 15 pixels on the left; the lines
// below it are at most 16 points.
TEST_F(DisplayOsdTest, NoImageTitleShrinksToFit)
{
    struct Extent {
        int32_t left = 1 << 30;
        int32_t top = 1 << 30;
        int32_t bottom = -1;
    };
    auto titleExtent = [&](int32_t width) {
        TDisplayContextItem& panel = addPanel(width, 300);
        task.highlightColor = 0x00FF00;
        std::shared_ptr<ViewerItem> item = engine.createItem();
        const RyxBitmap& shown = render(*item, panel);
        Extent extent;
        // The title ends at the middle row.
        for (int32_t y = 0; y < 150; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (shown.pixel(x, y) != 0) {
                    extent.left = std::min(extent.left, x);
                    extent.top = std::min(extent.top, y);
                    extent.bottom = std::max(extent.bottom, y);
                }
            }
        }
        return extent;
    };
    const Extent wide = titleExtent(1000);
    const Extent narrow = titleExtent(150);
    ASSERT_GE(wide.bottom, 0);
    ASSERT_GE(narrow.bottom, 0);
    EXPECT_GT(wide.bottom - wide.top, narrow.bottom - narrow.top);
    EXPECT_GT(narrow.left, 15);
    // Too narrow for 7 points: drawn at 7 points anyway, from the left edge.
    const Extent tiny = titleExtent(30);
    ASSERT_GE(tiny.bottom, 0);
    EXPECT_LE(tiny.bottom - tiny.top, 11);
}

TEST(DisplayOsdPixels, RegionTexts)
{
    struct Case {
        std::string text;
        std::vector<std::pair<double, double>> points;
    };
    for (const Case& c :
         {Case{"0.1,0.2,0.5,0.6", {{0.1, 0.2}, {0.5, 0.6}}}, Case{"0.1,0.2,0.5", {{0.1, 0.2}}}, Case{"0.7", {}},
          Case{"", {}}, Case{" 0.25, 1,nan,0.5,0.3,x,1e400,0", {{0.25, 1}}}, Case{"0.1,0.2,,", {{0.1, 0.2}}}}) {
        const std::vector<osd::RegionPoint> points = osd::regionPoints(c.text);
        ASSERT_EQ(points.size(), c.points.size()) << c.text;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].x, c.points[i].first) << c.text;
            EXPECT_DOUBLE_EQ(points[i].y, c.points[i].second) << c.text;
        }
    }
    const std::vector<osd::RegionPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(osd::insidePolygon(square, 5, 5));
    EXPECT_FALSE(osd::insidePolygon(square, 15, 5));
    EXPECT_FALSE(osd::insidePolygon({{0, 0}, {10, 10}}, 5, 5));
}

// A region outline shows only while the hover point lies inside it; an odd value count is harmless.
TEST_F(DisplayOsdTest, RegionOutlineShowsWhileHovered)
{
    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.RegionCount->setValue(2);
        device.Region[0]->setText("0.25,0.25,0.75,0.25,0.75,0.75,0.25,0.75,0.5");
        device.Region[1]->setText("0.9");
    });
    TDisplayContextItem& panel = addPanel(100, 100);
    editStyle(panel, [](osd::Style& style) { style.backgroundOpacity = 0; });
    panel.regions = {1, 2};
    std::shared_ptr<ViewerItem> item = frame(100, 100);
    panel.hoverX = 50;
    panel.hoverY = 50;
    const RyxBitmap& hovered = render(*item, panel);
    EXPECT_EQ(hovered.pixel(50, 25), 0xC2CD23u);
    EXPECT_EQ(hovered.pixel(25, 50), 0xC2CD23u);
    EXPECT_EQ(hovered.pixel(50, 50), 0x646464u);
    panel.hoverX = 5;
    const RyxBitmap& away = render(*item, panel);
    EXPECT_EQ(away.pixel(50, 25), 0x646464u);
}

TEST(DisplayOsdPixels, GridImageIsClippedToBothBitmaps)
{
    struct Case {
        int32_t width;
        int32_t height;
        size_t size;
    };
    for (const Case& c :
         {Case{3, 2, 6}, Case{20, 3, 60}, Case{3, 20, 60}, Case{4, 4, 6}, Case{0, 5, 10}, Case{5, -1, 10}}) {
        std::vector<uint8_t> cells(c.size);
        for (size_t i = 0; i < cells.size(); ++i) {
            cells[i] = static_cast<uint8_t>(10 + i);
        }
        RyxBitmap output;
        osdFill(output, 6, 6, 0, 0, 0);
        osd::copyGrid(cells.data(), cells.size(), c.width, c.height, output);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                const size_t index = static_cast<size_t>(y) * static_cast<size_t>(std::max(c.width, 0)) + x;
                const bool copied = x < c.width && y < c.height && index < c.size;
                const uint32_t value = copied ? cells[index] * 0x010101u : 0u;
                ASSERT_EQ(output.pixel(x, y), value) << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(DisplayOverlayTexts, FrameElementIsStripped)
{
    struct Case {
        std::string text;
        std::string drawn;
    };
    for (const Case& c :
         {Case{"<frame time=\"1\">\r\n<svg viewBox=\"0 0 10 10\"/>\r\n</frame>\r\n",
               "<svg viewBox=\"0 0 10 10\"/>\r\n"},
          Case{"<svg/>", "<svg/>"}, Case{"<frame a=\"1\"><svg/></frame>", "<frame a=\"1\"><svg/>"},
          Case{"<frame>\r\n<svg/>", "<svg/>"}, Case{"<svg/>\r\n<frame>\r\n</frame>", "<frame>\r\n"}, Case{"", ""}}) {
        EXPECT_EQ(osd::stripFrameElement(c.text), c.drawn) << c.text;
    }
}

TEST(DisplayOverlayTexts, TokensAreReplacedInOrder)
{
    EXPECT_EQ(osd::replaceMessageTokens("%DeviceName%:%DeviceId%@%ServerId% %DeviceName% %DateTime%",
                                        18446744073709551615u, "Gate", -42, "1.2.2026 10:00"),
              "Gate:-42@18446744073709551615 Gate 1.2.2026 10:00");
    // A name holding a later token is replaced once more; an earlier token in it stays.
    EXPECT_EQ(osd::replaceMessageTokens("%DeviceName%", 1, "%ServerId%/%DeviceId%", 7, ""), "%ServerId%/7");
    EXPECT_EQ(osd::replaceMessageTokens("no tokens %Device", 1, "x", 2, "y"), "no tokens %Device");
}

// The renderer gets the frame's text, or an empty one when the frame has none, and a token function for
// this device; a disabled configuration or a panel without one draws nothing.
TEST_F(DisplayOsdTest, MessagesGoToTheRendererWithTokens)
{
    auto renderer = std::make_shared<OsdTestRenderer>();
    task.osmRenderer = renderer;
    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) { device.id->setValue(3); });
    TDisplayContextItem& panel = addPanel(64, 48);
    panel.viewerFlags = 0;
    std::shared_ptr<ViewerItem> item = frame(64, 48);
    item->resource->setServerId(9);
    render(*item, panel);
    EXPECT_TRUE(renderer->calls.empty());

    OSMModel config;
    panel.setOsmConfig(config);
    render(*item, panel);
    ASSERT_EQ(renderer->calls.size(), 1u);
    EXPECT_EQ(renderer->calls[0].frameText, "");
    EXPECT_EQ(renderer->calls[0].configId, config.id);
    EXPECT_EQ(renderer->calls[0].width, 64);
    EXPECT_EQ(renderer->calls[0].boxText, "Gate #3 on 9 / Gate");

    auto data = std::make_shared<vms_common::kova_core::OSMProcessData>();
    data->setText("<osm><item index=\"0\" text=\"a\"/></osm>");
    item->resource->addProcessData(data);
    render(*item, panel);
    ASSERT_EQ(renderer->calls.size(), 2u);
    EXPECT_EQ(renderer->calls[1].frameText, "<osm><item index=\"0\" text=\"a\"/></osm>");

    panel.osm->enabled = false;
    render(*item, panel);
    EXPECT_EQ(renderer->calls.size(), 2u);
}

// Two masks in one frame: only the first hides anything. The second would black out the whole picture.
TEST_F(DisplayOsdTest, OnlyTheFirstBlurDataBlurs)
{
    TDisplayContextItem& panel = addPanel(80, 40);
    std::shared_ptr<ViewerItem> item = engine.createItem();
    RyxBitmap& picture = *item->resource->bitmap();
    picture.setFormat(vms_common::graphics::BGR24);
    picture.resize(80, 40, false);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 80; ++x) {
            const uint8_t level = ((x / 2 + y / 2) % 2) != 0 ? 230 : 20;
            picture.setPixel(x, y, level, level, level);
        }
    }
    const char encoded = 1;
    item->resource->frameStream()->write(&encoded, 1);
    auto first = std::make_shared<vms_common::kova_core::BlurProcessData>();
    first->setText("<frame HowToBlur=\"pixel\" blurRadius=\"8\"><svg viewBox=\"0 0 100 100\">"
                   "<polygon points=\"0,0 50,0 50,100 0,100\"/></svg></frame>");
    auto second = std::make_shared<vms_common::kova_core::BlurProcessData>();
    second->setText("not a mask");
    item->resource->addProcessData(first);
    item->resource->addProcessData(second);

    panel.viewerFlags = 0;
    RyxBitmap plain;
    ASSERT_TRUE(plain.copyFrom(render(*item, panel)));
    panel.viewerFlags = 32;
    const RyxBitmap& masked = render(*item, panel);
    int changedLeft = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 80; ++x) {
            if (x >= 44) {
                ASSERT_EQ(masked.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
            } else if (x < 36 && masked.pixel(x, y) != plain.pixel(x, y)) {
                ++changedLeft;
            }
        }
    }
    EXPECT_GT(changedLeft, 100);
}

}  // namespace
