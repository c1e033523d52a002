// Camera stream receivers on libavformat: FFmpegRtspStreamReceiver opens "rtsp://" URLs (UDP, TCP
// interleaved with setPreferTcp, or multicast), FFmpegHttpStreamReceiver "http://" MJPEG and MxPEG
// streams. Both turn each libavformat packet into the sinks of a StreamReceiverSet: one encoded video
// frame (H.264 key frames carry the count 2 and the parameter sets in front), audio bytes with their
// format code in whole blocks, metadata bytes and the picture size.
//
//   FFmpegRtspStreamReceiver receiver("VexorRtspClient");
//   receiver.setRtspProperties("10.0.0.5", 554, "/stream1", user, password, false);
//   receiver.setPreferTcp(true);
//   receiver.start();
//   while (receiver.isAlive()) { if (receiver.receive(sinks)) consume(sinks); }
//   receiver.stop();
//
// A receiver runs on one thread; abort may be called from another and makes every blocking libavformat
// call of this receiver give up at once, for good. A silent peer ends open and read after the time-out
// (the first-data time-out for RTSP, 3000 ms for HTTP). Credentials go in the URL and libavformat sends
// them only after a challenge, as Digest when offered.
#pragma once

#include "common/base/streams/memory_stream.h"
#include "common/media/rtp/rtp_data_receiver_interface.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct AVFormatContext;
struct AVPacket;
struct AVDictionary;

namespace vms_common::network {

// The audio format code and delivery block of one libavcodec audio codec at a bit rate; null when the
// codec (at that rate) is not taken.
struct FFmpegAudioFormat {
    int codecId;
    int64_t bitRate;  // 0: any
    int32_t code;
    int32_t blockSize;
};
const FFmpegAudioFormat* findFFmpegAudioFormat(int codecId, int64_t bitRate);

// "rtsp://user:password@host:port/path" with the URL-encoded credentials and every "rtsp://" taken out of
// the path, or "rtsp://host:port/path" when either credential is empty.
std::string ffmpegRtspUrl(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                          const std::string& password);
std::string ffmpegHttpUrl(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                          const std::string& password);

struct FFmpegRtspOptionFlags {
    bool multicast = false;
    bool secureTunnel = false;
    bool preferTcp = false;
    bool audioEnabled = false;
    bool metadataEnabled = false;
};
// The demuxer options of the RTSP receiver in the order they are given.
std::vector<std::pair<std::string, std::string>> ffmpegRtspOptions(const FFmpegRtspOptionFlags& flags,
                                                                   const std::string& userAgent);

// The packet-to-frame steps, apart from libavformat so they can be fed any bytes.
// H.264: parameter sets of a key packet go to sps and pps; prefixLength is set to the bytes in front of
// the picture. Returns false when nothing was written (not a picture).
bool writeFFmpegH264Packet(IVideoStreamReceiver& video, const uint8_t* data, int size, bool keyFlag,
                           TRyxMemoryStream& sps, TRyxMemoryStream& pps, int32_t& prefixLength);
// 12 for an HEVC packet with an IDR unit (types 19, 20) or the key flag, else 13.
int ffmpegHevcFrameType(const uint8_t* data, int size, bool keyFlag);
// 15 when a JPEG comment segment of the packet starts with "#:M1IMG", else 16.
int ffmpegMxpegFrameType(const uint8_t* data, int size);
// The text of one libavformat log line with any "user:password@" of a URL blanked out.
std::string scrubFFmpegLogLine(std::string line);

class FFmpegStreamReceiver {
public:
    FFmpegStreamReceiver();
    virtual ~FFmpegStreamReceiver();
    FFmpegStreamReceiver(const FFmpegStreamReceiver&) = delete;
    FFmpegStreamReceiver& operator=(const FFmpegStreamReceiver&) = delete;

protected:
    // The interrupt callback of the context: abort, or no activity for longer than limitMs.
    static int interruptCheck(void* opaque);
    // Allocates the context with the interrupt check; false when out of memory.
    bool newContext();
    void closeInput();
    // After a successful open: stream selection, parameter sets; false without the wanted streams.
    void selectStreams(bool takeAudio);
    void splitExtradata();
    bool readPacket(StreamReceiverSet& sinks);
    // One packet read into the sinks: true when it gave them a picture, or audio where audio is taken.
    bool receiveOne(StreamReceiverSet& sinks);
    bool receivePacket(StreamReceiverSet& sinks);
    void deliverAudio(StreamReceiverSet& sinks);
    std::string errorText(int error);

public:
    // Connection.
    std::string host;
    uint16_t rtspPort = 554;
    uint16_t httpPort = 80;
    std::string path;
    std::string user;
    std::string password;
    bool rtcpFlag = false;
    // Options.
    bool multicast = false;
    bool audioEnabled = false;
    bool preferTcp = false;
    bool secureTunnel = false;
    bool skipStreamInfo = false;
    bool frameTimeFromStream = false;
    bool metadataEnabled = false;
    bool enabled = true;
    struct MulticastStream {
        std::string address;
        uint16_t port = 0;
        TRtpStreamType streamType = 0;
        std::string sourceHost;
    };
    std::map<std::string, MulticastStream> multicastStreams;

protected:
    bool opened = false;
    std::atomic<bool> abortRequested{false};
    AVFormatContext* context = nullptr;
    AVPacket* packet = nullptr;
    int32_t videoIndex = -1;
    int32_t audioIndex = -1;
    int32_t dataIndex = -1;
    bool audioOnly = false;
    std::atomic<uint32_t> lastActivity{0};
    uint32_t activityLimitMs = 3000;
    bool nonVideoPacket = false;
    std::atomic<int32_t> lostPackets{0};
    TRyxMemoryStream sps;
    TRyxMemoryStream pps;
    int32_t prefixLength = 0;
    TRyxMemoryStream audioBuffer;
    int32_t audioFormat = 0;
    int32_t audioBlockSize = 0;
    TRyxMemoryStream dataBuffer;
};

// The receiver interface both FFmpeg receivers share: the libavformat work of FFmpegStreamReceiver behind
// IRtpDataReceiver, with the calls that mean the same for RTSP and HTTP (the rest are the two classes' own).
class FFmpegDataReceiver : public IRtpDataReceiver, public FFmpegStreamReceiver {
public:
    explicit FFmpegDataReceiver(std::string userAgent);

