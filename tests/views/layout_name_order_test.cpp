#include "client/views/config/layout_name_order.h"

#include "common/marshalling/data_dict/data_dict_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using vms_common::data_dict::resources::Object;
using vms_common::data_dict::resources::OnvifAudioDevice;

struct NameOrderCase {
    const char* a;
    const char* b;
    bool aBeforeB;
    bool bBeforeA;
};

class LayoutNameOrder : public ::testing::TestWithParam<NameOrderCase> {};

TEST_P(LayoutNameOrder, ComparesFoldedBytes)
{
    EXPECT_EQ(layoutNameLess(GetParam().a, GetParam().b), GetParam().aBeforeB);
    EXPECT_EQ(layoutNameLess(GetParam().b, GetParam().a), GetParam().bBeforeA);
}

INSTANTIATE_TEST_SUITE_P(Names, LayoutNameOrder,
                         ::testing::Values(NameOrderCase{"Alpha", "alpha2", true, false},
                                           NameOrderCase{"apple", "Zeta", true, false},
                                           NameOrderCase{"Lobby", "lobby", false, false},
                                           NameOrderCase{"", "a", true, false}, NameOrderCase{"", "", false, false},
                                           NameOrderCase{"zulu", "\xc3\x84rger", true, false},  // "Ärger"
                                           NameOrderCase{"9", "\xc3\xa4", true, false},
                                           NameOrderCase{"\xc3\x84", "\xc3\xa4", true, false},  // unfolded
                                           NameOrderCase{"a_b", "A[b", false, true}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });  // '[' < '_' < 'a'

TEST(LayoutNameOrder, SortsAListCaseBlind)
{
    std::vector<std::string> names{"Zeta", "\xc3\x84rger", "alpha2", "apple", "Alpha", "10"};
    std::sort(names.begin(), names.end(), layoutNameLess);
    EXPECT_EQ(names, (std::vector<std::string>{"10", "Alpha", "alpha2", "apple", "Zeta", "\xc3\x84rger"}));
}

OnvifAudioDevice audioRow(const std::string& id, const std::string& name, const std::string& host)
{
    OnvifAudioDevice device;
    device.id = id;
    device.name = name;
    device.host = host;
    return device;
}

// The visit of the data model: rows in order, stopping at the first true.
bool visitAudioRows(const std::vector<OnvifAudioDevice>& rows, const OnvifAudioDeviceMatch& match)
{
    return std::any_of(rows.begin(), rows.end(), [&](const OnvifAudioDevice& row) { return match(row); });
}

TEST(OnvifAudioDeviceMatch, FindsTheFirstRowOfExactlyThatId)
{
    const std::vector<OnvifAudioDevice> rows{audioRow("a1", "Hall", "10.0.0.5"), audioRow("", "Blank", "h0"),
                                             audioRow("A1", "Upper", "10.0.0.6"), audioRow("a1", "Second", "10.0.0.7")};
    struct Case {
        const char* id;
        bool found;
        const char* text;
    };
    for (const Case& c : {Case{"a1", true, "Hall : 10.0.0.5"}, Case{"A1", true, "Upper : 10.0.0.6"},
                          Case{"", true, "Blank : h0"}, Case{"b7", false, " : "}, Case{"a", false, " : "}}) {
        std::string name;
        std::string host;
        EXPECT_EQ(visitAudioRows(rows, OnvifAudioDeviceMatch(name, host, c.id)), c.found) << c.id;
        EXPECT_EQ(name + " : " + host, c.text) << c.id;
    }
}

TEST(OnvifAudioDeviceMatch, OtherRecordsNeverMatch)
{
    std::string name = "kept";
    std::string host = "kept";
    Object plain;
    plain.id = "a1";
    EXPECT_FALSE(OnvifAudioDeviceMatch(name, host, "a1")(plain));
    EXPECT_EQ(name, "kept");
}

}  // namespace
