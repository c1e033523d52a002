#include "common/model/devices/camera_brands.h"

#include <iterator>

#include "common/base/text/text_conversions.h"

namespace vms_common::kova_core {

namespace {

struct BrandName {
    int id;
    const char* name;
};

// Ids 9 and 51 to 54 have no name.
const BrandName brandNames[] = {
    {1, "Acti"},
    {2, "Arecont"},
    {3, "Arlotto"},
    {4, "Axis"},
    {5, "Bosch"},
    {6, "Canon"},
    {7, "Commend"},
    {8, "Kova2"},
    {10, "Ryx"},
    {10, "DynaColor"},
    {11, "FLIR"},
    {12, "GeoVision"},
    {13, "Grundig"},
    {14, "Hikvision"},
    {15, "IQEye"},
    {16, "HTTP"},
    {17, "JVC"},
    {18, "JVC HD"},
    {19, "Mango DSP"},
    {20, "Messoa"},
    {21, "Mobotix"},
    {22, "Observision"},
    {23, "Onvif"},
    {24, "Opgal"},
    {25, "Panasonic iPro"},
    {26, "Panasonic"},
    {27, "Pelco"},
    {28, "Pelco Sarix"},
    {29, "RTSP"},
    {30, "Samsung"},
    {31, "Samsung WiseNet III"},
    {32, "Santec"},
    {33, "Sanyo"},
    {34, "Moxa"},
    {35, "Pelmar"},
    {36, "Pelmar Legacy"},
    {37, "Pelmar Megapixel"},
    {38, "Sony"},
    {39, "Sony IPELA"},
    {40, "Kova"},
    {41, "Vivotek"},
    {42, "Vivotek 8000"},
    {43, "Ximea"},
    {44, "Xumo"},
    {45, "Dummy"},
    {46, "Brickcom"},
    {47, "Norvo"},
    {48, "Mirasys"},
    {49, "Sentry360"},
    {50, "UsbAlarm"},
    {55, "AdamIO"},
    {56, "Ryx Screen Capture"},
    {57, "Baudisch"},
    {58, "Sentry360 Pro"},
    {59, "DumDev"},
    {60, "Open Source"},
    {61, "RTMP"},
    {62, "Orlaco"},
    {63, ownSeriesOneName},
    {64, "Webcam"},
    {65, "Verint"},
    {66, "Grundig 1"},
    {67, ownSeriesTwoName},
    {68, "Axis Audio"},
    {69, "Mobotix Move"},
    {70, "Tattile"},
    {71, "Ostrel Tarvel"},
    {72, "Dahua"},
    {73, "Panasonic iPro2"},
    {74, "Varnel"},
    {75, "Hanwha Techwin"},
    {76, "Axis ANPR"},
    {77, "Tattile STARK"},
    {78, "Ostrel Moldrin"},
    {79, "OptSys"},
    {80, "Zepcam"},
    {81, "Ostrel Vuvovivi"},
};

}  // namespace

int getCameraBrandId(const std::string& brand)
{
    for (const BrandName& entry : brandNames) {
        if (kova::sameText(brand, entry.name)) {
            return entry.id;
        }
    }
    return 0;
}

}  // namespace vms_common::kova_core
