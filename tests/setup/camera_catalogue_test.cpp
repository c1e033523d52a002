// The device-type catalogue against the vocabulary typed in camera_catalogue_typed.h: every entry in
// order, the 23 capability lists, and what the two options add.
#include "client/setup/camera/camera_catalogue.h"
#include "tests/setup/camera_catalogue_typed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs the catalogue's fill functions against recording targets and compares what they add with
// typed expectations. Each test hands a fresh recorder to a fill function, which calls back once
// for each entry, so the vectors keep the entries in call order, duplicates included. The
// capability lists take another path: the fill writes straight into the recorder's own lists, and
// the tests then look them up by name. The option tests repeat the fill for the four combinations
// of the two flags and look only at what changes.
struct CatalogueRecorder : ICameraCatalogueTarget {
    void addDeviceType(const std::string& type) override { types.push_back(type); }
    void addDomeType(const std::string& protocol) override { domes.push_back(protocol); }
    void addBaudRate(const std::string& rate) override { rates.push_back(rate); }
    // Returned by reference, so that what the fill adds lands in this recorder. A copy would leave
    // the lists empty for the checks that follow.
    CameraCapabilityLists& capabilityLists() override { return lists; }

    std::vector<std::string> types;
    std::vector<std::string> domes;
    std::vector<std::string> rates;
    CameraCapabilityLists lists;
};

// The intercom and IO fills need only this narrower interface, which has neither protocols, rates
// nor capability lists.
struct TypeRecorder : IDeviceTypeChoice {
    void addDeviceType(const std::string& type) override { types.push_back(type); }
    std::vector<std::string> types;
};

// Pairs each list with its member name, so that a loop can cover them all and a failure can tell
// which one differs. The map holds pointers into the argument and must not outlive it. A new
// capability list has to be entered here as well as in the typed memberships, or the loops below
// pass it by.
std::map<std::string, const kova::StringList*> catalogueListsByName(const CameraCapabilityLists& l)
{
    return {{"codecDeviceTypes", &l.codecDeviceTypes},
            {"channelDeviceTypes", &l.channelDeviceTypes},
            {"streamPortDeviceTypes", &l.streamPortDeviceTypes},
            {"rtspPortDeviceTypes", &l.rtspPortDeviceTypes},
            {"streamProfileDeviceTypes", &l.streamProfileDeviceTypes},
            {"fieldModeDeviceTypes", &l.fieldModeDeviceTypes},
            {"deinterlaceDeviceTypes", &l.deinterlaceDeviceTypes},
            {"rtpTimestampsDeviceTypes", &l.rtpTimestampsDeviceTypes},
            {"audioDeviceTypes", &l.audioDeviceTypes},
            {"rtspOverTcpDeviceTypes", &l.rtspOverTcpDeviceTypes},
            {"rtspOverHttpsDeviceTypes", &l.rtspOverHttpsDeviceTypes},
            {"fastConnectDeviceTypes", &l.fastConnectDeviceTypes},
            {"multiStreamingDeviceTypes", &l.multiStreamingDeviceTypes},
            {"multicastDeviceTypes", &l.multicastDeviceTypes},
            {"rtspAutoMulticastDeviceTypes", &l.rtspAutoMulticastDeviceTypes},
            {"rtspManualMulticastDeviceTypes", &l.rtspManualMulticastDeviceTypes},
            {"passiveMulticastDeviceTypes", &l.passiveMulticastDeviceTypes},
            {"multiStreamProfileDeviceTypes", &l.multiStreamProfileDeviceTypes},
            {"httpsDeviceTypes", &l.httpsDeviceTypes},
            {"eventAddressDeviceTypes", &l.eventAddressDeviceTypes},
            {"eventPortDeviceTypes", &l.eventPortDeviceTypes},
            {"eventUrlDeviceTypes", &l.eventUrlDeviceTypes},
            {"cameraVcaDeviceTypes", &l.cameraVcaDeviceTypes}};
}

TEST(DeviceTypeCatalogue, FillsEveryTypeProtocolAndRateInTheirOrder)
{
    CatalogueRecorder page;
    fillCameraCatalogue(page, false, false);
    EXPECT_EQ(page.types, kTypedCameraTypes);
    // The count is typed apart from the table: were an entry dropped from both the catalogue and
    // the typed list, the comparison above would still pass. The option tests build on the same
    // 67.
    ASSERT_EQ(page.types.size(), 67u);
    EXPECT_EQ(page.domes, kTypedDomeTypes);
    ASSERT_EQ(page.domes.size(), 48u);
    EXPECT_EQ(page.domes.front(), "-");
    EXPECT_EQ(page.rates, (std::vector<std::string>{"2400", "4800", "9600", "19200", "38400"}));
}

