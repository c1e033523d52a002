// Camera brand ids from brand texts.
#include "common/model/devices/camera_brands.h"

#include <gtest/gtest.h>

using vms_common::kova_core::getCameraBrandId;

TEST(CameraBrands, NamesGiveTheirIdsWithoutRegardToCase)
{
    const std::pair<const char*, int> rows[] = {
        {"Axis", 4},
        {"aXIS", 4},
        {"AXIS", 4},
        {"Axis Audio", 68},
        {"Axis ANPR", 76},
        {"Ryx", 10},
        {"dynacolor", 10},
        {"DYNACOLOR", 10},
        {"Acti", 1},
        {"Opgal", 24},
        {"Kova", 40},
        {"Kova2", 8},
        {"Pelmar Megapixel", 37},
        {"UsbAlarm", 50},
        {"AdamIO", 55},
        {"Ostrel Vuvovivi", 81},
        {"Vexor Series 1", 63},
        {"Vexor Series 2", 67},
        // No trimming, no prefix, no partial match.
        {"Axis ", 0},
        {" Axis", 0},
        {"Axi", 0},
        {"", 0},
        {"Unknown", 0},
        {"USBIODevice", 0},
        {"Viewer", 0},
    };
    for (const auto& [text, id] : rows) {
        EXPECT_EQ(getCameraBrandId(text), id) << '"' << text << '"';
    }
}
