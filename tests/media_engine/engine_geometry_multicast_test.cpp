// Normalised rectangles (the crop of a VCA blob's line, boxes mapped onto a rotated picture's bitmap) and
// the multicast receiver settings of a live viewer with their address and port check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/multicast_settings.h"
#include "common/media_engine/normalised_rect.h"
#include "common/model/devices/device_settings.h"

namespace {

using namespace vms_common::kova_core_client;
using vms_common::graphics::RyxBitmap;
using vms_common::kova_core::TDeviceSettings;
using vms_common::math::RectFloat;

TEST(SvgLineRect_parser, LineRelativeToTheViewBoxWidenedAndClamped)
{
    // Each coordinate is divided by the view box's width or height, then the first point moves out
    // by 0.05 and the second by 0.05 the other way, and the result is held within 0 to 1. In the
    // first case x1 is 72 / 720 - 0.05 = 0.05 and x2 is 360 / 720 + 0.05 = 0.55.
    struct Case {
        const char* name;
        const char* svg;
        RectFloat expected;
    };
    // The points keep their order even if the line runs backwards: 50 and 10 of 100 become 0.45
    // and 0.15. An absent x1 gives 0 - 0.05, held at 0, and an absent y2 gives 0.05. Input that
    // can't be used yields a default rectangle, written {} here, rather than an error.
    const Case cases[] = {
        {"the view box case",
         R"(<svg viewBox="0 0 720 576"><line x1="72" y1="57.6" x2="360" y2="288"/></svg>)",
         {0.05f, 0.05f, 0.55f, 0.55f}},
        {"touching the border",
         R"(<svg viewBox="0 0 720 576"><line x1="0" y1="0" x2="720" y2="576"/></svg>)",
         {0.0f, 0.0f, 1.0f, 1.0f}},
        {"no reordering",
         R"(<svg viewBox="0 0 100 100"><line x1="50" y1="60" x2="10" y2="20"/></svg>)",
         {0.45f, 0.55f, 0.15f, 0.25f}},
        {"missing attributes count as 0",
         R"(<svg viewBox="0 0 100 100"><line x2="50"/></svg>)",
         {0.0f, 0.0f, 0.55f, 0.05f}},
        {"three view box values", R"(<svg viewBox="0 0 720"><line x1="72" y1="57" x2="360" y2="288"/></svg>)", {}},
        {"zero width", R"(<svg viewBox="0 0 0 576"><line x1="72" y1="57" x2="360" y2="288"/></svg>)", {}},
        {"zero height", R"(<svg viewBox="0 0 720 x"><line x1="72" y1="57" x2="360" y2="288"/></svg>)", {}},
        {"two blanks make an empty value",
         R"(<svg viewBox="0  0 720 576"><line x1="72" y1="57" x2="360" y2="288"/></svg>)",
         {}},
        {"no line", R"(<svg viewBox="0 0 720 576"><rect/></svg>)", {}},
        {"no svg element", R"(<g viewBox="0 0 720 576"><line x1="1"/></g>)", {}},
        {"not well-formed", R"(<svg viewBox="0 0 720 576"><line x1="72" y1="57" x2="360" y2="288"></svg>)", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const RectFloat rect = parseSvgLineRect(c.svg);
        EXPECT_NEAR(rect.x1, c.expected.x1, 1e-6) << c.name;
        EXPECT_NEAR(rect.y1, c.expected.y1, 1e-6) << c.name;
        EXPECT_NEAR(rect.x2, c.expected.x2, 1e-6) << c.name;
        EXPECT_NEAR(rect.y2, c.expected.y2, 1e-6) << c.name;
    }
}

// The box is scaled to picture pixels, the region's corner is taken off, and the rest is scaled by
// bitmap size over region size. Without rotation, x runs from 100 to 400 on the 800 wide picture
// and the half-size bitmap gets 50 to 200.
TEST(NormalisedRect, MapsBoxesByRotationOntoTheShownRegion)
{
    RyxBitmap target;
    ASSERT_TRUE(target.resize(400, 300, false));
    struct Case {
        int32_t rotation;
        VisibleRegion region;
        // Left, top, right, bottom, in the order of the function's four outputs.
        int32_t expected[4];
    };
    // Box x 0.125, y 0.25, w 0.375, h 0.5 (exact in binary) on an 800 x 600 picture, shown half size.
    const Case cases[] = {
        {0, {0, 0, 800, 600}, {50, 75, 200, 225}},
        {90, {0, 0, 800, 600}, {100, 150, 300, 262}},
        {180, {0, 0, 800, 600}, {200, 75, 350, 225}},
        {270, {0, 0, 800, 600}, {100, 37, 300, 150}},
        {0, {80, 120, 480, 420}, {20, 30, 320, 330}},
        {0, {125, 0, 925, 600}, {-12, 75, 137, 225}},  // truncated toward zero
    };
    for (const Case& c : cases) {
        // None of the expected values is -1, so an output that was not written fails the
        // comparison.
        int32_t out[4] = {-1, -1, -1, -1};
        mapNormalisedRect(target, c.region, 800, 600, c.rotation, 0.125f, 0.25f, 0.375f, 0.5f, out[0], out[1], out[2],
                          out[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i], c.expected[i]) << "rotation " << c.rotation << " output " << i;
        }
    }
    // The whole picture onto a bitmap of its own size: the box scaled to pixels.
    RyxBitmap same;
    ASSERT_TRUE(same.resize(800, 600, false));
    int32_t l = 0, t = 0, r = 0, b = 0;
    // The last two box values are a width and a height, not a second corner: right is (0.25 + 0.5)
    // * 800 = 600 and bottom is (0.5 + 0.25) * 600 = 450.
    mapNormalisedRect(same, {0, 0, 800, 600}, 800, 600, 0, 0.25f, 0.5f, 0.5f, 0.25f, l, t, r, b);
    EXPECT_EQ(l, 200);
    EXPECT_EQ(t, 300);
    EXPECT_EQ(r, 600);
    EXPECT_EQ(b, 450);
}

TEST(NormalisedRect, UnknownRotationsAndDegenerateInputLeaveTheOutputs)
{
    RyxBitmap target;
    ASSERT_TRUE(target.resize(400, 300, false));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t rotation;
        VisibleRegion region;
        float x;
    };
    // The middle case has a region from 100 to 100, so its width is 0 and there is no scale to
    // work out. The other two have a usable region and fail on the rotation or on x alone.
    const Case cases[] = {
        {"rotation 45", 45, {0, 0, 800, 600}, 0.1f},
        {"empty region", 0, {100, 0, 100, 600}, 0.1f},
        {"not a number", 0, {0, 0, 800, 600}, nan},
    };
    for (const Case& c : cases) {
        // Four different starting values, so outputs that were left alone can be told from ones
        // set to 0 or swapped.
        int32_t out[4] = {7, 8, 9, 10};
        mapNormalisedRect(target, c.region, 800, 600, c.rotation, c.x, 0.2f, 0.3f, 0.4f, out[0], out[1], out[2],
                          out[3]);
        EXPECT_EQ(out[0], 7) << c.name;
        EXPECT_EQ(out[3], 10) << c.name;
    }
    // Far beyond the bitmap: clamped to the 32-bit range instead of overflowing.
    int32_t l = 0, t = 0, r = 0, b = 0;
    // A region one pixel wide on a 400 wide bitmap scales by 400: 1e9 * 800 * 400 is 3.2e14, far
    // above the largest 32-bit value of 2147483647. Converting that float directly would be
    // undefined in C++, so it must be limited first.
    mapNormalisedRect(target, {0, 0, 1, 1}, 800, 600, 0, 1e9f, 0.2f, 0.3f, 0.4f, l, t, r, b);
    EXPECT_EQ(l, std::numeric_limits<int32_t>::max());
}

