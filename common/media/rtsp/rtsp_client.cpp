/*
 * Drives an RTSP control connection, one request and its reply at a time. sendRequest builds a
 * request, sends it and has readReply collect the reply, repeating it once with credentials after
 * a 401. buffer_, received_ and replyParser_ hold the latest reply, so a caller must test the
 * status before the next request overwrites it. describeAndSetup comes first, since it connects
 * and fills sdp_ and the session ids; play, keep-alives and teardown build on them. The free
 * functions take apart header values and replies that come from the camera, so they refuse or
 * default malformed text.
 */
#include "common/media/rtsp/rtsp_client.h"

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <set>
#include <string_view>

namespace vms_common::network {

namespace {

constexpr const char* kRtspDefaultToken = "VexorRtspClient";
// Carries its own line end, because buildRequest appends extra headers unchanged; a caller's
// rangeHeader has to end the same way.
constexpr const char* kRtspDefaultRange = "Range: npt=0.000-\r\n";

bool rtspIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool rtspIsWordChar(char c)
{
    return rtspIsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Folds ASCII letters only and ignores the locale, which is enough for header names and scheme
// names.
char rtspLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool rtspStartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (rtspLower(text[i]) != rtspLower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Digits at text[at...] of at most max characters, as many as there are; their count.
std::size_t rtspDigitRun(std::string_view text, std::size_t at, std::size_t max)
{
    std::size_t count = 0;
    while (at + count < text.size() && count < max && rtspIsDigit(text[at + count])) {
        ++count;
    }
    return count;
}

// Gives 0 for digits that do not fit an int32_t: "5000" becomes 5000, "99999999999" becomes 0.
int32_t rtspSignedNumber(std::string_view digits)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return (error != std::errc() || end != digits.data() + digits.size()) ? 0 : value;
}

// The leftmost "<key>=(\d+)-(\d+)"; with wordStart the key must not follow a word character.
bool rtspFindPorts(std::string_view text, std::string_view key, bool wordStart, int32_t& first, int32_t& second)
{
    for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        // Keeps the key "port" from matching inside a longer name: in "server_port=6000-6001" it
        // is found behind '_', a word character, and skipped.
        if (wordStart && at > 0 && rtspIsWordChar(text[at - 1])) {
            continue;
        }
        std::size_t position = at + key.size();
        if (position >= text.size() || text[position] != '=') {
            continue;
        }
        ++position;
        const std::size_t firstDigits = rtspDigitRun(text, position, std::string_view::npos);
        if (firstDigits == 0 || position + firstDigits >= text.size() || text[position + firstDigits] != '-') {
            continue;
        }
        const std::size_t secondAt = position + firstDigits + 1;
        const std::size_t secondDigits = rtspDigitRun(text, secondAt, std::string_view::npos);
        if (secondDigits == 0) {
            continue;
        }
        first = rtspSignedNumber(text.substr(position, firstDigits));
        second = rtspSignedNumber(text.substr(secondAt, secondDigits));
        return true;
    }
    return false;
}

// Empty pieces are kept, so n separators give n + 1 pieces: "a;;b" gives "a", "" and "b", and an
// empty text gives one empty piece. The pieces are views into text and must not outlive it.
std::vector<std::string_view> rtspSplit(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

// The lines of a reply's header (CR LF or LF ends), up to the empty line.
std::vector<std::string_view> rtspHeaderLines(std::string_view reply)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string_view::npos) {
            end = reply.size();
        }
        std::string_view line = reply.substr(start, end - start);
        // Dropping the CR first makes the blank line of a CR LF reply empty as well; without that
        // the loop would run on into the body.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            break;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool rtspPublicListsGetParameter(const std::string& reply)
{
    const std::size_t at = reply.find("Public:");
    if (at == std::string::npos) {
        return false;
    }
    // The value is the text behind "Public:" without its first character, up to the line end.
    const std::size_t start = at + std::strlen("Public:") + 1;
    // A reply that ends right behind "Public:" puts start one past its end, where substr would
    // throw.
    if (start > reply.size()) {
        return false;
    }
    const std::size_t end = reply.find("\r\n", start);
    return reply.substr(start, end == std::string::npos ? std::string::npos : end - start).find("GET_PARAMETER") !=
           std::string::npos;
}

bool rtspFitsRequestLine(std::string_view text)
{
    for (const char c : text) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // refused as control characters. An empty text passes.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// Among several acceptable lines the last one wins; with none, previous is returned. The match is
// exact in case and expects one blank, so a value with a second blank in front begins with a blank
// and is refused.
std::string rtspContentBase(const std::vector<std::string>& headerLines, const std::string& previous)
{
    std::string base = previous;
    for (const std::string& line : headerLines) {
        if (line.rfind("Content-Base: ", 0) == 0) {
            const std::string value = line.substr(std::strlen("Content-Base: "));
            // It becomes the target of later request lines: a line break or blank in it is refused.
            if (rtspFitsRequestLine(value)) {
                base = value;
            }
        }
    }
    return base;
}

// The whole text must be a number, otherwise the default of 60 seconds holds: "30" gives 30, while
// "", "30;x", "-5" and an overflowing number give 60. "0" stays 0, for which the receiver's
// interval rule sends no keep-alives.
uint32_t rtspSessionTimeout(const std::string& text)
{
    uint32_t timeout = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, timeout);
    return (text.empty() || error != std::errc() || stop != end) ? 60 : timeout;
}

RtspChallenge rtspChallengeOf(const std::string& reply)
{
    RtspChallenge offered;
    for (const std::string_view line : rtspHeaderLines(reply)) {
        if (!rtspStartsWithNoCase(line, "WWW-Authenticate:")) {
            continue;
        }
        std::string_view value = line.substr(std::strlen("WWW-Authenticate:"));
        // find_first_not_of gives npos for a value of blanks or nothing; the minimum turns that
        // into removing all of it instead of running past the end.
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        // The scheme name must end there or be followed by a blank, so a longer name that merely
        // begins with "Digest" is not taken for it.
        if (rtspStartsWithNoCase(value, "Digest") && (value.size() == 6 || value[6] == ' ')) {
            // With several Digest lines the first challenge is the one kept. It still has the
            // blank that followed the scheme name in front.
            if (!offered.digest) {
                offered.digestChallenge = std::string(value.substr(6));
            }
            offered.digest = true;
        } else if (rtspStartsWithNoCase(value, "Basic") && (value.size() == 5 || value[5] == ' ')) {
            offered.basic = true;
        }
    }
    return offered;
}

std::string formatUserAgent(const UserAgent& agent)
{
    return agent.token + "/" + std::to_string(agent.major) + "." + std::to_string(agent.minor);
}

TRtpStreamInfo::TRtpStreamInfo(std::string streamName, int32_t streamPort)
    : name(std::move(streamName)), port(streamPort)
{
    // The predicate reads name when it is called, through this object's address, so the object
    // must still be at that address then.
    matches = [this](const SdpMediaDescription* media) { return media != nullptr && media->mediaType == name; };
}

// Splits a Session value into id and timeout text: " 1234 ;timeout=30" gives id "1234" and timeout
// "30". The timeout is whatever follows the first '=' behind the semicolon; its check as a number
// is left to rtspSessionTimeout. False means there is no usable id, either empty or refused.
bool RtspSessionHeader::parse(const std::string& value)
{
    const std::size_t first = value.find_first_not_of(' ');
    const std::string text = first == std::string::npos ? std::string() : value.substr(first);
    const std::size_t semicolon = text.find(';');
    id = text.substr(0, semicolon);
    timeout.clear();
    // Blanks before the semicolon have to go first, or the check below would refuse an otherwise
    // good id.
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t')) {
        id.pop_back();
    }
    // The id goes back in a header line of every later request.
    if (!rtspFitsRequestLine(id)) {
        id.clear();
        return false;
    }
    if (semicolon != std::string::npos) {
        const std::size_t equals = text.find('=', semicolon);
        if (equals != std::string::npos) {
            timeout = text.substr(equals + 1);
        }
    }
    return !id.empty();
}

bool isMulticastAddress(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return false;
    }
    const uint32_t value = ntohl(address.s_addr);
    return value >= 0xE0000000u && value <= 0xEFFFFFFFu;
}

