// The privacy-mask documents against the hand-typed goldens of tests/data/analytics/privacy_*.xml, the
// coordinate conversion both ways, the reader's defaults and the writer's refusals.
#include "client/setup/analytics/privacy/privacy_mask_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/model/vca_golden_models.h"

namespace privacy_document_test {

using vexor::test::vca::golden;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using vms_common::kova_core::VcaPoint;
using vms_common::kova_core::VcaPoints;
using vms_common::kova_core::VcaShapeRecord;
using vms_common::network::HttpMessage;

VcaShapeRecord privacyRegion(VcaPoints points, int32_t id, const std::string& status, const std::string& name,
                             const std::string& maskType, const std::string& zoom, const std::string& color)
{
    VcaShapeRecord region;
    region.points = std::move(points);
    region.id = id;
    region.status = status;
    region.name = name;
    region.maskType = maskType;
    region.zoomLimit = zoom;
    region.color = color;
    return region;
}

// The models privacy_server.xml is written from.
std::vector<PelmarVcaModel> serverRuleSets()
{
    PelmarVcaModel rules;
    rules.ruleSetType = "privacymask";
    rules.privacyMasks.push_back(privacyRegion({{1000, 2000}, {4000, 2000}, {4000, 5000}, {1000, 5000}}, 1, "added",
                                               "Door", "blue", "2", "#ff0000"));
    rules.privacyMasks.push_back(
        privacyRegion({{6000, 6000}, {9000, 6000}, {9000, 9000}}, 2, "", "Window & sill", "red", "abc", "#00ff00"));
    return {rules};
}

PelmarVcaSettings privacySettings(bool enabled, const std::string& type, const std::string& blur, int32_t radius)
{
    PelmarVcaSettings settings;
    settings.enabled = enabled;
    settings.privacyMaskType = type;
    settings.howToBlur = blur;
    settings.blurRadius = radius;
    return settings;
}

TEST(PrivacyMaskDocument, ServerGoldenIsWrittenByteForByteAndReadBack)
{
    const PrivacyMaskGeometry screen{10000, 10000, 0, 0};
    const auto out =
        PrivacyMaskDocument::write(privacySettings(true, "server", "haze", 10), serverRuleSets(), screen, 4);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.text, golden("privacy_server.xml"));

    PelmarVcaSettings settings;
    PrivacyMaskGeometry geometry;
    int32_t maxRegions = 0;
    PelmarVcaModel rules;
    ASSERT_TRUE(PrivacyMaskDocument::read(golden("privacy_server.xml"), settings, geometry, maxRegions, rules));
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.privacyMaskType, "server");
    EXPECT_EQ(settings.howToBlur, "haze");
    EXPECT_EQ(settings.blurRadius, 10);
    EXPECT_EQ(geometry.screenWidth, 10000);
    EXPECT_EQ(geometry.screenHeight, 10000);
    EXPECT_EQ(maxRegions, 4);
    EXPECT_EQ(rules.ruleSetType, "privacymask");
    // What was read holds no pending marks; the non-number zoom came back as the written 10.
    std::vector<PelmarVcaModel> expected = serverRuleSets();
    expected[0].privacyMasks[0].status.clear();
    expected[0].privacyMasks[1].zoomLimit = "1";
    EXPECT_EQ(rules.privacyMasks, expected[0].privacyMasks);

    // Written again from what was read: the same document but for the cleared mark.
    expected[0].privacyMasks[0].status = "added";
    rules.privacyMasks[0].status = "added";
    rules.privacyMasks[1].zoomLimit = "abc";
    EXPECT_EQ(PrivacyMaskDocument::write(settings, {rules}, geometry, maxRegions).text, golden("privacy_server.xml"));
}