// A camera with three streams of which just the second is set up for multicast. Each test gets a
// fresh device and changes the few settings it is about.
class MulticastSettings : public ::testing::Test {
protected:
    MulticastSettings()
    {
        device.CameraDualStreaming->setValue(true);
        device.Stream2Enabled->setValue(true);
        device.Stream3Enabled->setValue(true);
        // These widths decide which stream a panel uses. A panel 500 wide is above the third
        // stream's 320 and within the second's 640, so it takes the second; one 300 wide takes the
        // third.
        device.Stream2MaximumPanelWidth->setValue(640);
        device.Stream3MaximumPanelWidth->setValue(320);
        device.StreamCount->setValue(3);
        device.StreamUri->setText("rtsp://cam/first");
        device.Stream2Uri->setText("rtsp://cam/second?profile=2&x=y");
        device.Stream3Uri->setText("rtsp://cam:8554/third");
        // The address has a scheme, a port and a page around the host, and the receiver must get
        // the host alone. Its port is not the RTSP port, which comes from CameraRtspPort.
        device.CameraAddress->setText("http://10.1.2.3:8080/index.html");
        device.CameraAdminName->setText("admin");
        device.CameraAdminPassword->setText("secret");
        device.CameraRtspPort->setValue(554);
        device.Codec->setText("H.265");
        device.AudioEnabled->setValue(true);
        device.RTSPOverTCPEnabled->setValue(true);
        device.fastConnect->setValue(true);
        device.CameraRtpTimestamps->setValue(true);
        device.Stream2MulticastEnabled->setValue(true);
        device.Stream2MulticastAddress->setText("239.1.2.3");
        device.Stream2MulticastPort->setValue(5000);
        device.Stream2MulticastType->setText(multicastTypePassive);
    }