// Reads the camera's Transport answer with the key that transportHeader used for the same kind of
// request. "RTP/AVP;unicast;client_port=5000-5001" gives port1 5000 and port2 5001. A piece that
// holds an IPv4 address is taken as an address and not searched for ports.
RtspTransport parseTransport(const TRtpStreamInfo& request, const std::string& value)
{
    RtspTransport transport;
    const char* key = request.backChannel ? "interleaved" : (request.multicast ? "port" : "client_port");
    // "port" is also the tail of "client_port" and "server_port", so the multicast key needs the
    // word check; the other keys go without it.
    const bool wordStart = !request.backChannel && request.multicast;
    for (const std::string_view piece : rtspSplit(value, ';')) {
        std::string address;
        if (findIPv4(piece, address)) {
            transport.destination = address;
            transport.isMulticast = isMulticastAddress(address);
        } else {
            rtspFindPorts(piece, key, wordStart, transport.port1, transport.port2);
        }
    }
    return transport;
}

RtspClient::RtspClient(std::string userAgentToken)
    : buffer_(kReplyBufferBytes + 1, '\0'), userAgent_(std::move(userAgentToken))
{
    replyParser_.setProtocol("RTSP");
    socket_.setReceiveTimeout(replyReadTimeoutMs);
}

RtspClient::~RtspClient()
{
    crypto::wipe(password_);
}

