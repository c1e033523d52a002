// The image id an event's value names, as the event list hands it to playback with the event's time.
#include "client/viewer/controllers/event_list_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(EventImageId_parser, TheValueNamesTheImage)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"imageId=42,other=1", "42"},
        {"other=1,imageId=7", "7"},
        {"imageid=5", ""},
        {"", ""},
        {"imageId=", ""},
        {"x,imageId=3=4", "3=4"},
        {"imageId", ""},
        {",,imageId=9,", "9"},
        {"imageId=1,imageId=2", "1"},
        {" imageId=1", ""},
        {"other=imageId=1", ""},
    };
    for (const auto& [value, id] : cases) {
        EXPECT_EQ(eventImageId(value), id) << value;
    }
}

}  // namespace
