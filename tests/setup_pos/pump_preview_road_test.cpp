// The pump dialog's live preview end to end: the recording-server stand-in streams an ffmpeg clip of a dome
// camera to a real session, the client media service plays it in the dialog's preview frame as ffmpeg
// decodes it, under the program's style sheet (build/screenshots/setup/pump_dialog_live.png), and the dialog's store, go-to, home-preset and
// pad controls reach the stand-in through the network dome of that live viewer as 0x401100F0 records of
// the camera. Runs offscreen and on a real X server at scales 1 and 2.
#include "client/setup/pos/add_pump_settings_dlg.h"
#include "client/setup/pos/live_pump_preview.h"
#include "client/setup/pos/pump_ctrls.h"
#include "client/setup/pos/pump_device_settings_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/setup_analytics/analytics_road_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kPumpPreviewServer = 31;
constexpr int32_t kPumpPreviewCamera = 9;
constexpr uint32_t kDomeRecordCommand = 0x401100F0;
// The panel's OSD bar lies in its bottom rows; pictures are compared above it.
constexpr int kPumpPreviewBarRows = 40;

// One dome record as the stand-in received it: the camera and the record's eleven 32-bit fields.
struct PumpDomeRecord {
    int32_t device = 0;
    std::array<int32_t, 11> fields{};
};

class PumpPreviewRoad_peer : public analytics_road::AnalyticsRoadFixture {
protected:
    PumpPreviewRoad_peer()
        : AnalyticsRoadFixture(kPumpPreviewServer, kPumpPreviewCamera,
                               "DomePresetList=Plate,Person,Gate\nHomePreset=3\n")
    {
    }

    void SetUp() override
    {
        AnalyticsRoadFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        auto owned = std::make_unique<LivePumpPreview>(service);
        preview = owned.get();
        detail = std::make_unique<PumpDetailCtrl>(std::move(owned));
        detail->setServerId(kPumpPreviewServer);
        detail->setDeviceSettingsList(session->Lists().devices.get());
        TfoAddPumpSettingsDlg& dialog = detail->dialog();
        // The program's style sheet, on the dialog alone.
        QFile css(QString::fromStdString(vexor::test::dataDir() + "/../../resources/kova.css"));
        ASSERT_TRUE(css.open(QIODevice::ReadOnly));
        dialog.setStyleSheet(QString::fromUtf8(css.readAll()));
        dialog.move(0, 0);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Pump 4 linked to the dome, selected down to the link: the link's column shows its camera.
        PumpsModel pumps;
        pumps.pumps.push_back({0, 4, {}});
        PumpDeviceModel link;
        link.deviceId = kPumpPreviewCamera;
        link.deviceName = "Gate camera";
        link.preset1 = 1;
        link.preset2 = 2;
        pumps.pumps[0].devices.devices.push_back(link);
        detail->assignFrom(pumps);
        ASSERT_EQ(settings().deviceId, kPumpPreviewCamera);
        panel = dynamic_cast<TfoViewerPanelLive*>(preview->widget());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(poster.runUntil([&] { return panel->viewer() != nullptr; })) << "the preview asks for the camera";
        reportCameraNormal(*panel);
        video = panel->videoWidget();
        ASSERT_NE(video, nullptr);
        streamPainted(video, 6);
    }
    void TearDown() override
    {
        if (detail) {
            detail->dialog().hide();
        }
        detail.reset();
        AnalyticsRoadFixture::TearDown();
    }

