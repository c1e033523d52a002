/*
 * Pulls RTSP and HTTP streams through libavformat and sorts their packets into the caller's sinks.
 * Starting builds the URL and options, opens a context, chooses the streams and keeps the H.264
 * parameter sets; after that, each receive call reads one packet. Video goes to its sink at once,
 * while audio and data packets are buffered and handed over with the next video packet, or audio
 * directly when there is no video. A read error or a new picture size closes the input, and
 * receiving then fails until the receiver is started again.
 */
#include "common/media/rtsp/ffmpeg_stream_receiver.h"

#include "common/media/rtsp/rtsp_client.h"
#include "common/network/utils/network_media_receive.h"
#include "common/network/utils/network_utils.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vms_common::network {

namespace {

// The second column is a bit rate, with 0 matching any rate. The last is the block size, the
// smallest run of bytes that may be delivered: G.726 at 24000 bit/s has 3-bit samples, so 8
// samples fill exactly 3 bytes, and at 40000 bit/s 8 samples of 5 bits fill 5.
const FFmpegAudioFormat ffmpegAudioFormats[] = {
    {AV_CODEC_ID_PCM_MULAW, 0, 7, 1},
    {AV_CODEC_ID_PCM_ALAW, 0, 8, 1},
    {AV_CODEC_ID_ADPCM_G722, 0, 2, 128},
    {AV_CODEC_ID_ADPCM_G726LE, 16000, 3, 1},
    {AV_CODEC_ID_ADPCM_G726LE, 24000, 4, 3},
    {AV_CODEC_ID_ADPCM_G726LE, 32000, 5, 1},
    {AV_CODEC_ID_ADPCM_G726LE, 40000, 6, 5},
    {AV_CODEC_ID_MP2, 32000, 19, 1},
    {AV_CODEC_ID_MP2, 40000, 20, 1},
    {AV_CODEC_ID_MP2, 48000, 21, 1},
    {AV_CODEC_ID_MP2, 56000, 22, 1},
    {AV_CODEC_ID_MP2, 64000, 23, 1},
    {AV_CODEC_ID_MP2, 80000, 24, 1},
    {AV_CODEC_ID_MP2, 96000, 25, 1},
    {AV_CODEC_ID_MP2, 112000, 26, 1},
    {AV_CODEC_ID_MP2, 128000, 27, 1},
    {AV_CODEC_ID_MP2, 144000, 28, 1},
    {AV_CODEC_ID_MP2, 160000, 29, 1},
    {AV_CODEC_ID_AAC, 0, 30, 1},
    {AV_CODEC_ID_PCM_S16BE, 0, 33, 1},
    {AV_CODEC_ID_MP3, 0, 34, 1},
};

constexpr char ffmpegDefaultAgent[] = "VexorRtspClient";

// Percent-encoding of everything but the unreserved characters of RFC 3986, the rule of the HTTP
// client's urlEncode (which lives above this library), so a user "a b" goes as "a%20b".
std::string ffmpegUrlEncode(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : text) {
        // The unsigned value is needed twice: isalnum is undefined for negative characters, and
        // the shift below must give an index from 0 to 15. The byte C3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            result += c;
        } else {
            result += '%';
            result += hex[byte >> 4];
            result += hex[byte & 15];
        }
    }
    return result;
}

std::string ffmpegReplaceAll(std::string text, const std::string& what)
{
    // The search goes on at the place of the cut. The text to remove must not be empty, since an
    // empty one is found again at the same place without end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
    return text;
}

std::string ffmpegAgentText(const std::string& token)
{
    return formatUserAgent({token.empty() ? ffmpegDefaultAgent : token, 1, 1});
}

// The NAL type of an H.264 unit behind a four-byte start code at offset; -1 past the end.
int ffmpegH264Type(const uint8_t* data, int size, int offset)
{
    // The byte after the start code is the unit header, and its low five bits are the type: 0x67 &
    // 31 = 7, a sequence parameter set.
    return offset + 4 < size ? (data[offset + 4] & 31) : -1;
}

