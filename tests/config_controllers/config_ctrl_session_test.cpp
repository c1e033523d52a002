// The devices' controller filled from a real session with the recording-server stand-in: the device list
// the server sends becomes the rows of a list view, and a camera thumbnail asked for through the image
// requester comes back from the server into the device's record, on the UI thread.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/config/data_changed_notifier.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "tests/config_controllers/config_controllers_test_support.h"
#include "tests/server_link/client_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace config_controllers_test;
using namespace vexor::test;
using vms_common::kova_core_client::ImageRequester;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

namespace {

constexpr int kSessionCameras = 200;

// Records the cells of device records the notifier reports, by column header.
class ThumbnailWatch : public BaseDataChangedNotifier {
public:
    QStringList changed;

protected:
    void onSettingChanged(const QModelIndex& index, const QString& typeName) override
    {
        // The changed cell can be in any column, so the uid is read through the same row's first
        // cell, with the column found by its header.
        const QString uid = columnData(index.siblingAtColumn(0), QStringLiteral("Uid")).toString();
        if (isColumn(index, QStringLiteral("thumbnail"))) {
            changed.append(typeName + " " + uid);
        }
    }
};

// A plain 160 by 90 picture encoded as JPEG, the same size that the thumbnail test asks the server
// for.
QByteArray sessionJpeg()
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class ConfigCtrlSession_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // The state is filled before the link starts answering, because the answers are built for
        // this server id and these cameras.
        link.state.uniqueId = "4242";
        link.state.managementAddress = "127.0.0.1";
        link.state.cameras = RecordingServerLink::makeCameras(kSessionCameras);
        link.answerStartupRequests();
        session = makeLinkSession(server);
        ASSERT_TRUE(loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        // The answers arrive asynchronously, so the set-up waits for three recorded posts before
        // it trusts the session's id and lists.
        ASSERT_TRUE(posts.waitFor(3));
        ASSERT_EQ(session->ServerId(), 4242u);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, so the session may not exist yet.
        // Stopping the connection here ends its traffic while the server and the recorder are
        // still alive.
        if (session) {
            session->Connection().Stop();
        }
    }

    // The devices the session received, added as the login's device fill does.
    void addSessionDevices(QDeviceConfigCtrl& devices)
    {
        // The shared lock is held over the whole loop, so the count and the devices behind the
        // pointers can't change while they are read. Nothing in the loop may return early, or the
        // lock would stay held.
        session->Lists().devices->lockShared();
        for (int32_t index = 0; index < session->Lists().devices->count(); ++index) {
            devices.addDevice(*session->Lists().devices->get(index));
        }
        session->Lists().devices->unlockShared();
    }

    // Returns the first row whose Uid matches, or -1 when none does. The model may be a
    // controller's own or a view's, whose rows can be in another order.
    int rowOf(QAbstractItemModel* model, const QString& uid)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (columnData(model->index(row, 0), QStringLiteral("Uid")).toString() == uid) {
                return row;
            }
        }
        return -1;
    }

    // Members are destroyed in reverse order: the session goes first, then the link, then the
    // server it refers to, and the recorder last.
    PostRecorder posts;
    NvRecordingServer server{linkServerOptions()};
    RecordingServerLink link{server};
    std::unique_ptr<TKovaServer> session;
};

TEST_F(ConfigCtrlSession_peer, AListBoundToTheDevicesShowsTheServersDeviceList)
{
    ConfigCtrlRegistry registry;
    auto* devices = dynamic_cast<QDeviceConfigCtrl*>(configCtrlOfKind(3));
    ASSERT_NE(devices, nullptr);
    {
        // The scope ends before the teardown, so the view and the model watch are gone when the
        // registry deletes its models.
        ClientListView view;
        // The list is bound while the controller is still empty. Its rows therefore arrive through
        // the model's insert signals, which the watch checks, and not from a first full read.
        view.setConfigCtrl(configCtrlOfKind(3));
        ModelWatch watch(view.model());
        addSessionDevices(*devices);

        ASSERT_EQ(view.model()->rowCount(), kSessionCameras);
        QStringList names;
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            names.append(columnData(view.model()->index(row, 0), QStringLiteral("Name")).toString());
        }
        EXPECT_TRUE(names.contains(QStringLiteral("Camera 0001")));
        EXPECT_TRUE(names.contains(QStringLiteral("Camera 0200")));
        // Dropping duplicates must leave the size at 200, which shows that no camera is listed
        // twice in place of another.
        names.removeDuplicates();
        EXPECT_EQ(names.size(), kSessionCameras);

        // The camera drop's look-up: uid to the session's server and the device.
        EXPECT_EQ(configCtrlOfKind(3)->data(QStringLiteral("uid-42"), "ServerId", false).toULongLong(), 4242u);
        EXPECT_EQ(configCtrlOfKind(3)->data(QStringLiteral("uid-42"), "DeviceId", false).toInt(), 42);

        registry.controller(3)->remove(QStringLiteral("uid-1"), true, true);
        // One removal takes the bound list from 200 rows to 199 without binding it again.
        EXPECT_EQ(view.model()->rowCount(), kSessionCameras - 1);
        EXPECT_EQ(rowOf(view.model(), QStringLiteral("uid-1")), -1);
    }
    registry.teardown();
}