    PumpDeviceSettingsCtrl& settings() { return detail->pumpList().devices().settings(); }
    template <typename W>
    W* child(const char* name)
    {
        W* found = settings().view().findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Every dome record the stand-in has received, once it holds `count` of them.
    std::vector<PumpDomeRecord> records(size_t count)
    {
        EXPECT_TRUE(server->waitForPacketCount(kDomeRecordCommand, count, std::chrono::seconds(20)));
        std::vector<PumpDomeRecord> out;
        for (const vexor::test::NvRecordingServer::ReceivedPacket& received : server->received(kDomeRecordCommand)) {
            const vms_common::network::TNVPacket packet = received.packet();
            PumpDomeRecord record;
            packet.getValue(0x00110003, record.device);
            for (const auto& item : packet.items()) {
                if (item.id == 0x40110008 && item.size == 44) {
                    std::memcpy(record.fields.data(), item.data, 44);
                }
            }
            out.push_back(record);
        }
        return out;
    }

    LivePumpPreview* preview = nullptr;  // Owned by the dialog's link controller.
    std::unique_ptr<PumpDetailCtrl> detail;
    TfoViewerPanelLive* panel = nullptr;  // The preview's.
    VideoWidget* video = nullptr;  // The panel's.
};

TEST_F(PumpPreviewRoad_peer, TheDialogsPreviewPlaysTheDomeAsFfmpegDecodesIt)
{
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(settings().view().findChild<QWidget*>(QStringLiteral("paPreview"))->isAncestorOf(panel));
    // The frame is not of the clip's shape: the panel keeps the clip's proportions, centred on black, so the
    // reference is ffmpeg's decode of the last picture scaled to the part of the frame the picture takes
    // (whole pixels as the panel places them) and padded the same way. The engine scales with swscale's
    // bilinear filter from the decoded planes straight to BGR, interpolating the chroma fully into an odd
    // width.
    const QSize pixels = video->pixelSize();
    const int w = pixels.width();
    const int h = pixels.height();
    int shownWidth = w;
    int shownHeight = h;
    int left = 0;
    int top = 0;
    if (int64_t{w} * 360 <= int64_t{h} * 640) {
        const double exact = w * 360.0 / 640.0;
        shownHeight = static_cast<int>(exact + 0.1);
        top = static_cast<int>((h - exact) / 2);
    } else {
        const double exact = h * 640.0 / 360.0;
        shownWidth = static_cast<int>(exact + 0.1);
        left = static_cast<int>((w - exact) / 2);
    }
    const std::string flags = shownWidth % 2 == 1 ? "bilinear+full_chroma_int" : "bilinear";
    vexor::test::TempDir folder;
    const std::string scaled = folder.file("scaled.bgr");
    ASSERT_EQ(vexor::test::media::runProgram(
                  ffmpeg,
                  {"-v", "error", "-i", clip, "-vf",
                   "select=eq(n\\," + std::to_string(kClipFrames - 1) + "),scale=" + std::to_string(shownWidth) + ":" +
                       std::to_string(shownHeight) + ":flags=" + flags + ",format=bgr24,pad=" + std::to_string(w) +
                       ":" + std::to_string(h) + ":" + std::to_string(left) + ":" + std::to_string(top),
                   "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", scaled}),
              0);
    // The panel shows the last picture pushed: push until it is the clip's last one.
    while (pushed % kClipFrames != 0) {
        streamPainted(video, 1);
        ASSERT_FALSE(HasFatalFailure());
    }
    const std::string expected = vexor::test::readFile(scaled);
    ASSERT_EQ(expected.size(), static_cast<size_t>(pixels.width()) * pixels.height() * 3);

    const QImage window = widgets_test::grabWindowPixels(detail->dialog());
    const double ratio = video->devicePixelRatioF();
    const std::string variant = QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio));
    EXPECT_FALSE(widgets_test::saveScreenshot(
                     window, variant == "xcb_x1" ? "pump_dialog_live" : "pump_dialog_live_" + variant, "setup")
                     .empty());
    const QImage shown = widgets_test::grabWindowPixels(*video);
    ASSERT_EQ(shown.size(), pixels);
    // The preset buttons show their pictures (they have no text) at their fixed size, clear of the home
    // timeout beside them.
    for (const char* button : {"btGoToPreset", "btSetPreset", "btGoToHomePreset", "btSetHomePreset"}) {
        EXPECT_FALSE(child<QPushButton>(button)->icon().pixmap(QSize(25, 19)).isNull()) << button;
        EXPECT_EQ(child<QPushButton>(button)->size(), QSize(45, 25)) << button;
    }
    auto* timeout = child<QWidget>("edHomePresetTimeout");
    auto* setHome = child<QWidget>("btSetHomePreset");
    const QRect timeoutArea(timeout->mapTo(&detail->dialog(), QPoint(0, 0)), timeout->size());
    const QRect setHomeArea(setHome->mapTo(&detail->dialog(), QPoint(0, 0)), setHome->size());
    EXPECT_FALSE(timeoutArea.intersects(setHomeArea));
    const int bottom = pixels.height() - qRound(kPumpPreviewBarRows * ratio);
    std::array<double, 3> sums{0, 0, 0};
    int count = 0;
    for (int y = 0; y < bottom; ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            const size_t at = (static_cast<size_t>(y) * pixels.width() + x) * 3;
            sums[0] += std::abs(qBlue(pixel) - static_cast<uint8_t>(expected[at]));
            sums[1] += std::abs(qGreen(pixel) - static_cast<uint8_t>(expected[at + 1]));
            sums[2] += std::abs(qRed(pixel) - static_cast<uint8_t>(expected[at + 2]));
            ++count;
        }
    }
    ASSERT_GT(count, 5000);
    for (double sum : sums) {
        EXPECT_LE(sum / count, 2.0) << sums[0] / count << " " << sums[1] / count << " " << sums[2] / count;
    }
}

