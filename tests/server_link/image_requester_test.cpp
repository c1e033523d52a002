// Device thumbnails asked of two recording-server stand-ins: what is sent, which request a picture fills,
// and the five-second expiry on an injected clock.
#include <gtest/gtest.h>

#include <QAbstractTableModel>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "tests/common/test_support.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::ImageRequester;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;
using Channel = NvRecordingServer::Channel;

// Camera rows as the views show them: uid, server id and device id under their headers.
class CameraRows : public QAbstractTableModel {
public:
    struct Row {
        QString uid;
        QString serverId;
        QString deviceId;
    };
    // Row lists uid, server id and device id, while the columns have another order; data does the
    // mapping.
    explicit CameraRows(std::vector<Row> rows) : rows_(std::move(rows)) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) {
            return QVariant();
        }
        const Row& row = rows_[static_cast<size_t>(index.row())];
        // The column numbers must match the positions in headerData's array. The tests pass
        // indexes in column 0, which holds just a name, so the ids have to be fetched from the
        // other columns of the same row.
        switch (index.column()) {
        case 1:
            return row.deviceId;
        case 2:
            return row.uid;
        case 3:
            return row.serverId;
        default:
            return QStringLiteral("name");
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The section is used as an array index without a check, so columnCount must not exceed
        // the four headers.
        static const char* headers[] = {"Name", "DeviceId", "Uid", "ServerId"};
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(headers[section]) : QVariant();
    }

private:
    std::vector<Row> rows_;
};

// One stand-in with its session, logged in, its settings (server id) and devices received.
struct ThumbnailServer {
    // The state is filled before the link starts answering, so that the startup replies carry this
    // server id and device 5. The session comes last and is not logged in until start.
    explicit ThumbnailServer(const std::string& uniqueId)
    {
        link.state.uniqueId = uniqueId;
        link.state.managementAddress = "127.0.0.1";
        link.state.cameras = {{5, "Gate", "10.0.0.5", false}};
        link.answerStartupRequests();
        session = makeLinkSession(server);
    }
    bool start(PostRecorder& posts, size_t index)
    {
        if (!loginLinkSession(*session)) {
            return false;
        }
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        return posts.waitFor(3, index + 1);
    }
    // A stored picture of device 5 at the size, as the server answers a thumbnail request.
    void pushImage(int32_t width, int32_t height, const std::string& bytes)
    {
        TNVPacket packet(0x40010028);
        RecordingServerLink::addInt(packet, 0x40010029, 0);
        // The tests push pictures of 8 bytes. A length that is not a multiple of 4 could come back
        // with padding and spoil the comparison of the stored text.
        packet.addField(0x00090001, bytes.data(), static_cast<int32_t>(bytes.size()), NVKind::Field);
        RecordingServerLink::addInt(packet, 0x00110003, 5);
        RecordingServerLink::addInt(packet, 0x401100F2, width);
        RecordingServerLink::addInt(packet, 0x401100F3, height);
        server.push(Channel::Command, NvRecordingServer::packetBytes(packet));
    }
    // The order of these members matters: link and session are built on server, and being declared
    // after it they are destroyed before it.
    NvRecordingServer server{linkServerOptions()};
    RecordingServerLink link{server};
    std::unique_ptr<TKovaServer> session;
};

