// The timeline panel against the recording-server stand-in on 127.0.0.1: the server pushes the recorded
// ranges of three cameras (0x40010140), the panel's rows and range follow them, the detail view draws each
// row dark before its first recorded moment and in the row colour from it on (at the columns the pixel
// table gives), and the thumbnails of the open row come from the real loader on its own thread, one repaint
// per tick. The loader's results also arrive while the panel scrolls, hides and goes (run under the thread
// sanitizer too).
#include "client/viewer/panels/viewer_panel_timeline.h"

#include "ui_viewer_panel_timeline.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/timeline/playback_image_loader.h"
#include "tests/common/post_recorder.h"
#include "tests/server_link/client_test_support.h"
#include "tests/server_link/standin_session_support.h"
#include "tests/viewer/timeline_test_panel.h"
#include "tests/widgets/widgets_test_support.h"

namespace timeline_panel_peer_test {

using namespace std::chrono_literals;
using timeline_test::kJan15;
using timeline_test::kSecond;
using vexor::test::NvRecordingServer;
using vexor::test::PostRecorder;
using vexor::test::RecordingServerLink;
using vexor::test::StandInSession;
using vms_common::kova_core_client::OperatorRights;
using vms_common::kova_core_client::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

constexpr uint64_t kServer = 4242;
constexpr uint32_t kImageRequest = 0x40030118;
constexpr double kHour = 1.0 / 24.0;
// 12:00 UTC; the cameras record from 11:00, 10:00 and 09:00 until 13:00.
constexpr double kPosition = kJan15 + 0.5;
const double kFirst[3] = {kPosition - kHour, kPosition - 2 * kHour, kPosition - 3 * kHour};
constexpr double kLast = kPosition + kHour;

const QColor kNoRecording(0x20, 0x20, 0x20);
const QColor kRecorded[2] = {QColor(0x30, 0x30, 0x30), QColor(0x34, 0x34, 0x34)};

// A small green JPEG answer to an image request, at the moment asked for, with the camera's privacy mask
// when one is given.
std::vector<uint8_t> imageReply(double time, const std::string& mask)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(0x00, 0xC0, 0x40));
    const std::string jpeg = timeline_test::jpegBytes(image);
    std::string record(22, '\0');
    const int32_t type = 0;
    const auto size = static_cast<uint32_t>(jpeg.size());
    std::memcpy(&record[0], &time, 8);
    std::memcpy(&record[14], &type, 4);
    std::memcpy(&record[18], &size, 4);
    record += jpeg;
    TNVPacket packet(0x40030119);
    packet.addField(0x4003011B, record.data(), static_cast<int32_t>(record.size()), NVKind::Field);
    if (!mask.empty()) {
        packet.addField(0x40110182, mask.data(), static_cast<int32_t>(mask.size()), NVKind::Field);
    }
    return NvRecordingServer::packetBytes(packet);
}

TDeviceSettings* camera(int id, const std::string& name)
{
    auto* record = new TDeviceSettings();
    record->serverId = kServer;
    record->id->setValue(id);
    record->CameraName->setText(name);
    record->LocationName->setText("Yard");
    record->CameraUid->setText("uid-" + std::to_string(id));
    return record;
}

