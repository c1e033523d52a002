/*
 * Decodes tagged audio blocks to mono PCM and encodes microphone PCM as mu-law, using FFmpeg for
 * both. AudioDecoderSet turns a code into a slot and hands the block to that slot's decoder;
 * framing subclasses cut it into packets for FFmpegAudioDecoder::decode, which opens the codec on
 * first use and sends each frame through AudioResampler unless it already has the output form. PCM
 * is appended, so one block may add many pieces to the output the set emptied beforehand. Codec,
 * rate and converter state live on between blocks. MicrophoneEncoder runs the other way, with the
 * same resampler feeding FFmpegAudioEncoder.
 */
#include "common/media/audio/audio_decoders.h"

#include "common/system/logger/logger.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace vms_common::Audio {

namespace {

// Opening codec contexts of all audio decoders of the process.
std::mutex& audioOpenMutex()
{
    // Built on the first call, which C++ makes thread-safe, so decoders of different sets may race
    // to their first open.
    static std::mutex mutex;
    return mutex;
}

// A bitRate of 0 makes openCodec leave the context's bit rate and bits per coded sample alone.
struct AudioCodecEntry {
    AVCodecID id;
    int64_t bitRate;
};

// Codes that differ only in framing (2 and 31, 9 and 33) get the same codec here; makeAudioDecoder
// and audioSlotOf tell them apart. An unknown code yields AV_CODEC_ID_NONE, which leaves the
// decoder without a codec.
AudioCodecEntry audioCodecOf(int code)
{
    static const int64_t g726Rates[] = {16000, 24000, 32000, 40000};
    static const int64_t mp2Rates[] = {32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000};
    if (code == 2 || code == 31) {
        return {AV_CODEC_ID_ADPCM_G722, 64000};
    }
    if (code >= 3 && code <= 6) {
        // The table starts at code 3: code 5 reads g726Rates[2], 32000. The range test above keeps
        // the index within its four entries.
        return {AV_CODEC_ID_ADPCM_G726LE, g726Rates[code - 3]};
    }
    if (code == 7) {
        return {AV_CODEC_ID_PCM_MULAW, 0};
    }
    if (code == 8) {
        return {AV_CODEC_ID_PCM_ALAW, 0};
    }
    if (code == 9 || code == 33) {
        return {AV_CODEC_ID_PCM_S16BE, 0};
    }
    if (code >= 10 && code <= 17) {
        return {AV_CODEC_ID_AMR_NB, 0};
    }
    if (code == 18) {
        return {AV_CODEC_ID_MP2, 0};
    }
    if (code >= 19 && code <= 29) {
        // The table starts at code 19: code 23 reads mp2Rates[4], 64000, and code 29 the last
        // entry, 160000.
        return {AV_CODEC_ID_MP2, mp2Rates[code - 19]};
    }
    if (code == 30) {
        return {AV_CODEC_ID_AAC, 0};
    }
    if (code == 32) {
        return {AV_CODEC_ID_PCM_S24BE, 32000};
    }
    if (code == 34) {
        return {AV_CODEC_ID_MP3, 160000};
    }
    return {AV_CODEC_ID_NONE, 0};
}

// The last resort of determineSampleRate, for codecs whose packets or frames name no rate. AMR-NB
// and MP3 fall to 0, which leaves the choice to the decoded frame.
int audioDefaultRate(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24BE:
        return 48000;
    case AV_CODEC_ID_PCM_MULAW:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_ADPCM_G726LE:
        return 8000;
    case AV_CODEC_ID_ADPCM_G722:
    case AV_CODEC_ID_MP2:
        return 16000;
    case AV_CODEC_ID_AAC:
        return 44100;
    default:
        return 0;
    }
}

// Decoder slot of a code; codes of one slot share a decoder. -1 for codes without a decoder.
int audioSlotOf(int code)
{
    // Results index AudioDecoderSet::slots_, so they must stay below kSlots: 0 to 10 against 11. A
    // new slot needs that constant raised too.
    if (code == 30) {
        return 0;
    }
    if (code == 2) {
        return 1;
    }
    if (code == 31) {
        return 2;
    }
    if (code >= 3 && code <= 6) {
        return 3;
    }
    if (code == 7) {
        return 4;
    }
    if (code == 8) {
        return 5;
    }
    if (code >= 10 && code <= 17) {
        return 6;
    }
    if (code == 33) {
        return 7;
    }
    if (code == 9) {
        return 8;
    }
    if (code == 32) {
        return 9;
    }
    if ((code >= 18 && code <= 29) || code == 34) {
        return 10;
    }
    return -1;
}

