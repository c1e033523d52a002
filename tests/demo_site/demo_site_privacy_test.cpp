// The site's privacy masks as its recording server keeps them: a camera's settings document read and written
// by the HTTP messages of the camera setup's privacy-mask editor, the regions a write reports removed dropped
// and the change marks gone, the type switched, and every other message left to the server's other answers.
#include "tests/peers/demo_site/demo_site_privacy.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_camera_analytics.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::demo::DemoPrivacyMasks;
using vexor::test::CameraAnalytics;
using vexor::test::NvRecordingServer;

// A message as the client sends it: the head and the counted body of command 0x401C0001 (the same form the
// server answers in).
vms_common::network::TNVPacket privacyTestMessage(const std::string& method, const std::string& path,
                                                  const std::string& body)
{
    // The packet's bytes are built whole first, and the wrapper's packet() turns them into the
    // TNVPacket that masks.answer() takes.
    NvRecordingServer::ReceivedPacket received;
    received.bytes = CameraAnalytics::answer(method, path, body);
    return received.packet();
}

// Hands one message to the masks and reads every answer packet back into its method, path and
// body, so the tests compare fields rather than bytes. A message the masks leave alone fails the
// expectation here and gives an empty list, so a caller has to assert the list's size before it
// takes an element.
std::vector<CameraAnalytics::Request> privacyTestAnswers(DemoPrivacyMasks& masks, const std::string& method,
                                                         const std::string& path, const std::string& body = "")
{
    std::vector<CameraAnalytics::Request> read;
    const std::optional<std::vector<NvRecordingServer::Answer>> answers =
        masks.answer(privacyTestMessage(method, path, body));
    EXPECT_TRUE(answers.has_value()) << method << " " << path;
    // EXPECT_TRUE does not leave the function, so a missing value still gets here; value_or turns
    // it into no answers instead of reading an empty optional.
    for (const NvRecordingServer::Answer& answer : answers.value_or(std::vector<NvRecordingServer::Answer>())) {
        NvRecordingServer::ReceivedPacket back;
        back.bytes = answer.bytes;
        read.push_back(CameraAnalytics::readRequest(back.packet()));
    }
    return read;
}

// The body as the client's reader takes it: up to its Content-Length.
std::string privacyTestBody(const CameraAnalytics::Request& answer)
{
    // A negative length cast to size_t would become huge and let the whole body through; held at 0
    // it gives an empty string, as with -1. A length beyond the body's end gives just what is
    // there.
    return answer.body.substr(0, static_cast<size_t>(std::max<int64_t>(answer.contentLength, 0)));
}

// Gives each region's name and status in document order. Text of a missing node reads as "" in
// pugixml, so an empty status means the element is either absent or empty. A well-formed document
// with another root gives no regions, while a text that does not parse fails the expectation.
std::vector<std::pair<std::string, std::string>> privacyTestRegions(const std::string& document)
{
    pugi::xml_document xml;
    EXPECT_TRUE(xml.load_string(document.c_str())) << document;
    std::vector<std::pair<std::string, std::string>> regions;
    for (pugi::xml_node region :
         xml.child("PrivacyMask").child("PrivacyMaskRegionList").children("PrivacyMaskRegion")) {
        regions.emplace_back(region.child("privacymaskName").text().get(), region.child("status").text().get());
    }
    return regions;
}

// Builds the settings document of a write from pairs of name and status. Both are put in
// unescaped, so they must hold no markup characters. The list's size stays 8 however many regions
// are passed.
std::string privacyTestWritten(const std::vector<std::pair<std::string, std::string>>& regions)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PrivacyMask><enabled>true</enabled>"
                       "<privacymasktype>server</privacymasktype><howToBlur>pixel</howToBlur>"
                       "<PrivacyMaskRegionList size=\"8\">";
    for (const auto& [name, status] : regions) {
        text += "<PrivacyMaskRegion><RegionCoordinatesList><RegionCoordinates><positionX>1</positionX><positionY>2"
                "</positionY></RegionCoordinates></RegionCoordinatesList><status>" +
                status + "</status><privacymaskName>" + name + "</privacymaskName></PrivacyMaskRegion>";
    }
    return text + "</PrivacyMaskRegionList></PrivacyMask>";
}

TEST(DemoSitePrivacyMasks, ACamerasSettingsAreAnsweredOnTheRequestsPathWithItsRegions)
{
    // Cameras are numbered from 1, so 4 is the last one answered. No store callback is passed, as
    // this test only reads.
    DemoPrivacyMasks masks(4, nullptr);
    const std::vector<CameraAnalytics::Request> keypad =
        privacyTestAnswers(masks, "GET", "server/devices/2/privacymask/object/settings");
    ASSERT_EQ(keypad.size(), 1U);
    EXPECT_EQ(keypad[0].method, "GET");
    EXPECT_EQ(keypad[0].path, "server/devices/2/privacymask/object/settings");
    const std::string document = privacyTestBody(keypad[0]);
    // The parentheses around the expected value keep the macro from splitting it at its commas.
    EXPECT_EQ(privacyTestRegions(document),
              (std::vector<std::pair<std::string, std::string>>{{vexor::demo::kDemoPrivacyRegionName, ""}}));
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(document.c_str()));
    EXPECT_EQ(xml.child("PrivacyMask").child("PrivacyMaskRegionList").attribute("size").as_int(),
              vexor::demo::kDemoPrivacyMostRegions)
        << "a document without a size lets the editor add no region";
    EXPECT_STREQ(xml.child("PrivacyMask").child("privacymasktype").text().get(), "server");

    const std::vector<CameraAnalytics::Request> empty =
        privacyTestAnswers(masks, "GET", "server/devices/4/privacymask/object/settings");
    ASSERT_EQ(empty.size(), 1U);
    EXPECT_TRUE(privacyTestRegions(privacyTestBody(empty[0])).empty());
}

