// The analytics rule-set editor end to end: the recording-server stand-in plays a camera with analytics
// (its stored settings and rule sets) and streams an ffmpeg clip of a still picture to a real session logged
// in at it. The editor loads the stored rule sets, a zone is added with the tool button and one corner dragged
// with the mouse over the live picture, and the save sends PUT "rulesets" then PUT "settings", which the
// camera stores; a new editor reloads them with the moved corner. The search tab's dialog reloads on Cancel
// and writes on Save. Replies reach the controllers as the main controller hands them on: posted by the
// session's thread, taken on the test's thread with "server" and "devices" read off their path. The window,
// styled with resources/kova.css, is kept as a picture and checked inside the new zone (the decoded picture
// blended with the zone's colour) and at the checked kind button.
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/setup/analytics/vca/vca_edit_dialog.h"
#include "client/setup/analytics/vca/vca_rule_sets_view.h"
#include "client/setup/analytics/vca/vca_settings_view.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "common/model/environment/client_environment.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/common/client_style_sheet.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/setup_analytics/analytics_road_support.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_pelmar_vca_view.h"
#include "ui_vca_edit_dialog.h"
#include "ui_vca_rule_sets_view.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vca_editor_road_test {

using vexor::test::CameraAnalytics;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using vms_common::kova_core::VcaXmlConverter;
using VcaRoadList = ryx::mvc::Model<PelmarVcaModel>;
namespace status = vms_common::kova_core_client::status;
namespace link = vms_common::kova_core_client;

constexpr uint64_t kVcaRoadServer = 21;
constexpr int32_t kVcaRoadCamera = 4;
constexpr int kVcaRoadFrames = 25;

// The UI thread's side of the engine's main-thread calls and of the session's reply posts (the media
// service's posted functions are not run).
using VcaRoadPoster = analytics_road::AnalyticsRoadPoster;

std::vector<uint8_t> vcaRoadPicture(const vms_common::graphics::TVideoDataStream& frame, int index)
{
    return analytics_road::analyticsRoadPicture(frame, kVcaRoadCamera, index);
}

QString vcaRoadStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