    void stop() override;
    bool abort() override;
    bool receive(StreamReceiverSet& sinks) override { return receiveOne(sinks); }
    bool isAlive() override { return opened; }
    void setDataTimeout(int32_t) override {}
    bool isEnabled() override { return enabled; }
    void setEnabled(bool value) override { enabled = value; }
    std::string streamMulticastAddress() override { return {}; }
    uint16_t localPort() override { return 2; }
    void setVideoEnabled(bool) override {}
    void setAudioEnabled(bool value) override { audioEnabled = value; }
    void setMetadataEnabled(bool value) override { metadataEnabled = value; }
    void setReceiveWait(int32_t) override {}
    bool wasAborted() override { return false; }
    bool blocksInReceive() override { return nonVideoPacket; }
    void setRangeHeader(const std::string&) override {}
    void sendBackChannelAudio(const void*, int) override {}
    void setBackChannel(bool) override {}
    void setUseReferenceTime(bool) override {}
    void setStartTime(const kova::TDateTime&) override {}
    int takeLostPackets() override { return lostPackets.exchange(0); }

    std::string userAgent;

protected:
    // The connection's fields but the port, which each protocol keeps apart.
    void setConnection(const std::string& hostName, const std::string& urlPath, const std::string& userName,
                       const std::string& userPassword, bool flag);
};

class FFmpegRtspStreamReceiver : public FFmpegDataReceiver {
public:
    explicit FFmpegRtspStreamReceiver(std::string userAgent);

    void start() override;
    void setRtspProperties(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                           const std::string& password, bool rtcpFlag) override;
    void setMulticastProperties(const std::string& address, uint16_t port, TRtpStreamType streamType,
                                const std::string& sourceHost, const std::string& name) override;
    void removeStreams(TRtpStreamType streamType) override;
    void setFirstDataTimeout(int32_t milliseconds) override;
    void setMulticast(bool value) override { multicast = value; }
    bool isMulticast() override { return multicast; }
    void setPreferTcp(bool value) override { preferTcp = value; }
    void setSecureTunnel(bool value) override { secureTunnel = value; }
    void setSkipStreamInfo(bool value) override { skipStreamInfo = value; }
    void setFrameTimeFromStream(bool value) override { frameTimeFromStream = value; }
    void setStreamFormat(const std::string&) override {}

    uint32_t timeout = 3000;
};

class FFmpegHttpStreamReceiver : public FFmpegDataReceiver {
public:
    explicit FFmpegHttpStreamReceiver(std::string userAgent);

    void start() override;
    void setRtspProperties(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                           const std::string& password, bool rtcpFlag) override;
    void setMulticastProperties(const std::string&, uint16_t, TRtpStreamType, const std::string&,
                                const std::string&) override
    {
    }
    void removeStreams(TRtpStreamType) override {}
    void setFirstDataTimeout(int32_t) override {}
    void setMulticast(bool) override {}
    bool isMulticast() override { return false; }
    void setPreferTcp(bool) override {}
    void setSecureTunnel(bool) override {}
    void setSkipStreamInfo(bool) override {}
    void setFrameTimeFromStream(bool) override {}
    void setStreamFormat(const std::string& format) override { streamFormat = format; }

    std::string streamFormat;
};

}  // namespace vms_common::network