class TimelinePanel_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets_test::app();
        ASSERT_TRUE(standIn.start(posts, 1));
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(standIn.session.get());
        }
        // Every image request is answered with a picture at the asked moment.
        standIn.server.respond(kImageRequest, [this](const NvRecordingServer::ReceivedPacket& received) {
            const TNVPacket packet = received.packet();
            double time = 0;
            if (packet.items().size() >= 2) {
                std::memcpy(&time, packet.items()[1].data, 8);
            }
            std::lock_guard<std::mutex> lock(mutex);
            return std::vector<NvRecordingServer::Answer>{
                {NvRecordingServer::Channel::Command, imageReply(time, privacyMask)}};
        });
        // The ranges of devices 5, 6 and 7, pushed by the server as it does after a recording change.
        TNVPacket ranges(0x40010140);
        for (int index = 0; index < 3; ++index) {
            RecordingServerLink::addInt(ranges, 0x40110151, 5 + index);
            RecordingServerLink::addDouble(ranges, 0x40010002, kFirst[index]);
            RecordingServerLink::addDouble(ranges, 0x40010002, kLast);
            RecordingServerLink::addUInt64(ranges, 0x400102CD, 1);
            RecordingServerLink::addUInt64(ranges, 0x400102CE, 2);
            RecordingServerLink::addUInt64(ranges, 0x400102CF, 3);
        }
        standIn.server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(ranges));
        ASSERT_TRUE(posts.waitFor(43));
        devices.add(camera(5, "Gate"));
        devices.add(camera(6, "Dock"));
        devices.add(camera(7, "Hall"));
    }
    void TearDown() override
    {
        panel.reset();
        standIn.session->Connection().Stop();
    }

    // A panel bound to the stand-in; the loader's results are counted (with the thread they ran on) before
    // the panel stores them.
    void makePanel(bool liftPrivacyMask = false)
    {
        panel = std::make_unique<TfoViewerPanelTimeline>();
        auto store = panel->loader().imageLoaded;
        panel->loader().imageLoaded = [this, store](uint64_t server, int32_t device, double time,
                                                    std::unique_ptr<TRyxMemoryStream>& image) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            store(server, device, time, image);
            std::lock_guard<std::mutex> lock(mutex);
            threads.emplace_back(name);
        };
        OperatorRights rights("", "", 0);
        rights.playbackControl = true;
        rights.liftPrivacyMask = liftPrivacyMask;
        panel->setSettings(rights);
        panel->setServerList(&servers);
        panel->setDeviceList(&devices);
    }
    // The UI thread keeps painting (which asks for the pictures) while it waits.
    bool waitForLoaded(size_t count)
    {
        return QTest::qWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return threads.size() >= count;
            },
            20000);
    }
    TimelineViewState& rows() { return const_cast<TimelineViewState&>(panel->timelineState()); }
    QWidget* surface() { return panel->cameraDetailView().findChild<QWidget*>(QStringLiteral("cameraTime")); }

    widgets_test::ScopedTimeZone zone{"Europe/Berlin"};
    PostRecorder posts;
    StandInSession standIn{"4242"};
    TKovaServerList servers{false};
    TDeviceSettingsList devices{true, true};
    std::unique_ptr<TfoViewerPanelTimeline> panel;
    std::mutex mutex;
    // Guarded by mutex: the loader results' threads, and the mask the stand-in sends with each picture.
    std::vector<std::string> threads;
    std::string privacyMask;
};

TEST_F(TimelinePanel_peer, RowsAndRangeFollowTheServersRecordings)
{
    makePanel();
    const TimelineViewState& state = panel->timelineState();
    ASSERT_EQ(state.cameras.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(state.cameras[index].serverId, kServer);
        EXPECT_EQ(state.cameras[index].deviceId, 5 + index);
        EXPECT_DOUBLE_EQ(state.cameras[index].firstRecordingDateTime.value(), kFirst[index]);
    }
    EXPECT_EQ(state.cameras[1].name, "Dock");
    EXPECT_EQ(state.cameras[1].secondSearchText, "yard");
    EXPECT_DOUBLE_EQ(state.rangeStart, kFirst[2]);
    EXPECT_DOUBLE_EQ(state.rangeEnd, kLast);
    // A camera the server has no range for starts now.
    devices.add(camera(9, "Roof"));
    const double before = kova::TDateTime::nowUtc().value();
    panel->setDeviceList(&devices);
    EXPECT_GE(state.cameras[3].firstRecordingDateTime.value(), before);
}

TEST_F(TimelinePanel_peer, RowsDrawnFromTheirFirstRecordingWithThumbnailsOfTheOpenRow)
{
    makePanel();
    panel->repaintTimer().stop();  // the test ticks
    panel->resize(1100, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->applyPlaybackDateTime(kova::TDateTime(kPosition));
    panel->setExportRange(1, kPosition - 0.5 * kHour, kPosition + 0.25 * kHour);
    rows().cameras[2].showThumbnails = true;
    panel->refresh();

    // Until the loader delivered pictures and a tick repainted them: the stand-in's green shows in the open row.
    ASSERT_TRUE(waitForLoaded(1));
    const int width = surface()->width();
    const auto hasThumbnail = [&](const QImage& pixels) {
        for (int x = 0; x < width; x += 2) {
            const QColor colour = timeline_test::probe(pixels, surface(), x, 60 + 60);
            if (colour.green() > 0x90 && colour.red() < 0x40) {
                return true;
            }
        }
        return false;
    };
    QImage pixels;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            panel->systemTimerTick();
            pixels = widgets_test::grabWindowPixels(*surface());
            return hasThumbnail(pixels);
        },
        20000))
        << "no thumbnail in the open row";
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& thread : threads) {
            EXPECT_EQ(thread, "PlaybackImageLo");  // the OS keeps 15 bytes of the name
        }
    }
    timeline_test::saveViewerScreenshot(widgets_test::grabWindowPixels(*panel), "timeline_panel_three_cameras");

    // Where the table puts each row's first recorded moment: the first column whose left edge is past it.
    const TimelinePixelTable& table = panel->pixelTable();
    for (int index = 0; index < 2; ++index) {
        int boundary = -1;
        for (int x = 0; x < width; ++x) {
            if (table.value(x + kTimelineMargin, kTimelineColumnLeft) >= kFirst[index]) {
                boundary = x;
                break;
            }
        }
        ASSERT_GT(boundary, 3) << index;
        const int y = index * 30 + 14;
        EXPECT_EQ(timeline_test::probe(pixels, surface(), boundary - 3, y), kNoRecording) << index;
        EXPECT_EQ(timeline_test::probe(pixels, surface(), boundary + 3, y), kRecorded[index]) << index;
    }
    EXPECT_GE(standIn.server.received(kImageRequest).size(), 1u);
}