// libavformat's own lines reach our log at debug level, without credentials of a URL.
void ffmpegLogCallback(void* avClass, int level, const char* format, va_list arguments)
{
    // Higher levels are more talkative in libavutil, so this drops the verbose, debug and trace
    // lines.
    if (level > AV_LOG_INFO) {
        return;
    }
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avClass, level, format, arguments, line, sizeof line, &prefix);
    std::string text = scrubFFmpegLogLine(line);
    // The logger gets the text without libavformat's own line ends, and lines that consist of
    // nothing else are dropped.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    if (!text.empty()) {
        vms_common::logger::Logger::instance().debug("libavformat: " + text);
    }
}

void ffmpegInstallLog()
{
    // The callback is global to the process, so it is installed once however many receivers are
    // created.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(ffmpegLogCallback); });
}

}  // namespace

const FFmpegAudioFormat* findFFmpegAudioFormat(int codecId, int64_t bitRate)
{
    // The first match wins. G.726 at 32000 bit/s gives code 5, while G.726 at a rate that is not
    // listed gives nullptr, and receivePacket then drops the audio.
    for (const FFmpegAudioFormat& format : ffmpegAudioFormats) {
        if (format.codecId == codecId && (format.bitRate == 0 || format.bitRate == bitRate)) {
            return &format;
        }
    }
    return nullptr;
}

std::string ffmpegRtspUrl(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                          const std::string& password)
{
    // Credentials go into the URL when both parts are present; a user with an empty password
    // connects without either.
    if (!user.empty() && !password.empty()) {
        // Encoding keeps separators inside the credentials from splitting the URL: the password
        // "p@ss" goes out as "p%40ss".
        return "rtsp://" + ffmpegUrlEncode(user) + ":" + ffmpegUrlEncode(password) + "@" + host + ":" +
               std::to_string(port) + ffmpegReplaceAll(path, "rtsp://");
    }
    return "rtsp://" + host + ":" + std::to_string(port) + path;
}

std::string ffmpegHttpUrl(const std::string& host, uint16_t port, const std::string& path, const std::string& user,
                          const std::string& password)
{
    if (!user.empty() && !password.empty()) {
        return "http://" + ffmpegUrlEncode(user) + ":" + ffmpegUrlEncode(password) + "@" + host + ":" +
               std::to_string(port) + path;
    }
    return "http://" + host + ":" + std::to_string(port) + path;
}

std::vector<std::pair<std::string, std::string>> ffmpegRtspOptions(const FFmpegRtspOptionFlags& flags,
                                                                   const std::string& userAgent)
{
    // The port limits are the range for libavformat's local RTP ports, the same 5000 to 8000 that
    // UdpPortAllocator::instance hands out.
    std::vector<std::pair<std::string, std::string>> options = {
        {"buffer_size", "262144"}, {"min_port", "5000"}, {"max_port", "8000"}};
    // The order sets the precedence: multicast wins over the tunnel, and the tunnel over TCP.
    // FFmpegRtspStreamReceiver::start turns down a tunnel without multicast before it asks for
    // these options.
    if (flags.multicast) {
        options.emplace_back("rtsp_transport", "udp_multicast");
    } else if (flags.secureTunnel) {
        options.emplace_back("rtsp_transport", "https");
    } else if (flags.preferTcp) {
        options.emplace_back("rtsp_flags", "prefer_tcp");
    }
    // The restriction to video applies when both audio and metadata are off; with one of them on,
    // the streams not wanted are left out later by selectStreams or receivePacket.
    if (!flags.audioEnabled && !flags.metadataEnabled) {
        options.emplace_back("allowed_media_types", "video");
    }
    options.emplace_back("user_agent", ffmpegAgentText(userAgent));
    return options;
}

