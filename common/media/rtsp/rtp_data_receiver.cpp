#include "common/media/rtsp/rtp_data_receiver.h"

#include "common/base/text/text_conversions.h"
#include "common/media/rtp/udp_port_allocator.h"
#include "common/network/utils/network_utils.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace vms_common::network {

namespace {

// Audio waits for the next video frame; a camera whose video stalls must not grow it without end.
constexpr uint64_t kRtpReceiverMaxAudioBytes = 1 << 20;
constexpr uint64_t kRtpReceiverMaxKeepAliveMs = 0x7FFFFFFF;

void rtpReceiverWrite32(IVideoStreamReceiver& target, uint32_t value)
{
    // The frame payload is little-endian, whatever the host.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    target.write(bytes, 4);
}

void rtpReceiverAppend16(TRyxMemoryStream& stream, uint32_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    stream.write(bytes, 2);
}

void rtpReceiverReplace(TRyxMemoryStream& buffer, const uint8_t* data, int length)
{
    buffer.clear();
    buffer.write(data, length);
}

bool rtpReceiverIsDottedIpv4(const std::string& host)
{
    in_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

struct RtpReceiverAudioCode {
    TRtpDataType code;
    int32_t format;
    int32_t blockSize;
};

// The audio units of the RTP parser and the format codes and block sizes the audio sink gets.
constexpr RtpReceiverAudioCode kRtpReceiverAudioCodes[] = {
    {20, 18, 1}, {21, 30, 1}, {22, 2, 128}, {23, 3, 1},  {24, 4, 3},  {25, 5, 1},  {26, 6, 5},
    {27, 7, 1},  {28, 8, 1},  {29, 9, 1},   {30, 10, 1}, {31, 11, 1}, {32, 12, 1}, {33, 13, 1},
    {34, 14, 1}, {35, 15, 1}, {36, 16, 1},  {37, 17, 1}, {41, 32, 1},
};

}  // namespace

uint32_t rtspKeepAliveIntervalMs(uint32_t sessionTimeoutSeconds)
{
    if (sessionTimeoutSeconds >= 4) {
        // A camera's timeout of millions of seconds must not wrap into a short interval; tick differences
        // reach 2^31 ms at most in practice.
        const uint64_t interval = (static_cast<uint64_t>(sessionTimeoutSeconds) - 3) * 1000;
        return static_cast<uint32_t>(std::min<uint64_t>(interval, kRtpReceiverMaxKeepAliveMs));
    }
    if (sessionTimeoutSeconds >= 1) {
        return (sessionTimeoutSeconds - 1) * 1000;
    }
    return 0;
}

RtpDataReceiver::RtpDataReceiver(const std::string& userAgentToken) : rtsp_(userAgentToken)
{
    // Audio grows by packets between frames; a large step keeps it from being copied at every one.
    audio_.setMemoryDelta(65536);
}

RtpDataReceiver::~RtpDataReceiver()
{
    // No TEARDOWN here: only stop ends the session at the camera.
    destroyConnections();
    backChannel_.reset();
}

uint32_t RtpDataReceiver::now() const
{
    return tickSource_ ? tickSource_() : kova::tickCount();
}

void RtpDataReceiver::destroyConnections()
{
    for (auto& connection : connections_) {
        connection->stop();
    }
    connections_.clear();
}

std::unique_ptr<RtpConnection> RtpDataReceiver::newConnection()
{
    auto connection = std::make_unique<RtpConnection>();
    connection->callback = [this](const kova::TDateTime& time, TRtpDataType type, const uint8_t* data, int length,
                                  const RtpHeader& header) { onData(time, type, data, length, header); };
    return connection;
}

void RtpDataReceiver::start()
{
    aborted_ = 0;
    h264Sps_.clear();
    h264Pps_.clear();
    h265Vps_.clear();
    h265Sps_.clear();
    h265Pps_.clear();
    mpeg4Config_.clear();
    audio_.clear();
    if (!plainMulticast()) {
        startRtsp();
        return;
    }
    for (auto& connection : connections_) {
        prepareMulticastStream(*connection);
        connection->start(now());
    }
}

void RtpDataReceiver::prepareMulticastStream(RtpConnection& connection)
{
    const TRtpStreamType type = connection.streamType();
    if (type < 7 || type == 20) {
        connection.name = "video";
        connection.receiveWait = std::max(0, receiveWait_);
        connection.firstDataTimeout = firstDataTimeout_;
        connection.dataTimeout = dataTimeout_;
    } else if ((type >= 7 && type <= 17) || type == 23) {
        connection.name = "audio";
        connection.receiveWait = 0;
        connection.setClockRate(8000);
    } else {
        connection.name = "notification";
        connection.receiveWait = 0;
    }
}

void RtpDataReceiver::setRtspProperties(const std::string& host, uint16_t port, const std::string& path,
                                        const std::string& user, const std::string& password, bool rtcpFlag)
{
    host_ = host;
    rtcpFlag_ = rtcpFlag;
    rtsp_.setStream(host, port, path, user, password);
}

void RtpDataReceiver::setMulticastProperties(const std::string& address, uint16_t port, TRtpStreamType streamType,
                                             const std::string& sourceHost, const std::string& /*name*/)
{
    RtpConnection* connection = nullptr;
    for (auto& existing : connections_) {
        if (existing->streamType() == streamType) {
            connection = existing.get();
            break;
        }
    }
    if (connection == nullptr) {
        connections_.push_back(newConnection());
        connection = connections_.back().get();
    }
    connection->setExpectedSource(sourceHost);
    connection->setMulticast(true);
    connection->setMulticastGroup(address);
    connection->rtpPort = port;
    connection->rtcpPort = port + 1;
    connection->setStreamType(streamType);
    connection->useReferenceTime = useReferenceTime_;
    connection->setBindAddress("0.0.0.0");
    multicastAddress_ = address;
    multicastMode_ = true;
}

void RtpDataReceiver::removeStreams(TRtpStreamType streamType)
{
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [streamType](const std::unique_ptr<RtpConnection>& connection) {
                                          return connection->streamType() == streamType;
                                      }),
                       connections_.end());
}

