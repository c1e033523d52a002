// The privacy-mask page end to end: the recording-server stand-in plays a camera that keeps its privacy-mask
// documents and streams an ffmpeg clip of a still picture to a real session logged in at it. The page's
// controller asks for the camera's settings before any picture has come, so the answer is parsed again by
// its retry once the preview shows the picture. A region added with the tool and a corner dragged with the
// mouse over the live picture is saved as a server-side document; the camera stores it and answers with
// it. Replies go on as the main controller hands them in setup mode: the session applies the answer to the
// camera's settings, the camera setup hands it to the page. A live panel of the same camera, with the
// privacy-mask flag of the layouts, then shows the region black, and the rest of the picture as ffmpeg
// decodes it (build/screenshots/setup/privacy.png).
#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"
#include "client/setup/analytics/privacy/privacy_mask_document.h"
#include "client/setup/analytics/privacy/privacy_mask_view.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/setup_analytics/analytics_road_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_privacy_mask_view.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QPolygonF>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace privacy_mask_road_test {

using vexor::test::CameraAnalytics;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using vms_common::kova_core::VcaPoints;
namespace link = vms_common::kova_core_client;

constexpr uint64_t kPrivacyRoadServer = 23;
constexpr int32_t kPrivacyRoadCamera = 6;
constexpr int32_t kPrivacyRoadMostRegions = 4;
// The live panel's OSD bar (default style: at the bottom) lies in its bottom rows; pictures are compared above.
constexpr int kPrivacyRoadBarRows = 40;

// The camera's masking as it starts: on, on the server, opaque, a screen of 10000 x 10000, no region yet.
std::string privacyRoadStartDocument()
{
    PelmarVcaSettings settings;
    settings.enabled = true;
    settings.privacyMaskType = "server";
    settings.howToBlur = "color";
    PelmarVcaModel none;
    none.ruleSetType = "privacymask";
    return PrivacyMaskDocument::write(settings, {none}, {10000, 10000, 0, 0}, kPrivacyRoadMostRegions).text;
}

// The polygon of editor points (0..10000) on a picture of the size, in its pixels.
QPolygonF privacyRoadPolygon(const VcaPoints& points, QSize size)
{
    QPolygonF polygon;
    for (const auto& point : points) {
        polygon << QPointF(point.x / 10000.0 * size.width(), point.y / 10000.0 * size.height());
    }
    return polygon;
}

class PrivacyMaskRoad_peer : public analytics_road::AnalyticsRoadFixture {
protected:
    PrivacyMaskRoad_peer() : AnalyticsRoadFixture(kPrivacyRoadServer, kPrivacyRoadCamera, "CameraType=Hikvision\n") {}

    void SetUp() override
    {
        AnalyticsRoadFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The session's own question for the camera's masks has been answered and applied.
        ASSERT_TRUE(poster.runUntil([&] { return sessionMaskEnabled(); }));

        window.setLayout(new QVBoxLayout);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.layout()->setSpacing(0);
        page = new QWidget(&window);
        page->setLayout(new QVBoxLayout);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        page->setFixedSize(900, 600);
        window.layout()->addWidget(page);
        live = new TfoViewerPanelLive(&window, service);
        live->name = "Gate";
        live->setFixedSize(642, 362);
        // The layouts hide privacy masks unless the operator may lift them.
        live->setViewerFlag(32, true);
        window.layout()->addWidget(live);
        window.move(0, 0);
    }

    void TearDown() override
    {
        poster.route = nullptr;
        privacy.reset();
        delete live;
        live = nullptr;
        delete page;
        page = nullptr;
        AnalyticsRoadFixture::TearDown();
    }

    void storeDocuments() override { camera->store("privacymask", "settings", privacyRoadStartDocument()); }

    bool sessionMaskEnabled()
    {
        return withSessionDevice([](vms_common::kova_core::TDeviceSettings& settings) {
            return settings.isPrivacyMaskEnabled() && !settings.isPrivacyMaskFailed();
        });
    }
    template <typename Check>
    bool withSessionDevice(Check check)
    {
        bool result = false;
        session->Lists().devices->lock();
        if (vms_common::kova_core::TDeviceSettings* device = session->Lists().devices->findById(kPrivacyRoadCamera)) {
            result = check(*device);
        }
        session->Lists().devices->unlock();
        return result;
    }