// Steps over an access unit delimiter (9), parameter sets (7, 8) and supplemental information (6)
// to reach the picture unit, whose offset ends up in prefixLength. A key picture is written behind
// its parameter sets, another picture behind a zero count. False means that neither was found and
// nothing was written.
bool writeFFmpegH264Packet(IVideoStreamReceiver& video, const uint8_t* data, int size, bool keyFlag,
                           TRyxMemoryStream& sps, TRyxMemoryStream& pps, int32_t& prefixLength)
{
    prefixLength = 0;
    int type = ffmpegH264Type(data, size, 0);
    if (type == 9) {
        prefixLength = TRyxMemoryStream::secondStartCode(data, size);
        type = ffmpegH264Type(data, size, prefixLength);
    }
    if (type == 7 || type == 8) {
        // The two set buffers belong to the caller and outlive the call, so a key picture that
        // arrives without sets is written with the ones kept from before.
        prefixLength = sps.splitThreeStartCodes(pps, data, size, prefixLength);
        type = ffmpegH264Type(data, size, prefixLength);
    }
    if (type == 6) {
        prefixLength = TRyxMemoryStream::nextStartCode(data, size, prefixLength);
        type = ffmpegH264Type(data, size, prefixLength);
    }
    // Type 5 is an IDR slice; the key flag also admits packets that libavformat marks as key
    // although the unit found here has another type.
    if (type == 5 || keyFlag) {
        const int32_t count = 2;
        const auto spsLength = static_cast<int32_t>(sps.size());
        const auto ppsLength = static_cast<int32_t>(pps.size());
        // The prefix is the count 2, then each set behind its 4-byte length, with integers in host
        // byte order. An SPS of 20 bytes and a PPS of 5 give 4 + 4 + 20 + 4 + 5 = 37 bytes before
        // the picture.
        video.write(&count, 4);
        video.write(&spsLength, 4);
        video.write(sps.memory(), spsLength);
        video.write(&ppsLength, 4);
        video.write(pps.memory(), ppsLength);
        video.setFrameType(7);
        // Writing starts at the picture unit, since the sets in front of it have already been
        // written above.
        video.write(data + prefixLength, size - prefixLength);
        return true;
    }
    // Type 1 is a slice of a non-key picture. The zero count says that no parameter sets follow,
    // and the packet is kept whole, including the units that were stepped over.
    if (type == 1) {
        const int32_t none = 0;
        video.write(&none, 4);
        video.setFrameType(8);
        video.write(data, size);
        return true;
    }
    return false;
}

int ffmpegHevcFrameType(const uint8_t* data, int size, bool keyFlag)
{
    if (keyFlag) {
        return 12;
    }
    for (const NalUnit& unit : splitNalUnits(data, static_cast<std::size_t>(size))) {
        // A unit without payload has no header byte to read.
        if (unit.payloadLength > 0) {
            // The HEVC type is the six bits below the top bit of the first header byte: 0x26 >> 1
            // = 19, an IDR picture.
            const int type = (unit.payload[0] >> 1) & 63;
            // Every intra random access point (BLA 16-18, IDR 19-20, CRA 21) is a key picture.
            if (type >= 16 && type <= 21) {
                return 12;
            }
        }
    }
    return 13;
}

// Walks the JPEG markers in search of a comment segment that starts with the tag; 15 means it was
// found, 16 that it was not.
int ffmpegMxpegFrameType(const uint8_t* data, int size)
{
    static constexpr char tag[] = "#:M1IMG";
    int at = 0;
    while (at + 1 < size) {
        // Stuffed FF 00 pairs are no markers. After FF FF the scan moves by one byte, because the
        // second FF may begin a real marker.
        if (data[at] != 0xFF || data[at + 1] < 0xC0 || data[at + 1] == 0xFF) {
            ++at;
            continue;
        }
        if (data[at + 1] != 0xFE) {
            at += 2;
            continue;
        }
        // A comment: its 16-bit length counts itself; a segment cut short by the packet ends the scan.
        if (at + 4 > size) {
            break;
        }
        const int length = (data[at + 2] << 8) | data[at + 3];
        // The minimum length guarantees that the 7 tag bytes lie inside the segment, and the
        // second test that the segment lies inside the packet, so memcmp stays within the data.
        if (length > 14 && at + 2 + length <= size && std::memcmp(data + at + 4, tag, 7) == 0) {
            return 15;
        }
        // Even a length of 0 moves the scan on by 2 bytes, so a malformed segment cannot stall it.
        at += 2 + length;
    }
    return 16;
}

std::string scrubFFmpegLogLine(std::string line)
{
    for (std::size_t scheme = line.find("://"); scheme != std::string::npos; scheme = line.find("://", scheme + 3)) {
        const std::size_t start = scheme + 3;
        // The host part with its credentials ends at the first slash, blank, line end or quote; an
        // '@' further on belongs to the path or to other text.
        const std::size_t end = line.find_first_of("/ \t\r\n'\"", start);
        const std::size_t at = line.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
        if (at != std::string::npos && at >= start && (end == std::string::npos || at < end)) {
            line.replace(start, at - start, "***");
        }
    }
    return line;
}

