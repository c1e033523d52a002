// Camera audio: blocks of encoded audio tagged with an audio payload code (2 to 34) become 16-bit signed
// mono PCM at 44100 Hz, whatever the codec, rate or channel count, so the audio output never negotiates a
// format per stream.
//
//   AudioDecoderSet audio;                       // one per device viewer
//   if (audio.decode(7, block, length)) {        // 7: G.711 mu-law
//       audio.lock();
//       ... copy audio.output() ...
//       audio.unlock();
//   }
//
// Codes: 2 G.722; 3-6 G.726 at 16, 24, 32, 40 kbit/s; 7 mu-law; 8 A-law; 9 L16 in rate blocks; 10-17 AMR-NB;
// 18 MPEG audio layer 2; 19-29 layer 2 at 32 to 160 kbit/s; 30 AAC blocks; 31 G.722 behind an 8-byte time
// stamp; 32 L24 in rate blocks; 33 raw L16; 34 MPEG audio layer 3. Framings (little-endian):
//   rate blocks: repeated (uint16 sample rate, uint16 length n, n bytes of big-endian PCM)
//   AAC blocks:  repeated (uint16 length L, 2 bytes AudioSpecificConfig, L - 2 bytes of one access unit)
// A sub-block that claims more bytes than remain ends the block; nothing is read beyond it.
//
// Threads: a decoder belongs to its set; the set's mutex is held while a block is decoded into output()
// and by the reader while it copies output() out.
#pragma once

#include "common/base/streams/memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace vms_common::Audio {

// Converts decoded frames (any rate, sample format and channel count) to S16 mono at the output rate
// (44100 Hz unless given); several channels are down-mixed. The libswresample context is made again only
// when the input changes.
class AudioResampler {
public:
    explicit AudioResampler(int outputRate = 44100);
    ~AudioResampler();
    AudioResampler(const AudioResampler&) = delete;
    AudioResampler& operator=(const AudioResampler&) = delete;

    // Sets the converter up for this input unless it already is. False when libswresample refuses.
    bool setup(int rate, int format, int channels);
    // Converts samples per channel from the frame's planes (one plane for packed formats); returns the
    // converted bytes (empty on failure), valid until the next call.
    const TRyxMemoryStream& convert(const uint8_t* const* planes, int samples);
    int inRate() const { return inRate_; }
    int setups() const { return setups_; }

private:
    SwrContext* swr_ = nullptr;
    TRyxMemoryStream output_;
    int outputRate_ = 44100;
    int inRate_ = 0;
    int inChannels_ = 1;
    int inFormat_ = -1;
    int setups_ = 0;
};

class FFmpegAudioDecoder {
public:
    static constexpr int kOutputRate = 44100;

    explicit FFmpegAudioDecoder(int code);
    virtual ~FFmpegAudioDecoder();
    FFmpegAudioDecoder(const FFmpegAudioDecoder&) = delete;
    FFmpegAudioDecoder& operator=(const FFmpegAudioDecoder&) = delete;

    // Decodes one packet and appends its PCM to output. extradata (the AAC AudioSpecificConfig) is used
    // when the codec is opened, on the first block. A codec that fails to open is tried again on the
    // next block.
    virtual void decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t* extradata,
                        int extradataLength);

    int code() const { return code_; }
    bool isOpen() const { return opened_; }
    int sampleRate() const { return sampleRate_; }
    const AudioResampler& resampler() const { return resampler_; }

protected:
    void setSampleRate(int rate);

private:
    void openCodec(const uint8_t* extradata, int extradataLength);
    int determineSampleRate(const AVFrame* frame);
    void appendFrame(const AVFrame* frame, TRyxMemoryStream& output);

    int code_ = 0;
    bool opened_ = false;
    int64_t bitRate_ = 0;
    int sampleRate_ = 0;
    TRyxMemoryStream extradata_;
    const AVCodec* codec_ = nullptr;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    AudioResampler resampler_;
};

// Code 30: AAC blocks.
class AACDecoder : public FFmpegAudioDecoder {
public:
    AACDecoder() : FFmpegAudioDecoder(30) {}
    void decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t* extradata,
                int extradataLength) override;
};

// Code 31: G.722 behind an 8-byte time stamp.
class G722TimestampedDecoder : public FFmpegAudioDecoder {
public:
    G722TimestampedDecoder() : FFmpegAudioDecoder(31) {}
    void decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t* extradata,
                int extradataLength) override;
};