    // As the main controller hands the replies on in setup mode: the session takes a camera's new mask
    // settings, then the camera setup, past "server" and "devices", gives those of the privacy masks to
    // the page.
    void route(link::RestPacketObject& reply) override
    {
        vms_common::network::HttpRequestPayload& payload = *reply.payload;
        payload.setReadIndex(0);
        if (payload.nextPathSegment() != "server") {
            return;
        }
        reply.server->Dispatch().ApplyPrivacyMaskSettings(payload);
        if (payload.nextPathSegment() != "devices" || !privacy || payload.hasPathSegment("vca") ||
            payload.hasPathSegment("dorsk") || !payload.hasPathSegment("privacymask")) {
            return;
        }
        ++privacyReplies;
        lastHandled = privacy->handleReply(payload);
    }

    // The page's controller with the media service, in its frame of the window.
    void openPage()
    {
        privacy = std::make_unique<PrivacyMaskCtrl>();
        privacy->serverList = servers.get();
        privacy->mediaService = service;
        privacy->init(page, false);
    }

    QWidget window;
    QWidget* page = nullptr;  // Owned by the window.
    TfoViewerPanelLive* live = nullptr;  // Owned by the window.
    std::unique_ptr<PrivacyMaskCtrl> privacy;
    int privacyReplies = 0;
    bool lastHandled = false;
};