void RtspClient::setStream(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                           const std::string& password)
{
    host_ = host;
    port_ = port;
    path_ = path;
    user_ = user;
    // The old password is wiped before the assignment, which may release its storage with the
    // characters still in it.
    crypto::wipe(password_);
    password_ = password;
}

// Starts from a clean session: ids, kept bytes and authentication of an earlier connection are
// dropped before the socket opens. Whether it worked is seen from socket_.isConnected().
void RtspClient::connect()
{
    if (path_.find("rtsp://") != std::string::npos) {
        // A path that already holds a full URL is used as it stands for requests, but the socket
        // still goes to host_ and port_.
        requestUrl_ = path_;
    } else {
        // The port goes into the URL when it is not RTSP's own, so the request line, the Digest uri and
        // the default control URLs name the port in use.
        requestUrl_ = "rtsp://" + host_ + (port_ != kDefaultPort ? ":" + std::to_string(port_) : std::string()) + path_;
    }
    contentBase_.clear();
    sessionId_.clear();
    carried_.clear();
    cseq_ = 1;
    useBasic_ = false;
    useDigest_ = false;
    socket_.setHost(host_);
    socket_.setPort(port_);
    socket_.setReceiveTimeout(replyReadTimeoutMs);
    socket_.connect();
}

void RtspClient::requestStop()
{
    // The flag is set before the interrupt, so a reader woken by it finds the flag set and leaves
    // readReply's loop instead of reading again.
    stopRequested_.exchange(true);
    socket_.interruptReceive();
}