// One packet is allocated for the life of the receiver, and readPacket empties it after each use.
FFmpegStreamReceiver::FFmpegStreamReceiver() : packet(av_packet_alloc())
{
    ffmpegInstallLog();
}

FFmpegStreamReceiver::~FFmpegStreamReceiver()
{
    // The input goes first because its interrupt callback holds a pointer to this object.
    closeInput();
    av_packet_free(&packet);
}

// libavformat calls this while it waits for the network, and a non-zero result makes the blocked
// call fail. Both an abort request and too long a silence end a hanging connect or read this way.
int FFmpegStreamReceiver::interruptCheck(void* opaque)
{
    const auto* self = static_cast<const FFmpegStreamReceiver*>(opaque);
    if (self->abortRequested.load()) {
        return 1;
    }
    // With a limit of 3000, a silence of 3001 ms ends the call while 3000 ms still passes.
    return kova::tickDiff(self->lastActivity.load(), kova::tickCount()) > self->activityLimitMs ? 1 : 0;
}

bool FFmpegStreamReceiver::newContext()
{
    closeInput();
    context = avformat_alloc_context();
    if (context == nullptr) {
        return false;
    }
    // Set before the input is opened, so that the connection attempt itself can be interrupted.
    context->interrupt_callback.callback = &FFmpegStreamReceiver::interruptCheck;
    context->interrupt_callback.opaque = this;
    return true;
}

void FFmpegStreamReceiver::closeInput()
{
    // Without a context there is nothing to close, so repeated calls do no harm, and receiveOne
    // fails from here on because opened is false.
    if (context != nullptr) {
        avformat_close_input(&context);
    }
    context = nullptr;
    opened = false;
}

std::string FFmpegStreamReceiver::errorText(int error)
{
    char text[256] = {};
    av_strerror(error, text, sizeof text - 1);
    return text;
}

void FFmpegStreamReceiver::selectStreams(bool takeAudio)
{
    // When several streams share a type, the last one wins. An index is written just when a stream
    // matches, so both start methods first set the video and audio indexes to -1.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVMediaType type = context->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO) {
            videoIndex = static_cast<int32_t>(i);
        } else if (type == AVMEDIA_TYPE_AUDIO && takeAudio) {
            audioIndex = static_cast<int32_t>(i);
        } else if (type == AVMEDIA_TYPE_DATA) {
            dataIndex = static_cast<int32_t>(i);
        }
    }
}

// Needs a valid videoIndex; both start methods give up before this call when there is no video
// stream or skip it.
void FFmpegStreamReceiver::splitExtradata()
{
    const AVCodecParameters* parameters = context->streams[videoIndex]->codecpar;
    sps.clear();
    pps.clear();
    if (parameters->extradata != nullptr && parameters->extradata_size > 0) {
        std::vector<int> positions;
        // Exactly two start codes are taken as one SPS and one PPS. With another count both
        // buffers stay empty until an H.264 packet brings its own sets.
        if (TRyxMemoryStream::findStartCodes(0, parameters->extradata, parameters->extradata_size, positions, 3) == 2) {
            sps.splitStartCodes(pps, parameters->extradata, parameters->extradata_size);
        }
    }
}

void FFmpegStreamReceiver::deliverAudio(StreamReceiverSet& sinks)
{
    // The block size is 0 or less until a known audio format sets it, and the remainder below must
    // not divide by zero.
    if (audioBlockSize <= 0) {
        return;
    }
    const auto size = static_cast<int>(audioBuffer.size());
    // Whole blocks go out and the rest waits: with 160 bytes and a block size of 3, 159 are
    // delivered and 1 stays.
    const int n = size - size % audioBlockSize;
    if (n <= 0) {
        return;
    }
    // Without an audio sink the whole blocks are dropped all the same, so a stream with audio enabled
    // but nobody listening does not grow the buffer without end.
    if (sinks.audio != nullptr) {
        sinks.audio->write(audioBuffer.memory(), n, audioFormat);
        sinks.bytesReceived += n;
    }
    // The rest moves to the front; memmove is needed because source and target may overlap.
    std::memmove(audioBuffer.memory(), audioBuffer.memory() + n, static_cast<std::size_t>(size - n));
    audioBuffer.setSize(static_cast<uint64_t>(size - n), true);
    // The write position goes behind the rest, so the next audio packet is appended to it.
    audioBuffer.seek(audioBuffer.size());
}

