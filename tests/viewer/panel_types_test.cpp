/*
 * Checks how stored display types are translated, what a fresh settings record holds, and how a
 * remote monitor's state takes in a received command. Stored codes go through panelTypeMadeFor,
 * and its result goes through streamDisplayType. For the monitor, the add functions lay out item
 * bytes in storage and note them in pending, items() builds the list from both, and assign() reads
 * it into the state. The numbers share one id, so the order of the add calls decides which value
 * is which. A test that sends a second, different command clears storage and pending together.
 */
#include "client/viewer/layouts/panel_kinds.h"
#include "client/viewer/monitors/remote_monitor_state.h"
#include "client/viewer/panels/panel_display_settings.h"
#include "client/viewer/panels/panel_types.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <thread>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using vms_common::network::kNVTextFieldId;
using vms_common::network::NVItem;

namespace {

// A stored code, the type its panel reports, and the type its stream is asked for. Row {5, 5, 1}
// keeps its own type but streams as 1, while {12, 1, 1} is already made as type 1.
struct TypeRow {
    int32_t stored;
    int32_t reported;
    int32_t stream;
};

// gtest finds this overload through the argument's namespace and uses it in failure messages;
// without it the row would be printed as raw bytes.
void PrintTo(const TypeRow& p, std::ostream* out)
{
    *out << p.stored;
}

class PanelTypeTableTest : public ::testing::TestWithParam<TypeRow> {};

TEST_P(PanelTypeTableTest, MadeTypeAndStream)
{
    EXPECT_EQ(panelTypeMadeFor(GetParam().stored), GetParam().reported);
    // The stream type is looked up from the type made, not from the stored code, so an unknown
    // code such as 1000 first becomes 1 and then streams as 1.
    EXPECT_EQ(streamDisplayType(panelTypeMadeFor(GetParam().stored)), GetParam().stream);
}

INSTANTIATE_TEST_SUITE_P(Codes, PanelTypeTableTest,
                         ::testing::Values(TypeRow{0, 0, 0}, TypeRow{1, 1, 1}, TypeRow{2, 2, 2}, TypeRow{3, 3, 0},
                                           TypeRow{4, 4, 0}, TypeRow{5, 5, 1}, TypeRow{6, 6, 2}, TypeRow{7, 7, 0},
                                           TypeRow{8, 8, 0}, TypeRow{9, 9, 0}, TypeRow{10, 10, 0}, TypeRow{11, 11, 0},
                                           TypeRow{12, 1, 1}, TypeRow{13, 1, 1}, TypeRow{16, 1, 1}, TypeRow{17, 17, 17},
                                           TypeRow{18, 18, 0}, TypeRow{19, 19, 0}, TypeRow{20, 20, 0},
                                           TypeRow{21, 21, 1}, TypeRow{22, 22, 2}, TypeRow{23, 1, 1},
                                           TypeRow{24, 24, 0}, TypeRow{25, 25, 1}, TypeRow{26, 1, 1}, TypeRow{27, 1, 1},
                                           TypeRow{28, 28, 0}, TypeRow{29, 29, 0}, TypeRow{30, 1, 1},
                                           TypeRow{31, 31, 0}, TypeRow{-5, 1, 1}, TypeRow{1000, 1, 1}),
                         [](const ::testing::TestParamInfo<TypeRow>& info) {
                             // Test names may not contain a minus sign, so a negative code is
                             // written as 0. The index in front keeps the names apart: code 0
                             // gives code_0_0 and -5 gives code_30_0.
                             return "code_" + std::to_string(info.index) + "_" +
                                    std::to_string(info.param.stored < 0 ? 0 : info.param.stored);
                         });

TEST(PanelDisplaySettingsTest, DefaultsAsAFreshRecord)
{
    const PanelDisplaySettings settings;
    EXPECT_EQ(settings.displayType, 0);
    EXPECT_EQ(settings.deviceId, 0);
    EXPECT_EQ(settings.serverId, 0u);
    EXPECT_EQ(settings.extraValue, 0);
    EXPECT_FALSE(settings.osmStyle.has_value());
    EXPECT_EQ(settings.panelId, 0);
    EXPECT_EQ(settings.playbackTime, kova::TDateTime());
    EXPECT_EQ(settings.playbackValue, 0);
    const auto& style = settings.osdStyle;
    EXPECT_EQ(style.id, 0);
    EXPECT_TRUE(style.name.empty());
    EXPECT_TRUE(style.enabled);
    EXPECT_EQ(style.position, 2);
    EXPECT_EQ(style.backgroundColor, 0);
    EXPECT_EQ(style.backgroundOpacity, 50);
    EXPECT_EQ(style.borderColor, 0);
    EXPECT_EQ(style.borderWidth, 3);
    EXPECT_EQ(style.fontColor, 0xbbbbbb);
    EXPECT_EQ(style.fontSize, 9);
    const std::map<int32_t, bool> indicators{{1, true},   {2, true},  {3, true},   {4, true},  {5, true},
                                             {6, false},  {7, true},  {8, false},  {9, false}, {10, true},
                                             {11, false}, {12, true}, {13, false}, {14, false}};
    // Comparing whole maps also fixes the set of keys: an indicator that is missing does not equal
    // one stored as false.
    EXPECT_EQ(style.indicators, indicators);
}

// Items as a received command holds them; the bytes live in the fixture.
class RemoteMonitorStateTest : public ::testing::Test {
protected:
    // A text item ends in a zero byte, which counts towards its length. The entry keeps an index
    // instead of a pointer, because a growing vector may move its strings.
    void addText(uint32_t id, const std::string& text)
    {
        storage.push_back(text + std::string(1, '\0'));
        pending.push_back({2, id, storage.size() - 1});
    }
    // The other text layout: a count of four bytes in the machine's own order, then the characters
    // with no zero byte after them. "abc" takes 7 bytes.
    void addCounted(const std::string& text)
    {
        std::string bytes(4, '\0');
        const uint32_t count = static_cast<uint32_t>(text.size());
        std::memcpy(bytes.data(), &count, 4);
        storage.push_back(bytes + text);
        pending.push_back({2, 0x40110014, storage.size() - 1});
    }
    // The size sets the item's length, and at most four bytes of the value are copied. With size 8
    // the last four bytes stay zero; with size 2 just the first two bytes of the value go in.
    void addInt(int32_t value, int size = 4)
    {
        std::string bytes(static_cast<size_t>(size), '\0');
        std::memcpy(bytes.data(), &value, static_cast<size_t>(std::min(size, 4)));
        storage.push_back(bytes);
        pending.push_back({2, 0x10110001, storage.size() - 1});
    }
    std::vector<NVItem> items() const
    {
        std::vector<NVItem> list;
        for (const Pending& p : pending) {
            const std::string& bytes = storage[p.index];
            list.emplace_back(p.kind, p.id, static_cast<int32_t>(bytes.size()),
                              reinterpret_cast<const uint8_t*>(bytes.data()));
        }
        return list;
    }

