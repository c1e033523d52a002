// The object-counting page end to end over a real viewer: the recording-server stand-in plays a camera with
// counting switched on and no counter yet, and streams an ffmpeg clip of a still picture to a real session
// logged in at it. The page shows the camera's live picture through the client media service; the
// threshold set in the page makes the rule set "default", a zone and a line are added with the tools and
// the line's end dragged with the mouse over the live picture. Saving sends the rule sets, then the
// settings with the threshold as a fraction; a new page reads them back. Replies reach the page as the
// camera setup hands them on, past "server" and "devices", with the session's server. The window is kept as
// a picture (build/screenshots/setup/dorsk.png) and checked away from the counters against ffmpeg's decode.
#include "client/setup/analytics/dorsk/dorsk_ctrl.h"
#include "client/setup/analytics/dorsk/dorsk_view.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/video/video_widget.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/setup_analytics/analytics_road_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_dorsk_view.h"

#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace dorsk_road_test {

using vexor::test::CameraAnalytics;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaPoints;
namespace link = vms_common::kova_core_client;

constexpr uint64_t kDorskRoadServer = 25;
constexpr int32_t kDorskRoadCamera = 8;

class DorskRoad_peer : public analytics_road::AnalyticsRoadFixture {
protected:
    DorskRoad_peer() : AnalyticsRoadFixture(kDorskRoadServer, kDorskRoadCamera) {}

    void TearDown() override
    {
        poster.route = nullptr;
        pages.clear();
        AnalyticsRoadFixture::TearDown();
    }

    // Counting on, nothing to count yet.
    void storeDocuments() override
    {
        vms_common::kova_core::DorskSettings settings;
        settings.enabled = true;
        settings.threshold = 30;
        camera->store("dorsk", "settings", vms_common::kova_core::VcaXmlConverter().writeDorskSettings(settings));
    }

    // As the camera setup hands the cameras' replies on: past "server" and "devices", those of the counting
    // kind to every page, with the session's server.
    void route(link::RestPacketObject& reply) override
    {
        for (auto& page : pages) {
            vms_common::network::HttpRequestPayload& payload = *reply.payload;
            payload.setReadIndex(0);
            if (payload.nextPathSegment() != "server" || payload.nextPathSegment() != "devices" ||
                payload.hasPathSegment("vca") || !payload.hasPathSegment("dorsk")) {
                continue;
            }
            page->replies += page->ctrl.handleRestMessage(reply.server->ServerId(), payload) ? 1 : 0;
        }
    }

    struct Page {
        QWidget window;
        DorskCtrl ctrl;
        int replies = 0;
    };
    // A counting page in a window of its own; with video, its preview shows the camera's live picture.
    Page& openPage(bool withVideo)
    {
        pages.push_back(std::make_unique<Page>());
        Page& page = *pages.back();
        page.window.setLayout(new QVBoxLayout);
        page.window.layout()->setContentsMargins(0, 0, 0, 0);
        page.window.resize(900, 640);
        page.ctrl.sender.serverList = servers.get();
        if (withVideo) {
            page.ctrl.mediaService = service;
        }
        page.ctrl.init(&page.window, false);
        page.ctrl.view()->setDorskSupported(true);
        return page;
    }

    std::vector<std::unique_ptr<Page>> pages;
};