class Thumbnails_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.start(posts, 0));
        ASSERT_TRUE(second.start(posts, 1));
        // These ids come from the uniqueId texts "4242" and "4343", so they also confirm that the
        // server settings arrived.
        ASSERT_EQ(first.session->ServerId(), 4242u);
        ASSERT_EQ(second.session->ServerId(), 4343u);
        for (ThumbnailServer* server : {&first, &second}) {
            // The main controller's way: every device image reaches the requester.
            server->session->Callbacks().onDeviceImage = [this](uint64_t serverId,
                                                                vms_common::kova_core::TDatabaseImage& image) {
                // The requester is called before the mutex is taken, because it may run the store
                // callback below, which locks the same mutex. std::mutex is not recursive, so the
                // opposite order would hang.
                requester.onImageReceived(serverId, image);
                std::lock_guard<std::mutex> lock(mutex);
                // Counting comes after the requester is done, so once waitForImages returns true,
                // the counted pictures have been stored or ignored already.
                ++imagesSeen;
                changed.notify_all();
            };
            kova::TWriteLocker writer(*servers.lock);
            // The list receives a plain pointer; the unique_ptr in ThumbnailServer still owns the
            // session.
            servers.AddServer(server->session.get());
        }
        requester.setThumbnailStore([this](const std::string& uid, const QByteArray& jpeg) {
            std::lock_guard<std::mutex> lock(mutex);
            stored.push_back(uid + "=" + jpeg.toStdString());
        });
    }
    // The callbacks use requester, mutex and changed, which are declared after the servers and so
    // are destroyed before them. Stopping the connections here comes ahead of that destruction.
    void TearDown() override
    {
        first.session->Connection().Stop();
        second.session->Connection().Stop();
    }
    // The count is a total since SetUp, not since the last call. A test that waited for 2 pictures
    // must wait for 3 to see one more.
    bool waitForImages(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return imagesSeen >= count; });
    }

    PostRecorder posts;
    ThumbnailServer first{"4242"};
    ThumbnailServer second{"4343"};
    TKovaServerList servers{false};
    ImageRequester requester{&servers};
    // Rows 0 and 1 share uid and device and differ in the server alone. Row 2 names a server that
    // is not in the list, and row 3 has texts where numbers belong.
    CameraRows rows{{{"uid-5", "4242", "5"}, {"uid-5", "4343", "5"}, {"uid-9", "777", "9"}, {"uid-x", "x", "y"}}};
    std::mutex mutex;
    std::condition_variable changed;
    int imagesSeen = 0;
    std::vector<std::string> stored;
};

TEST_F(Thumbnails_peer, TheRequestCarriesItsFieldsInOrderAndIsSentOnce)
{
    requester.requestImage(rows.index(0, 0), QSize(160, 90));
    requester.requestImage(rows.index(0, 0), QSize(160, 90));  // within 5 s: not sent again
    requester.requestImage(rows.index(0, 0), QSize(320, 180));
    // Three asks must give two packets: the repeated 160 by 90 is held back, while 320 by 180
    // counts as a different request.
    ASSERT_TRUE(first.server.waitForPacketCount(0x400300E6, 2, 5s));
    EXPECT_TRUE(requester.timerRunning());

    const auto sent = first.server.received(0x400300E6);
    ASSERT_EQ(sent.size(), 2u);
    const TNVPacket packet = sent[0].packet();
    // These four items are 32-bit values and are compared in order. The fifth is checked apart, by
    // its id and first byte.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {0x00110003, 5}, {0x40010029, 0}, {0x401100F2, 160}, {0x401100F3, 90}};
    ASSERT_EQ(packet.items().size(), 5u);
    for (size_t index = 0; index < expected.size(); ++index) {
        int32_t value = -1;
        // The item's data is read as raw bytes, and memcpy does so without relying on alignment.
        // The start value -1 matches none of the expected values.
        std::memcpy(&value, packet.items()[index].data, 4);
        EXPECT_EQ(packet.items()[index].id, expected[index].first);
        EXPECT_EQ(value, expected[index].second);
    }
    EXPECT_EQ(packet.items()[4].id, 0x40110164u);
    EXPECT_EQ(packet.items()[4].data[0], 1);
    EXPECT_TRUE(second.server.received(0x400300E6).empty());
}

TEST_F(Thumbnails_peer, ThePictureFillsOnlyTheRequestOfItsSizeAndServer)
{
    // The three requests have the same uid and device, so size and server are all that can tell
    // them apart.
    requester.requestImage(rows.index(0, 0), QSize(160, 90));
    requester.requestImage(rows.index(0, 0), QSize(320, 180));
    requester.requestImage(rows.index(1, 0), QSize(160, 90));
    ASSERT_TRUE(second.server.waitForPacket(0x400300E6, 5s).has_value());
    ASSERT_EQ(requester.pendingRequests().size(), 3u);

    first.pushImage(640, 360, "unasked!");  // a size nobody asked for
    second.pushImage(160, 90, "from4343");
    // The pictures come over two connections and may arrive in either order. Waiting for both
    // makes sure the unasked size was handled before the store is checked.
    ASSERT_TRUE(waitForImages(2));
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(stored, std::vector<std::string>{"uid-5=from4343"});
    }
    std::vector<ImageRequester::Request> left = requester.pendingRequests();
    // The request for server 4343 is gone and the others keep their order: first 160 by 90, then
    // 320 by 180, both for server 4242.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].serverId, 4242u);
    EXPECT_EQ(left[1].width, 320);

    first.pushImage(320, 180, "from4242");
    ASSERT_TRUE(waitForImages(3));
    // The requester's lock is not taken under the test's: the store runs under the requester's.
    EXPECT_EQ(requester.pendingRequests().size(), 1u);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(stored.back(), "uid-5=from4242");
}