bool FFmpegStreamReceiver::receiveOne(StreamReceiverSet& sinks)
{
    if (!opened) {
        return false;
    }
    sinks.bytesReceived = 0;
    if (!readPacket(sinks)) {
        return false;
    }
    // A good read may still give the caller nothing, for example a data packet, and the result is
    // then false with the input open. The test looks at the sink as a whole, so a frame left in it
    // from an earlier call counts too.
    if (sinks.video != nullptr && sinks.video->hasData()) {
        return true;
    }
    // The format codes in the table are all above 0, so a sink whose code was cleared to 0 shows
    // here whether audio has come since.
    return audioEnabled && sinks.audio != nullptr && sinks.audio->payloadType() != 0;
}

bool FFmpegStreamReceiver::readPacket(StreamReceiverSet& sinks)
{
    nonVideoPacket = false;
    const int result = av_read_frame(context, packet);
    // The end of the stream arrives as a negative result too, so it closes the input like an
    // error.
    if (result < 0) {
        vms_common::logger::Logger::instance().debug("Read error: " + errorText(result));
        closeInput();
        return false;
    }
    const bool ok = receivePacket(sinks);
    // Released on failure as well: the packet holds its own reference to the data, even when
    // receivePacket has just closed the input.
    av_packet_unref(packet);
    return ok;
}

bool FFmpegStreamReceiver::receivePacket(StreamReceiverSet& sinks)
{
    const uint8_t* data = packet->data;
    const int size = packet->size;
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (packet->stream_index == videoIndex && videoIndex >= 0) {
        // When there is video, audio and data packets do not renew the activity time, so a stream
        // whose pictures stop runs into the limit even if sound goes on.
        lastActivity = kova::tickCount();
        AVStream* stream = context->streams[videoIndex];
        const AVCodecParameters* parameters = stream->codecpar;
        IVideoStreamReceiver* video = sinks.video;
        bool known = true;
        if (video != nullptr) {
            switch (parameters->codec_id) {
            case AV_CODEC_ID_MJPEG:
                video->setFrameType(0);
                video->write(data, size);
                break;
            case AV_CODEC_ID_MPEG4:
                // The decoder configuration from the stream header is put in front of every MPEG-4
                // packet, not just the key ones.
                if (parameters->extradata != nullptr) {
                    video->write(parameters->extradata, parameters->extradata_size);
                }
                video->setFrameType(key ? 3 : 4);
                video->write(data, size);
                break;
            case AV_CODEC_ID_H264:
                // If this returns false the sink got nothing from the packet, yet its bytes are
                // still counted below.
                writeFFmpegH264Packet(*video, data, size, key, sps, pps, prefixLength);
                break;
            case AV_CODEC_ID_MXPEG:
                video->setFrameType(ffmpegMxpegFrameType(data, size));
                video->write(data, size);
                break;
            case AV_CODEC_ID_HEVC:
                video->setFrameType(ffmpegHevcFrameType(data, size, key));
                video->write(data, size);
                break;
            default:
                known = false;
                break;
            }
        }
        // Without a video sink the codec is not examined, and the bytes count as received.
        if (known) {
            sinks.bytesReceived += size;
        }
        sinks.width = parameters->width;
        sinks.height = parameters->height;
        // A new picture size inside the stream: the owner restarts the receiver with fresh parameters.
        const AVCodecParserContext* parser = av_stream_get_parser(stream);
        if (parser != nullptr && parser->width != 0 && parser->height != 0 &&
            (parser->width != parameters->width || parser->height != parameters->height)) {
            // Closing frees the context that stream and parameters point into, so nothing below
            // may run after it.
            closeInput();
            return false;
        }
        // The frame time needs the stream's wall-clock start and valid time stamps; if one is
        // missing, the sink keeps the time it has.
        if (frameTimeFromStream && video != nullptr && context->start_time_realtime != AV_NOPTS_VALUE &&
            context->start_time_realtime > 0 && packet->dts != AV_NOPTS_VALUE && stream->start_time != AV_NOPTS_VALUE &&
            stream->time_base.den != 0) {
            // The time base has den ticks to the second: at 90000, a distance of 180000 ticks
            // gives 2000 ms.
            const int64_t ms = (packet->dts - stream->start_time) * 1000 / stream->time_base.den;
            // TDateTime counts days, hence the division by the 86400000 ms of a day; 2000 ms add
            // about 0.000023.
            const double time =
                kova::TDateTime::fromUnixMicroseconds(static_cast<uint64_t>(context->start_time_realtime)).value() +
                static_cast<double>(ms) / 86400000.0;
            video->setFrameTime(kova::TDateTime(time));
        }
        deliverAudio(sinks);
        if (sinks.metadata != nullptr && dataBuffer.size() > 0) {
            sinks.metadata->write(dataBuffer.memory(), static_cast<int>(dataBuffer.size()));
        }
        // Cleared with or without a metadata sink, so the buffer cannot grow while nobody takes
        // the data.
        dataBuffer.clear();
        return true;
    }
    if (packet->stream_index == audioIndex && audioIndex >= 0) {
        const AVCodecParameters* parameters = context->streams[audioIndex]->codecpar;
        const FFmpegAudioFormat* format = findFFmpegAudioFormat(parameters->codec_id, parameters->bit_rate);
        if (format != nullptr && audioEnabled) {
            audioBlockSize = format->blockSize;
            audioFormat = format->code;
            audioBuffer.write(data, size);
        }
        // With no video packets to trigger it, audio has to deliver itself and keep the activity
        // time fresh.
        if (audioOnly) {
            deliverAudio(sinks);
            lastActivity = kova::tickCount();
        }
        nonVideoPacket = true;
        return true;
    }
    if (packet->stream_index == dataIndex && dataIndex >= 0) {
        nonVideoPacket = true;
        dataBuffer.write(data, size);
    }
    // Packets of streams that were not selected are ignored and still count as a successful read.
    return true;
}