std::string RtpDataReceiver::streamMulticastAddress()
{
    return connections_.empty() ? std::string() : connections_.front()->multicastGroup();
}

uint16_t RtpDataReceiver::localPort()
{
    return connections_.empty() ? 0 : static_cast<uint16_t>(connections_.front()->rtpPort);
}

int RtpDataReceiver::takeLostPackets()
{
    return connections_.empty() ? 0 : connections_.front()->takeLostPackets();
}

void RtpDataReceiver::setBackChannel(bool backChannel)
{
    wantBackChannel_ = backChannel;
    rtsp_.backChannel = backChannel;
}

bool RtpDataReceiver::abort()
{
    const bool previous = abortRequested_.exchange(true);
    rtsp_.requestStop();
    return previous;
}

void RtpDataReceiver::startRtsp()
{
    for (int attempt = 0; attempt < kMaxStartAttempts; ++attempt) {
        rtsp_.streamRequests.clear();
        const uint32_t wait = static_cast<uint32_t>(std::max(0, receiveWait_));
        if (wantVideo_) {
            auto request = std::make_unique<TRtpStreamInfo>("video", UdpPortAllocator::instance().takeFree());
            request->multicast = multicastMode_;
            request->receiveWait = wait;
            rtsp_.streamRequests.push_back(std::move(request));
        }
        if (wantAudio_) {
            auto request = std::make_unique<TRtpStreamInfo>("audio", UdpPortAllocator::instance().takeFree());
            request->multicast = multicastMode_;
            if (wantBackChannel_) {
                // The camera's own audio, not the back channel's media.
                request->matches = [](const SdpMediaDescription* media) {
                    return media != nullptr && media->mediaType == "audio" && media->direction == "recvonly";
                };
            }
            rtsp_.streamRequests.push_back(std::move(request));
        }
        if (wantBackChannel_) {
            auto request = std::make_unique<TRtpStreamInfo>("audio", 0);
            request->multicast = multicastMode_;
            request->backChannel = true;
            request->matches = [](const SdpMediaDescription* media) {
                return media != nullptr && media->mediaType == "audio" && media->direction == "sendonly";
            };
            rtsp_.streamRequests.push_back(std::move(request));
        }
        if (startRtspSession() != 1) {
            return;
        }
    }
}