TEST(PrivacyMaskDocument, CameraGoldenPassesThroughThePicturesPixelGrid)
{
    PelmarVcaModel rules;
    rules.ruleSetType = "privacymask";
    rules.privacyMasks.push_back(privacyRegion({{0, 0}, {10000, 0}, {10000, 10000}, {5000, 2500}, {3333, 6667}}, 3,
                                               "changed", "Gate", "blue", "1", "#000000"));
    // No document gave the screen size yet: it is written as 255 and scaled onto 255.
    PrivacyMaskGeometry geometry{-1, -1, 1020, 765};
    const PelmarVcaSettings camera = privacySettings(false, "camera", "pixel", 20);
    const auto out = PrivacyMaskDocument::write(camera, {rules}, geometry, 8);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.text, golden("privacy_camera.xml"));

    PelmarVcaSettings settings = privacySettings(true, "server", "haze", 30);
    PelmarVcaModel read;
    int32_t maxRegions = 0;
    ASSERT_TRUE(PrivacyMaskDocument::read(golden("privacy_camera.xml"), settings, geometry, maxRegions, read));
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.privacyMaskType, "camera");
    EXPECT_EQ(settings.howToBlur, "color");
    EXPECT_EQ(settings.blurRadius, 10);
    EXPECT_EQ(geometry.screenWidth, 255);
    EXPECT_EQ(geometry.screenHeight, 255);
    EXPECT_EQ(maxRegions, 8);
    ASSERT_EQ(read.privacyMasks.size(), 1u);
    // The document's y axis grows upwards; the 255 grid loses less than one of its steps (each step
    // rounded to the nearest, so that the second write below gives the same document).
    const VcaPoints expected{{0, 0}, {10000, 0}, {10000, 10000}, {5020, 2510}, {3333, 6667}};
    EXPECT_EQ(read.privacyMasks[0].points, expected);
    EXPECT_EQ(read.privacyMasks[0].color, "");
    read.privacyMasks[0].status = "changed";
    EXPECT_EQ(PrivacyMaskDocument::write(camera, {read}, geometry, maxRegions).text, golden("privacy_camera.xml"));
}