class VcaEditorRoad_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        const QString sheet = vcaRoadStyleSheet();
        ASSERT_FALSE(sheet.isEmpty());
        qApp->setStyleSheet(sheet);
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode = true;

        ffmpeg = vexor::test::findProgram("ffmpeg");
        ASSERT_FALSE(ffmpeg.empty());
        clip = vexor::test::media::ffmpegFile(ffmpeg, "vca_editor_320x240.h264",
                                              {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=1", "-vf", "fps=25",
                                               "-frames:v", std::to_string(kVcaRoadFrames), "-c:v", "libx264", "-g",
                                               "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(clip.empty());
        frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        ASSERT_EQ(frames.size(), static_cast<size_t>(kVcaRoadFrames));

        status::StatusList::get(status::kServerConnectionStatusType)
            .set(std::to_string(kVcaRoadServer), kova::kServerOk, 15);
        server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        recordingLink = std::make_unique<RecordingServerLink>(*server);
        recordingLink->state.uniqueId = std::to_string(kVcaRoadServer);
        recordingLink->state.cameras = {{kVcaRoadCamera, "Yard camera", "10.0.0.4", false}};
        recordingLink->answerStartupRequests();
        camera = std::make_unique<CameraAnalytics>(*server, kVcaRoadCamera);
        storeCameraConfiguration();

        servers = std::make_unique<link::TKovaServerList>(std::make_unique<link::ClientServerMessageHandler>());
        std::unique_ptr<link::TKovaServer> owned = vexor::test::makeLinkSession(*server);
        session = owned.get();
        servers->AddServer(owned.release());
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        for (unsigned request :
             {link::KovaServerCommands::StartupServerSettings, link::KovaServerCommands::StartupDeviceList}) {
            session->Commands().SendStartupRequest(request);
        }
        requests = std::make_unique<link::RemoteServersRequestService>(*servers);
        ASSERT_TRUE(poster.runUntil([&] { return requests->hasDevice(kVcaRoadServer, kVcaRoadCamera); }));
        ASSERT_EQ(session->ServerId(), kVcaRoadServer);
        engine = std::make_unique<link::ClientEngine>(3);
        service = std::make_shared<link::ClientMediaService>(*engine, 0, *requests);
        poster.route = [this](link::RestPacketObject& reply) { route(reply); };
    }

    void TearDown() override
    {
        poster.route = nullptr;
        editors.clear();
        service.reset();
        engine.reset();
        requests.reset();
        if (servers) {
            servers->StopAll();
        }
        servers.reset();
        qApp->setStyleSheet(QString());
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false;
    }

    // The camera's analytics on, rule set "Exit" (lines) active, "Entrance" (zones, none yet) beside it.
    void storeCameraConfiguration()
    {
        VcaRoadList list;
        list.add(vca_editor_test::namedRuleSet("Exit", "line"));
        list.items[0].setLineCount(1, false);
        list.add(vca_editor_test::namedRuleSet("Entrance", "zone"));
        storedFiles = {list.items[0].fileName, list.items[1].fileName};
        PelmarVcaSettings settings;
        settings.enabled = true;
        settings.activeRuleSet = list.items[0].fileName;
        camera->store("vca", "rulesets", converter.writeRuleSets(list));
        camera->store("vca", "settings", converter.writeVcaSettings(settings));
    }

    // As the owners route replies: only those of the analytics kind, to every editor.
    void route(link::RestPacketObject& reply)
    {
        for (PelmarVcaCtrl* editor : routed) {
            vms_common::network::HttpRequestPayload& payload = *reply.payload;
            payload.setReadIndex(0);
            if (payload.nextPathSegment() != "server" || payload.nextPathSegment() != "devices") {
                continue;
            }
            editor->handleRestMessage(reply.server->ServerId(), payload);
        }
    }

    struct Editor {
        PelmarVcaCtrl ctrl;
        QWidget window;
    };
    // An editor of the setup tab in a window of its own, bound to the camera and loading it.
    Editor& openEditor(bool withVideo)
    {
        editors.push_back(std::make_unique<Editor>());
        Editor& editor = *editors.back();
        editor.window.setLayout(new QVBoxLayout);
        editor.window.layout()->setContentsMargins(0, 0, 0, 0);
        editor.window.resize(900, 640);
        editor.ctrl.sender.serverList = servers.get();
        if (withVideo) {
            editor.ctrl.mediaService = service;
        }
        editor.ctrl.init(&editor.window, false);
        routed.push_back(&editor.ctrl);
        editor.ctrl.setDevice(kVcaRoadServer, kVcaRoadCamera, true);
        return editor;
    }
    bool loaded(PelmarVcaCtrl& ctrl)
    {
        return poster.runUntil([&] { return ctrl.ruleSets().items.size() == 2 && ctrl.settings().enabled; });
    }
    PelmarVcaModel* ruleSetNamed(PelmarVcaCtrl& ctrl, const std::string& name)
    {
        const int index = ctrl.ruleSets().indexOfName(name);
        return index >= 0 ? &ctrl.ruleSets().items[size_t(index)] : nullptr;
    }

    // Pushes pictures until the panel's drawing is sized and a few more were painted with it.
    void streamUntilDrawn(TfoViewerPanelVca* panel, int afterSized = 6)
    {
        VideoWidget* video = panel->videoWidget();
        auto pushOne = [&] {
            server->push(NvRecordingServer::Channel::Stream,
                         vcaRoadPicture(*frames[static_cast<size_t>(pushed % kVcaRoadFrames)], pushed));
            ++pushed;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (panel->drawingSize().isEmpty() && std::chrono::steady_clock::now() < deadline) {
            const int painted = video->framePaintCount();
            pushOne();
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    poster.runQueued();
                    return video->framePaintCount() > painted;
                },
                2000));
            poster.runQueued();
        }
        ASSERT_FALSE(panel->drawingSize().isEmpty());
        for (int i = 0; i < afterSized; ++i) {
            const int painted = video->framePaintCount();
            pushOne();
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    poster.runQueued();
                    return video->framePaintCount() > painted;
                },
                5000));
        }
        poster.runQueued();
    }

    VcaRoadPoster poster;
    VcaXmlConverter converter;
    std::string ffmpeg;
    std::string clip;
    vexor::test::media::Frames frames;
    int pushed = 0;
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> recordingLink;
    std::unique_ptr<CameraAnalytics> camera;
    std::vector<std::string> storedFiles;
    std::unique_ptr<link::TKovaServerList> servers;
    link::TKovaServer* session = nullptr;  // Owned by the list.
    std::unique_ptr<link::RemoteServersRequestService> requests;
    std::unique_ptr<link::ClientEngine> engine;
    std::shared_ptr<link::ClientMediaService> service;
    std::vector<PelmarVcaCtrl*> routed;
    std::vector<std::unique_ptr<Editor>> editors;
};