std::string RtpDataReceiver::cameraAddress()
{
    if (rtpReceiverIsDottedIpv4(host_)) {
        return host_;
    }
    // A host name: the address the control connection reached is the camera's, whatever the name
    // resolves to later.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int handle = rtsp_.socket().socketHandle();
    if (handle < 0 || ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        return {};
    }
    char text[INET_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        return text;
    }
    if (peer.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
            return text;
        }
    }
    return {};
}

int RtpDataReceiver::startRtspSession()
{
    destroyConnections();
    // A back channel of the last session must not send into this one.
    backChannel_.reset();
    lastKeepAlive_ = now();
    if (rtsp_.isConnected()) {
        rtsp_.teardown();
    }
    const bool ok = rtsp_.describeAndSetup();
    if (rtsp_.mediaDescriptions().empty()) {
        return 2;
    }
    int result = ok ? 0 : 2;
    expectedSource_ = cameraAddress();
    if (expectedSource_.empty()) {
        // RTP from anyone would be taken for the camera's.
        vms_common::logger::Logger::instance().errorf(
            "RTSP session to '%s' not started: the camera's address is unknown", host_.c_str());
        rtsp_.teardown();
        return 2;
    }
    for (const auto& request : rtsp_.streamRequests) {
        SdpMediaDescription* media = nullptr;
        for (SdpMediaDescription* candidate : rtsp_.mediaDescriptions()) {
            if (request->matches && request->matches(candidate)) {
                media = candidate;
                break;
            }
        }
        if (media == nullptr) {
            continue;
        }
        if (media->mediaType == "audio" && media->direction == "sendonly") {
            // The camera's SETUP reply names the channel it reads the audio from, which may differ from the
            // one asked for; audio on another channel would be lost without a word. A reply without one
            // leaves the channel asked for (the packetizer takes one a frame cannot carry as 0).
            const int32_t channel = media->port1 > 0 ? media->port1 : request->port;
            backChannel_ = std::make_unique<BackChannelPacketizer>(
                [this](const uint8_t* data, int length) {
                    rtsp_.sendRawData(reinterpret_cast<const char*>(data), length);
                },
                channel);
            if (!rtsp_.play(*media)) {
                // The camera did not start the back channel: audio would go nowhere while the session
                // looked alive, so none is set up (and a session of nothing else has not started).
                backChannel_.reset();
            }
            continue;
        }
        if (media->port1 <= 0) {
            continue;
        }
        auto connection = newConnection();
        connection->name = request->name;
        connection->setExpectedSource(expectedSource_);
        bool multicast = false;
        if (multicastMode_) {
            connection->setMulticastGroup(media->transportDestination);
            multicast = media->transportMulticast;
        }
        connection->setMulticast(multicast);
        connection->rtpPort = media->port1;
        connection->rtcpPort = media->port2;
        request->multicast = multicast;
        connection->receiveWait = static_cast<int32_t>(request->receiveWait);
        connection->firstDataTimeout = firstDataTimeout_;
        connection->dataTimeout = dataTimeout_;
        connection->useReferenceTime = useReferenceTime_;
        connection->setBindAddress("0.0.0.0");
        const auto [type, hasConfiguration] = streamTypeOf(media->mediaType, media->encodingName, media->payloadType);
        connection->setStreamType(type);
        if (hasConfiguration) {
            readSdpParameterSets(*media);
        }
        connection->setClockRate(static_cast<int32_t>(media->clockRate));
        connection->setFmtp(media->fmtp);
        // A media of one format can only carry that one; with several, the camera picks.
        connection->setNegotiatedPayloadType(media->formatCount == 1 ? static_cast<int32_t>(media->payloadType) : -1);
        const int started = connection->start(now());
        const bool played = rtsp_.play(*media);
        result = played ? started : 2;
        if (useReferenceTime_ && rtsp_.startTime.value() != 0.0) {
            connection->setStartTime(rtsp_.startTime);
        }
        connections_.push_back(std::move(connection));
    }
    if (result == 0) {
        return 0;
    }
    destroyConnections();
    backChannel_.reset();
    return result;
}