TEST_F(Thumbnails_peer, AnUnsentRequestIsNotKeptSoTheNextAskSendsIt)
{
    requester.requestImage(rows.index(2, 0), QSize(160, 90));  // server 777 is not in the list
    // Keeping a request that was never sent would hold back the same ask for five seconds,
    // although no picture could come.
    EXPECT_TRUE(requester.pendingRequests().empty());
    EXPECT_FALSE(requester.timerRunning());
    requester.requestImage(rows.index(3, 0), QSize(160, 90));  // cells that are not numbers: ids 0
    EXPECT_TRUE(requester.pendingRequests().empty());

    // A requester without a server list must drop the request in the same way and leave its timer
    // off.
    ImageRequester unlisted(nullptr);
    unlisted.requestImage(rows.index(0, 0), QSize(160, 90));
    EXPECT_TRUE(unlisted.pendingRequests().empty());
    EXPECT_FALSE(unlisted.timerRunning());
}

TEST_F(Thumbnails_peer, ARequestExpiresAfterFiveSecondsAndThenTheTimerStops)
{
    std::mutex clockMutex;
    double day = 45000.0;
    // With its own clock the test moves time by hand and calls expire itself, instead of waiting
    // five real seconds. The lock lets the clock be read from any thread while the test changes
    // day.
    requester.setClock([&] {
        std::lock_guard<std::mutex> lock(clockMutex);
        return kova::TDateTime(day);
    });
    const auto setSeconds = [&](double seconds) {
        std::lock_guard<std::mutex> lock(clockMutex);
        // Times are counted in days, so seconds are divided by 86400: 2.5 seconds add about
        // 0.0000289.
        day = 45000.0 + seconds / 86400.0;
    };
    requester.requestImage(rows.index(0, 0), QSize(160, 90));
    setSeconds(2.5);
    // This request is 2.5 seconds younger than the first. At 5.01 the ages are 5.01 and 2.51, so
    // just the first expires and the timer still has work.
    requester.requestImage(rows.index(1, 0), QSize(160, 90));
    ASSERT_TRUE(requester.timerRunning());

    setSeconds(5.0);
    requester.expire();
    EXPECT_EQ(requester.pendingRequests().size(), 2u);  // exactly five seconds old: kept
    setSeconds(5.01);
    requester.expire();
    ASSERT_EQ(requester.pendingRequests().size(), 1u);
    EXPECT_EQ(requester.pendingRequests()[0].serverId, 4343u);
    EXPECT_TRUE(requester.timerRunning());

    // A picture after its request expired is ignored.
    first.pushImage(160, 90, "tooLate!");
    // The wait proves that the late picture has passed through the requester; without it the empty
    // store could simply mean that nothing had arrived yet.
    ASSERT_TRUE(waitForImages(1));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(stored.empty());
    }
    // Asking again sends a new request.
    requester.requestImage(rows.index(0, 0), QSize(160, 90));
    // The count includes the first request of this test, so 2 means that the new ask was sent as
    // well.
    ASSERT_TRUE(first.server.waitForPacketCount(0x400300E6, 2, 5s));

    // By now the two remaining requests are 57.5 and 54.99 seconds old, so a single call removes
    // both.
    setSeconds(60.0);
    requester.expire();
    EXPECT_TRUE(requester.pendingRequests().empty());
    requester.expire();  // the step after the list emptied stops the timer
    EXPECT_FALSE(requester.timerRunning());
}

}  // namespace