TEST_F(ConfigCtrlSession_peer, AThumbnailAskedOfTheServerIsStoredInTheDeviceRecord)
{
    ConfigCtrlRegistry registry;
    auto* devices = dynamic_cast<QDeviceConfigCtrl*>(configCtrlOfKind(3));
    ASSERT_NE(devices, nullptr);
    addSessionDevices(*devices);
    AbstractBaseModel* model = devices->configModel();
    const int row = rowOf(model, QStringLiteral("uid-42"));
    ASSERT_GE(row, 0);

    // The watch is connected after the devices were added, so the fill itself isn't reported to
    // it.
    ThumbnailWatch watch;
    watch.connectConfigCtrl(3);
    TKovaServerList servers(false);
    ImageRequester requester(&servers);
    // The requester gets its cell reader from outside: the lambda passes each request on to
    // columnData, which finds the column by header.
    requester.setColumnReader(
        [](const QModelIndex& index, const QString& header) { return columnData(index, header); });
    requester.setThumbnailStore(registry.thumbnailStore());
    // Written in the image callback on another thread and read by the test, hence atomic.
    std::atomic<bool> storedOffUiThread{false};
    // The callback captures locals of this test by reference, so it has to be taken off the
    // session before they go out of scope.
    session->Callbacks().onDeviceImage = [&](uint64_t serverId, vms_common::kova_core::TDatabaseImage& image) {
        storedOffUiThread = QThread::currentThread() != model->thread();
        requester.onImageReceived(serverId, image);
    };
    {
        // The write lock guards the change to the server list and is released at the end of this
        // scope, before the request below needs the list.
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(session.get());
    }

    requester.requestImage(model->index(row, 0), QSize(160, 90));
    // Waits up to five seconds for the request to reach the server; pushing an answer earlier
    // would not show that one was asked for.
    const auto asked = server.waitForPacket(0x400300E6, 5s);
    ASSERT_TRUE(asked.has_value());
    // The request stays pending until its picture comes, and must be gone again at the end of the
    // test.
    EXPECT_EQ(requester.pendingRequests().size(), 1u);

    // The server's answer: a stored picture of device 42 at the size asked for.
    const QByteArray jpeg = sessionJpeg();
    ASSERT_FALSE(jpeg.isEmpty());
    TNVPacket packet(0x40010028);
    RecordingServerLink::addInt(packet, 0x40010029, 0);
    packet.addField(0x00090001, jpeg.constData(), static_cast<int32_t>(jpeg.size()), NVKind::Field);
    // Device 42 and the size 160 by 90 repeat what was requested, so the requester can match the
    // answer to its pending request.
    RecordingServerLink::addInt(packet, 0x00110003, 42);
    RecordingServerLink::addInt(packet, 0x401100F2, 160);
    RecordingServerLink::addInt(packet, 0x401100F3, 90);
    server.push(NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(packet));

    // The wait runs the event loop, which the store needs to carry the picture from the
    // connection's thread to the UI thread. A plain sleep would never see the change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.changed.isEmpty(); }, 10000));
    EXPECT_TRUE(storedOffUiThread);
    EXPECT_EQ(watch.changed, QStringList{QStringLiteral("Device uid-42")});
    const QByteArray stored = devices->data(QStringLiteral("uid-42"), "thumbnail", false).toByteArray();
    // The link counts fields in 4-byte words: the picture arrives with up to three zero bytes after its
    // end, which decoders ignore.
    EXPECT_EQ(stored.left(jpeg.size()), jpeg);
    // Rounds the size up to whole words: 1001 bytes become 1004 / 4 * 4 = 1004, with three zeros
    // added, while 1000 become 1003 / 4 * 4 = 1000, with none, as the division drops the
    // remainder.
    EXPECT_EQ(stored.size(), (jpeg.size() + 3) / 4 * 4);
    EXPECT_EQ(stored.mid(jpeg.size()), QByteArray(stored.size() - jpeg.size(), '\0'));
    QImage decoded;
    EXPECT_TRUE(decoded.loadFromData(stored, "JPG"));
    EXPECT_EQ(decoded.size(), QSize(160, 90));
    // The neighbouring device must stay without a picture, so the answer went to the asked device
    // alone.
    EXPECT_TRUE(devices->data(QStringLiteral("uid-41"), "thumbnail", false).toByteArray().isEmpty());
    EXPECT_TRUE(requester.pendingRequests().empty());

    // Taken off before the requester, the model and the flag it refers to go away; then the
    // connection stops, and the registry goes last.
    session->Callbacks().onDeviceImage = nullptr;
    session->Connection().Stop();
    registry.teardown();
}

}  // namespace