    struct Pending {
        int32_t kind;
        uint32_t id;
        size_t index;
    };
    std::vector<std::string> storage;
    std::vector<Pending> pending;
    RemoteMonitorState state;
};

TEST_F(RemoteMonitorStateTest, FiveItemsGiveFlagMinusOne)
{
    storage.reserve(16);
    addText(kNVTextFieldId, "monitor-7");
    addInt(2);
    addInt(1920);
    addInt(1080);
    addText(kNVTextFieldId, "-");
    state.assign(items());
    const RemoteMonitorState::Values values = state.values();
    EXPECT_EQ(values.identifier, "monitor-7");
    EXPECT_EQ(values.screenNumber, 2);
    EXPECT_EQ(values.width, 1920);
    EXPECT_EQ(values.height, 1080);
    EXPECT_EQ(values.activeLayout, "-");
    EXPECT_EQ(values.flag, -1);

    // The earlier items are still pending, so this second command has six items, the last of which
    // is the flag.
    addInt(1);
    state.assign(items());
    EXPECT_EQ(state.values().flag, 1);
}

TEST_F(RemoteMonitorStateTest, NumbersAreTakenOnlyFromExactlyFourBytes)
{
    storage.reserve(16);
    addText(kNVTextFieldId, "m");
    addInt(3);
    addInt(640);
    addInt(480);
    state.assign(items());
    storage.clear();
    pending.clear();
    addText(kNVTextFieldId, "m");
    // The value 9 arrives in eight bytes and 800 in two, so neither is accepted and the 3 and 640
    // of the first command remain.
    addInt(9, 8);
    addInt(800, 2);
    state.assign(items());
    const RemoteMonitorState::Values values = state.values();
    EXPECT_EQ(values.screenNumber, 3);
    EXPECT_EQ(values.width, 640);
    EXPECT_EQ(values.height, 480);  // absent item: kept
}

TEST_F(RemoteMonitorStateTest, ALongTextLayoutIsDecipheredWithTheSiteKeys)
{
    vexor::test::TempDir dir;
    // The key file has to be in place before encrypt() is called. It is declared after the
    // directory, so it is destroyed first.
    vexor::test::ScopedTestKeyFile keys(dir);
    const std::optional<std::string> sealed = crypto::encrypt("[Layout]\r\nName=Lobby\r\n", crypto::KeySet::site);
    ASSERT_TRUE(sealed);
    storage.reserve(16);
    addText(kNVTextFieldId, "m");
    addInt(1);
    addInt(1);
    addInt(1);
    addCounted(*sealed);
    state.assign(items());
    EXPECT_EQ(state.values().activeLayout, "[Layout]\r\nName=Lobby\r\n");

    // Sealed with the local set: fails with the site set and reads empty, never as the ciphertext.
    const std::optional<std::string> wrongKeys = crypto::encrypt("secret layout", crypto::KeySet::local);
    ASSERT_TRUE(wrongKeys);
    storage.clear();
    pending.clear();
    addText(kNVTextFieldId, "m");
    addInt(1);
    addInt(1);
    addInt(1);
    addCounted(*wrongKeys);
    state.assign(items());
    // A layout that cannot be deciphered replaces the earlier one with an empty text, unlike a
    // number of the wrong size, which leaves the old value standing.
    EXPECT_EQ(state.values().activeLayout, "");
}

// The link's thread assigns while the UI thread reads: every read sees one whole assignment.
TEST_F(RemoteMonitorStateTest, ReadsSeeWholeAssignmentsWhileTheLinkWrites)
{
    storage.reserve(16);
    addText(kNVTextFieldId, "m");
    addInt(1);
    addInt(640);
    addInt(640);
    addText(kNVTextFieldId, "small");
    const std::vector<NVItem> small = items();
    storage.clear();
    pending.clear();
    storage.reserve(16);
    addText(kNVTextFieldId, "m");
    addInt(2);
    addInt(1920);
    addInt(1920);
    addText(kNVTextFieldId, "large");
    const std::vector<NVItem> large = items();

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            state.assign(i % 2 ? large : small);
        }
        stop = true;
    });
    int reads = 0;
    // The second condition guarantees at least one checked read even when the writer finishes
    // before this loop begins.
    while (!stop || reads == 0) {
        const RemoteMonitorState::Values values = state.values();
        // Both commands use equal width and height, 640 or 1920, so a read that mixed two
        // assignments would show up as unequal sides or as a layout name beside the wrong width.
        EXPECT_EQ(values.width, values.height);
        EXPECT_EQ(values.activeLayout == "large", values.width == 1920);
        ++reads;
    }
    writer.join();
    state.setActiveLayout("-");
    EXPECT_EQ(state.values().activeLayout, "-");
}

}  // namespace