TEST(PrivacyMaskDocument, CoordinateConversionTable)
{
    struct Case {
        const char* what;
        std::string type;
        PrivacyMaskGeometry geometry;
        VcaPoint editor;
        VcaPoint document;
    };
    const std::vector<Case> cases = {
        {"camera right edge on width 255", "camera", {255, 255, 640, 480}, {10000, 5000}, {255, 127}},
        {"camera bottom edge is document 0", "camera", {255, 255, 640, 480}, {0, 10000}, {0, 0}},
        {"camera top left is document top", "camera", {1000, 800, 640, 480}, {0, 0}, {0, 800}},
        {"camera width 0 counts as unset", "camera", {0, 0, 640, 480}, {10000, 0}, {255, 255}},
        {"server flips on the height", "server", {10000, 10000, 0, 0}, {1234, 7500}, {1234, 2500}},
        {"server ignores the picture", "server", {10000, 5000, 7, 7}, {10000, 0}, {10000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrivacyMaskDocument::toDocument(c.editor, c.type, c.geometry), c.document);
    }

    // Reading: positionY 0 of a camera document is the bottom edge; server 2500 on 10000 is 7500.
    EXPECT_EQ(PrivacyMaskDocument::fromDocument("255", "0", "camera", {255, 255, 640, 480}), (VcaPoint{10000, 10000}));
    // The document's fraction is cut off; the steps through the pixel grid round to the nearest.
    EXPECT_EQ(PrivacyMaskDocument::fromDocument("12.9", "255", "camera", {255, 255, 255, 255}), (VcaPoint{471, 0}));
    EXPECT_EQ(PrivacyMaskDocument::fromDocument("100", "2500", "server", {10000, 10000, 0, 0}), (VcaPoint{100, 7500}));
    // A missing coordinate is 0 itself, not a flipped 0.
    EXPECT_EQ(PrivacyMaskDocument::fromDocument(nullptr, nullptr, "server", {10000, 10000, 0, 0}), (VcaPoint{0, 0}));
    EXPECT_EQ(PrivacyMaskDocument::fromDocument(nullptr, nullptr, "camera", {255, 255, 640, 480}), (VcaPoint{0, 0}));
}

// A camera document passes through the preview's pixel grid (640 x 480 here): a point of the editor written
// and read back lands within one pixel (or one document step, where the screen is coarser) of where it was,
// a point read from a camera and written again within one pixel too, and a second trip moves nothing,
// whatever the camera's normalised screen.
TEST(PrivacyMaskDocument, CameraPointsRoundTripWithinOnePixelAt640x480)
{
    constexpr int32_t kRight = 640;
    constexpr int32_t kBottom = 480;
    // One pixel of the picture in editor units, rounded up.
    constexpr int32_t kPixelX = (10000 + kRight - 1) / kRight;
    constexpr int32_t kPixelY = (10000 + kBottom - 1) / kBottom;
    for (const auto& [width, height] :
         std::vector<std::pair<int32_t, int32_t>>{{255, 255}, {640, 480}, {704, 576}, {1000, 1000}, {10000, 10000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const PrivacyMaskGeometry geometry{width, height, kRight, kBottom};
        int worstX = 0;
        int worstY = 0;
        for (int32_t x = 0; x <= 10000; x += 7) {
            const int32_t y = 10000 - x;
            const VcaPoint written = PrivacyMaskDocument::toDocument({x, y}, "camera", geometry);
            const VcaPoint back = PrivacyMaskDocument::fromDocument(
                std::to_string(written.x).c_str(), std::to_string(written.y).c_str(), "camera", geometry);
            // Where the screen is coarser than the picture, a document step is worth more than a pixel.
            worstX = std::max(worstX, std::abs(back.x - x));
            worstY = std::max(worstY, std::abs(back.y - y));
        }
        const int32_t stepX = std::max(kPixelX, (10000 + width - 1) / width);
        const int32_t stepY = std::max(kPixelY, (10000 + height - 1) / height);
        EXPECT_LE(worstX, stepX) << "editor to document and back, x";
        EXPECT_LE(worstY, stepY) << "editor to document and back, y";

        // From the camera's side: every document value read and written again, in pixels of the picture.
        double worstPixels = 0;
        for (int32_t v = 0; v <= std::min(width, height); ++v) {
            const std::string text = std::to_string(v);
            const VcaPoint read = PrivacyMaskDocument::fromDocument(text.c_str(), text.c_str(), "camera", geometry);
            const VcaPoint again = PrivacyMaskDocument::toDocument(read, "camera", geometry);
            worstPixels = std::max(worstPixels, std::abs(again.x - v) * double{kRight} / width);
            worstPixels = std::max(worstPixels, std::abs(again.y - v) * double{kBottom} / height);
            // Read and written once more, nothing moves: saving the page again does not creep the masks.
            const VcaPoint twice = PrivacyMaskDocument::toDocument(
                PrivacyMaskDocument::fromDocument(std::to_string(again.x).c_str(), std::to_string(again.y).c_str(),
                                                  "camera", geometry),
                "camera", geometry);
            EXPECT_EQ(twice, again) << v;
        }
        EXPECT_LE(worstPixels, std::max(1.0, double{kRight} / width)) << "document to editor and back";
    }
}

TEST(PrivacyMaskDocument, OutlandishNumbersStayInRange)
{
    // Beyond the int range a float or a flip takes the range's end instead of overflowing.
    EXPECT_EQ(PrivacyMaskDocument::fromDocument("1e30", "-1e30", "camera", {255, 255, 640, 480}),
              (VcaPoint{10000, 10000}));
    EXPECT_EQ(PrivacyMaskDocument::fromDocument("nan", "inf", "camera", {255, 255, 640, 480}), (VcaPoint{0, 10000}));
    EXPECT_EQ(PrivacyMaskDocument::fromDocument("0", "-2147483648", "server", {10000, 10000, 0, 0}).y, 2147483647);
    // A camera document read before any picture: every range is empty, nothing divides by it.
    EXPECT_EQ(PrivacyMaskDocument::fromDocument("100", "100", "camera", {255, 255, 0, 0}), (VcaPoint{0, 0}));
}

TEST(PrivacyMaskDocument, ReaderTakesDefaultsAndStopsAtAForeignElement)
{
    PelmarVcaSettings settings = privacySettings(false, "camera", "haze", 33);
    PrivacyMaskGeometry geometry;
    int32_t maxRegions = 0;
    PelmarVcaModel rules;
    ASSERT_TRUE(PrivacyMaskDocument::read(golden("privacy_read.xml"), settings, geometry, maxRegions, rules));
    EXPECT_TRUE(settings.enabled);  // "on"
    EXPECT_EQ(settings.privacyMaskType, "server");
    EXPECT_EQ(settings.howToBlur, "pixel");
    EXPECT_EQ(settings.blurRadius, 10);  // missing
    EXPECT_EQ(maxRegions, 16);
    // The region without coordinates is skipped; the list ends at the first other element.
    ASSERT_EQ(rules.privacyMasks.size(), 3u);
    const VcaShapeRecord& till = rules.privacyMasks[0];
    EXPECT_EQ(till.name, "Till");
    EXPECT_EQ(till.id, 4);
    EXPECT_EQ(till.zoomLimit, "2");  // 25 / 10
    EXPECT_EQ(till.color, "#123456");
    EXPECT_EQ(till.maskType, "");
    EXPECT_EQ(till.points, (VcaPoints{{100, 7500}, {0, 1000}, {300, 0}}));
    EXPECT_TRUE(till.enabled);
    EXPECT_FALSE(till.selected);
    const VcaShapeRecord& second = rules.privacyMasks[1];
    EXPECT_EQ(second.name, "Privacy mask 2");
    EXPECT_EQ(second.id, 0);  // "x"
    EXPECT_EQ(second.status, "");  // marks are never read
    EXPECT_EQ(second.zoomLimit, "0");  // "abc"
    EXPECT_EQ(second.color, "");
    EXPECT_EQ(rules.privacyMasks[2].name, "Privacy mask 3");
}

TEST(PrivacyMaskDocument, MissingPartsKeepWhatCameBefore)
{
    PelmarVcaSettings settings;
    PrivacyMaskGeometry geometry{640, 360, 9, 9};
    int32_t maxRegions = 12;
    PelmarVcaModel rules;
    rules.name = "untouched";

    // Without a region list no rule set is made and the maximum stays; without a screen size it stays.
    const std::string noList = "<PrivacyMask><enabled>1</enabled><howToBlur></howToBlur></PrivacyMask>";
    EXPECT_FALSE(PrivacyMaskDocument::read(noList, settings, geometry, maxRegions, rules));
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.privacyMaskType, "camera");
    EXPECT_EQ(settings.howToBlur, "color");
    EXPECT_EQ(geometry.screenWidth, 640);
    EXPECT_EQ(geometry.screenHeight, 360);
    EXPECT_EQ(maxRegions, 12);
    EXPECT_EQ(rules.name, "untouched");

    // A list without "size" gives a maximum of 0 (nothing can be added); empty sizes read as 0.
    const std::string noSize = "<PrivacyMask><normalizedScreenSize><normalizedScreenWidth/>"
                               "</normalizedScreenSize><PrivacyMaskRegionList/></PrivacyMask>";
    EXPECT_TRUE(PrivacyMaskDocument::read(noSize, settings, geometry, maxRegions, rules));
    EXPECT_EQ(maxRegions, 0);
    EXPECT_EQ(geometry.screenWidth, 0);
    EXPECT_EQ(geometry.screenHeight, 0);
    EXPECT_TRUE(rules.privacyMasks.empty());
    EXPECT_EQ(rules.ruleSetType, "privacymask");

    // Text that is no document, or another root, changes nothing at all.
    const PelmarVcaSettings before = privacySettings(true, "server", "haze", 44);
    for (const std::string& text : {std::string("<PrivacyMask><enabled>"), std::string("<Other/>"), std::string()}) {
        settings = before;
        EXPECT_FALSE(PrivacyMaskDocument::read(text, settings, geometry, maxRegions, rules)) << text;
        EXPECT_TRUE(settings.enabled);
        EXPECT_EQ(settings.howToBlur, "haze");
        EXPECT_EQ(settings.blurRadius, 44);
    }
}

TEST(PrivacyMaskDocument, WriterRefusesWhatWouldCorruptTheMasks)
{
    const std::vector<PelmarVcaModel> rules = serverRuleSets();
    // A server document flips y on the height: unknown (-1) or 0, any flip would be a guess.
    for (int32_t height : {-1, 0}) {
        const auto out = PrivacyMaskDocument::write(privacySettings(true, "server", "color", 10), rules,
                                                    {10000, height, 640, 480}, 4);
        EXPECT_FALSE(out.ok) << height;
        EXPECT_FALSE(out.error.empty());
        EXPECT_TRUE(out.text.empty());
    }
    // A camera document passes through the picture: without one every point would be written as 0.
    for (const PrivacyMaskGeometry& geometry :
         {PrivacyMaskGeometry{255, 255, 0, 480}, PrivacyMaskGeometry{255, 255, 640, 0}}) {
        EXPECT_FALSE(PrivacyMaskDocument::write(privacySettings(true, "camera", "color", 10), rules, geometry, 4).ok);
    }
}

TEST(PrivacyMaskDocument, RequestsAndSelectDocument)
{
    EXPECT_EQ(PrivacyMaskDocument::writeSelect(7), golden("privacy_select.xml"));

    auto payload = PrivacyMaskDocument::request(HttpMessage::Put, 12, "enable");
    EXPECT_EQ(payload.method, HttpMessage::Put);
    EXPECT_EQ(payload.pathSegments(),
              (std::vector<std::string>{"server", "devices", "12", "privacymask", "object", "enable"}));
    EXPECT_TRUE(payload.getBody().empty());
}

}  // namespace privacy_document_test