// Every call uses up a CSeq, so the repeat after a 401 gets a new number: a first request with
// CSeq 1 is sent again with CSeq 2. extraHeaders must be complete lines with their line ends, as
// the blank line that closes the head follows directly.
std::string RtspClient::buildRequest(const std::string& method, const std::string& url, const std::string& extraHeaders)
{
    std::string request = method + " " + url + " RTSP/1.0\r\n";
    request += "CSeq: " + std::to_string(cseq_) + "\r\n";
    if (backChannel) {
        request += std::string("Require: ") + kBackChannelRequire + "\r\n";
    }
    ++cseq_;
    if (useBasic_ && !user_.empty()) {
        std::string credentials = user_ + ":" + password_;
        std::string encoded = vms_common::core::base64Encode(credentials);
        request += "Authorization: Basic " + encoded + "\r\n";
        crypto::wipe(credentials);
        crypto::wipe(encoded);
    } else if (useDigest_) {
        // The method and the URL enter the Digest response, so they are set for each request and
        // must be the same as in the request line.
        digest_.method = method;
        digest_.uri = url;
        // No line end is added here, so the header text has to bring its own.
        request += digest_.authorizationHeader();
    }
    if (!sessionId_.empty()) {
        request += "Session: " + sessionId_ + "\r\n";
    }
    request += "User-Agent: " + formatUserAgent({userAgent_.empty() ? kRtspDefaultToken : userAgent_, 1, 1}) + "\r\n";
    request += extraHeaders;
    request += "\r\n";
    return request;
}

bool RtspClient::sendAll(const char* data, int length)
{
    int sent = 0;
    // A peer that stops reading must not hold the thread here for ever.
    int stalls = 0;
    while (sent < length) {
        const int n = socket_.send(data + sent, length - sent);
        // A negative result fails at once. A zero counts as a stall while the connection stands,
        // and stalls add up over the whole call, even with progress in between.
        if (n < 0 || (n == 0 && (!socket_.isConnected() || ++stalls >= kMaxEmptyReads))) {
            return false;
        }
        sent += n;
    }
    return true;
}

// Decides from the bytes received so far where the reply ends. With a head of 120 bytes and a
// Content-Length of 300 the end is 420: 400 received bytes are Incomplete, 420 are Complete, and
// 500 are Complete with 80 bytes behind the reply.
RtspReplyFrame rtspReplyFrame(const ResponseHeaderParser& parser, int64_t received, int64_t cap)
{
    if (!parser.isComplete()) {
        // A head that fills the buffer cannot end in it.
        return {received >= cap ? RtspReplyState::Refused : RtspReplyState::Incomplete, 0};
    }
    const int length = parser.contentLength();
    // Summed in 64 bits, since a huge Content-Length plus the head could overflow an int and slip
    // under the cap.
    const int64_t end = static_cast<int64_t>(parser.headerLength()) + length;
    if (length < 0 || end > cap) {
        return {RtspReplyState::Refused, 0};
    }
    return {received >= end ? RtspReplyState::Complete : RtspReplyState::Incomplete, end};
}