TEST_F(VcaEditorRoad_peer, AZoneAddedAndDraggedOverTheLivePictureIsSavedAndReloaded)
{
    Editor& editor = openEditor(true);
    PelmarVcaCtrl& ctrl = editor.ctrl;
    editor.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.window));
    ASSERT_TRUE(loaded(ctrl));
    // The list shows the stored rule sets by name; the operator picks "Entrance" to edit.
    ASSERT_NE(ruleSetNamed(ctrl, "Exit"), nullptr);
    EXPECT_EQ(ruleSetNamed(ctrl, "Exit")->lines.size(), 1u);
    EXPECT_EQ(ctrl.settings().activeRuleSet, storedFiles[0]);
    PelmarVcaView& view = *ctrl.view();
    QComboBox* list = view.settingsView().ruleSetsView()->form().cbRuleSet;
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "Entrance");
    EXPECT_EQ(list->itemText(1), "Exit");
    list->setCurrentIndex(0);
    EXPECT_EQ(ctrl.currentRuleSetFileName(), storedFiles[1]);

    TfoViewerPanelVca* panel = view.previewPanel();
    ASSERT_TRUE(panel->viewer());
    status::StatusList::get(status::kDeviceStatusType)
        .set(panel->viewer()->cameraUid(), kova::kCameraNormal, status::kDeviceStatusType);
    streamUntilDrawn(panel);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(poster.runUntil([&] { return view.videoOk(); }));
    ASSERT_TRUE(view.form().toolbar->isEnabled());
    ASSERT_TRUE(view.form().pbAdd->isEnabled());

    // The zone tool adds the first zone of "Entrance" and selects it.
    QTest::mouseClick(view.form().pbAdd, Qt::LeftButton);
    PelmarVcaModel* entrance = ruleSetNamed(ctrl, "Entrance");
    ASSERT_NE(entrance, nullptr);
    ASSERT_EQ(entrance->zones.size(), 1u);
    EXPECT_EQ(entrance->selectedKind, "zone");
    streamUntilDrawn(panel, 4);

    const QSize size = panel->drawingSize();
    const QPoint origin = panel->drawingOrigin();
    VideoWidget* video = panel->videoWidget();
    const double ratio = video->devicePixelRatioF();
    const int w = size.width();
    const int h = size.height();
    const QImage shown = widgets_test::grabWindowPixels(*video);
    const QImage whole = widgets_test::grabWindowPixels(editor.window);
    const std::string variant = QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio));
    EXPECT_FALSE(
        widgets_test::saveScreenshot(whole, variant == "xcb_x1" ? "vca_editor" : "vca_editor_" + variant, "setup")
            .empty());

    // ffmpeg's decode of the picture, scaled bilinear to the drawing's size.
    vexor::test::TempDir folder;
    const std::string scaledFile = folder.file("scaled.bgr");
    ASSERT_EQ(vexor::test::media::runProgram(
                  ffmpeg, {"-v", "error", "-i", clip, "-vf",
                           "select=eq(n\\," + std::to_string(kVcaRoadFrames - 1) + "),scale=" + std::to_string(w) +
                               ":" + std::to_string(h) + ":flags=bilinear",
                           "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", scaledFile}),
              0);
    const std::string expected = vexor::test::readFile(scaledFile);
    ASSERT_EQ(expected.size(), static_cast<size_t>(w) * h * 3);
    // Inside the selected zone (between its first and third corner, away from its label and handles): the
    // picture blended with the zone's yellow at transparency 75.
    const vms_common::kova_core::VcaPoints added = entrance->zones[0].points;
    ASSERT_EQ(added.size(), 4u);
    const double left = added[0].x / 10000.0;
    const double top = added[0].y / 10000.0;
    const double right = added[2].x / 10000.0;
    const double bottom = added[2].y / 10000.0;
    const std::array<int, 3> yellow{0, 255, 255};  // blue, green, red
    std::array<double, 3> sums{0, 0, 0};
    int counted = 0;
    for (int y = int(top * h + 40 * ratio); y < int(bottom * h - 16 * ratio); y += 2) {
        for (int x = int(left * w + 16 * ratio); x < int(right * w - 16 * ratio); x += 2) {
            const QRgb pixel = shown.pixel(origin.x() + x, origin.y() + y);
            const std::array<int, 3> got{qBlue(pixel), qGreen(pixel), qRed(pixel)};
            const size_t at = (static_cast<size_t>(y) * w + x) * 3;
            for (size_t c = 0; c < 3; ++c) {
                const double picture = static_cast<uint8_t>(expected[at + c]);
                sums[c] += std::abs(got[c] - (yellow[c] + (picture - yellow[c]) * 0.75));
            }
            ++counted;
        }
    }
    ASSERT_GT(counted, 200);
    for (double sum : sums) {
        EXPECT_LE(sum / counted, 3.0) << sums[0] / counted << " " << sums[1] / counted << " " << sums[2] / counted;
    }
    // The checked kind button shows the pressed zone picture: its fill (194, 205, 35 at 110 of 255) over #222222.
    QPushButton* zones = view.form().pbVCAZones;
    ASSERT_TRUE(zones->isChecked());
    const QPoint centre = zones->mapTo(&editor.window, zones->rect().center());
    const QRgb button = whole.pixel(qRound(centre.x() * ratio), qRound(centre.y() * ratio));
    EXPECT_NEAR(qRed(button), 34 + (194 - 34) * 110.0 / 255, 16);
    EXPECT_NEAR(qGreen(button), 34 + (205 - 34) * 110.0 / 255, 16);
    EXPECT_NEAR(qBlue(button), 34 + (35 - 34) * 110.0 / 255, 16);

    // The zone's third corner dragged by 20 x 10 points.
    const QPoint corner((origin.x() + qRound(right * w)) / ratio, (origin.y() + qRound(bottom * h)) / ratio);
    QTest::mousePress(video, Qt::LeftButton, Qt::NoModifier, corner);
    for (int step = 1; step <= 4; ++step) {
        widgets_test::move(video, corner + QPoint(5 * step, 2 * step + step / 2), Qt::LeftButton);
    }
    QTest::mouseRelease(video, Qt::LeftButton, Qt::NoModifier, corner + QPoint(20, 10));
    entrance = ruleSetNamed(ctrl, "Entrance");
    const vms_common::kova_core::VcaPoints moved = entrance->zones[0].points;
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_NEAR(moved[2].x, added[2].x + 20 * 10000.0 / (w / ratio), 40);
    EXPECT_NEAR(moved[2].y, added[2].y + 10 * 10000.0 / (h / ratio), 40);
    // The corners that stayed went to pixels and back.
    EXPECT_NEAR(moved[0].x, added[0].x, 20);
    EXPECT_NEAR(moved[0].y, added[0].y, 20);

    // The camera setup's save: rule sets, then settings.
    const size_t before = camera->requests().size();
    ctrl.saveRuleSets();
    ASSERT_TRUE(camera->waitForRequests(before + 2, std::chrono::seconds(20)));
    const auto sent = camera->requests();
    EXPECT_EQ(sent[before].method, "PUT");
    EXPECT_EQ(sent[before].path, "server/devices/" + std::to_string(kVcaRoadCamera) + "/vca/object/rulesets");
    EXPECT_EQ(sent[before + 1].method, "PUT");
    EXPECT_EQ(sent[before + 1].path, "server/devices/" + std::to_string(kVcaRoadCamera) + "/vca/object/settings");

    // A new editor reads back the zone with its moved corner.
    Editor& second = openEditor(false);
    ASSERT_TRUE(loaded(second.ctrl));
    PelmarVcaModel* reread = ruleSetNamed(second.ctrl, "Entrance");
    ASSERT_NE(reread, nullptr);
    ASSERT_EQ(reread->zones.size(), 1u);
    EXPECT_EQ(reread->zones[0].points, moved);
    EXPECT_EQ(reread->fileName, storedFiles[1]);
    EXPECT_EQ(second.ctrl.settings().activeRuleSet, storedFiles[0]);
}