uint16_t audioReadLe16(const uint8_t* p)
{
    // Put together byte by byte, so p may be unaligned and the host's byte order does not matter:
    // bytes 80 BB (hex) give BB80, 48000.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::string audioErrorText(int error)
{
    char text[256] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace

AudioResampler::AudioResampler(int outputRate) : outputRate_(outputRate)
{
}

AudioResampler::~AudioResampler()
{
    swr_free(&swr_);
}

// An unchanged input keeps the converter, and with it the samples libswresample holds back between
// calls; making a new one for each frame would lose them at every frame border.
bool AudioResampler::setup(int rate, int format, int channels)
{
    if (swr_ && rate == inRate_ && format == inFormat_ && channels == inChannels_) {
        return true;
    }
    swr_free(&swr_);
    inRate_ = rate;
    inFormat_ = format;
    inChannels_ = channels;
    // Counts attempts, failed ones included. A failed setup leaves swr_ null, so the next call
    // with the same input tries again.
    ++setups_;
    AVChannelLayout in;
    AVChannelLayout out;
    av_channel_layout_default(&in, std::max(channels, 1));
    av_channel_layout_default(&out, 1);
    if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, outputRate_, &in, static_cast<AVSampleFormat>(format), rate,
                            0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
        swr_free(&swr_);
    }
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    return swr_ != nullptr;
}

const TRyxMemoryStream& AudioResampler::convert(const uint8_t* const* planes, int samples)
{
    output_.clear();
    if (!swr_ || !planes || samples <= 0) {
        return output_;
    }
    // An upper bound on the samples that can come out, buffered ones included, plus headroom; room
    // counts samples, hence the factor 2 for S16 bytes below.
    const int room = swr_get_out_samples(swr_, samples) + 1024;
    if (room <= 0) {
        return output_;
    }
    output_.setSize(static_cast<uint64_t>(room) * 2, false);
    auto* out = reinterpret_cast<uint8_t*>(output_.memory());
    const int converted = swr_convert(swr_, &out, room, const_cast<const uint8_t**>(planes), samples);
    // Cuts the buffer to what was really written: 882 converted samples leave 1764 bytes. Zero
    // samples or an error leave it empty.
    output_.setSize(converted > 0 ? static_cast<uint64_t>(converted) * 2 : 0, true);
    output_.seek(0);
    return output_;
}

// Only looks the codec up. Opening waits for the first block, because AAC needs the config that
// arrives inside it. If FFmpeg has no such decoder, codec_ stays null and decode gives no PCM.
FFmpegAudioDecoder::FFmpegAudioDecoder(int code) : code_(code)
{
    const AudioCodecEntry entry = audioCodecOf(code);
    bitRate_ = entry.bitRate;
    if (entry.id != AV_CODEC_ID_NONE) {
        codec_ = avcodec_find_decoder(entry.id);
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

FFmpegAudioDecoder::~FFmpegAudioDecoder()
{
    av_frame_free(&frame_);
    if (context_) {
        // The extradata block is freed with the context; the pointer is cleared first only when it is not
        // the context's own (it always is here).
        avcodec_free_context(&context_);
    }
    av_packet_free(&packet_);
}

// Also reaches an open context, so a stream may change its rate between blocks without reopening
// the codec.
void FFmpegAudioDecoder::setSampleRate(int rate)
{
    sampleRate_ = rate;
    if (context_) {
        context_->sample_rate = rate;
    }
}

// Order of choice: a rate already set, the frame's own, the codec's default. The first positive
// result is stored and stays until setSampleRate replaces it.
int FFmpegAudioDecoder::determineSampleRate(const AVFrame* frame)
{
    if (sampleRate_ > 0) {
        return sampleRate_;
    }
    if (frame && frame->sample_rate > 0) {
        sampleRate_ = frame->sample_rate;
    } else if (codec_) {
        sampleRate_ = audioDefaultRate(codec_->id);
    }
    return sampleRate_;
}

void FFmpegAudioDecoder::openCodec(const uint8_t* extradata, int extradataLength)
{
    std::lock_guard<std::mutex> lock(audioOpenMutex());
    context_ = avcodec_alloc_context3(codec_);
    if (!context_) {
        return;
    }
    if (extradata && extradataLength > 0) {
        extradata_.clear();
        extradata_.write(extradata, extradataLength);
        // The context frees this block itself, so it must come from FFmpeg's allocator. The zeroed
        // padding is required because FFmpeg's bit readers may read past the end.
        context_->extradata =
            static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(extradataLength) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context_->extradata) {
            std::memcpy(context_->extradata, extradata_.memory(), static_cast<size_t>(extradataLength));
            context_->extradata_size = extradataLength;
        }
    } else {
        av_channel_layout_uninit(&context_->ch_layout);
        // Without a config nothing tells the channel count, and raw PCM and G.711 carry none in
        // their data, so mono is assumed.
        av_channel_layout_default(&context_->ch_layout, 1);
    }
    if (bitRate_ > 0) {
        context_->bit_rate = bitRate_;
        // No frame exists yet, so this gives the rate set earlier or the codec's default.
        const int rate = determineSampleRate(nullptr);
        context_->sample_rate = rate;
        // MP3 has a bit rate but no default rate, so rate can be 0 here and the test prevents a
        // division by zero.
        if (rate > 0) {
            // G.726 learns its code width from this: at 8000 Hz, 16000 bit/s gives 2 bits, 24000
            // gives 3, 32000 gives 4 and 40000 gives 5.
            context_->bits_per_coded_sample = static_cast<int>(bitRate_ / rate);
        }
    } else if (sampleRate_ > 0) {
        context_->sample_rate = sampleRate_;
    }
    const int opened = avcodec_open2(context_, codec_, nullptr);
    if (opened < 0) {
        vms_common::logger::Logger::instance().debugf("Could not open codec: %s", audioErrorText(opened).c_str());
        // Sets context_ to null while opened_ stays false: the running decode stops at its null
        // check, and the next block opens afresh.
        avcodec_free_context(&context_);
        return;
    }
    opened_ = true;
}

void FFmpegAudioDecoder::appendFrame(const AVFrame* frame, TRyxMemoryStream& output)
{
    const int rate = determineSampleRate(frame);
    const int channels = frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1;
    if (frame->nb_samples <= 0 || !frame->extended_data || !frame->extended_data[0]) {
        return;
    }
    // Already in output form: the bytes are copied as they are, 2 per sample, without touching the
    // resampler.
    if (frame->format == AV_SAMPLE_FMT_S16 && rate == kOutputRate && channels == 1) {
        output.write(frame->extended_data[0], frame->nb_samples * 2);
        return;
    }
    // Every plane goes to the resampler (packed formats have one): several channels are down-mixed
    // instead of being read as interleaved mono samples.
    if (!resampler_.setup(rate, frame->format, channels)) {
        return;
    }
    // extended_data rather than data, since planar audio with more than eight channels does not
    // fit in data.
    const TRyxMemoryStream& converted = resampler_.convert(frame->extended_data, frame->nb_samples);
    if (converted.size() > 0) {
        output.write(converted.memory(), static_cast<int>(converted.size()));
    }
}

void FFmpegAudioDecoder::decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t* extradata,
                                int extradataLength)
{
    if (!opened_ && codec_) {
        openCodec(extradata, extradataLength);
    }
    // An empty packet would end the codec's stream: nothing to decode.
    if (!context_ || !frame_ || !packet_ || !data || length <= 0) {
        return;
    }
    if (sampleRate_ > 0) {
        context_->sample_rate = sampleRate_;
    }
    // The packet only borrows the caller's bytes. It has no buffer reference, so av_packet_unref
    // resets the fields without freeing them.
    packet_->data = const_cast<uint8_t*>(data);
    packet_->size = length;
    const int sent = avcodec_send_packet(context_, packet_);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        vms_common::logger::Logger::instance().debug("Error in avcodec_send_packet: " + audioErrorText(sent));
        av_packet_unref(packet_);
        return;
    }
    // Every frame the packet produced is taken out, so none waits behind the next block.
    for (;;) {
        const int received = avcodec_receive_frame(context_, frame_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            break;
        }
        if (received < 0) {
            vms_common::logger::Logger::instance().debug("Error in avcodec_receive_frame: " + audioErrorText(received));
            break;
        }
        appendFrame(frame_, output);
        av_frame_unref(frame_);
    }
    av_packet_unref(packet_);
}