// Store, go to, the home preset and the pad, each pressed in the dialog, reach the stand-in as records of
// the shown camera through its live viewer's dome: code and parameters as the dome driver writes them.
TEST_F(PumpPreviewRoad_peer, StoreMoveAndHomeReachTheServerAsRecordsOfTheShownCamera)
{
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(server->received(kDomeRecordCommand).size(), 0u) << "showing the camera moves nothing";
    auto* presets = child<QComboBox>("cbPresets");
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->count(), 3) << "the camera's preset names";
    presets->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>("btSetPreset"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("btGoToPreset"), Qt::LeftButton);
    auto* timeout = child<QLineEdit>("edHomePresetTimeout");
    timeout->setText(QStringLiteral("30"));
    QTest::mouseClick(child<QPushButton>("btSetHomePreset"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("btGoToHomePreset"), Qt::LeftButton);
    // The pad, pressed a quarter in from its top right corner and let go.
    auto* pad = child<QWidget>("imPanTilt");
    ASSERT_NE(pad, nullptr);
    const int width = settings().view().getPanTiltWidth();
    const int height = settings().view().getPanTiltHeight();
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    const QPoint at(width * 3 / 4, height / 4);
    QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, at);
    const int pan = at.x() * 254 / width - 127;
    const int tilt = at.y() * 254 / height - 127;

    const std::vector<PumpDomeRecord> sent = records(7);
    ASSERT_EQ(sent.size(), 7u);
    // Address 1, the code, the kept values of the last move (pan, tilt, zoom code), then six parameters.
    const std::vector<std::array<int32_t, 11>> expected = {
        {1, 10, 0, 0, 0, 2, 0, 0, 0, 0, 0},  // store preset 2
        {1, 9, 0, 0, 0, 2, 0, 0, 0, 0, 0},  // go to preset 2
        {1, 33, 0, 0, 0, 2, 30, 0, 0, 0, 0},  // home preset 2 after 30
        {1, 34, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // start returning home
        {1, 9, 0, 0, 0, 3, 0, 0, 0, 0, 0},  // go to the camera's home preset 3
        {1, 1, pan, tilt, 4, 0, 0, 0, 0, 0, 0},  // the pad's position
        {1, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0},  // let go: stop
    };
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].device, kPumpPreviewCamera) << i;
        EXPECT_EQ(sent[i].fields, expected[i]) << i;
    }
}

}  // namespace
