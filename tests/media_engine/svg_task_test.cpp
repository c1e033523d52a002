// The SVG step: only the named picture (server, device, exact frame time) changes; it ends with the new
// overlay and its own privacy mask and nothing else, a later request replaces the earlier one whole, and a
// request changed from another thread never tears a picture.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/media/decoders/video_decoder_set.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_engine/svg_task.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/media_engine/picture_message_support.h"

namespace {

using namespace vexor::test::pictures;
using namespace vms_common::kova_core_client;
namespace core = vms_common::kova_core;

constexpr uint64_t svgTestServer = 7;
constexpr int32_t svgTestDevice = 11;
constexpr double svgTestDay = 46000.25;

class SvgTaskTest : public ::testing::Test {
protected:
    SvgTaskTest()
    {
        device.id->setValue(svgTestDevice);
        factory.setDevice(&device);
        factory.setSettings(&settings);
    }
    ~SvgTaskTest() override { factory.stopAndWait(nullptr); }

    // A picture of the test server at the day with an object-recognition result, an on-screen message and
    // (when mask is not empty) a privacy mask.
    std::shared_ptr<ViewerItem> picture(double day, uint64_t server = svgTestServer, const std::string& mask = "m1")
    {
        TProcessItemViewer* item = factory.NewSequencedProcessItem();
        EXPECT_NE(item, nullptr);
        item->setDisplayType(17);
        std::vector<WireField> fields = {timeField(0x40010002, day), {0x4011017C, "<osm/>"}, {0x40110153, "<old/>"}};
        if (!mask.empty()) {
            fields.push_back({0x40110182, mask});
        }
        loadProcessItem(parsedMessage(fields), *item);
        item->setServerId(server);
        return ViewerItem::create(item);
    }

    static std::vector<std::pair<int32_t, std::string>> contents(const ViewerItem& item)
    {
        std::vector<std::pair<int32_t, std::string>> found;
        for (const std::shared_ptr<core::TProcessData>& data : item.resource->processData()) {
            auto text = std::dynamic_pointer_cast<core::SvgProcessData>(data);
            found.emplace_back(data->kind(), text ? text->text() : std::string("?"));
        }
        return found;
    }

