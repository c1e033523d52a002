#include "client/viewer/controllers/layout_actions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct MapAddressCase {
    double latitude;
    double longitude;
    const char* address;
};

// Under a German locale (the ctest entry "viewer_numbers_de_DE" sets LC_ALL=de_DE.UTF-8) the process's C
// locale writes decimal commas; the address must keep its points.
TEST(LayoutActionNumbersTest, TheMapAddressHasSixDecimalsWithAPointInAnyLocale)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "");
    const char* wanted = std::getenv("LC_ALL");
    if (wanted != nullptr && std::string(wanted) == "de_DE.UTF-8") {
        // The environment really is one where "%lf" would write "52,500000".
        char printed[32];
        std::snprintf(printed, sizeof printed, "%lf", 52.5);
        ASSERT_STREQ(printed, "52,500000");
    }
    const std::vector<MapAddressCase> cases = {
        {52.5, 13.4, "https://maps.example/maps/place/52.500000,13.400000"},
        {-33.8688, 151.2093, "https://maps.example/maps/place/-33.868800,151.209300"},
        {0.0000004, -0.0000006, "https://maps.example/maps/place/0.000000,-0.000001"},
        {-90.0, 180.0, "https://maps.example/maps/place/-90.000000,180.000000"},
        {1e20, 0.5, "https://maps.example/maps/place/100000000000000000000.000000,0.500000"},
    };
    for (const MapAddressCase& c : cases) {
        EXPECT_EQ(mapPlaceAddress("https://maps.example", c.latitude, c.longitude), c.address);
    }
    std::setlocale(LC_ALL, before.c_str());
}

struct TargetCase {
    const char* text;
    std::vector<std::string> names;
    std::vector<std::string> values;
};

TEST(LayoutObjectTargetTest, NamesSplitAtPointsAndValuesAfterTheFirstColonAtCommas)
{
    const std::vector<TargetCase> cases = {
        {"MONITOR1.Entrance.Panel3:120,80", {"MONITOR1", "Entrance", "Panel3"}, {"120", "80"}},
        {"MONITOR1", {"MONITOR1"}, {}},
        {"", {""}, {}},
        {"M..P:", {"M", "", "P"}, {""}},
        {"M:1:2,3", {"M"}, {"1:2", "3"}},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.text);
        const LayoutObjectTarget target = parseLayoutObjectTarget(c.text);
        EXPECT_EQ(target.names, c.names);
        EXPECT_EQ(target.values, c.values);
    }
}

TEST(LayoutObjectTargetTest, ValuesThatAreNoWholeNumberInRangeCountAsZero)
{
    const LayoutObjectTarget target = parseLayoutObjectTarget("M:12, -5 ,+7,x,3.5,99999999999,,-2147483648");
    const std::vector<int> expected = {12, -5, 7, 0, 0, 0, 0, -2147483648};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(target.valueAt(i), expected[i]) << "value " << i;
    }
    EXPECT_EQ(target.valueAt(expected.size()), 0);
}

}  // namespace