    TDeviceSettings device;
};

TEST_F(MulticastSettings, FillsTheReceiverFromTheChosenStream)
{
    MulticastReceiverSettings settings;
    const MulticastCheck check = getMulticastReceiverSettings(device, 500, settings);  // 500: the second stream
    EXPECT_TRUE(check.useMulticast);
    EXPECT_EQ(check.code, 0);
    EXPECT_TRUE(check.message.empty());
    EXPECT_EQ(settings.multicastAddress, "239.1.2.3");
    EXPECT_EQ(settings.multicastPort, 5000);
    EXPECT_EQ(settings.multicastType, multicastTypePassive);
    EXPECT_EQ(settings.cameraHost, "10.1.2.3");
    // The path comes from the chosen stream's URI and keeps the whole query, with the ampersand
    // unchanged.
    EXPECT_EQ(settings.streamPath, "/second?profile=2&x=y");
    EXPECT_EQ(settings.userName, "admin");
    EXPECT_EQ(settings.password, "secret");
    EXPECT_EQ(settings.rtspPort, 554);
    EXPECT_EQ(settings.videoStreamType, 6);
    EXPECT_TRUE(settings.audioEnabled);
    EXPECT_EQ(settings.audioStreamType, 15);
    EXPECT_TRUE(settings.rtspOverTcp);
    EXPECT_TRUE(settings.fastConnect);
    EXPECT_TRUE(settings.rtpTimestamps);
}

TEST_F(MulticastSettings, DisabledStreamLeavesTheSettingsAlone)
{
    MulticastReceiverSettings settings;
    // A marker: if the settings were filled before the multicast flag was looked at, this name
    // would be replaced by the device's.
    settings.userName = "untouched";
    const MulticastCheck check = getMulticastReceiverSettings(device, 300, settings);  // 300: the third stream
    EXPECT_FALSE(check.useMulticast);
    EXPECT_EQ(check.code, 0);
    EXPECT_TRUE(check.message.empty());
    EXPECT_EQ(settings.userName, "untouched");
    // 22 is what both stream types hold in fresh settings, so it shows that neither was written.
    EXPECT_EQ(settings.videoStreamType, 22);
    EXPECT_EQ(settings.audioStreamType, 22);
}