TEST(DemoSitePrivacyMasks, AWriteKeepsTheRegionsNotRemovedWithoutTheirMarksAndIsAnsweredWithThem)
{
    // Declared before the masks because the callback holds a reference to it, so it outlives them.
    std::vector<std::pair<int, std::string>> stored;
    DemoPrivacyMasks masks(4, [&](int camera, const std::string& document) { stored.emplace_back(camera, document); });
    const std::vector<CameraAnalytics::Request> answers =
        privacyTestAnswers(masks, "PUT", "server/devices/3/privacymask/object/settings",
                           privacyTestWritten({{"Window", "added"}, {"Gone", "removed"}, {"Desk", "changed"}}));
    // Of the three regions written, "Gone" is dropped for its "removed" status; "Window" and
    // "Desk" stay in their order, with "added" and "changed" cleared to "".
    const std::vector<std::pair<std::string, std::string>> kept{{"Window", ""}, {"Desk", ""}};
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].path, "server/devices/3/privacymask/object/settings");
    EXPECT_EQ(privacyTestRegions(privacyTestBody(answers[0])), kept);
    // One write calls the callback once, with the camera number from the path and the document
    // already cleared of its marks.
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].first, 3);
    EXPECT_EQ(privacyTestRegions(stored[0].second), kept);
    // Kept for the next read, the blur kind written with it.
    EXPECT_EQ(privacyTestRegions(masks.document(3)), kept);
    EXPECT_NE(masks.document(3).find("<howToBlur>pixel</howToBlur>"), std::string::npos) << masks.document(3);
    EXPECT_TRUE(privacyTestRegions(masks.document(4)).empty()) << "another camera's stays";
}

TEST(DemoSitePrivacyMasks, ASwitchOfTheTypeIsKeptAndAnsweredWithTheSettings)
{
    DemoPrivacyMasks masks(4, nullptr);
    // The body of a switch is the bare word, not XML, yet the answer carries the whole settings
    // document. A camera's type starts as "server", so finding "camera" in it shows that the
    // switch took effect.
    const std::vector<CameraAnalytics::Request> answers =
        privacyTestAnswers(masks, "PUT", "server/devices/2/privacymask/object/enable", "camera");
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].path, "server/devices/2/privacymask/object/enable");
    EXPECT_NE(privacyTestBody(answers[0]).find("<privacymasktype>camera</privacymasktype>"), std::string::npos);
    EXPECT_EQ(privacyTestRegions(masks.document(2)).size(), 1U) << "the switch leaves the regions";
}

TEST(DemoSitePrivacyMasks, OtherMessagesAreLeftToTheServersOtherAnswers)
{
    DemoPrivacyMasks masks(4, nullptr);
    struct Case {
        const char* method;
        const char* path;
    };
    // Devices 5 and 0 lie just outside the range 1 to 4. The other paths each miss a part of the
    // expected form: another object kind, another last part, no device at all, or no "object"
    // part.
    for (const Case& c : {Case{"GET", "server/devices/5/privacymask/object/settings"},
                          Case{"GET", "server/devices/0/privacymask/object/settings"},
                          Case{"GET", "server/devices/2/vca/object/settings"},
                          Case{"GET", "server/devices/2/privacymask/object/rulesets"}, Case{"GET", "status/devices"},
                          Case{"PUT", "server/devices/2/privacymask/settings"}}) {
        EXPECT_FALSE(masks.answer(privacyTestMessage(c.method, c.path, "<PrivacyMask/>")).has_value()) << c.path;
    }
    // Here the command number differs from the one the HTTP messages travel under, so the packet
    // is left alone whatever it holds.
    vms_common::network::TNVPacket other(0x401100EE);
    EXPECT_FALSE(masks.answer(other).has_value());
    // A select is the site's, and needs no answer.
    const std::optional<std::vector<NvRecordingServer::Answer>> select = masks.answer(privacyTestMessage(
        "GET", "server/devices/2/privacymask/object/select", "<PrivacyMask><privacyMaskRegion>1</privacyMaskRegion>"));
    // An empty list differs from no value: the message is taken and nothing is sent back, whereas
    // no value leaves it to the server's other answers.
    ASSERT_TRUE(select.has_value());
    EXPECT_TRUE(select->empty());
    // A write that is no settings document keeps what the camera holds.
    privacyTestAnswers(masks, "PUT", "server/devices/2/privacymask/object/settings", "not a document");
    // Camera 2 starts with one region, so a count of 0 would mean the unreadable body had replaced
    // its settings. The helper has already checked that the write was taken; how many answers it
    // got is not checked.
    EXPECT_EQ(privacyTestRegions(masks.document(2)).size(), 1U);
}

}  // namespace
