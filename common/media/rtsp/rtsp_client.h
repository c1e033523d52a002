// RtspClient: the RTSP 1.0 control connection of one camera stream. It asks OPTIONS and DESCRIBE, keeps
// the session description, sets up one media per stream request (UDP unicast, multicast, or TCP
// interleaved for the ONVIF audio back channel), plays, keeps the session alive with GET_PARAMETER,
// answers the camera's own GET_PARAMETER and tears down. Media data never passes here except the
// back-channel audio handed to sendRawData.
//
//   RtspClient rtsp("VexorRtspClient");
//   rtsp.setStream("10.0.0.5", 8554, "/stream1", user, password);
//   rtsp.streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", 5000));
//   if (rtsp.describeAndSetup()) {
//       for (SdpMediaDescription* media : rtsp.mediaDescriptions()) { rtsp.play(*media); ... }
//   }
//   rtsp.teardown();
//
// Credentials go only in answer to a challenge: Digest whenever the camera offers it, Basic only when
// it is the only scheme offered. Requests run synchronously on one thread; only requestStop may be
// called from another.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/media/rtsp/sdp_session_description.h"
#include "common/network/http/http_digest.h"
#include "common/network/http/http_response_header_parser.h"
#include "common/network/sockets/socket_clients.h"
#include "common/system/datetime/date_time.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vms_common::network {

struct UserAgent {
    std::string token;
    int32_t major = 0;
    int32_t minor = 0;
};

// "token/major.minor"; the libavformat receivers use the same text.
std::string formatUserAgent(const UserAgent& agent);

// One stream the receiver asks for.
struct TRtpStreamInfo {
    // By default a request matches the first media whose type equals name.
    TRtpStreamInfo(std::string name, int32_t port);
    // The default predicate refers to this record.
    TRtpStreamInfo(const TRtpStreamInfo&) = delete;
    TRtpStreamInfo& operator=(const TRtpStreamInfo&) = delete;

    std::string name;  // "video" or "audio"
    bool multicast = false;
    // Unicast: the client RTP port (RTCP is port + 1); multicast: the group port; back channel: the first
    // interleaved channel.
    int32_t port = 0;
    uint32_t receiveWait = 0;
    bool backChannel = false;
    std::function<bool(const SdpMediaDescription*)> matches;
};

// What a SETUP reply's Transport header said.
struct RtspTransport {
    std::string destination;  // the last dotted IPv4 address in the header
    bool isMulticast = false;
    int32_t port1 = 0;
    int32_t port2 = 0;
};

struct RtspSessionHeader {
    std::string id;
    std::string timeout;
    // "5F1B09;timeout=30" gives id "5F1B09" and timeout "30"; true when the id is not empty. An id with a
    // blank or control character is refused (emptied), since it goes back in every request.
    bool parse(const std::string& value);
};

// The Transport header value of a SETUP reply, read for the kind of request.
RtspTransport parseTransport(const TRtpStreamInfo& request, const std::string& value);
// True for a dotted IPv4 address from 224.0.0.0 to 239.255.255.255.
bool isMulticastAddress(const std::string& text);

// The readers of a camera's replies.
// Whether the "Public:" header of an OPTIONS reply lists GET_PARAMETER.
bool rtspPublicListsGetParameter(const std::string& reply);
// Whether text can stand in a request line or header value: no blank, no control character.
bool rtspFitsRequestLine(std::string_view text);
// The value of the last usable "Content-Base: " header line; previous when there is none.
std::string rtspContentBase(const std::vector<std::string>& headerLines, const std::string& previous);
// The Session header's timeout text in seconds; 60 when it is empty or no number.
uint32_t rtspSessionTimeout(const std::string& text);

// The schemes a 401 reply offers in its WWW-Authenticate lines (names and schemes without regard to case).
struct RtspChallenge {
    bool basic = false;
    bool digest = false;
    std::string digestChallenge;  // the parameters behind the first "Digest"
};
RtspChallenge rtspChallengeOf(const std::string& reply);

// What the bytes received so far make of a reply whose head the parser scanned. Refused: the head does not
// end within cap bytes, its Content-Length is no number or does not fit, or head and body exceed cap.
enum class RtspReplyState { Incomplete, Complete, Refused };
struct RtspReplyFrame {
    RtspReplyState state = RtspReplyState::Incomplete;
    int64_t end = 0;  // where a complete reply ends: head and body
};
RtspReplyFrame rtspReplyFrame(const ResponseHeaderParser& parser, int64_t received, int64_t cap);