    core::TDeviceSettings device;
    core::TProcessSettings settings;
    vms_common::graphics::VideoDecoderSet decoders{"", 0};
    TProcessFactoryViewer factory;
};

TEST_F(SvgTaskTest, OnlyTheNamedPictureChanges)
{
    struct Case {
        const char* name;
        double day;
        uint64_t server;
        int32_t deviceId;
    };
    const Case cases[] = {
        {"a frame time one step later", std::nextafter(svgTestDay, 1e9), svgTestServer, svgTestDevice},
        {"a frame time one step earlier", std::nextafter(svgTestDay, 0.0), svgTestServer, svgTestDevice},
        {"another server", svgTestDay, svgTestServer + 1, svgTestDevice},
        {"another device", svgTestDay, svgTestServer, svgTestDevice + 1},
    };
    for (const Case& c : cases) {
        SvgTask task;
        task.setSvg(c.server, c.deviceId, kova::TDateTime(c.day), "<svg>new</svg>");
        std::shared_ptr<ViewerItem> item = picture(svgTestDay);
        const std::vector<std::shared_ptr<core::TProcessData>> before = item->resource->processData();
        task.process(item);
        EXPECT_EQ(item->resource->processData(), before) << c.name;
        EXPECT_EQ(item->result, 0) << c.name;
    }
}

TEST_F(SvgTaskTest, MatchingPictureKeepsOnlyTheNewOverlayAndItsMask)
{
    SvgTask task;
    task.setSvg(svgTestServer, svgTestDevice, kova::TDateTime(svgTestDay), "<svg>new</svg>");
    std::shared_ptr<ViewerItem> item = picture(svgTestDay, svgTestServer, "<frame>mask</frame>");
    const std::shared_ptr<core::TProcessData> oldMask = item->resource->processData().back();
    task.process(item);
    using Entry = std::pair<int32_t, std::string>;
    EXPECT_EQ(contents(*item), (std::vector<Entry>{{core::kindSvgProcessData, "<svg>new</svg>"},
                                                   {core::kindBlurProcessData, "<frame>mask</frame>"}}));
    ASSERT_EQ(item->resource->processData().size(), 2u);
    // The mask is a new object of the task's own pool: the picture's old one went back to the viewer's.
    EXPECT_NE(item->resource->processData()[1], oldMask);
    EXPECT_TRUE(std::dynamic_pointer_cast<SvgProcessDataViewer>(item->resource->processData()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<BlurProcessDataViewer>(item->resource->processData()[1]));
    for (const auto& data : item->resource->processData()) {
        EXPECT_EQ(data->time(), kova::TDateTime(svgTestDay));
    }
}

TEST_F(SvgTaskTest, EmptyTextOrNoMask)
{
    using Entry = std::pair<int32_t, std::string>;
    struct Case {
        const char* name;
        std::string text;
        std::string mask;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        {"empty text keeps only the mask", "", "m", {{core::kindBlurProcessData, "m"}}},
        {"no mask gives only the overlay", "<s/>", "", {{core::kindSvgProcessData, "<s/>"}}},
        {"neither leaves nothing", "", "", {}},
    };
    for (const Case& c : cases) {
        SvgTask task;
        task.setSvg(svgTestServer, svgTestDevice, kova::TDateTime(svgTestDay), c.text);
        std::shared_ptr<ViewerItem> item = picture(svgTestDay, svgTestServer, c.mask);
        task.process(item);
        EXPECT_EQ(contents(*item), c.expected) << c.name;
    }
}

TEST_F(SvgTaskTest, SecondRequestReplacesTheFirstWhole)
{
    SvgTask task;
    task.setSvg(svgTestServer, svgTestDevice, kova::TDateTime(svgTestDay), "<first/>");
    task.setSvg(svgTestServer + 1, svgTestDevice, kova::TDateTime(svgTestDay + 1), "<second/>");
    std::shared_ptr<ViewerItem> first = picture(svgTestDay);
    const auto before = contents(*first);
    task.process(first);
    EXPECT_EQ(contents(*first), before);
    std::shared_ptr<ViewerItem> second = picture(svgTestDay + 1, svgTestServer + 1, "");
    task.process(second);
    EXPECT_EQ(contents(*second),
              (std::vector<std::pair<int32_t, std::string>>{{core::kindSvgProcessData, "<second/>"}}));
    // Every later picture of that server, device and time gets the same overlay.
    std::shared_ptr<ViewerItem> again = picture(svgTestDay + 1, svgTestServer + 1, "");
    task.process(again);
    EXPECT_EQ(contents(*again), contents(*second));
}

// The overlay objects outlive the task: the picture lets them go after the engine's task is gone.
TEST_F(SvgTaskTest, OverlaysOutliveTheTask)
{
    std::shared_ptr<ViewerItem> item = picture(svgTestDay);
    {
        SvgTask task;
        task.setSvg(svgTestServer, svgTestDevice, kova::TDateTime(svgTestDay), "<svg/>");
        task.process(item);
    }
    EXPECT_EQ(contents(*item).size(), 2u);
    item.reset();
}

// Requests flip between two pictures from another thread while pictures pass: each picture is either
// untouched or carries the text of the request that names its own time, never a mix of the two.
TEST_F(SvgTaskTest, RequestFromAnotherThreadNeverTearsAPicture)
{
    SvgTask task;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (i % 2 == 0) {
                task.setSvg(svgTestServer, svgTestDevice, kova::TDateTime(svgTestDay), "<even/>");
            } else {
                task.setSvg(svgTestServer, svgTestDevice + 1, kova::TDateTime(svgTestDay + 1), "<odd/>");
            }
        }
    });
    int changed = 0;
    for (int i = 0; i < 2000; ++i) {
        std::shared_ptr<ViewerItem> item = picture(svgTestDay, svgTestServer, "");
        task.process(item);
        const auto found = contents(*item);
        if (found.size() == 1) {
            ASSERT_EQ(found[0].second, "<even/>");
            ++changed;
        } else {
            ASSERT_EQ(found.size(), 2u);
        }
    }
    stop.store(true);
    writer.join();
    SUCCEED() << changed << " pictures changed";
}

}  // namespace