// The server sends the camera's privacy mask with every picture, and the client draws it in unless the
// operator may see behind it ("LiftPrivacyMask"): the loader's thumbnails, and the detail view's event
// pictures, follow the right.
TEST_F(TimelinePanel_peer, ThumbnailsShowThePrivacyMaskUnlessTheRightLiftsIt)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Covers the whole picture in red.
        privacyMask = "<blur><frame HowToBlur=\"color\" blurRadius=\"0\"><svg viewBox=\"0 0 160 90\">"
                      "<polygon points=\"0,0 160,0 160,90 0,90\" style=\"fill:rgb(255,0,0)\" "
                      "stroke=\"rgb(255,0,0)\"/></svg></frame></blur>";
    }
    const struct {
        bool lifted;
        QColor centre;
    } cases[] = {{false, QColor(0xFF, 0x00, 0x00)}, {true, QColor(0x00, 0xC0, 0x40)}};
    for (const auto& c : cases) {
        makePanel(c.lifted);
        EXPECT_EQ(panel->loader().withoutPrivacyMask.load(), c.lifted);
        EXPECT_EQ(panel->cameraDetailView().unmaskedPictures(), c.lifted);
        const size_t before = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return threads.size();
        }();
        TRyxMemoryStream picture;
        panel->imageCache().get(kServer, 6, kPosition, kPosition + kSecond, picture);
        EXPECT_EQ(picture.size(), 0u) << "not cached yet: asked for";
        ASSERT_TRUE(waitForLoaded(before + 1)) << c.lifted;
        panel->imageCache().get(kServer, 6, kPosition, kPosition + kSecond, picture);
        ASSERT_GT(picture.size(), 0u) << c.lifted;
        const QImage thumbnail = QImage::fromData(reinterpret_cast<const uchar*>(picture.memory()),
                                                  static_cast<int>(picture.size()), "JPEG");
        ASSERT_EQ(thumbnail.width(), 160) << c.lifted;
        const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
        // JPEG keeps colours within a few steps.
        EXPECT_NEAR(centre.red(), c.centre.red(), 24) << c.lifted;
        EXPECT_NEAR(centre.green(), c.centre.green(), 24) << c.lifted;
        EXPECT_NEAR(centre.blue(), c.centre.blue(), 24) << c.lifted;
        panel.reset();
    }
}

// Loader results keep arriving while the rows scroll, the panel hides and shows again and finally goes.
TEST_F(TimelinePanel_peer, LoaderResultsWhileScrollingHidingAndDestroying)
{
    makePanel();
    panel->resize(900, 300);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->setVerticalScrollRange(300, 30);
    const auto loaded = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return threads.size();
    };
    // Each round asks for five new pictures, scrolls (which drops what is still queued), ticks and hides or
    // shows the panel, until several results came in between the rounds.
    int round = 0;
    const bool arrived = QTest::qWaitFor(
        [&] {
            for (int index = 0; index < 5; ++index) {
                const double time = kPosition - (round * 5 + index) * 10 * kSecond;
                TRyxMemoryStream picture;
                panel->imageCache().get(kServer, 5 + index % 3, time, time + kSecond, picture);
            }
            panel->setVerticalScrollValue(round % 2 == 0 ? 30 : 0);
            panel->systemTimerTick();
            if (round % 7 == 3) {
                panel->setVisible(!panel->isVisible());
            }
            ++round;
            return round >= 20 && loaded() >= 3;
        },
        20000);
    ASSERT_TRUE(arrived) << "results: " << loaded() << " after " << round << " rounds";
    // Requests are still queued: the destructor stops and joins the loader before the cache goes.
    for (int index = 0; index < 5; ++index) {
        TRyxMemoryStream picture;
        panel->imageCache().get(kServer, 5, kPosition - (index + 1) * kHour, kPosition - index * kHour, picture);
    }
    panel.reset();
    EXPECT_GE(standIn.server.received(kImageRequest).size(), 3u);
}

}  // namespace timeline_panel_peer_test