// Answers the open dialog: Save must be off, one zone is added, Save must be on; the dialog with the editor
// in its frame is kept as a picture (the editor's dark tool column at its left edge); then Save or Cancel.
void answerChange(PelmarVcaDialog& dialog, PelmarVcaCtrl& ctrl, bool save)
{
    vca_editor_test::answerNextModal([&dialog, &ctrl, save](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QPushButton* saveButton = dialog.form().btSave;
        EXPECT_FALSE(saveButton->isEnabled());
        EXPECT_TRUE(ctrl.addObject());
        EXPECT_TRUE(saveButton->isEnabled());
        if (save) {
            const double ratio = dialog.devicePixelRatioF();
            const std::string variant =
                QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio));
            // Below the title bar, at the left edge of the content frame: the editor's tool column, not the
            // black of the live picture beside it. A loaded X server may hand out the window before the
            // frame just painted has reached it (or before a late resize is laid out): the picture is taken
            // again until the column shows, for at most ten seconds.
            QImage picture;
            QRgb tools = 0;
            QRgb video = 0;
            QDeadlineTimer deadline(10000);
            do {
                QCoreApplication::processEvents();
                dialog.repaint();
                picture = widgets_test::grabWindowPixels(dialog);
                QWidget* toolbar = ctrl.view()->form().toolbar;
                const QPoint inTools = toolbar->mapTo(&dialog, QPoint(2, toolbar->height() - 4));
                tools = picture.pixel(qRound(inTools.x() * ratio), qRound(inTools.y() * ratio));
                QWidget* panel = ctrl.view()->form().wiPanel;
                const QPoint inPanel = panel->mapTo(&dialog, QPoint(12, panel->height() - 12));
                video = picture.pixel(qRound(inPanel.x() * ratio), qRound(inPanel.y() * ratio));
            } while (qGray(tools) <= qGray(video) + 20 && !deadline.hasExpired());
            EXPECT_FALSE(widgets_test::saveScreenshot(picture, "vca_edit_dialog_" + variant, "setup").empty());
            EXPECT_GT(qGray(tools), qGray(video) + 20) << qGray(tools) << " " << qGray(video);
        }
        (save ? dialog.form().btSave : dialog.form().btCancel)->click();
    });
}