// Returns the length of one complete reply in buffer_, or 0 with the parser reset, so callers find
// no status left over from a partial or earlier reply.
int RtspClient::readReply()
{
    replyParser_.reset();
    received_ = 0;
    int emptyReads = 0;
    int lastRead = 0;
    bool headOk = true;
    // Leaves a place for the terminating zero and keeps a kept remainder small enough for
    // serveServerRequests to accept.
    const int cap = kReplyBufferBytes - 1;
    // One deadline for the whole reply: a camera that trickles its reply byte by byte, each read getting
    // something, must not hold the thread longer than one that sends nothing.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(replyReadTimeoutMs) * kMaxEmptyReads);
    if (!carried_.empty()) {
        received_ = static_cast<int>(std::min<std::size_t>(carried_.size(), static_cast<std::size_t>(cap)));
        std::memcpy(buffer_.data(), carried_.data(), static_cast<std::size_t>(received_));
        carried_.clear();
        headOk = replyParser_.parse(buffer_.data(), received_);
    }
    RtspReplyFrame frame =
        headOk ? rtspReplyFrame(replyParser_, received_, cap) : RtspReplyFrame{RtspReplyState::Refused, 0};
    while (frame.state == RtspReplyState::Incomplete && !stopRequested_.load() && lastRead >= 0 &&
           emptyReads < kMaxEmptyReads && std::chrono::steady_clock::now() < deadline) {
        lastRead = socket_.receive(buffer_.data() + received_, cap - received_);
        if (lastRead > 0) {
            received_ += lastRead;
        } else {
            ++emptyReads;
        }
        // The parser starts again from the first byte after each read, so a head split over
        // several reads is seen as one text.
        replyParser_.reset();
        headOk = replyParser_.parse(buffer_.data(), received_);
        frame = headOk ? rtspReplyFrame(replyParser_, received_, cap) : RtspReplyFrame{RtspReplyState::Refused, 0};
    }
    // The stop flag is tested again because it may have been set while the last read completed the
    // reply; a stopped client reports no reply.
    if (frame.state != RtspReplyState::Complete || stopRequested_.load()) {
        // A reply cut off (in its head or its body), one that does not fit, one with a length that is no
        // number, and one that did not complete in time are all no reply: never a status read from a part.
        if (received_ > 0 && !stopRequested_.load()) {
            vms_common::logger::Logger::instance().debugf(
                "RTSP reply from %s refused: %s after %d bytes", host_.c_str(),
                frame.state == RtspReplyState::Refused ? "malformed or too long" : "incomplete", received_);
        }
        replyParser_.reset();
        received_ = 0;
    } else if (frame.end < received_) {
        // A request of the camera's own may follow the reply in the same read: it is kept for
        // serveServerRequests. Anything else behind a reply is dropped, as a late reply would be.
        const std::string_view rest(buffer_.data() + frame.end, static_cast<std::size_t>(received_ - frame.end));
        if (rest.rfind("RTSP/", 0) != 0) {
            carried_.assign(rest);
        }
        // Cuts the reply at its own end, so the body that sendRequest returns holds none of the
        // bytes behind it.
        received_ = static_cast<int>(frame.end);
    }
    buffer_[static_cast<std::size_t>(received_)] = '\0';
    return received_;
}

int RtspClient::exchange(const std::string& method, const std::string& url, const std::string& extraHeaders)
{
    std::string request = buildRequest(method, url, extraHeaders);
    const bool sent = sendAll(request.data(), static_cast<int>(request.size()));
    // The request may carry the credentials in its Authorization line, so its text is wiped
    // whether or not it was sent.
    crypto::wipe(request);
    if (!sent) {
        // Without this reset a failed send would leave the previous reply's status, perhaps 200,
        // for the caller to read.
        replyParser_.reset();
        received_ = 0;
        return 0;
    }
    return readReply();
}

// Returns the body of a 200 reply. An empty string can mean a failure or a reply without a body,
// so callers test replyParser_.statusCode() instead.
std::string RtspClient::sendRequest(const std::string& method, const std::string& url, const std::string& extraHeaders)
{
    int received = exchange(method, url, extraHeaders);
    if (received > 22 && replyParser_.statusCode() == 401) {
        const RtspChallenge offered = rtspChallengeOf(replyText());
        const bool digest = offered.digest;
        const bool basic = offered.basic;
        const std::string& challenge = offered.digestChallenge;
        // Digest whenever it is offered: Basic would put the password on the wire in the clear.
        if (digest) {
            digest_.clear();
            digest_.setChallenge(challenge);
            digest_.userName = user_;
            digest_.password = password_;
            // The choice outlasts this request: later ones carry the header from the start. If one
            // still gets a 401, the new challenge replaces the old and the request is repeated
            // once, never in a loop.
            useDigest_ = true;
            useBasic_ = false;
        } else if (basic) {
            useBasic_ = true;
        }
        if (digest || basic) {
            received = exchange(method, url, extraHeaders);
        }
    }
    if (replyParser_.statusCode() != 200) {
        return std::string();
    }
    const int header = replyParser_.headerLength();
    return header < received ? std::string(buffer_.data() + header, static_cast<std::size_t>(received - header))
                             : std::string();
}

bool RtspClient::options()
{
    sendRequest("OPTIONS", requestUrl_, "");
    if (replyParser_.statusCode() != 200) {
        return false;
    }
    supportsGetParameter_ = rtspPublicListsGetParameter(replyText());
    return true;
}

