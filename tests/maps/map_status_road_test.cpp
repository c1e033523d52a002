// A device icon's live colour over a real session: the recording-server stand-in of tests/peers/ logs the
// session in (its server turns "ServerOk"), sends a device status document (the camera "CameraNormal", its
// parking bay occupied and then free) and drops the connection; the icon's centre pixel shows each colour.
// The pictures are kept as PNGs under build/screenshots/maps/.
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/maps/scene/graphics_svg_item.h"
#include "client/views/config/abstract_base_model.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/status/status_list.h"
#include "common/model/environment/client_environment.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/messages/message_poster.h"
#include "tests/maps/maps_test_support.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <pugixml.hpp>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::config::MapItemConfig;
namespace link = vms_common::kova_core_client;
namespace status = vms_common::kova_core_client::status;

constexpr uint64_t kRoadServer = 12;
// The camera uid and the bay name below appear both in the icon record and in the status
// documents. That match is how a document reaches the icon.
const char* const kRoadCamera = "road-camera-uid";
const char* const kRoadBay = "Road bay 1";

// What the application's dispatcher does with the session's posts on the UI thread, as far as maps see it:
// server connection statuses go into the status table, and a server's device status document ("status" /
// "devices") updates the device and bay states.
class MapRoadPoster : public MessagePoster {
public:
    // Registers this object as the process-wide poster, and the destructor unregisters it. The
    // poster therefore has to outlive the session that posts through it.
    MapRoadPoster() { setMessagePoster(this); }
    ~MapRoadPoster() override { setMessagePoster(nullptr); }

    bool postMessage(int, uint64_t, uint64_t, bool) override { return true; }
    // Only queues, so a post may come from another thread than the one that runs deliver(). The
    // filter also protects deliver(), which casts by code without a type check. Other codes are
    // dropped but still reported as accepted.
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code == link::kObjectServerConnectionLost || code == link::kObjectServerOk ||
            code == link::kObjectHttpReply) {
            std::lock_guard<std::mutex> lock(mutex);
            pending.emplace_back(code, object);
        }
        return true;
    }

    // UI thread.
    void deliver()
    {
        std::vector<std::pair<int, std::shared_ptr<void>>> taken;
        {
            // The lock covers only the swap. The updates below run without it, so a post made
            // while they run can take the mutex and simply waits for the next delivery.
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(pending);
        }
        for (const auto& [code, object] : taken) {
            // Of the three queued codes, the two connection codes carry a Status object and
            // kObjectHttpReply carries a packet, so this test decides which cast is valid.
            if (code != link::kObjectHttpReply) {
                const auto record = std::static_pointer_cast<status::Status>(object);
                status::StatusList::get(record->type).set(*record);
                continue;
            }
            const auto message = std::static_pointer_cast<link::RestPacketObject>(object);
            const std::vector<std::string>& path = message->payload->pathSegments();
            // Other HTTP messages of the session also arrive here and are skipped. The size check
            // comes first because a path may have fewer than two segments.
            if (path.size() >= 2 && path[0] == "status" && path[1] == "devices") {
                pugi::xml_document document;
                document.load_string(message->payload->getBody().c_str());
                status::updateFromStatusDocument(document);
            }
        }
    }

    std::mutex mutex;
    std::vector<std::pair<int, std::shared_ptr<void>>> pending;  // Guarded by mutex.
};