TEST(DeviceTypeCatalogue, CapabilityListsHoldExactlyTheirMembersInPageOrder)
{
    CatalogueRecorder page;
    fillCameraCatalogue(page, false, false);
    const auto lists = catalogueListsByName(page.lists);
    // The loop below runs over the typed table, so a table that lost a row would simply check
    // fewer lists. This count rules that out.
    ASSERT_EQ(kTypedMemberships.size(), 23u);
    for (const auto& [name, members] : kTypedMemberships) {
        SCOPED_TRACE(name);
        // Stops the test with the missing name before at() would throw for it.
        ASSERT_EQ(lists.count(name), 1u);
        // Compares whole vectors, so a member that is missing, extra, doubled or out of order
        // fails.
        EXPECT_EQ(lists.at(name)->lines, members);
    }
    // The seven types that no field or stream option applies to.
    for (const char* type : {"Axis ANPR", "Baudisch", "Canon", "GeoVision", "OptSys", "Santec", "Xumo"}) {
        // Goes through all 23 lists for each type, as one stray membership is enough to be wrong.
        // An indexOf below zero means the text is absent.
        for (const auto& [name, list] : lists) {
            EXPECT_LT(list->indexOf(type), 0) << type << " in " << name;
        }
    }
    // Exact, case-sensitive texts: the device type "Onvif" is not the dome protocol "ONVIF".
    EXPECT_LT(page.lists.codecDeviceTypes.indexOf("onvif"), 0);
    EXPECT_GE(page.lists.codecDeviceTypes.indexOf("Onvif"), 0);
}

// One combination of the options. The tail is what the type list must hold from its 67th entry on,
// so it begins with "Zepcam" even when both options are off.
struct CatalogueOptionsCase {
    bool dummy;
    bool webcam;
    std::vector<std::string> tail;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. A failing case then prints as "dummy 1, webcam 0" instead of as raw bytes.
void PrintTo(const CatalogueOptionsCase& c, std::ostream* os)
{
    *os << "dummy " << c.dummy << ", webcam " << c.webcam;
}

class DeviceTypeCatalogueOptions : public ::testing::TestWithParam<CatalogueOptionsCase> {};

TEST_P(DeviceTypeCatalogueOptions, TheOptionalTypesFollowZepcam)
{
    const CatalogueOptionsCase& c = GetParam();
    CatalogueRecorder page;
    fillCameraCatalogue(page, c.dummy, c.webcam);
    // Has to be an ASSERT, since the iterator arithmetic below is undefined on a list shorter than
    // 66 entries. With both options on the size is 67 + 1 + 1 = 69.
    ASSERT_EQ(page.types.size(), 67 + (c.dummy ? 1u : 0u) + (c.webcam ? 1u : 0u));
    // Index 66 is the last of the 67 fixed types. With both options on this takes the entries 66
    // to 68: "Zepcam", "Dummy", "Webcam".
    const std::vector<std::string> tail(page.types.begin() + 66, page.types.end());
    EXPECT_EQ(tail, c.tail);
    const auto lists = catalogueListsByName(page.lists);
    // "Dummy" joins three lists; "DumDev", never offered, stands for it in RTSP over TCP only.
    for (const auto& [name, list] : lists) {
        // Expected per list and option, so the comparison below fails both when "Dummy" is missing
        // from one of the three and when it turns up in any other.
        const bool dummyExpected = c.dummy && (name == "channelDeviceTypes" || name == "multiStreamingDeviceTypes" ||
                                               name == "streamPortDeviceTypes");
        EXPECT_EQ(list->indexOf("Dummy") >= 0, dummyExpected) << name;
        EXPECT_EQ(list->indexOf("DumDev") >= 0, c.dummy && name == "rtspOverTcpDeviceTypes") << name;
        EXPECT_EQ(list->indexOf("Webcam") >= 0, c.webcam && name == "channelDeviceTypes") << name;
    }
    // Holds with the dummy option on too: the name enters a capability list without becoming a
    // type to choose.
    EXPECT_EQ(std::count(page.types.begin(), page.types.end(), "DumDev"), 0);
}

INSTANTIATE_TEST_SUITE_P(Options, DeviceTypeCatalogueOptions,
                         ::testing::Values(CatalogueOptionsCase{false, false, {"Zepcam"}},
                                           CatalogueOptionsCase{true, false, {"Zepcam", "Dummy"}},
                                           CatalogueOptionsCase{false, true, {"Zepcam", "Webcam"}},
                                           CatalogueOptionsCase{true, true, {"Zepcam", "Dummy", "Webcam"}}));

// The fill does not clear its target, so a caller that fills again must empty it first. Two fills
// give 2 x 67 = 134 types, and the VCA list, which has a single member, holds it twice.
TEST(DeviceTypeCatalogue, ASecondFillAppendsEverythingAgain)
{
    CatalogueRecorder page;
    fillCameraCatalogue(page, false, false);
    fillCameraCatalogue(page, false, false);
    EXPECT_EQ(page.types.size(), 134u);
    EXPECT_EQ(page.lists.cameraVcaDeviceTypes.lines,
              (std::vector<std::string>{"Pelmar Megapixel", "Pelmar Megapixel"}));
}

TEST(DeviceTypeCatalogue, IntercomAndIoTypes)
{
    TypeRecorder intercom;
    fillIntercomTypes(intercom);
    EXPECT_EQ(intercom.types,
              (std::vector<std::string>{"GE300", "GE800", "G7-Upgrade card", "G8-IP32 card", "IS300", "Zenitel"}));
    TypeRecorder io;
    fillIODeviceTypes(io);
    EXPECT_EQ(io.types, (std::vector<std::string>{"6050", "6051", "6052", "6060", "6250", "6251", "6256", "6260",
                                                  "6266", "Wago"}));
}

}  // namespace
