// The image export end to end: the export controller over the program's export client, media service and
// client engine, a session logged in to the recording-server stand-in, which answers the picture requests
// from a scripted recording of JPEG frames 40 ms apart. The request for a panel's picture brings the one at
// its time, one after it and two before it; the one at the time is selected and fills the dialog.
#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "client/export/controller/export_controller.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/pdf/pdf_export.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/media_service/storage_export_client.h"
#include "common/model/analytics/images/database_image.h"
#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/export/export_test_support.h"
#include "tests/peers/recording_script.h"
#include "tests/server_link/client_test_support.h"
#include "ui_image_export_dialog.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using vexor::test::RecordingScript;
namespace kcc = vms_common::kova_core_client;

constexpr uint64_t kImageRoadServer = 31;
constexpr double kImageRoadStart = 46000.5;  // 12:00:00.000 UTC
constexpr double kImageRoadStep = 0.04;  // seconds between frames
constexpr int kImageRoadFrames = 9;
constexpr int kImageRoadAsked = 4;  // the panel's last picture: frame 4

double imageRoadTime(int frame)
{
    return kImageRoadStart + frame * kImageRoadStep / 86400.0;
}

// Frame i is a 320 x 240 picture of grey 20 + 25 i: the pictures tell the frames apart.
std::vector<RecordingScript::Coded> imageRoadFrames()
{
    std::vector<RecordingScript::Coded> coded;
    for (int i = 0; i < kImageRoadFrames; ++i) {
        QImage frame(320, 240, QImage::Format_RGB32);
        frame.fill(QColor(20 + 25 * i, 20 + 25 * i, 20 + 25 * i));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPEG", 95);
        coded.push_back({0, true, jpeg.toStdString()});
    }
    return coded;
}

// Code 23 as the application hands it over.
class ImageRoadReceiver : public QObject {
public:
    ImageRoadReceiver() { QCoreApplication::instance()->installEventFilter(this); }
    ~ImageRoadReceiver() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance() || static_cast<int>(event->type()) != kPostedEventTypeBase + 23) {
            return false;
        }
        if (controller != nullptr) {
            controller->updateImageExportDialog();
        }
        return true;
    }
    CtrlExport* controller = nullptr;
};

class ImageExportRoad_peer : public ::testing::Test, public export_test::WithApp {
protected:
    void SetUp() override
    {
        site.script.setFrames(1, RecordingScript::framesFrom(imageRoadFrames(), imageRoadTime(0), kImageRoadStep));
        ASSERT_TRUE(site.start(kImageRoadServer, "image-road", {{1, "Gate 3", "10.0.0.1", false}}));
        controller = std::make_unique<CtrlExport>(site.exports.get());
        controller->setExportSynchronizer(site.engine->exportSynchronizer());
        controller->setUserSettings(kcc::OperatorRights("", "", 0), "op1");
        controller->run().init();
        receiver.controller = controller.get();
        setMessagePoster(&poster);

        panel = std::make_shared<kcc::TDeviceViewer>(2);
        panel->serverId = kImageRoadServer;
        panel->setDeviceId(1);
        panel->engine()->onFrameTime(kova::TDateTime(imageRoadTime(kImageRoadAsked)));
        controller->setSelectedViewer(panel);
    }

    void TearDown() override
    {
        setMessagePoster(nullptr);
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), kPostedEventTypeBase + 23);
        receiver.controller = nullptr;
        controller.reset();
    }

    export_test::RecordingSite site;
    QtMessagePoster poster;
    ImageRoadReceiver receiver;
    std::unique_ptr<CtrlExport> controller;
    std::shared_ptr<kcc::TDeviceViewer> panel;
};

TEST_F(ImageExportRoad_peer, FourPicturesAroundThePanelsTimeTheOneAtItSelected)
{
    bool ran = false;
    controller->runImageExportDialog = [&] {
        ran = true;
        TPdfExport& report = controller->reports().pictures();
        // The engine's threads bring the four pictures; code 23 fills the dialog.
        EXPECT_TRUE(QTest::qWaitFor([&] { return report.imageCount() >= 4; }, 30000)) << report.imageCount();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return controller->imageExportDialog().form()->laCameraNameValue->text() == "Gate 3"; }, 30000));
        EXPECT_EQ(report.imageCount(), 4u);
        // One after the panel's time and two before it, each a frame of the recording.
        int after = 0;
        int before = 0;
        for (const kova::TDateTime& time : report.imageTimes()) {
            const double frame = (time.value() - imageRoadTime(0)) * 86400.0 / kImageRoadStep;
            EXPECT_NEAR(frame, std::round(frame), 0.01);
            after += time.value() > imageRoadTime(kImageRoadAsked) + 1e-9 ? 1 : 0;
            before += time.value() < imageRoadTime(kImageRoadAsked) - 1e-9 ? 1 : 0;
        }
        EXPECT_EQ(after, 1);
        EXPECT_EQ(before, 2);
        EXPECT_EQ(report.selectedCount(), 1u);
        const TPdfExportImage* selected = report.selectedImage();
        EXPECT_NE(selected, nullptr);
        if (selected != nullptr) {
            EXPECT_NEAR(selected->dateTime.value(), imageRoadTime(kImageRoadAsked), 0.5 / 86400000.0);
            EXPECT_EQ(selected->width, 320);
            EXPECT_EQ(selected->cameraName, "Gate 3");
            // Frame 4's grey, decoded and encoded again by the engine and the report.
            QImage decoded;
            decoded.loadFromData(reinterpret_cast<const uchar*>(selected->image->jpegData().memory()),
                                 static_cast<int>(selected->image->jpegData().size()), "JPEG");
            EXPECT_NEAR(qGray(decoded.pixel(160, 120)), 20 + 25 * kImageRoadAsked, 6);
        }
        EXPECT_EQ(controller->imageExportDialog().form()->edFileName->text().left(7), "Gate 3_");
        return false;
    };
    controller->exportImage();
    ASSERT_TRUE(ran);
    // The stand-in was asked for the picture at the time, then one after it, then two before it.
    // The stand-in was asked first for the picture at or before the panel's time, as a single image.
    const std::vector<RecordingScript::Request> asked = site.script.requests();
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked[0].location, 2);
    EXPECT_NEAR(asked[0].time, imageRoadTime(kImageRoadAsked), 0.5 / 86400000.0);
    EXPECT_EQ(asked[0].streamType, 4);
}

}  // namespace