// The content base is taken over here because the control URLs of setup and the targets of play,
// keep-alive and teardown are derived from it.
bool RtspClient::describe()
{
    const std::string body = sendRequest("DESCRIBE", requestUrl_, "Accept: application/sdp\r\n");
    if (replyParser_.statusCode() != 200) {
        return false;
    }
    if (!body.empty()) {
        sdp_.parse(body);
    }
    contentBase_ = rtspContentBase(replyParser_.headerLines().lines, contentBase_);
    return true;
}

std::string RtspClient::controlUrl(const SdpMediaDescription& media) const
{
    const std::string& control = media.control;
    if (!contentBase_.empty()) {
        if (control.find(contentBase_) != std::string::npos) {
            return control;
        }
        return contentBase_ + (contentBase_.back() == '/' ? "" : "/") + control;
    }
    if (control.size() > 6 && control.rfind("rtsp://", 0) == 0) {
        return control;
    }
    return requestUrl_ + "/" + control;
}

std::string RtspClient::transportHeader(const TRtpStreamInfo& request) const
{
    // The pair is the port and the one above it: 5000 gives "5000-5001". For the back channel the
    // numbers are interleaved channels, so 0 gives "0-1".
    const std::string ports = std::to_string(request.port) + "-" + std::to_string(request.port + 1);
    if (request.backChannel) {
        return "Transport: RTP/AVP/TCP;interleaved=" + ports + "\r\n";
    }
    if (request.multicast) {
        return "Transport: RTP/AVP;multicast;port=" + ports + "\r\n";
    }
    return "Transport: RTP/AVP;unicast;client_port=" + ports + "\r\n";
}

// Sets up one media and stores the session id and transport answer in it, for play and teardown to
// pick up later. A refusal by the camera and a 200 without a usable Session id both return false.
bool RtspClient::setup(SdpMediaDescription& media, TRtpStreamInfo& request)
{
    const std::string url = controlUrl(media);
    sessionTimeout_ = 60;
    // Cleared so that this SETUP carries no Session header; the media may therefore get a session
    // of its own. It also keeps an older id from making a failed SETUP look successful at the end.
    sessionId_.clear();
    // A control attribute with a blank or a control character would break the request line.
    if (!rtspFitsRequestLine(url)) {
        vms_common::logger::Logger::instance().errorf(
            "RTSP SETUP refused: the control URL of the %s media is malformed", media.mediaType.c_str());
        return false;
    }
    sendRequest("SETUP", url, transportHeader(request));
    if (replyParser_.statusCode() == 200) {
        const auto session = replyParser_.headers.find("Session");
        if (session != replyParser_.headers.end()) {
            RtspSessionHeader header;
            if (header.parse(session->second)) {
                sessionId_ = header.id;
                sessionTimeout_ = rtspSessionTimeout(header.timeout);
            }
        }
        const auto transportLine = replyParser_.headers.find("Transport");
        if (transportLine != replyParser_.headers.end()) {
            const RtspTransport transport = parseTransport(request, transportLine->second);
            media.transportDestination = transport.destination;
            media.transportMulticast = transport.isMulticast;
            media.port1 = transport.port1;
            media.port2 = transport.port2;
        }
        media.sessionId = sessionId_;
    }
    return !sessionId_.empty();
}

SdpMediaDescription* RtspClient::firstMatch(const TRtpStreamInfo& request)
{
    for (SdpMediaDescription* media : sdp_.media) {
        if (request.matches && request.matches(media)) {
            return media;
        }
    }
    return nullptr;
}

// Stops at the first step that fails. A request that matches no media is skipped without failing,
// so true does not mean that each request got a stream.
bool RtspClient::describeAndSetup()
{
    connect();
    if (!socket_.isConnected() || !options() || !describe()) {
        return false;
    }
    for (const auto& request : streamRequests) {
        SdpMediaDescription* media = firstMatch(*request);
        if (media == nullptr) {
            continue;
        }
        // For multicast the port named in the SDP replaces the requested one, and it must do so
        // before setup writes it into the Transport header.
        if (media->port != 0 && request->multicast) {
            request->port = media->port;
        }
        if (!setup(*media, *request)) {
            return false;
        }
    }
    return true;
}

