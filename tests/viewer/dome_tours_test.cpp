/*
 * Checks both directions of the tour text format: domeToursFromText against a table of well-formed
 * and damaged texts, and domeToursToText against lists built by hand. Parsed lists are flattened
 * with describeTours, so one string comparison covers numbers, steps and the changed flag. The
 * round trip ties the two functions together, since it feeds the parsed list back to the writer
 * and expects the same text.
 */
#include "client/viewer/dome_tours.h"

#include <gtest/gtest.h>

namespace {

using Steps = std::vector<DomeTourStep>;

// "number:p.s.d,p.s.d|number:..." for comparing parsed lists in one line.
std::string describeTours(const std::vector<DomeTour>& tours)
{
    std::string text;
    for (const DomeTour& tour : tours) {
        if (!text.empty()) {
            text += '|';
        }
        // The ! marks a changed tour; no expected text in the table holds one, so a parsed tour
        // has to come out unchanged.
        text += std::to_string(tour.number) + (tour.changed ? "!" : "") + ":";
        for (size_t i = 0; i < tour.steps.size(); ++i) {
            text += (i ? "," : "") + std::to_string(tour.steps[i].preset) + "." + std::to_string(tour.steps[i].speed) +
                    "." + std::to_string(tour.steps[i].dwell);
        }
    }
    return text;
}

struct TourTextCase {
    const char* text;
    const char* parsed;  // describeTours of the result
};

class DomeTours_parser_numbers : public ::testing::TestWithParam<TourTextCase> {};

TEST_P(DomeTours_parser_numbers, ParsesTheText)
{
    std::vector<DomeTour> tours(3);  // replaced, not appended to
    tours[0].changed = true;
    domeToursFromText(tours, GetParam().text);
    EXPECT_EQ(describeTours(tours), GetParam().parsed);
}

// A dash at the end adds no tour, but an empty piece between two dashes becomes tour 0 without
// steps. A step with two numbers is dropped, a fourth number is ignored, and a letter in place of
// a number reads as 0. Without a colon even the tour number is lost: "7" gives "0:".
INSTANTIATE_TEST_SUITE_P(Texts, DomeTours_parser_numbers,
                         ::testing::Values(TourTextCase{"1:3.10.5,4.20.8-2:", "1:3.10.5,4.20.8|2:"},
                                           TourTextCase{"", ""}, TourTextCase{"1:1.2.3-", "1:1.2.3"},
                                           TourTextCase{"1:1.2.3--2:", "1:1.2.3|0:|2:"},
                                           TourTextCase{"3:1.2,4.5.6", "3:4.5.6"}, TourTextCase{" 2:1.1.1 ", "2:1.1.1"},
                                           TourTextCase{"1:a.5.5", "1:0.5.5"}, TourTextCase{"7", "0:"},
                                           TourTextCase{"5:1.2.3.4:9.9.9", "5:1.2.3"},
                                           TourTextCase{"x:1.1.1", "0:1.1.1"}, TourTextCase{"1:,,", "1:"},
                                           TourTextCase{"-", "0:"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(DomeTours_numbers, ExampleRoundTripsByteForByte)
{
    const std::string text = "1:3.10.5,4.20.8-2:";
    std::vector<DomeTour> tours;
    domeToursFromText(tours, text);
    ASSERT_EQ(tours.size(), 2u);
    EXPECT_EQ(tours[0].number, 1);
    ASSERT_EQ(tours[0].steps.size(), 2u);
    EXPECT_EQ(tours[0].steps[1].preset, 4);
    EXPECT_EQ(tours[0].steps[1].speed, 20);
    EXPECT_EQ(tours[0].steps[1].dwell, 8);
    EXPECT_FALSE(tours[0].changed);
    EXPECT_EQ(domeToursToText(tours), text);
}

TEST(DomeTours_numbers, WritesTheListAsText)
{
    EXPECT_EQ(domeToursToText({}), "");
    EXPECT_EQ(domeToursToText({DomeTour{}}), "0:");
    DomeTour negative;
    negative.number = -1;  // no range check here: the editor owns the limits
    negative.changed = true;
    negative.steps = Steps{{300, -2, 0}};
    // The changed flag set above leaves no trace in the text.
    EXPECT_EQ(domeToursToText({negative, DomeTour{}}), "-1:300.-2.0-0:");
}

}  // namespace