TEST_F(MulticastSettings, AddressAndPortChecks)
{
    struct Case {
        const char* type;
        const char* address;
        int32_t port;
        int32_t code;
        const char* message;
    };
    // The port is judged before the address: a bad address with port 5001 reports -2, not -1. The
    // automatic type skips both checks, so the same pair passes with 0. A null message means that
    // the text isn't compared.
    const Case cases[] = {
        {multicastTypePassive, "239.0.0.1", 5000, 0, ""},
        {multicastTypePassive, "239.255.255.255", 5000, 0, ""},
        {multicastTypeRtspManual, "239.0.0.0", 5000, -1,
         "WARNING: multicast address '239.0.0.0' for stream '2' is outside the standard multicast range of "
         "239.0.0.0 - 239.255.255.255"},
        {multicastTypePassive, "224.1.2.3", 5000, -1, nullptr},
        {multicastTypePassive, "240.0.0.1", 5000, -1, nullptr},
        {multicastTypePassive, "not an address", 5000, -1, nullptr},
        {multicastTypePassive, "239.1.2.3", 5001, -2,
         "ERROR: multicast port '5001' for stream '2' should be an even value"},
        {multicastTypePassive, "10.0.0.1", 5001, -2,
         "ERROR: multicast port '5001' for stream '2' should be an even value"},
        // The catalogue allows up to 65536, which is no port: refused as an odd one is, and no port is set.
        {multicastTypePassive, "239.1.2.3", 65536, -2,
         "ERROR: multicast port '65536' for stream '2' should be an even value"},
        {multicastTypeRtspManual, "239.1.2.3", 65536, -2,
         "ERROR: multicast port '65536' for stream '2' should be an even value"},
        {multicastTypePassive, "239.1.2.3", 65534, 0, ""},
        {multicastTypeRtspAuto, "10.0.0.1", 5001, 0, ""},
    };
    for (const Case& c : cases) {
        device.Stream2MulticastType->setText(c.type);
        device.Stream2MulticastAddress->setText(c.address);
        device.Stream2MulticastPort->setValue(c.port);
        // New settings for each case, so a port of 0 can't be hidden by one left from the case
        // before.
        MulticastReceiverSettings settings;
        const MulticastCheck check = getMulticastReceiverSettings(device, 500, settings);
        // useMulticast stays true when a check fails, so a caller has to look at the code as well
        // before it relies on the address and port.
        EXPECT_TRUE(check.useMulticast) << c.address << " " << c.port;
        EXPECT_EQ(check.code, c.code) << c.address << " " << c.port;
        if (c.message) {
            EXPECT_EQ(check.message, c.message);
        }
        // A refused port is still copied if it fits 16 bits, as 5001 is; 65536 doesn't fit, so the
        // port stays at 0.
        EXPECT_EQ(settings.multicastPort, c.port <= 65535 ? c.port : 0) << c.port;
    }
}

TEST_F(MulticastSettings, OtherCodecTextsAndMissingAddressesKeepDefaults)
{
    device.Codec->setText("MJPEG");
    device.CameraAddress->setText("");
    device.Stream2Uri->setText("");
    MulticastReceiverSettings settings;
    // A value that no codec text here maps to, so it can survive only if the unknown text leaves
    // the field alone.
    settings.videoStreamType = 4;
    getMulticastReceiverSettings(device, 500, settings);
    EXPECT_EQ(settings.videoStreamType, 4);
    EXPECT_TRUE(settings.cameraHost.empty());
    EXPECT_TRUE(settings.streamPath.empty());
    // The same settings are used throughout and each type differs from the one before it (4, 0, 2,
    // 3, 5), so a text that wasn't recognised would leave the old number and fail.
    const std::pair<const char*, int32_t> codecs[] = {{"JPEG", 0}, {"MPEG2", 2}, {"MPEG4", 3}, {"H.264", 5}};
    for (const auto& [codec, type] : codecs) {
        device.Codec->setText(codec);
        getMulticastReceiverSettings(device, 500, settings);
        EXPECT_EQ(settings.videoStreamType, type) << codec;
    }
}

}  // namespace