TEST_F(PrivacyMaskRoad_peer, ARegionDrawnAndSavedIsMaskedInALivePanelOfTheCamera)
{
    openPage();
    PrivacyMaskView& view = *privacy->view();
    TfoViewerPanelVca* preview = view.previewPanel();
    const size_t askedBefore = camera->requests().size();
    privacy->setDevice(kPrivacyRoadServer, kPrivacyRoadCamera, true);
    live->setDeviceId(kPrivacyRoadServer, kPrivacyRoadCamera);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(preview->viewer());
    ASSERT_TRUE(live->viewer());
    reportCameraNormal(*live);

    // The camera answers the page's question before any picture: the answer waits for the retry.
    ASSERT_TRUE(camera->waitForRequests(askedBefore + 1, std::chrono::seconds(20)));
    EXPECT_EQ(camera->requests()[askedBefore].method, "GET");
    EXPECT_EQ(camera->requests()[askedBefore].path,
              "server/devices/" + std::to_string(kPrivacyRoadCamera) + "/privacymask/object/settings");
    ASSERT_TRUE(poster.runUntil([&] { return privacyReplies == 1; }));
    EXPECT_FALSE(lastHandled);
    EXPECT_EQ(privacy->retryCount(), 1);
    EXPECT_TRUE(privacy->retryTimer().isActive());
    EXPECT_TRUE(privacy->ruleSets().items.empty());
    EXPECT_EQ(privacy->maxRegionCount(), 0);

    // Once the preview shows the picture, the retry reads the answer.
    streamUntilDrawn(preview);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(poster.runUntil([&] { return !privacy->ruleSets().items.empty(); }))
        << "the retry did not read the answer (" << privacy->retryCount() << " retries)";
    EXPECT_EQ(privacyReplies, 1);
    EXPECT_EQ(privacy->maxRegionCount(), kPrivacyRoadMostRegions);
    EXPECT_EQ(privacy->settings().privacyMaskType, "server");
    ASSERT_TRUE(poster.runUntil([&] { return view.videoAvailable && view.form().pbAdd->isEnabled(); }));

    // The tool adds a region, written at once; the camera's answer is read and selects it on the camera.
    QTest::mouseClick(view.form().pbAdd, Qt::LeftButton);
    ASSERT_TRUE(poster.runUntil([&] { return privacyReplies == 2; }));
    ASSERT_EQ(privacy->ruleSets().items.size(), 1u);
    const PelmarVcaModel* regions = privacy->ruleSets().currentItem();
    ASSERT_NE(regions, nullptr);
    ASSERT_EQ(regions->privacyMasks.size(), 1u);
    EXPECT_EQ(regions->selectedIndex, 0);
    const int32_t regionId = regions->privacyMasks[0].id;
    EXPECT_EQ(regions->privacyMasks[0].name, "Privacy Mask " + std::to_string(regionId));
    ASSERT_TRUE(poster.runUntil([&] { return !camera->stored("privacymask", "select").empty(); }));
    EXPECT_EQ(camera->stored("privacymask", "select"), PrivacyMaskDocument::writeSelect(regionId));
    streamPainted(preview->videoWidget(), 4);
    ASSERT_FALSE(HasFatalFailure());

    // The region's third corner dragged by 40 x 30 points over the preview's picture.
    const VcaPoints added = regions->privacyMasks[0].points;
    ASSERT_EQ(added.size(), 4u);
    VideoWidget* video = preview->videoWidget();
    const double ratio = video->devicePixelRatioF();
    const QSize size = preview->drawingSize();
    const QPoint origin = preview->drawingOrigin();
    const QPoint corner((origin.x() + qRound(added[2].x / 10000.0 * size.width())) / ratio,
                        (origin.y() + qRound(added[2].y / 10000.0 * size.height())) / ratio);
    QTest::mousePress(video, Qt::LeftButton, Qt::NoModifier, corner);
    for (int step = 1; step <= 4; ++step) {
        widgets_test::move(video, corner + QPoint(10 * step, 7 * step + step / 2), Qt::LeftButton);
    }
    QTest::mouseRelease(video, Qt::LeftButton, Qt::NoModifier, corner + QPoint(40, 30));
    regions = privacy->ruleSets().currentItem();
    ASSERT_NE(regions, nullptr);
    const VcaPoints moved = regions->privacyMasks[0].points;
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_NEAR(moved[2].x, added[2].x + 40 * 10000.0 / (size.width() / ratio), 40);
    EXPECT_NEAR(moved[2].y, added[2].y + 30 * 10000.0 / (size.height() / ratio), 40);
    EXPECT_EQ(regions->privacyMasks[0].status, "changed");

    // Saved: the whole document to the camera, which stores it and answers with it.
    const size_t savedBefore = camera->requests().size();
    const int repliesBefore = privacyReplies;
    ASSERT_TRUE(privacy->writeSettings());
    ASSERT_TRUE(camera->waitForRequests(savedBefore + 1, std::chrono::seconds(20)));
    const CameraAnalytics::Request save = camera->requests()[savedBefore];
    EXPECT_EQ(save.method, "PUT");
    EXPECT_EQ(save.path, "server/devices/" + std::to_string(kPrivacyRoadCamera) + "/privacymask/object/settings");
    EXPECT_EQ(save.contentType, "text/xml");
    PelmarVcaSettings storedSettings;
    PrivacyMaskGeometry storedGeometry;
    int32_t storedMost = 0;
    PelmarVcaModel stored;
    ASSERT_TRUE(PrivacyMaskDocument::read(camera->stored("privacymask", "settings"), storedSettings, storedGeometry,
                                          storedMost, stored));
    EXPECT_EQ(storedSettings.privacyMaskType, "server");
    EXPECT_EQ(storedGeometry.screenHeight, 10000);
    ASSERT_EQ(stored.privacyMasks.size(), 1u);
    EXPECT_EQ(stored.privacyMasks[0].points, moved);
    EXPECT_EQ(stored.privacyMasks[0].color, "#000000");
    ASSERT_TRUE(poster.runUntil([&] { return privacyReplies > repliesBefore; }));
    ASSERT_EQ(privacy->ruleSets().currentItem()->privacyMasks.size(), 1u);
    EXPECT_EQ(privacy->ruleSets().currentItem()->privacyMasks[0].points, moved);

    // The answer reached the camera's settings in the session and, through the media service, the live
    // panel's viewer: its region in the document's space, y upwards.
    VcaPoints inDocument;
    for (const auto& point : moved) {
        inDocument.push_back(PrivacyMaskDocument::toDocument(point, "server", privacy->geometry()));
    }
    auto liveRegions = [&] {
        vms_common::kova_core::TDeviceSettings& settings = *live->viewer()->settings;
        kova::TReadLocker reader(*settings.lock);
        const auto held = settings.privacyMaskRegions();
        return held.size() == 1 && held[0].points == inDocument && settings.isPrivacyMaskEnabled();
    };
    ASSERT_TRUE(poster.runUntil(liveRegions));
    EXPECT_TRUE(withSessionDevice([&](vms_common::kova_core::TDeviceSettings& settings) {
        const auto held = settings.privacyMaskRegions();
        return held.size() == 1 && held[0].points == inDocument;
    }));

    // The live panel: black inside the region, ffmpeg's decode around it.
    VideoWidget* liveVideo = live->videoWidget();
    streamPainted(liveVideo, 6);
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = widgets_test::grabWindowPixels(*liveVideo);
    const double liveRatio = liveVideo->devicePixelRatioF();
    const std::string variant =
        QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(liveRatio));
    EXPECT_FALSE(
        widgets_test::saveScreenshot(shown, variant == "xcb_x1" ? "privacy" : "privacy_" + variant, "setup").empty());
    const QSize pixels = liveVideo->pixelSize();
    ASSERT_EQ(shown.size(), pixels);
    const std::string expected = decodedAt(pixels);
    ASSERT_EQ(expected.size(), static_cast<size_t>(pixels.width()) * pixels.height() * 3);

    const QPolygonF region = privacyRoadPolygon(moved, pixels);
    // Pixels whose whole neighbourhood lies on one side of the region's edge (rounding and smoothing stay
    // out of both counts).
    const double margin = 3 * liveRatio;
    auto side = [&](int x, int y) {
        int inside = 0;
        for (const QPointF offset :
             {QPointF(0, 0), QPointF(-margin, 0), QPointF(margin, 0), QPointF(0, -margin), QPointF(0, margin),
              QPointF(-margin, -margin), QPointF(margin, margin), QPointF(-margin, margin), QPointF(margin, -margin)}) {
            inside += region.containsPoint(QPointF(x + 0.5, y + 0.5) + offset, Qt::OddEvenFill) ? 1 : 0;
        }
        return inside == 9 ? 1 : inside == 0 ? -1 : 0;
    };
    int insideCount = 0;
    int notBlack = 0;
    std::array<double, 3> sums{0, 0, 0};
    int outsideCount = 0;
    const int above = pixels.height() - qRound(kPrivacyRoadBarRows * liveRatio);
    for (int y = 0; y < above; ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const int where = side(x, y);
            const QRgb pixel = shown.pixel(x, y);
            if (where > 0) {
                ++insideCount;
                notBlack += (qRed(pixel) > 2 || qGreen(pixel) > 2 || qBlue(pixel) > 2) ? 1 : 0;
            } else if (where < 0) {
                const size_t at = (static_cast<size_t>(y) * pixels.width() + x) * 3;
                sums[0] += std::abs(qBlue(pixel) - static_cast<uint8_t>(expected[at]));
                sums[1] += std::abs(qGreen(pixel) - static_cast<uint8_t>(expected[at + 1]));
                sums[2] += std::abs(qRed(pixel) - static_cast<uint8_t>(expected[at + 2]));
                ++outsideCount;
            }
        }
    }
    ASSERT_GT(insideCount, 5000);
    ASSERT_GT(outsideCount, 50000);
    EXPECT_EQ(notBlack, 0) << "of " << insideCount;
    for (double sum : sums) {
        EXPECT_LE(sum / outsideCount, 2.0)
            << sums[0] / outsideCount << " " << sums[1] / outsideCount << " " << sums[2] / outsideCount;
    }
}