void forEachRateBlock(const uint8_t* data, size_t length,
                      const std::function<void(int rate, const uint8_t* pcm, int count)>& sink)
{
    size_t at = 0;
    // at never passes length, because each step is checked against the remaining bytes first; the
    // unsigned subtraction therefore cannot wrap.
    while (data && length - at >= 4 && at < length) {
        const int rate = audioReadLe16(data + at);
        const size_t count = audioReadLe16(data + at + 2);
        if (count > length - at - 4) {
            return;
        }
        sink(rate, data + at + 4, static_cast<int>(count));
        // Moves on by at least the 4 header bytes, so a block with count 0 cannot stall the loop.
        // With count 960 the next header is 964 bytes further.
        at += 4 + count;
    }
}

void forEachAacBlock(const uint8_t* data, size_t length,
                     const std::function<void(const uint8_t* config, const uint8_t* unit, int count)>& sink)
{
    size_t at = 0;
    while (data && at < length && length - at > 3) {
        const size_t block = audioReadLe16(data + at);
        // A block holds at least its 2-byte config and lies wholly inside the data.
        if (block < 2 || block > length - at - 2) {
            return;
        }
        // The length field does not count itself: with block 10 the config is at offset 2, the
        // unit at 4 with 8 bytes, and the next block starts at 12.
        sink(data + at + 2, data + at + 4, static_cast<int>(block - 2));
        at += block + 2;
    }
}

