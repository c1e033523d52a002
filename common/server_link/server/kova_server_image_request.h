// One recorded picture of a device, asked of a recording server synchronously: the caller's worker thread
// sends the request and waits; the session's packet thread hands the answer (0x40030119) in.
//
//   KovaServerImageRequest::Request asked;
//   asked.deviceId = 4;
//   asked.width = 320;                      // the height follows the picture's aspect ratio
//   asked.time = moment;
//   TRyxMemoryStream jpeg;
//   if (session.ImageRequests().Fetch(asked, jpeg, false, moment) != 0) {
//       log(session.ImageRequests().ErrorText());
//   }
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/system/datetime/date_time.h"

class TRyxMemoryStream;

namespace vms_common::network {
class NVMessageClient;
class NVPacketFactory;
class TNVPacket;
}  // namespace vms_common::network

namespace vms_common::kova_core_client {

class KovaServerImageRequest {
public:
    // What Fetch asks for; a width or height of 0 or less is derived from the other and written back.
    struct Request {
        int32_t width = 0;
        int32_t height = 0;
        kova::TDateTime time;
        int32_t deviceId = 0;
        int32_t timeoutMs = 5000;
    };

    // One picture record of an image reply (0x4003011B).
    struct ReplyRecord {
        double time = 0;
        int32_t value = 0;
        std::array<uint8_t, 2> bytes{};
        int32_t frameType = 0;
        std::vector<uint8_t> data;
        std::string privacyMask;
    };

    // The packets go out through the connection; hostForLog names the server in the log.
    KovaServerImageRequest(network::NVPacketFactory& packets, network::NVMessageClient& connection,
                           std::function<std::string()> hostForLog);
    KovaServerImageRequest(const KovaServerImageRequest&) = delete;
    KovaServerImageRequest& operator=(const KovaServerImageRequest&) = delete;

    // Asks the server for the picture of the device at request.time (up to endTime), waits up to the
    // timeout, decodes it, applies the device's privacy mask unless noPrivacyMask, scales it and writes it
    // as JPEG (quality 75) into out. Returns 0 on success, else 1 (no answer), 2 (no size), 3 (decode
    // error), 4 (encode error), 6 (time in the future) or 7 (the server's error text); the text of the
    // result is in ErrorText. Every reply is matched to its request (the replies come in the order of the
    // requests), so a late answer to an earlier request, an error answer too, is never returned as this
    // one's; of the answer, only records whose time lies in [request.time, endTime] are taken. One request
    // at a time: further callers wait for the one before.
    int Fetch(Request& request, TRyxMemoryStream& out, bool noPrivacyMask, const kova::TDateTime& endTime);
    std::string ErrorText() const;

    // Reply 0x40030119 (the packet thread).
    void ProcessReply(network::TNVPacket& packet);
    // The connection went: the answers to the requests sent over it never come.
    void ForgetReplies();

private:
    network::NVPacketFactory& packets_;
    network::NVMessageClient& connection_;
    const std::function<std::string()> hostForLog_;

    // The one outstanding request. Guarded by replyLock_.
    mutable std::mutex replyLock_;
    std::condition_variable replyCondition_;
    std::vector<ReplyRecord> replies_;
    std::string errorText_;
    bool replyReceived_ = false;
    // The server answers every image request once, in the order they were sent, on the one command
    // connection. A reply with pictures names its request by their times (the open request's window); an
    // error or empty reply names nothing, so replies are counted: the n-th reply since the connection came up
    // answers the n-th request sent, and an error answer to a request that timed out is dropped instead of
    // answering the next one. A taken picture reply moves the count up to the open request (a request the
    // server never answered would else shift every later reply).
    uint64_t requestsSent_ = 0;
    uint64_t repliesRead_ = 0;
    // The number of the open request (its place among the sent ones).
    uint64_t openRequest_ = 0;
    // The time window of the open request; pictures outside it are not taken.
    double windowStart_ = 0;
    double windowEnd_ = 0;  // 0: open-ended
    bool requestOpen_ = false;
    // Serialises the callers of Fetch.
    std::mutex requestSerial_;
};

}  // namespace vms_common::kova_core_client