// The camera is of a kind that masks by itself: the page offers "Camera based", and picking it sends the
// kind to the camera as plain text; the camera keeps it and answers with its settings, which the page reads.
TEST_F(PrivacyMaskRoad_peer, PickingCameraMaskingSendsTheKindAsTextAndTheAnswerIsRead)
{
    openPage();
    PrivacyMaskView& view = *privacy->view();
    TfoViewerPanelVca* preview = view.previewPanel();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Shown first, so the preview's camera (and its kind) is there when the page loads.
    privacy->setDevice(kPrivacyRoadServer, kPrivacyRoadCamera, true);
    ASSERT_TRUE(preview->viewer());
    reportCameraNormal(*preview);
    QComboBox* kinds = view.form().cbAlgType;
    ASSERT_EQ(kinds->count(), 2);
    EXPECT_EQ(kinds->itemData(1).toString(), "camera");
    streamUntilDrawn(preview);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(poster.runUntil([&] { return !privacy->ruleSets().items.empty(); }));
    EXPECT_EQ(kinds->currentIndex(), 0);

    const size_t before = camera->requests().size();
    const int repliesBefore = privacyReplies;
    kinds->setCurrentIndex(1);
    ASSERT_TRUE(camera->waitForRequests(before + 1, std::chrono::seconds(20)));
    const CameraAnalytics::Request sent = camera->requests()[before];
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.path, "server/devices/" + std::to_string(kPrivacyRoadCamera) + "/privacymask/object/enable");
    EXPECT_EQ(sent.contentType, "text");
    EXPECT_EQ(sent.body.substr(0, sent.contentLength < 0 ? sent.body.size() : size_t(sent.contentLength)), "camera");
    EXPECT_EQ(camera->stored("privacymask", "enable"), "camera");
    // The answer (the camera's settings, still masked on the server) is read like a settings answer.
    ASSERT_TRUE(poster.runUntil([&] { return privacyReplies > repliesBefore; }));
    EXPECT_TRUE(lastHandled);
    EXPECT_EQ(privacy->maxRegionCount(), kPrivacyRoadMostRegions);
    EXPECT_EQ(privacy->settings().privacyMaskType, "server");
    EXPECT_EQ(kinds->currentIndex(), 0);
}

}  // namespace privacy_mask_road_test