TEST_F(VcaEditorRoad_peer, TheSearchDialogReloadsOnCancelAndWritesOnSave)
{
    vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false;
    PelmarVcaDialog dialog;
    PelmarVcaCtrl ctrl;
    ctrl.sender.serverList = servers.get();
    ctrl.init(dialog.contentWidget(), true);
    routed.push_back(&ctrl);
    ctrl.onChanged = [&] {
        if (dialog.isVisible()) {
            dialog.setSaveEnabled(true);
        }
    };
    ctrl.setDevice(kVcaRoadServer, kVcaRoadCamera, true);
    ASSERT_TRUE(loaded(ctrl));
    ctrl.selectRuleSet(storedFiles[1]);

    // Cancel: the change goes, the camera's configuration is read again.
    answerChange(dialog, ctrl, false);
    const size_t beforeCancel = camera->requests().size();
    ASSERT_FALSE(dialog.edit());
    EXPECT_EQ(ruleSetNamed(ctrl, "Entrance")->zones.size(), 1u);
    ctrl.reloadFromPanel();
    ASSERT_TRUE(camera->waitForRequests(beforeCancel + 2, std::chrono::seconds(20)));
    ASSERT_TRUE(poster.runUntil([&] {
        const PelmarVcaModel* entrance = ruleSetNamed(ctrl, "Entrance");
        return entrance != nullptr && entrance->zones.empty();
    }));
    EXPECT_EQ(camera->requests()[beforeCancel].method, "GET");

    // Save: written to the camera.
    ctrl.selectRuleSet(storedFiles[1]);
    answerChange(dialog, ctrl, true);
    ASSERT_TRUE(dialog.edit());
    const size_t beforeSave = camera->requests().size();
    ctrl.saveRuleSets();
    ASSERT_TRUE(camera->waitForRequests(beforeSave + 2, std::chrono::seconds(20)));
    VcaRoadList stored;
    converter.parseRuleSets(camera->stored("vca", "rulesets"), stored);
    const int index = stored.indexOfName("Entrance");
    ASSERT_GE(index, 0);
    EXPECT_EQ(stored.items[size_t(index)].zones.size(), 1u);
    routed.clear();
}

TEST_F(VcaEditorRoad_peer, ZeroIdsSendNothingAndABindingAsksForSettingsThenRuleSets)
{
    PelmarVcaCtrl ctrl;
    QWidget page;
    page.setLayout(new QVBoxLayout);
    ctrl.sender.serverList = servers.get();
    ctrl.init(&page, false);
    // None of these has a camera to write to or read from.
    ctrl.setDevice(0, kVcaRoadCamera, true);
    ctrl.setDevice(kVcaRoadServer, 0, true);
    ctrl.requestConfiguration(kVcaRoadServer, 0);
    ctrl.saveRuleSets();
    ctrl.reloadFromPanel();
    // Then a real binding: its two requests are the first the camera sees, on the one session.
    const size_t before = camera->requests().size();
    ctrl.setDevice(kVcaRoadServer, kVcaRoadCamera, true);
    ASSERT_TRUE(camera->waitForRequests(before + 2, std::chrono::seconds(20)));
    const auto sent = camera->requests();
    ASSERT_EQ(sent.size(), before + 2);
    const std::string path = "server/devices/" + std::to_string(kVcaRoadCamera) + "/vca/object/";
    EXPECT_EQ(sent[before].method, "GET");
    EXPECT_EQ(sent[before].path, path + "settings");
    EXPECT_EQ(sent[before + 1].method, "GET");
    EXPECT_EQ(sent[before + 1].path, path + "rulesets");
}

}  // namespace vca_editor_road_test