bool RtspClient::play(const SdpMediaDescription& media)
{
    // Selects the media's session for this request; sessionId_ keeps it, so later keep-alives name
    // the session played last.
    sessionId_ = media.sessionId;
    sendRequest("PLAY", contentBase_.empty() ? requestUrl_ : contentBase_,
                rangeHeader.empty() ? std::string(kRtspDefaultRange) : rangeHeader);
    return replyParser_.statusCode() == 200;
}

void RtspClient::teardown()
{
    // Keep-alives and serveServerRequests leave the socket's timeout at 0, so the normal one is
    // put back before waiting for these replies.
    socket_.setReceiveTimeout(replyReadTimeoutMs);
    const std::string url = contentBase_.empty() ? requestUrl_ : contentBase_;
    // A set, because media may share a session: two with the same id get one TEARDOWN, two with
    // different ids get one each.
    std::set<std::string> sessions;
    for (const auto& request : streamRequests) {
        if (const SdpMediaDescription* media = firstMatch(*request)) {
            sessions.insert(media->sessionId);
        }
    }
    for (const std::string& id : sessions) {
        sessionId_ = id;
        sendRequest("TEARDOWN", url, "");
    }
    socket_.close();
}

// Does nothing unless the OPTIONS reply listed GET_PARAMETER. The reply's status is not passed on,
// so the caller learns nothing about the outcome here.
void RtspClient::sendKeepAlive()
{
    if (!supportsGetParameter_) {
        return;
    }
    socket_.setReceiveTimeout(0);
    sendRequest("GET_PARAMETER", contentBase_.empty() ? requestUrl_ : contentBase_, "");
}

// Answers a GET_PARAMETER from the camera. Bytes that readReply kept from behind a reply are
// handled before the socket is read, since they arrived earlier.
void RtspClient::serveServerRequests()
{
    int n = 0;
    if (!carried_.empty()) {
        n = static_cast<int>(carried_.size());
        std::memcpy(buffer_.data(), carried_.data(), carried_.size());
        carried_.clear();
    } else {
        socket_.setReceiveTimeout(0);
        n = socket_.receive(buffer_.data(), kReplyBufferBytes);
    }
    // "GET_PARAMETER" alone has 13 characters, so anything shorter than 14 bytes cannot be such a
    // request; this also drops empty and failed reads. The upper bound leaves room for the zero
    // written below.
    if (n < 14 || n > kReplyBufferBytes - 1) {
        return;
    }
    buffer_[static_cast<std::size_t>(n)] = '\0';
    const std::string_view request(buffer_.data(), static_cast<std::size_t>(n));
    // The data must begin with the method and end with the blank line; a request that is cut off
    // gets no answer.
    if (request.rfind("GET_PARAMETER", 0) == 0 && request.size() >= 4 &&
        request.substr(request.size() - 4) == "\r\n\r\n") {
        replyOk();
    }
}

// Works on the request that serveServerRequests left in buffer_, which must be zero-terminated.
// Its CSeq and Session lines are sent back as they came, because the peer matches an answer to its
// request by the CSeq: "CSeq: 7" is answered with "CSeq: 7".
void RtspClient::replyOk()
{
    kova::StringList lines;
    lines.setText(std::string_view(buffer_.data()));
    std::string answer = "RTSP/1.0 200 OK\r\nContent-Length: 0\r\n";
    for (const std::string& line : lines.lines) {
        if (line.find("CSeq") != std::string::npos || line.find("Session") != std::string::npos) {
            answer += line + "\r\n";
        }
    }
    answer += "\r\n";
    sendAll(answer.data(), static_cast<int>(answer.size()));
}

// Returns length or -1, never a partial count; after -1 some of the bytes may already have gone
// out.
int RtspClient::sendRawData(const char* data, int length)
{
    return sendAll(data, length) ? length : -1;
}

}  // namespace vms_common::network
