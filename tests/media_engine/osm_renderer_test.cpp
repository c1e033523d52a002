/*
 * Tests OsmRenderer by what it leaves in the picture and by how often it parses. Where whole
 * pictures are compared, the same grey background is painted twice, the renderer draws on one
 * copy, drawOsmBox or drawOsmBoxes draws on the other, and the pixels must match. A two-box
 * configuration feeds the tests, and a token callback that records its arguments shows which texts
 * reach it and in what order. The parse counter tells whether a message was read afresh or taken
 * from the kept texts, on one thread and across several.
 */
#include "common/media_engine/osm_renderer.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/model/osm/osm_drawing.h"
#include "common/model/osm/osm_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using vms_common::graphics::BGR24;
using vms_common::graphics::RyxBitmap;
using vms_common::kova_core_client::OsmRenderer;

namespace {

// Each row gets one grey, 40 + y / 3, so it runs from 40 at the top to 99 in row 179 and a pixel's
// value tells its row to within three. The function returns void because ASSERT_TRUE needs that; a
// failed resize leaves only this helper, not the calling test.
void osmRendererFrame(RyxBitmap& frame)
{
    frame.setFormat(BGR24);
    ASSERT_TRUE(frame.resize(320, 180, false));
    for (int y = 0; y < 180; ++y) {
        std::memset(frame.plane(0) + static_cast<ptrdiff_t>(y) * frame.stride(0), 40 + y / 3, 320 * 3);
    }
}

// Compares the visible bytes row by row, so padding between the row width and the stride cannot
// cause a difference. Only the size of a is consulted, so b must be a BGR24 picture at least as
// large.
bool osmRendererSame(const RyxBitmap& a, const RyxBitmap& b)
{
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.plane(0) + static_cast<ptrdiff_t>(y) * a.stride(0),
                        b.plane(0) + static_cast<ptrdiff_t>(y) * b.stride(0),
                        static_cast<size_t>(a.width()) * 3) != 0) {
            return false;
        }
    }
    return true;
}

// Corners are in ten-thousandths of the picture: on 320 x 180 the first box covers x 112..208 and
// y 45..99, the second x 16..96 and y 126..162. The second copies the opacity and font colour of
// the first but has no prefix, so its text is exactly what the message supplies.
OSMModel osmRendererConfig()
{
    OSMModel config;
    OSMBox first;
    first.corners = {{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}};
    first.textPrefix = "Gate";
    first.backgroundColor = 0x2040C0;
    first.backgroundOpacity = 100;
    first.fontColor = 0xFFFFFF;
    OSMBox second = first;
    second.corners = {{500, 7000}, {3000, 7000}, {3000, 9000}, {500, 9000}};
    second.textPrefix.clear();
    second.backgroundColor = 0x10A010;
    config.boxes = {first, second};
    return config;
}

// Index 0 occurs twice to show that the first text wins. Index 1 is a bare token, which the
// callback can match as a whole because that box has no prefix.
const std::string kOsmRendererMessage =
    "<osm><osm><index>0</index><text>Door open</text></osm><osm><index>1</index><text>%DeviceName%</text></osm>"
    "<osm><index>0</index><text>ignored</text></osm></osm>";

// The renderer draws what the box drawing of a configuration draws for the same message, with each box's
// text passed through the panel's tokens.
TEST(OsmRenderer, DrawsTheBoxesWithTheFramesMessagesAndTheTokensReplaced)
{
    const OSMModel config = osmRendererConfig();
    RyxBitmap drawn;
    osmRendererFrame(drawn);
    OsmRenderer renderer;
    std::vector<std::string> seen;
    renderer.draw(drawn, config, kOsmRendererMessage, [&seen](const std::string& text) {
        seen.push_back(text);
        return text == "%DeviceName%" ? std::string("Entrance") : text;
    });
    // One call per box, in box order, with prefix and text already joined by a space.
    EXPECT_EQ(seen, (std::vector<std::string>{"Gate Door open", "%DeviceName%"}));

    RyxBitmap expected;
    osmRendererFrame(expected);
    drawOsmBox(expected, config.boxes[0], "Gate Door open");
    drawOsmBox(expected, config.boxes[1], "Entrance");
    EXPECT_TRUE(osmRendererSame(drawn, expected));
    // The first box's fill sits at its place: 0x2040C0 fully opaque, near its top-left corner.
    EXPECT_EQ(drawn.pixel(320 * 3500 / 10000 + 2, 180 * 2500 / 10000 + 2), 0x2040C0u);

    // Without tokens the picture is the one the configuration's own drawing makes.
    RyxBitmap plain;
    osmRendererFrame(plain);
    // An empty function stands for no token replacement, so %DeviceName% is drawn literally in
    // both pictures.
    renderer.draw(plain, config, kOsmRendererMessage, {});
    RyxBitmap reference;
    osmRendererFrame(reference);
    drawOsmBoxes(reference, config.boxes, kOsmRendererMessage, {});
    EXPECT_TRUE(osmRendererSame(plain, reference));
}