TEST_F(DorskRoad_peer, AZoneAndALineDrawnOverTheLivePictureAreSavedAndReadBack)
{
    Page& first = openPage(true);
    DorskCtrl& ctrl = first.ctrl;
    DorskView& view = *ctrl.view();
    TfoViewerPanelVca* preview = view.previewPanel();
    first.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first.window));
    ctrl.setDevice(kDorskRoadServer, kDorskRoadCamera, true);
    reportCameraNormal(*preview);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(poster.runUntil([&] { return first.replies == 2; }));
    EXPECT_TRUE(ctrl.objectSettings().enabled);
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    streamUntilDrawn(preview);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(poster.runUntil([&] { return view.videoAvailable && view.form().toolbar->isEnabled(); }));

    // The first setting makes the rule set; the tools add a zone and a line, the line selected.
    view.form().sbThreshold->setValue(46);
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(ctrl.ruleSets().items[0].name, "default");
    EXPECT_EQ(ctrl.ruleSets().items[0].ruleSetType, "dorsk");
    ASSERT_TRUE(view.form().pbAdd->isEnabled());
    QTest::mouseClick(view.form().pbAdd, Qt::LeftButton);
    QTest::mouseClick(view.form().pbAddLine, Qt::LeftButton);
    const PelmarVcaModel* rules = ctrl.ruleSets().currentItem();
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->counters.size(), 2u);
    EXPECT_EQ(rules->counters[0].shapeType, "Zone");
    EXPECT_EQ(rules->counters[1].shapeType, "Line");
    EXPECT_EQ(rules->selectedIndex, 1);
    streamPainted(preview->videoWidget(), 4);
    ASSERT_FALSE(HasFatalFailure());

    // The line's second end dragged by 30 x 20 points over the live picture.
    const VcaPoints added = rules->counters[1].points;
    ASSERT_EQ(added.size(), 2u);
    VideoWidget* video = preview->videoWidget();
    const double ratio = video->devicePixelRatioF();
    const QSize size = preview->drawingSize();
    const QPoint origin = preview->drawingOrigin();
    const QPoint end((origin.x() + qRound(added[1].x / 10000.0 * size.width())) / ratio,
                     (origin.y() + qRound(added[1].y / 10000.0 * size.height())) / ratio);
    QTest::mousePress(video, Qt::LeftButton, Qt::NoModifier, end);
    for (int step = 1; step <= 3; ++step) {
        widgets_test::move(video, end + QPoint(10 * step, 7 * step - (step == 3 ? 1 : 0)), Qt::LeftButton);
    }
    QTest::mouseRelease(video, Qt::LeftButton, Qt::NoModifier, end + QPoint(30, 20));
    rules = ctrl.ruleSets().currentItem();
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->counters.size(), 2u);
    const VcaPoints moved = rules->counters[1].points;
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NEAR(moved[1].x, added[1].x + 30 * 10000.0 / (size.width() / ratio), 40);
    EXPECT_NEAR(moved[1].y, added[1].y + 20 * 10000.0 / (size.height() / ratio), 40);
    EXPECT_NEAR(moved[0].x, added[0].x, 20);
    EXPECT_NEAR(moved[0].y, added[0].y, 20);
    const VcaPoints zone = rules->counters[0].points;

    // The page as a person sees it: away from the counters (the picture's left quarter), the live picture
    // as ffmpeg decodes it.
    streamPainted(video, 4);
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = widgets_test::grabWindowPixels(*video);
    const QImage whole = widgets_test::grabWindowPixels(first.window);
    const std::string variant = QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio));
    EXPECT_FALSE(
        widgets_test::saveScreenshot(whole, variant == "xcb_x1" ? "dorsk" : "dorsk_" + variant, "setup").empty());
    const QSize drawn = preview->drawingSize();
    const std::string expected = decodedAt(drawn);
    ASSERT_EQ(expected.size(), static_cast<size_t>(drawn.width()) * drawn.height() * 3);
    int32_t leftmost = 10000;
    for (const VcaPoints* points : {&zone, &moved}) {
        for (const auto& point : *points) {
            leftmost = std::min(leftmost, point.x);
        }
    }
    const int right = std::min(drawn.width() / 4, int(leftmost / 10000.0 * drawn.width() - 24 * ratio));
    ASSERT_GT(right, 20);
    std::array<double, 3> sums{0, 0, 0};
    int counted = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < right; ++x) {
            const QRgb pixel = shown.pixel(preview->drawingOrigin().x() + x, preview->drawingOrigin().y() + y);
            const size_t at = (static_cast<size_t>(y) * drawn.width() + x) * 3;
            sums[0] += std::abs(qBlue(pixel) - static_cast<uint8_t>(expected[at]));
            sums[1] += std::abs(qGreen(pixel) - static_cast<uint8_t>(expected[at + 1]));
            sums[2] += std::abs(qRed(pixel) - static_cast<uint8_t>(expected[at + 2]));
            ++counted;
        }
    }
    ASSERT_GT(counted, 2000);
    for (double sum : sums) {
        EXPECT_LE(sum / counted, 3.0) << sums[0] / counted << " " << sums[1] / counted << " " << sums[2] / counted;
    }

    // Saved: the rule sets (one rule per counter), then the settings with the threshold as a fraction.
    const size_t before = camera->requests().size();
    ctrl.saveRuleSets();
    ASSERT_TRUE(camera->waitForRequests(before + 2, std::chrono::seconds(20)));
    const auto sent = camera->requests();
    const std::string path = "server/devices/" + std::to_string(kDorskRoadCamera) + "/dorsk/object/";
    EXPECT_EQ(sent[before].method, "PUT");
    EXPECT_EQ(sent[before].path, path + "rulesets");
    EXPECT_EQ(sent[before + 1].method, "PUT");
    EXPECT_EQ(sent[before + 1].path, path + "settings");
    // The list holds the one rule set as a document of its own.
    pugi::xml_document list;
    ASSERT_TRUE(list.load_string(camera->stored("dorsk", "rulesets").c_str()));
    ASSERT_STREQ(list.document_element().name(), "rulesets");
    int ruleSetCount = 0;
    for (pugi::xml_node item = list.document_element().child("ruleset"); item; item = item.next_sibling("ruleset")) {
        ++ruleSetCount;
    }
    ASSERT_EQ(ruleSetCount, 1);
    pugi::xml_document ruleSet;
    ASSERT_TRUE(ruleSet.load_string(list.document_element().child("ruleset").text().get()));
    const pugi::xml_node root = ruleSet.document_element();
    EXPECT_STREQ(root.name(), "settings");
    EXPECT_STREQ(root.child_value("version"), "1");
    EXPECT_STREQ(root.child_value("name"), "default");
    int ruleCount = 0;
    for (pugi::xml_node rule = root.child("rules").child("rule"); rule; rule = rule.next_sibling("rule")) {
        ++ruleCount;
    }
    EXPECT_EQ(ruleCount, 2);
    pugi::xml_document settings;
    ASSERT_TRUE(settings.load_string(camera->stored("dorsk", "settings").c_str()));
    EXPECT_NEAR(std::strtod(settings.document_element().child_value("threshold"), nullptr), 0.46, 1e-9)
        << camera->stored("dorsk", "settings");

    // A new page reads back both counters with the moved end, and the threshold.
    Page& second = openPage(false);
    second.ctrl.setDevice(kDorskRoadServer, kDorskRoadCamera, true);
    ASSERT_TRUE(poster.runUntil([&] { return second.replies == 2; }));
    ASSERT_EQ(second.ctrl.ruleSets().items.size(), 1u);
    const PelmarVcaModel& back = second.ctrl.ruleSets().items[0];
    EXPECT_EQ(back.name, "default");
    ASSERT_EQ(back.counters.size(), 2u);
    EXPECT_EQ(back.counters[0].shapeType, "Zone");
    EXPECT_EQ(back.counters[0].points, zone);
    EXPECT_EQ(back.counters[1].shapeType, "Line");
    EXPECT_EQ(back.counters[1].points, moved);
    EXPECT_NEAR(second.ctrl.objectSettings().threshold, 46.0f, 0.01f);
    EXPECT_EQ(second.ctrl.view()->form().sbThreshold->value(), 46);
}

}  // namespace dorsk_road_test