class MapStatusRoad_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        maps_test::app();
        link::ClientEnvironment::instance().setupMode = false;
        // The timer fires only while the event loop runs, so queued posts are applied during
        // qWaitFor or processEvents and not between two plain statements of the test.
        QObject::connect(&delivery, &QTimer::timeout, [this] { poster.deliver(); });
        delivery.start(5);

        auto record = std::make_shared<MapItemConfig>();
        record->uid.value = "road icon";
        record->subType.value = 1;
        record->iconType.value = "camera";
        record->points.value = "0.3;0.2;0.5;0.4667";
        record->serverId.value = std::to_string(kRoadServer);
        record->deviceUid.value = kRoadCamera;
        record->reference.value = kRoadBay;
        // The four colours all differ, so a pixel identifies the state behind it. The idle green
        // is expected at no step, and seeing it would fail the checks.
        record->idleColor.value = "#00ff00";
        record->disconnectColor.value = "#ff0000";
        record->bayOkColor.value = "#0000ff";
        record->bayOccupiedColor.value = "#ffff00";
        maps_test::mapItems().setConfigs({record});

        // Without frame and scroll bars the viewport fills the whole 400 by 300 widget, and scroll
        // bars cannot cover part of the grabbed picture.
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(400, 300);
        view.show();
        // The dark grey is far from every icon colour, so an icon that was not painted cannot pass
        // the pixel check.
        view.setBackgroundImage(widgets_test::solidImage(800, 600, QColor(0x30, 0x30, 0x30)));
        view.addItem(maps_test::mapItems().configModel()->index(0, 0), true);
        // The cast gives null when the item is missing or of another type, which the test asserts
        // before using it.
        icon = dynamic_cast<GraphicsSvgItem*>(view.itemByUid(QStringLiteral("road icon")));

        // The order matters: the link needs the server, and its id and startup answers are set
        // before the session exists that will ask for them.
        server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        roadLink = std::make_unique<RecordingServerLink>(*server);
        roadLink->state.uniqueId = std::to_string(kRoadServer);
        roadLink->answerStartupRequests();
        session = vexor::test::makeLinkSession(*server);
    }

    void TearDown() override
    {
        // The session is stopped and destroyed first, while the server, the link and the poster it
        // works with still exist. The map items go before the controllers are cleared.
        if (session) {
            session->Connection().Stop();
        }
        session.reset();
        delivery.stop();
        view.clearMap();
        maps_test::clearControllers();
    }

    // The stand-in sends the device status document as the server's HTTP message "status/devices".
    void sendStatusDocument(const std::string& document)
    {
        // The message is built without a path here. The two segments set next are the ones
        // deliver() compares.
        vms_common::network::HttpRequestPayload message(vms_common::network::HttpMessage::Post, std::string());
        message.setPathSegments("status", "devices");
        message.setBody(document, "text/xml");
        vms_common::network::TNVPacket packet(0);
        message.writeTo(packet);
        roadLink->push(NvRecordingServer::packetBytes(packet));
    }
    bool waitForColour(const char* colour)
    {
        // Waiting runs the event loop, which lets the delivery timer work. This reads the colour
        // from the item model, not from the screen, so the tests check the pixel separately. It
        // returns false after 20 seconds.
        return QTest::qWaitFor(
            [&] {
                return maps_test::mapItems().data(QStringLiteral("road icon"), "CurrentColor", false).toString() ==
                       QLatin1String(colour);
            },
            20000);
    }
    // The icon's centre on the screen, after the view painted.
    QColor centrePixel(const std::string& name)
    {
        QApplication::processEvents();
        return centrePixel(view.viewport()->grab().toImage(), name);
    }
    // Takes a picture grabbed earlier, but maps the icon with the view's present transform, so the
    // view must not scroll or zoom in between.
    QColor centrePixel(const QImage& image, const std::string& name)
    {
        widgets_test::saveScreenshot(image, name + "_x" + std::to_string(std::lround(image.devicePixelRatio())),
                                     "maps");
        const QPoint centre = view.mapFromScene(icon->sceneBoundingRect().center());
        // mapFromScene gives logical coordinates while the image has device pixels. At a ratio of
        // 2, a centre at (80, 50) is read from pixel (160, 100).
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(std::lround(centre.x() * ratio)),
                                static_cast<int>(std::lround(centre.y() * ratio)));
    }
    static void expectColour(QColor shown, const char* wanted)
    {
        // Each channel may differ by up to 8: for "#ffff00" a blue of 8 passes and 9 fails.
        const QColor colour(wanted);
        EXPECT_LE(std::abs(shown.red() - colour.red()), 8) << shown.name().toStdString() << " for " << wanted;
        EXPECT_LE(std::abs(shown.green() - colour.green()), 8) << shown.name().toStdString() << " for " << wanted;
        EXPECT_LE(std::abs(shown.blue() - colour.blue()), 8) << shown.name().toStdString() << " for " << wanted;
    }

    // Members are destroyed in reverse order, so the session goes before the link and server, and
    // the poster goes last.
    MapRoadPoster poster;
    QTimer delivery;
    GraphicsMapView view;
    GraphicsSvgItem* icon = nullptr;  // Owned by the view's scene.
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> roadLink;
    std::unique_ptr<link::TKovaServer> session;
};

TEST_F(MapStatusRoad_peer, TheIconShowsServerCameraAndBay)
{
    ASSERT_NE(icon, nullptr);
    // No session yet: the server counts as lost.
    ASSERT_TRUE(waitForColour("#ff0000"));
    expectColour(centrePixel("road_before_login"), "#ff0000");

    ASSERT_TRUE(vexor::test::loginLinkSession(*session));
    session->Commands().SendStartupRequest(link::KovaServerCommands::StartupServerSettings);
    // Waits on the status table rather than on a colour, because the icon is red both before and
    // after this step.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return status::StatusList::get(status::kServerConnectionStatusType).value(std::to_string(kRoadServer)) ==
                   kova::kServerOk;
        },
        20000));
    EXPECT_EQ(icon->serverState(), kova::kServerOk);
    // The server is good, its camera is not known to be: still the lost colour.
    expectColour(centrePixel("road_server_ok"), "#ff0000");

    // One document sets both states: the camera becomes normal and the bay value 1000 gives the
    // occupied colour.
    sendStatusDocument(std::string("<status><device><uniqueid>") + kRoadCamera +
                       "</uniqueid><status><name>CameraNormal</name></status><status><reference>" + kRoadBay +
                       "</reference><value>1000</value></status></device></status>");
    ASSERT_TRUE(waitForColour("#ffff00"));
    EXPECT_EQ(icon->deviceState(), kova::kCameraNormal);
    expectColour(centrePixel("road_bay_occupied"), "#ffff00");

    // This document leaves out the camera's state. Blue can appear only if CameraNormal from the
    // first document is kept, so it also checks that a partial update does not reset the rest.
    sendStatusDocument(std::string("<status><device><uniqueid>") + kRoadCamera + "</uniqueid><status><reference>" +
                       kRoadBay + "</reference><value>0</value></status></device></status>");
    ASSERT_TRUE(waitForColour("#0000ff"));
    expectColour(centrePixel("road_bay_free"), "#0000ff");

    // What the operator sees when the loss arrives (the session may come back soon after).
    QImage lostPicture;
    QObject::connect(maps_test::mapItems().configModel(), &QAbstractItemModel::dataChanged, &view, [&] {
        // The null check keeps the first picture taken after the loss, and later changes cannot
        // overwrite it.
        if (lostPicture.isNull() && icon->serverState() == kova::kServerConnectionLost) {
            lostPicture = view.viewport()->grab().toImage();
        }
    });
    // Silence is set before the drops, so it already holds when the session tries to connect
    // again.
    server->setSilent(true);
    server->dropConnections(NvRecordingServer::Channel::Command);
    server->dropConnections(NvRecordingServer::Channel::Stream);
    // Waits for the picture itself, since the lost state may already have passed when the
    // condition is next polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lostPicture.isNull(); }, 20000));
    expectColour(centrePixel(lostPicture, "road_connection_dropped"), "#ff0000");
}

}  // namespace