FFmpegDataReceiver::FFmpegDataReceiver(std::string userAgentToken) : userAgent(std::move(userAgentToken))
{
}

void FFmpegDataReceiver::setConnection(const std::string& hostName, const std::string& urlPath,
                                       const std::string& userName, const std::string& userPassword, bool flag)
{
    host = hostName;
    path = urlPath;
    user = userName;
    password = userPassword;
    rtcpFlag = flag;
}

bool FFmpegDataReceiver::abort()
{
    // This just raises the flag. A thread blocked in libavformat notices it through
    // interruptCheck, and its failed call then closes the input there. The result tells whether an
    // abort had already been requested.
    return abortRequested.exchange(true);
}

void FFmpegDataReceiver::stop()
{
    // Frees the context at once, so it must not run while another thread is reading; abort is the
    // call for that case.
    closeInput();
}

FFmpegRtspStreamReceiver::FFmpegRtspStreamReceiver(std::string userAgentToken)
    : FFmpegDataReceiver(std::move(userAgentToken))
{
}

void FFmpegRtspStreamReceiver::setRtspProperties(const std::string& hostName, uint16_t port, const std::string& urlPath,
                                                 const std::string& userName, const std::string& userPassword,
                                                 bool flag)
{
    setConnection(hostName, urlPath, userName, userPassword, flag);
    rtspPort = port;
}

void FFmpegRtspStreamReceiver::setMulticastProperties(const std::string& address, uint16_t port,
                                                      TRtpStreamType streamType, const std::string& sourceHost,
                                                      const std::string& name)
{
    // A second call with the same name replaces the earlier entry.
    multicastStreams[name] = {address, port, streamType, sourceHost};
    multicast = true;
}

void FFmpegRtspStreamReceiver::removeStreams(TRtpStreamType streamType)
{
    for (auto it = multicastStreams.begin(); it != multicastStreams.end();) {
        // erase returns the following element, so the loop does not step from an erased one.
        it = it->second.streamType == streamType ? multicastStreams.erase(it) : std::next(it);
    }
}

void FFmpegRtspStreamReceiver::setFirstDataTimeout(int32_t milliseconds)
{
    // Takes effect with the next start, which copies it into activityLimitMs.
    timeout = static_cast<uint32_t>(milliseconds);
}