void AACDecoder::decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t*, int)
{
    if (!data || length <= 0) {
        return;
    }
    forEachAacBlock(data, static_cast<size_t>(length), [&](const uint8_t* config, const uint8_t* unit, int count) {
        // The qualified name calls the base version; a plain decode would come back here through
        // the virtual call. The config comes with every unit but is used only while the codec is
        // not open.
        FFmpegAudioDecoder::decode(unit, count, output, config, 2);
    });
}

void G722TimestampedDecoder::decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t*, int)
{
    // A block of 8 bytes or fewer holds no audio after the time stamp.
    if (!data || length <= 8) {
        return;
    }
    FFmpegAudioDecoder::decode(data + 8, length - 8, output, nullptr, 0);
}

void PcmL16Decoder::decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t*, int)
{
    if (!data || length <= 0) {
        return;
    }
    forEachRateBlock(data, static_cast<size_t>(length), [&](int rate, const uint8_t* pcm, int count) {
        // Must come before decode, so that the codec opens with this block's rate and the
        // resampler is set up for it. When the next block brings another rate, the converter is
        // rebuilt.
        setSampleRate(rate);
        FFmpegAudioDecoder::decode(pcm, count, output, nullptr, 0);
    });
}

void PcmL24Decoder::decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t*, int)
{
    if (!data || length <= 0) {
        return;
    }
    forEachRateBlock(data, static_cast<size_t>(length), [&](int rate, const uint8_t* pcm, int count) {
        setSampleRate(rate);
        FFmpegAudioDecoder::decode(pcm, count, output, nullptr, 0);
    });
}

std::unique_ptr<FFmpegAudioDecoder> makeAudioDecoder(int code)
{
    switch (code) {
    case 9:
        return std::make_unique<PcmL16Decoder>();
    case 30:
        return std::make_unique<AACDecoder>();
    case 31:
        return std::make_unique<G722TimestampedDecoder>();
    case 32:
        return std::make_unique<PcmL24Decoder>();
    default:
        // The slot test comes first, so an unknown code gives null instead of a decoder without a
        // codec.
        return audioSlotOf(code) < 0 ? nullptr : std::make_unique<FFmpegAudioDecoder>(code);
    }
}

AudioDecoderSet::AudioDecoderSet() = default;

AudioDecoderSet::~AudioDecoderSet() = default;

// Takes the mutex itself, and std::mutex is not recursive: a caller holding lock() must release it
// before calling. True means the code has a decoder, not that PCM came out; output_ may still be
// empty.
bool AudioDecoderSet::decode(int code, const uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    output_.clear();
    const int slot = audioSlotOf(code);
    if (slot < 0) {
        return false;
    }
    std::unique_ptr<FFmpegAudioDecoder>& decoder = slots_[slot];
    // G.726 codes differ in bits per sample: a decoder made for another rate would garble the block.
    if (!decoder || (slot == 3 && decoder->code() != code)) {
        decoder = makeAudioDecoder(code);
        if (!decoder) {
            return false;
        }
    }
    decoder->decode(data, length, output_, nullptr, 0);
    return true;
}

const FFmpegAudioDecoder* AudioDecoderSet::decoderOf(int code) const
{
    // Takes no lock. The pointer lasts until the slot's decoder is replaced, as a change of G.726
    // code does, or the set is destroyed.
    const int slot = audioSlotOf(code);
    return slot < 0 ? nullptr : slots_[slot].get();
}