TEST(OsmRenderer, EachDistinctMessageIsParsedOnce)
{
    const OSMModel config = osmRendererConfig();
    OsmRenderer renderer;
    RyxBitmap frame;
    osmRendererFrame(frame);
    const std::string other = "<osm><osm><index>0</index><text>Closed</text></osm></osm>";
    for (int i = 0; i < 5; ++i) {
        renderer.draw(frame, config, kOsmRendererMessage, {});
        renderer.draw(frame, config, other, {});
        renderer.draw(frame, config, "", {});
    }
    // Fifteen draws use two non-empty messages, so two parses are expected; the empty message does
    // not count as one.
    EXPECT_EQ(renderer.parseCount(), 2u);

    // Beyond the kept texts the oldest is parsed again when it comes back.
    for (size_t i = 0; i < OsmRenderer::keptTexts; ++i) {
        renderer.draw(frame, config, "<osm><osm><index>0</index><text>" + std::to_string(i) + "</text></osm></osm>",
                      {});
    }
    // The count is taken after the loop, so the check isolates the one parse caused by the
    // returning message.
    const size_t before = renderer.parseCount();
    renderer.draw(frame, config, kOsmRendererMessage, {});
    EXPECT_EQ(renderer.parseCount(), before + 1);
}

struct OsmRendererTextCase {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::string message;
};

class OsmRendererPrefixesOnly : public ::testing::TestWithParam<OsmRendererTextCase> {};

// A message the box drawing cannot read adds nothing: the boxes show their prefixes alone.
TEST_P(OsmRendererPrefixesOnly, DrawsThePrefixesAlone)
{
    const OSMModel config = osmRendererConfig();
    RyxBitmap drawn;
    osmRendererFrame(drawn);
    OsmRenderer renderer;
    std::vector<std::string> seen;
    renderer.draw(drawn, config, GetParam().message, [&seen](const std::string& text) {
        seen.push_back(text);
        return text;
    });
    // The second box has neither prefix nor text, so the callback is not called for it at all.
    EXPECT_EQ(seen, (std::vector<std::string>{"Gate"}));
}

// The cases fail at different depths: nothing to read, no markup, a wrong root, an index that is
// not a number, a missing end although the item's text is complete, and 100000 opening brackets in
// a row.
INSTANTIATE_TEST_SUITE_P(
    Cases, OsmRendererPrefixesOnly,
    ::testing::Values(OsmRendererTextCase{"Empty", ""}, OsmRendererTextCase{"NotXml", "Door open"},
                      OsmRendererTextCase{"OtherRoot", "<msg><osm><index>0</index><text>x</text></osm></msg>"},
                      OsmRendererTextCase{"IndexNoNumber", "<osm><osm><index>a</index><text>x</text></osm></osm>"},
                      OsmRendererTextCase{"Unclosed", "<osm><osm><index>0</index><text>x</text>"},
                      OsmRendererTextCase{"DeepNesting", std::string(100000, '<')}),
    [](const auto& info) { return std::string(info.param.name); });

// Boxes reaching outside the picture are clipped: the box fills only what lies inside the picture, and one
// starting above it still ends where it ends (not as far below the top as it is high).
TEST(OsmRenderer, BoxesOutsideThePictureAreClipped)
{
    OSMModel config = osmRendererConfig();
    config.boxes.resize(1);
    // On 320 x 180 this is x 256..800 and y -90..54, a height of 144. Moving the top to 0 while
    // keeping the height would put the bottom at 144 and fill the pixel at row 60, which must
    // still have its background grey 40 + 60 / 3 = 0x3C.
    config.boxes[0].corners = {{8000, -5000}, {25000, -5000}, {25000, 3000}, {8000, 3000}};
    RyxBitmap drawn;
    osmRendererFrame(drawn);
    OsmRenderer renderer;
    renderer.draw(drawn, config, "", {});
    EXPECT_EQ(drawn.width(), 320);
    EXPECT_EQ(drawn.pixel(318, 0), 0x2040C0u);
    EXPECT_EQ(drawn.pixel(300, 50), 0x2040C0u);
    EXPECT_EQ(drawn.pixel(300, 60), 0x3C3C3Cu) << "below the box the picture is as it was";
    EXPECT_EQ(drawn.pixel(250, 20), 0x2E2E2Eu) << "left of the box the picture is as it was";
}

// Display steps on several threads share the renderer and its kept texts.
TEST(OsmRenderer, DisplayStepsOnSeveralThreadsShareIt)
{
    const OSMModel config = osmRendererConfig();
    std::vector<std::string> messages;
    std::vector<RyxBitmap> expected(5);
    for (size_t i = 0; i < expected.size(); ++i) {
        messages.push_back("<osm><osm><index>0</index><text>Zone " + std::to_string(i) + "</text></osm></osm>");
        osmRendererFrame(expected[i]);
        drawOsmBoxes(expected[i], config.boxes, messages[i], {});
    }
    OsmRenderer renderer;
    // Mismatches are only counted in the threads and are checked once after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread runs; the messages
        // and expected pictures are shared by reference and only read.
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < 20; ++i) {
                // Each thread starts at a different message and goes round the five four times, so
                // different texts are requested at the same time.
                const size_t which = (static_cast<size_t>(t) + i) % messages.size();
                RyxBitmap picture;
                osmRendererFrame(picture);
                renderer.draw(picture, config, messages[which], {});
                if (!osmRendererSame(picture, expected[which])) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // Eighty draws may cost only five parses: threads that want the same new text together must
    // not each parse it, and the five must fit among the kept texts.
    EXPECT_EQ(renderer.parseCount(), messages.size());
}

}  // namespace