void FFmpegRtspStreamReceiver::start()
{
    auto& log = vms_common::logger::Logger::instance();
    const std::string url = ffmpegRtspUrl(host, rtspPort, path, user, password);
    videoIndex = -1;
    audioIndex = -1;
    audioBuffer.clear();
    dataBuffer.clear();
    activityLimitMs = timeout;
    // The clock starts before connecting, so the same timeout limits the connection attempt.
    lastActivity = kova::tickCount();
    // libavformat's "https" tunnel checks neither the certificate chain nor the host name; no stream goes
    // over a tunnel anyone in the path could open.
    if (secureTunnel && !multicast) {
        log.debug("RTSP connect error: the HTTPS tunnel is refused, libavformat does not verify its certificate");
        closeInput();
        return;
    }
    if (!newContext()) {
        return;
    }
    AVDictionary* options = nullptr;
    for (const auto& [name, value] :
         ffmpegRtspOptions({multicast, secureTunnel, preferTcp, audioEnabled, metadataEnabled}, userAgent)) {
        av_dict_set(&options, name.c_str(), value.c_str(), 0);
    }
    const int result = avformat_open_input(&context, url.c_str(), nullptr, &options);
    // Opening leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (result < 0) {
        // avformat_open_input frees the context on failure.
        context = nullptr;
        log.debug("RTSP connect error: " + errorText(result));
        opened = false;
        return;
    }
    // Probing reads packets ahead to complete the codec parameters; skipping it starts faster with
    // what the stream description alone provides.
    if (!skipStreamInfo) {
        avformat_find_stream_info(context, nullptr);
    }
    selectStreams(audioEnabled);
    if (videoIndex < 0 && audioIndex < 0) {
        // Nothing to receive: the connection is not kept.
        closeInput();
        return;
    }
    if (videoIndex >= 0) {
        splitExtradata();
        audioOnly = false;
    } else {
        audioOnly = true;
    }
    // Connecting and probing may have used up much of the limit, so the first read gets a full
    // period again.
    lastActivity = kova::tickCount();
    opened = true;
}

FFmpegHttpStreamReceiver::FFmpegHttpStreamReceiver(std::string userAgentToken)
    : FFmpegDataReceiver(std::move(userAgentToken))
{
    // A fixed limit for connecting and for silence, as start below does not set one.
    activityLimitMs = 3000;
}

void FFmpegHttpStreamReceiver::setRtspProperties(const std::string& hostName, uint16_t port, const std::string& urlPath,
                                                 const std::string& userName, const std::string& userPassword,
                                                 bool flag)
{
    setConnection(hostName, urlPath, userName, userPassword, flag);
    httpPort = port;
}

void FFmpegHttpStreamReceiver::start()
{
    auto& log = vms_common::logger::Logger::instance();
    const std::string url = ffmpegHttpUrl(host, httpPort, path, user, password);
    videoIndex = -1;
    audioIndex = -1;
    lastActivity = kova::tickCount();
    if (!newContext()) {
        return;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "user_agent", ffmpegAgentText(userAgent).c_str(), 0);
    const AVInputFormat* format = nullptr;
    // Naming the demuxer spares libavformat the guess; for other format texts the pointer stays
    // null and it probes the data.
    if (streamFormat == "JPEG") {
        format = av_find_input_format("mjpeg");
    } else if (streamFormat == "MxPEG") {
        format = av_find_input_format("mxg");
    }
    const int result = avformat_open_input(&context, url.c_str(), format, &options);
    av_dict_free(&options);
    if (result < 0) {
        context = nullptr;
        log.debug("HTTP connect error: " + errorText(result));
        opened = false;
        return;
    }
    avformat_find_stream_info(context, nullptr);
    selectStreams(true);
    // Unlike the RTSP receiver, this one needs video and does not keep an audio-only stream.
    if (videoIndex < 0) {
        closeInput();
        return;
    }
    const int play = av_read_play(context);
    // ENOSYS means that the demuxer has no play command, so it is not logged. Other failures are
    // logged, but the receiver still counts as opened and a broken stream shows at the first read.
    if (play < 0 && play != AVERROR(ENOSYS)) {
        log.debug("HTTP connect error: " + errorText(play));
    }
    splitExtradata();
    audioOnly = false;
    lastActivity = kova::tickCount();
    opened = true;
}

}  // namespace vms_common::network