class RtspClient {
public:
    static constexpr int kReplyBufferBytes = 32768;
    static constexpr int kMaxEmptyReads = 100;
    static constexpr uint16_t kDefaultPort = 554;
    // The feature tag ONVIF defines for the audio back channel.
    static constexpr const char* kBackChannelRequire = "www.onvif.org/ver20/backchannel";

    // An empty token means "VexorRtspClient".
    explicit RtspClient(std::string userAgentToken = std::string());
    ~RtspClient();
    RtspClient(const RtspClient&) = delete;
    RtspClient& operator=(const RtspClient&) = delete;

    // Takes effect at the next connect. The password is overwritten when replaced and at the end.
    void setStream(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                   const std::string& password);

    // Opens a new connection and forgets the session, Content-Base and authentication of the last one.
    void connect();
    bool options();
    bool describe();
    // connect, OPTIONS, DESCRIBE, then SETUP of the first matching media of each stream request.
    bool describeAndSetup();
    bool setup(SdpMediaDescription& media, TRtpStreamInfo& request);
    bool play(const SdpMediaDescription& media);
    // One TEARDOWN per distinct session of the requested media, then the socket is closed.
    void teardown();
    // GET_PARAMETER when the camera listed it in OPTIONS; the reply is not waited for.
    void sendKeepAlive();
    // Answers a GET_PARAMETER the camera sent on the control connection (also one that came in the same
    // read as the last reply); anything else is dropped.
    void serveServerRequests();
    // Sends all bytes (a part of an interleaved packet would break the framing): length, or -1.
    int sendRawData(const char* data, int length);
    // The body of a 200 reply, empty otherwise; the status stays in replyParser().
    std::string sendRequest(const std::string& method, const std::string& url, const std::string& extraHeaders);
    std::string controlUrl(const SdpMediaDescription& media) const;
    // Ends reply reading at once, now and for good; from any thread.
    void requestStop();

    bool isConnected() const { return socket_.isConnected(); }
    bool supportsGetParameter() const { return supportsGetParameter_; }
    uint32_t sessionTimeout() const { return sessionTimeout_; }
    kova::TypedList<SdpMediaDescription*>& mediaDescriptions() { return sdp_.media; }
    const std::string& requestUrl() const { return requestUrl_; }
    const std::string& contentBase() const { return contentBase_; }
    const std::string& sessionId() const { return sessionId_; }
    int32_t cseq() const { return cseq_; }
    bool useBasic() const { return useBasic_; }
    bool useDigest() const { return useDigest_; }
    ResponseHeaderParser& replyParser() { return replyParser_; }
    TRyxTcpClient& socket() { return socket_; }

    // Set by the receiver. rangeHeader replaces "Range: npt=0.000-" in PLAY: whole lines ending in CR LF.
    std::string rangeHeader;
    bool backChannel = false;
    kova::TDateTime startTime{0.0};
    std::vector<std::unique_ptr<TRtpStreamInfo>> streamRequests;
    // How long one read of a reply waits; a whole reply must come within kMaxEmptyReads times as long.
    int replyReadTimeoutMs = 100;

private:
    std::string buildRequest(const std::string& method, const std::string& url, const std::string& extraHeaders);
    // Sends the request and reads its reply; the bytes received, 0 when none completed.
    int exchange(const std::string& method, const std::string& url, const std::string& extraHeaders);
    int readReply();
    bool sendAll(const char* data, int length);
    void replyOk();
    std::string transportHeader(const TRtpStreamInfo& request) const;
    SdpMediaDescription* firstMatch(const TRtpStreamInfo& request);
    // The reply text and its length.
    std::string replyText() const { return std::string(buffer_.data(), static_cast<std::size_t>(received_)); }

    TRyxTcpClient socket_;
    ResponseHeaderParser replyParser_;
    SdpSessionDescription sdp_;
    std::string requestUrl_;
    int32_t cseq_ = 1;
    std::vector<char> buffer_;
    int received_ = 0;
    // Bytes read behind the last reply that begin a request of the camera's.
    std::string carried_;
    std::string contentBase_;
    std::string sessionId_;
    uint32_t sessionTimeout_ = 60;
    DigestAuthentication digest_;
    bool useBasic_ = false;
    bool useDigest_ = false;
    std::string host_;
    uint16_t port_ = kDefaultPort;
    std::string path_;
    std::string user_;
    std::string password_;
    bool supportsGetParameter_ = false;
    std::string userAgent_;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace vms_common::network