void RtpDataReceiver::readSdpParameterSets(const SdpMediaDescription& media)
{
    static constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
    for (const std::string& item : media.fmtp.lines) {
        const std::size_t equals = item.find('=');
        if (item.rfind("sprop-parameter-sets", 0) == 0 && equals != std::string::npos) {
            const std::string sets = item.substr(equals + 1);
            std::size_t start = 0;
            while (start <= sets.size()) {
                std::size_t end = sets.find(',', start);
                if (end == std::string::npos) {
                    end = sets.size();
                }
                const std::string unit = vms_common::core::base64Decode(sets.substr(start, end - start));
                if (!unit.empty()) {
                    const int nalType = static_cast<uint8_t>(unit[0]) & 0x1F;
                    TRyxMemoryStream* target = nalType == 7 ? &h264Sps_ : (nalType == 8 ? &h264Pps_ : nullptr);
                    if (target != nullptr) {
                        target->clear();
                        target->write(kStartCode, 4);
                        target->write(unit.data(), static_cast<int>(unit.size()));
                    }
                }
                start = end + 1;
            }
        } else if (item.rfind("config=", 0) == 0) {
            const std::string config = kova::fromHex(item.substr(std::strlen("config=")));
            mpeg4Config_.clear();
            mpeg4Config_.write(config.data(), static_cast<int>(config.size()));
        }
    }
}

void RtpDataReceiver::keepAlive(uint32_t tick)
{
    const uint32_t interval = rtspKeepAliveIntervalMs(rtsp_.sessionTimeout());
    if (interval != 0 && rtsp_.supportsGetParameter() && kova::tickDiff(lastKeepAlive_, tick) > interval) {
        rtsp_.sendKeepAlive();
        lastKeepAlive_ = tick;
    }
}

int RtpDataReceiver::poll()
{
    const uint32_t tick = now();
    if (!plainMulticast()) {
        rtsp_.serveServerRequests();
        keepAlive(tick);
    }
    int total = 0;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        RtpConnection::Error error;
        const int received = connections_[i]->poll(tick, error);
        if (error.code == -1) {
            // A datagram of another sender: the connection dropped it (and logged it, rate-limited); a
            // forged packet must not end the camera's session.
            continue;
        }
        if (!error.message.empty()) {
            vms_common::logger::Logger::instance().error(error.message);
            stop();
            continue;
        }
        if (received > 0) {
            total += received;
        }
    }
    return total;
}

bool RtpDataReceiver::isAlive()
{
    const uint32_t tick = now();
    if (plainMulticast()) {
        return !connections_.empty() && connections_.front()->isAlive(tick);
    }
    if (!rtsp_.isConnected()) {
        return false;
    }
    if (connections_.empty()) {
        // A session that only talks on the back channel lives while the camera took it.
        return backChannel_ != nullptr;
    }
    for (const auto& connection : connections_) {
        if (!connection->isAlive(tick)) {
            return false;
        }
    }
    return true;
}

void RtpDataReceiver::beginDelivery(StreamReceiverSet& sinks)
{
    sei_.clear();
    sinks_ = &sinks;
    sinks.bytesReceived = 0;
    frameDelivered_ = false;
}

