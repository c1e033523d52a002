// The link services under concurrent use (run under the thread sanitizer too): image requests racing
// late replies, user texts read while the server pushes them, thumbnail expiry while pictures arrive.
#include <gtest/gtest.h>

#include <QAbstractTableModel>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::ImageRequester;
using vms_common::kova_core_client::KovaServerImageRequest;
using vms_common::kova_core_client::TCtrlUserServerConnection;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;
using Channel = NvRecordingServer::Channel;

// A time counted in days: the .25 is a quarter of a day, and subtracting 1.0 moves a request back
// one whole day.
constexpr double concurrencyDay = 45000.25;

// An image reply whose one picture lies at the time (its bytes do not decode).
std::vector<uint8_t> concurrencyImageReply(double time)
{
    // Fixed part of 22 bytes: the time at 0 to 7, zeros at 8 to 13, the type at 14 to 17 and the
    // size at 18 to 21. The picture's bytes follow, 30 bytes in all. memcpy writes the fields
    // because offsets 14 and 18 are not aligned for 4-byte values.
    std::string record(22, '\0');
    const int32_t type = 5;
    // Must equal the length of the "garbage!" bytes appended below.
    const uint32_t size = 8;
    std::memcpy(&record[0], &time, 8);
    std::memcpy(&record[14], &type, 4);
    std::memcpy(&record[18], &size, 4);
    record += "garbage!";
    TNVPacket packet(0x40030119);
    // The length is passed explicitly because the record holds zero bytes, which would cut it
    // short if it were read as a C string.
    packet.addField(0x4003011B, record.data(), static_cast<int32_t>(record.size()), NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

TEST(LinkServicesConcurrency_peer, ImageRequestsNeverTakeALateReplyOfAnotherWindow)
{
    // Declared before the session, so it is destroyed after it.
    NvRecordingServer server(linkServerOptions());
    auto session = makeLinkSession(server);
    ASSERT_TRUE(loginLinkSession(*session));
    // Every request is answered with a picture of the first window only; stale copies keep coming.
    server.on(0x40030118, {{concurrencyImageReply(concurrencyDay)}});
    // At 2 ms apart the copies are much denser than the 30 ms wait of an "other" request, so
    // several can land while such a request is pending.
    server.pushEvery(Channel::Command, concurrencyImageReply(concurrencyDay), std::chrono::milliseconds(2), 400);

    std::map<std::string, int> results;
    for (int round = 0; round < 40; ++round) {
        // Even rounds ask for the window that has the picture, odd rounds for one a day earlier.
        // Each "other" request thus starts right after an "own" one, while copies of that reply
        // may still be coming.
        const bool ownWindow = round % 2 == 0;
        KovaServerImageRequest::Request request;
        request.width = 320;
        request.time = kova::TDateTime(ownWindow ? concurrencyDay : concurrencyDay - 1.0);
        request.deviceId = 5;
        // An "own" request gets a long limit so that a slow sanitizer run does not turn an answer
        // into a timeout. An "other" request has to run out its limit, so 30 ms keeps all twenty
        // to about 0.6 seconds.
        request.timeoutMs = ownWindow ? 5000 : 30;
        TRyxMemoryStream out;
        // The window is 0.001 day long, 86.4 seconds. The "own" one starts exactly at the
        // picture's time, 45000.25; the "other" one ends at 44999.251, almost a day too early for
        // it.
        const int code =
            session->ImageRequests().Fetch(request, out, false, kova::TDateTime(request.time.value() + 0.001));
        // Counting by kind and code makes a single stray result visible: it adds a key to the map
        // or lowers one of the two counts of 20.
        ++results[std::string(ownWindow ? "own " : "other ") + std::to_string(code)];
    }
    server.stopPushing();
    session->Connection().Stop();
    // The answered window decodes (and fails: 3); the other never takes those pictures (no answer: 1).
    EXPECT_EQ(results, (std::map<std::string, int>{{"own 3", 20}, {"other 1", 20}}));
}

TEST(LinkServicesConcurrency_peer, TextsReadWhileThePushesComeAreWhole)
{
    // Set for the whole process, before the server and the link are built.
    setenv("VEXOR_DISABLE_TLS", "true", 1);
    NvRecordingServer server(linkServerOptions());
    TCtrlUserServerConnection link;
    std::atomic<int> heard{0};
    // The listener, the polling loop and the last check all use text id 3, so they speak of the
    // same text. The counter is atomic because this thread polls it while pushes are being
    // handled.
    link.setUserTextListener(3, [&heard](const std::string&) { ++heard; });
    link.connection().setHost("127.0.0.1", "");
    link.connection().setPort(server.commandPort());
    link.init(nullptr);
    vms_common::network::AuthorizationRequest request;
    request.userId = "uid-1";
    request.username = "op";
    link.authorize("127.0.0.1", server.commandPort(), request);
    // Seeing this packet at the server shows that the link has connected, so the pushes below have
    // a receiver.
    ASSERT_TRUE(server.waitForPacket(0x400200DB, 5s).has_value());

    std::set<std::string> pushed;
    std::string last;
    // Each text differs in both its number and its length: n = 3 gives a Count=3 line followed by
    // "xxx". A read that mixed two pushes would therefore not match a pushed text.
    for (int n = 0; n < 200; ++n) {
        const std::string text =
            "[Servers]\nCount=" + std::to_string(n) + "\n" + std::string(static_cast<size_t>(n), 'x');
        pushed.insert(text);
        last = text;
        TNVPacket packet(0x40110105);
        RecordingServerLink::addCounted(packet, text);
        server.push(Channel::Command, NvRecordingServer::packetBytes(packet));
    }
    std::set<std::string> seen;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Reads race with the handling of the pushes until all 200 are heard, or for 20 seconds at
    // most. The reader may miss texts that are replaced between two polls, so seen can be smaller
    // than pushed. The rights are read only to add a second kind of read to the race.
    while (heard.load() < 200 && std::chrono::steady_clock::now() < deadline) {
        const std::string text = link.userText(3);
        // The text can still be empty before the first push is handled; that is not a torn read.
        if (!text.empty()) {
            seen.insert(text);
        }
        (void)link.userRights();
    }
    // The link is stopped first, because the checks below compare final values.
    link.stop();
    EXPECT_EQ(heard.load(), 200);
    for (const std::string& text : seen) {
        EXPECT_EQ(pushed.count(text), 1u) << "a torn text: " << text.size() << " bytes";
    }
    // The text with n = 199 must remain: a later push replaces the earlier ones.
    EXPECT_EQ(link.userText(3), last);
}

// Fifty rows computed from the index alone, with no stored state. Row 7 reads "uid-7", "0", 7,
// which matches the uid and device id the picture thread gives when n % 50 is 7.
class ConcurrencyRows : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = QModelIndex()) const override { return 50; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) {
            return QVariant();
        }
        switch (index.column()) {
        case 0:
            return QStringLiteral("uid-%1").arg(index.row());
        case 1:
            return QStringLiteral("0");
        default:
            return index.row();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* headers[] = {"Uid", "ServerId", "DeviceId"};
        // headers is indexed only for horizontal display requests; section must then be 0 to 2,
        // the range columnCount() gives.
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(headers[section]) : QVariant();
    }
};