FFmpegAudioEncoder::FFmpegAudioEncoder() : packet_(av_packet_alloc())
{
}

FFmpegAudioEncoder::~FFmpegAudioEncoder()
{
    avcodec_free_context(&context_);
    av_packet_free(&packet_);
}

bool FFmpegAudioEncoder::open(int codecId, int sampleRate, int sampleFormat, uint64_t channelLayout)
{
    // Drops any earlier encoder first, so each failure below leaves context_ null and encode
    // returns false.
    avcodec_free_context(&context_);
    const AVCodec* codec = avcodec_find_encoder(static_cast<AVCodecID>(codecId));
    if (!codec || sampleRate <= 0) {
        return false;
    }
    context_ = avcodec_alloc_context3(codec);
    if (!context_) {
        return false;
    }
    context_->sample_fmt = static_cast<AVSampleFormat>(sampleFormat);
    context_->sample_rate = sampleRate;
    av_channel_layout_uninit(&context_->ch_layout);
    if (av_channel_layout_from_mask(&context_->ch_layout, channelLayout) < 0) {
        avcodec_free_context(&context_);
        return false;
    }
    context_->time_base = AVRational{1, sampleRate};
    context_->codec_type = AVMEDIA_TYPE_AUDIO;
    const int bytesPerSample = av_get_bytes_per_sample(context_->sample_fmt);
    // The rate of the uncompressed input: 8000 Hz, 2 bytes, 1 channel give 128000 bit/s.
    context_->bit_rate = int64_t(sampleRate) * bytesPerSample * context_->ch_layout.nb_channels * 8;
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        avcodec_free_context(&context_);
        return false;
    }
    return true;
}

bool FFmpegAudioEncoder::encode(const AVFrame* frame)
{
    if (!context_ || !packet_ || !frame) {
        return false;
    }
    if (avcodec_send_frame(context_, frame) < 0) {
        return false;
    }
    // Releases the previous packet, which ends the life of the bytes a caller read through
    // packet(). One packet is then fetched per frame.
    av_packet_unref(packet_);
    return avcodec_receive_packet(context_, packet_) == 0;
}

int FFmpegAudioEncoder::frameSize() const
{
    return context_ ? context_->frame_size : 0;
}

MicrophoneEncoder::MicrophoneEncoder() = default;

MicrophoneEncoder::~MicrophoneEncoder() = default;

bool MicrophoneEncoder::open(int sampleRate, int channels)
{
    opened_ = false;
    if (sampleRate <= 0 || channels <= 0) {
        return false;
    }
    channels_ = channels;
    // The encoder is opened only if the conversion could be set up; opened_ is true only when both
    // succeeded, and encode relies on it.
    opened_ = resampler_.setup(sampleRate, AV_SAMPLE_FMT_S16, channels) &&
              encoder_.open(AV_CODEC_ID_PCM_MULAW, 8000, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_MONO);
    return opened_;
}

const std::string& MicrophoneEncoder::encode(const char* data, size_t bytes)
{
    output_.clear();
    const size_t frameBytes = static_cast<size_t>(channels_) * 2;
    // Whole sample frames only: 1923 bytes of stereo, 4 bytes per frame, give 480 samples, and the
    // 3 bytes left over are not kept for the next call.
    const int samples = opened_ && frameBytes > 0 ? static_cast<int>(bytes / frameBytes) : 0;
    if (samples <= 0 || data == nullptr) {
        return output_;
    }
    // Interleaved samples are a packed format, so one plane pointer serves any channel count.
    const auto* plane = reinterpret_cast<const uint8_t*>(data);
    const TRyxMemoryStream& converted = resampler_.convert(&plane, samples);
    const int monoSamples = static_cast<int>(converted.size() / 2);
    if (monoSamples <= 0) {
        return output_;
    }
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!frame) {
        return output_;
    }
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = 8000;
    frame->nb_samples = monoSamples;
    av_channel_layout_default(&frame->ch_layout, 1);
    // The frame points into the resampler's buffer without owning it, so freeing the frame leaves
    // that buffer alone. It must be encoded before the next convert overwrites the samples.
    frame->data[0] = reinterpret_cast<uint8_t*>(converted.memory());
    frame->linesize[0] = monoSamples * 2;
    if (encoder_.encode(frame.get())) {
        const AVPacket* packet = encoder_.packet();
        output_.assign(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
    }
    return output_;
}

}  // namespace vms_common::Audio