bool RtpDataReceiver::receive(StreamReceiverSet& sinks)
{
    aborted_ = 0;
    beginDelivery(sinks);
    bool timedOut = false;
    if (!pendingFrames_.empty() && sinks.video != nullptr) {
        const vms_common::graphics::VideoStreamReceiver& pending = pendingFrames_.front();
        sinks.video->write(pending.data(), pending.size());
        sinks.video->setFrameType(pending.frameType());
        sinks.video->setFrameTime(pending.frameTime());
        sinks.video->setFrameInfo(pending.frameInfo());
        pendingFrames_.pop_front();
        frameDelivered_ = true;
    } else if (receiveWait_ <= 0) {
        while (!abortRequested_.load() && !frameDelivered_ && poll() > 0) {}
    } else if (connections_.empty()) {
        // Nothing to receive (a session that only talks on the back channel): one pass answers the
        // camera and keeps the session alive. The polls that bound the wait for a frame would not wait
        // here, and running out of them would tear the session down at the first call.
        if (!abortRequested_.load() && isAlive()) {
            poll();
        }
    } else {
        for (int i = 0;; ++i) {
            if (abortRequested_.load() || !isAlive() || frameDelivered_) {
                break;
            }
            if (i >= kMaxPollsPerFrame) {
                timedOut = true;
                break;
            }
            poll();
        }
    }
    if (sinks.sei != nullptr) {
        sinks.sei->write(sei_.memory(), static_cast<int>(sei_.size()));
    }
    if (receiveWait_ > 0 && timedOut) {
        stop();
    }
    if (frameDelivered_) {
        flushAudio();
    }
    if (abortRequested_.load()) {
        aborted_ = 1;
    }
    sinks_ = nullptr;
    return frameDelivered_;
}

void RtpDataReceiver::flushAudio()
{
    if (sinks_ == nullptr || sinks_->audio == nullptr || audioBlockSize_ == 0) {
        return;
    }
    const uint64_t size = audio_.size();
    const uint64_t n = size - size % static_cast<uint64_t>(audioBlockSize_);
    if (n == 0) {
        return;
    }
    sinks_->audio->write(audio_.memory(), static_cast<int>(n), audioFormat_);
    sinks_->bytesReceived += static_cast<int32_t>(n);
    const uint64_t rest = size - n;
    std::memmove(audio_.memory(), audio_.memory() + n, static_cast<std::size_t>(rest));
    audio_.setSize(rest, true);
    audio_.seek(rest);
}

void RtpDataReceiver::writeParameterSets(IVideoStreamReceiver& target, TRyxMemoryStream* const* buffers, int count)
{
    uint32_t present = 0;
    for (int i = 0; i < count; ++i) {
        if (buffers[i]->size() != 0) {
            ++present;
        }
    }
    rtpReceiverWrite32(target, present);
    for (int i = 0; i < count; ++i) {
        rtpReceiverWrite32(target, static_cast<uint32_t>(buffers[i]->size()));
        target.write(buffers[i]->memory(), static_cast<int>(buffers[i]->size()));
    }
}

int32_t RtpDataReceiver::linearPcmClockRate() const
{
    for (const auto& connection : connections_) {
        if (connection->streamType() == 16 || connection->streamType() == 23) {
            return connection->clockRate();
        }
    }
    return 0;
}