TEST(LinkServicesConcurrency_peer, ThumbnailExpiryWhilePicturesArrive)
{
    // One session that has not heard from its server yet: server id 0 finds it, so requests are sent.
    NvRecordingServer server(linkServerOptions());
    auto session = makeLinkSession(server);
    vms_common::kova_core_client::TKovaServerList servers(false);
    {
        // The inner scope releases the write lock before the requester and the threads start to
        // use the list.
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(session.get());
    }
    ImageRequester requester(&servers);
    // Written by the expiry thread and read through the clock callback on whichever thread asks
    // the requester for the time, hence atomic.
    std::atomic<double> now{45000.0};
    requester.setClock([&now] { return kova::TDateTime(now.load()); });
    std::atomic<int> stored{0};
    requester.setThumbnailStore([&stored](const std::string&, const QByteArray&) { ++stored; });
    ConcurrencyRows rows;

    std::atomic<bool> done{false};
    // Each pass moves the clock half a second, 0.5 of the 86400 seconds in a day. Only this thread
    // writes now, so the separate load and store lose no step.
    std::thread expiry([&] {
        while (!done.load()) {
            now = now.load() + 0.5 / 86400.0;
            requester.expire();
        }
    });
    // 2000 pictures pass 40 times over the 50 uids, so a picture can arrive before its request,
    // while it is pending, or after it has expired.
    std::thread pictures([&] {
        vms_common::kova_core::TDatabaseImage image;
        image.setJpegData("JPEG", 4);
        image.width = 160;
        image.height = 90;
        for (int n = 0; n < 2000 && !done.load(); ++n) {
            image.deviceId = n % 50;
            image.cameraUid = "uid-" + std::to_string(n % 50);
            requester.onImageReceived(0, image);
        }
    });
    // This thread makes 20 * 50 = 1000 requests, the upper bound for the stores checked below.
    for (int round = 0; round < 20; ++round) {
        for (int row = 0; row < 50; ++row) {
            requester.requestImage(rows.index(row, 0), QSize(160, 90));
        }
    }
    // Expiry keeps running until the last picture is handled, and only then is it told to end.
    // Both threads must be joined before the locals they capture go away; destroying a joinable
    // std::thread ends the process.
    pictures.join();
    done = true;
    expiry.join();
    session->Connection().Stop();
    // Every stored thumbnail took its request away: never more stores than requests made.
    EXPECT_LE(stored.load(), 1000);
    // There are only 50 distinct rows, so asking for a row again must not leave a second pending
    // entry.
    EXPECT_LE(requester.pendingRequests().size(), 50u);
}

}  // namespace