// Code 9: L16 in rate blocks.
class PcmL16Decoder : public FFmpegAudioDecoder {
public:
    PcmL16Decoder() : FFmpegAudioDecoder(9) {}
    void decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t* extradata,
                int extradataLength) override;
};

// Code 32: L24 in rate blocks.
class PcmL24Decoder : public FFmpegAudioDecoder {
public:
    PcmL24Decoder() : FFmpegAudioDecoder(32) {}
    void decode(const uint8_t* data, int length, TRyxMemoryStream& output, const uint8_t* extradata,
                int extradataLength) override;
};

// Calls sink for each complete rate block (rate, PCM bytes, their count) of an L16/L24 block.
void forEachRateBlock(const uint8_t* data, size_t length,
                      const std::function<void(int rate, const uint8_t* pcm, int count)>& sink);
// Calls sink for each complete AAC block (2-byte config, access unit, its length).
void forEachAacBlock(const uint8_t* data, size_t length,
                     const std::function<void(const uint8_t* config, const uint8_t* unit, int count)>& sink);

// The decoder made for a code: the framing subclass for 9, 30, 31, 32, FFmpegAudioDecoder otherwise;
// null for codes without a decoder.
std::unique_ptr<FFmpegAudioDecoder> makeAudioDecoder(int code);

class AudioDecoderSet {
public:
    AudioDecoderSet();
    ~AudioDecoderSet();
    AudioDecoderSet(const AudioDecoderSet&) = delete;
    AudioDecoderSet& operator=(const AudioDecoderSet&) = delete;

    // Empties output() and decodes the block into it with the decoder of the code's slot (made on first
    // use). False, output() empty, for a code without a decoder.
    bool decode(int code, const uint8_t* data, int length);
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    // Read under lock().
    TRyxMemoryStream& output() { return output_; }
    // The decoder in the slot of a code; null when none was made yet. For tests and diagnostics.
    const FFmpegAudioDecoder* decoderOf(int code) const;

private:
    static constexpr int kSlots = 11;
    std::mutex mutex_;
    std::unique_ptr<FFmpegAudioDecoder> slots_[kSlots];  // Guarded by mutex_.
    TRyxMemoryStream output_;  // Guarded by mutex_.
};

// The small encoder of the microphone settings (G.711 mu-law, 8000 Hz, S16 mono).
class FFmpegAudioEncoder {
public:
    FFmpegAudioEncoder();
    ~FFmpegAudioEncoder();
    FFmpegAudioEncoder(const FFmpegAudioEncoder&) = delete;
    FFmpegAudioEncoder& operator=(const FFmpegAudioEncoder&) = delete;

    // codecId an AVCodecID, sampleFormat an AVSampleFormat, channelLayout a channel mask (AV_CH_LAYOUT_MONO).
    bool open(int codecId, int sampleRate, int sampleFormat, uint64_t channelLayout);
    // True when a packet came out; it stays in packet() until the next call.
    bool encode(const AVFrame* frame);
    int frameSize() const;
    const AVPacket* packet() const { return packet_; }

private:
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
};

// The microphone's talk encoder: captured signed 16-bit little-endian PCM of any rate and channel count is
// converted to 8 kHz mono and encoded as G.711 mu-law, one byte per 8 kHz sample.
//
//   MicrophoneEncoder encoder;
//   if (!encoder.open(format.sampleRate(), format.channelCount())) { log; refuse the start; }
//   const std::string& bytes = encoder.encode(buffer, bytesRead);   // one websocket message when not empty
class MicrophoneEncoder {
public:
    MicrophoneEncoder();
    ~MicrophoneEncoder();
    MicrophoneEncoder(const MicrophoneEncoder&) = delete;
    MicrophoneEncoder& operator=(const MicrophoneEncoder&) = delete;

    // False when the conversion or the mu-law encoder cannot be set up for this input.
    bool open(int sampleRate, int channels);
    // The mu-law bytes of one read of interleaved samples (a trailing partial sample frame is dropped); empty
    // when nothing came out. Valid until the next call.
    const std::string& encode(const char* data, size_t bytes);

private:
    AudioResampler resampler_{8000};
    FFmpegAudioEncoder encoder_;
    std::string output_;
    int channels_ = 0;
    bool opened_ = false;
};

}  // namespace vms_common::Audio