void RtpDataReceiver::onData(const kova::TDateTime& time, TRtpDataType type, const uint8_t* data, int length,
                             const RtpHeader& header)
{
    if (length < 0 || (data == nullptr && length > 0)) {
        return;
    }
    switch (type) {
    case rtp_data::kH264Sps:
        rtpReceiverReplace(h264Sps_, data, length);
        return;
    case rtp_data::kH264Pps:
        rtpReceiverReplace(h264Pps_, data, length);
        return;
    case rtp_data::kH265Vps:
        rtpReceiverReplace(h265Vps_, data, length);
        return;
    case rtp_data::kH265Sps:
        rtpReceiverReplace(h265Sps_, data, length);
        return;
    case rtp_data::kH265Pps:
        rtpReceiverReplace(h265Pps_, data, length);
        return;
    case rtp_data::kH264Sei:
    case rtp_data::kH265Sei:
        rtpReceiverReplace(sei_, data, length);
        return;
    case 39:
        if (sinks_ != nullptr && sinks_->metadata != nullptr) {
            sinks_->metadata->write(data, length);
        }
        return;
    default:
        break;
    }
    for (const RtpReceiverAudioCode& audio : kRtpReceiverAudioCodes) {
        if (audio.code != type) {
            continue;
        }
        if ((type == 21 || type == 29 || type == 41) && length > 0xFFFF) {
            // Its 16-bit length field could not say how long it is: the consumer would lose the framing.
            return;
        }
        if (audio_.size() + static_cast<uint64_t>(length) > kRtpReceiverMaxAudioBytes) {
            audio_.clear();
        }
        if (type == 21) {
            rtpReceiverAppend16(audio_, static_cast<uint32_t>(length));
        } else if (type == 29 || type == 41) {
            rtpReceiverAppend16(audio_, static_cast<uint32_t>(linearPcmClockRate()));
            rtpReceiverAppend16(audio_, static_cast<uint32_t>(length));
        }
        audio_.write(data, length);
        audioFormat_ = audio.format;
        audioBlockSize_ = audio.blockSize;
        return;
    }

    int frameType = -1;
    switch (type) {
    case rtp_data::kJpeg:
        frameType = 0;
        break;
    case rtp_data::kMpeg2I:
    case rtp_data::kMpeg2P:
    case rtp_data::kMpeg2B:
        frameType = 9 + (type - rtp_data::kMpeg2I);
        break;
    case rtp_data::kMpeg4Key:
        frameType = 3;
        break;
    case rtp_data::kMpeg4Vop:
        frameType = 4;
        break;
    case rtp_data::kH263Intra:
        frameType = 5;
        break;
    case rtp_data::kH263Inter:
        frameType = 6;
        break;
    case rtp_data::kH264Key:
        frameType = 7;
        break;
    case rtp_data::kH264Other:
        frameType = 8;
        break;
    case rtp_data::kH265Idr:
        frameType = 12;
        break;
    case rtp_data::kH265Other:
        frameType = 13;
        break;
    default:
        return;
    }
    if (sinks_ == nullptr || sinks_->video == nullptr) {
        return;
    }
    // A picture while the caller's sink already holds one waits as a frame of its own.
    const bool toCaller = !sinks_->video->hasData();
    if (!toCaller) {
        pendingFrames_.emplace_back();
    }
    IVideoStreamReceiver& target = toCaller ? *sinks_->video : pendingFrames_.back();
    switch (type) {
    case rtp_data::kMpeg4Key:
        target.write(mpeg4Config_.memory(), static_cast<int>(mpeg4Config_.size()));
        break;
    case rtp_data::kH264Key: {
        TRyxMemoryStream* const sets[2] = {&h264Sps_, &h264Pps_};
        writeParameterSets(target, sets, 2);
        break;
    }
    case rtp_data::kH265Idr: {
        TRyxMemoryStream* const sets[3] = {&h265Vps_, &h265Sps_, &h265Pps_};
        writeParameterSets(target, sets, 3);
        break;
    }
    case rtp_data::kH264Other:
    case rtp_data::kH265Other:
        rtpReceiverWrite32(target, 0);
        break;
    default:
        break;
    }
    target.write(data, length);
    if (!header.extensions.empty()) {
        target.setFrameInfo(header.extensions);
    }
    target.setFrameType(frameType);
    frameDelivered_ = true;
    if (frameTimeFromStream_) {
        target.setFrameTime(time);
    }
    if (toCaller) {
        sinks_->bytesReceived += length;
    }
}

void RtpDataReceiver::endRtspSession()
{
    rtsp_.teardown();
    for (auto& connection : connections_) {
        connection->stop();
    }
    rtsp_.streamRequests.clear();
}

void RtpDataReceiver::stop()
{
    if (plainMulticast()) {
        for (auto& connection : connections_) {
            connection->stop();
        }
        return;
    }
    endRtspSession();
}

void RtpDataReceiver::sendBackChannelAudio(const void* data, int length)
{
    if (!plainMulticast()) {
        keepAlive(now());
    }
    if (backChannel_ != nullptr) {
        backChannel_->send(data, length);
    }
}

}  // namespace vms_common::network
