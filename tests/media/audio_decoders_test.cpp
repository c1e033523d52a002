/*
 * Feeds encoded audio blocks to AudioDecoderSet under numeric codes and checks the PCM it leaves,
 * which is 16-bit mono at 44100 Hz whatever the input rate or channel count. A test calls decode,
 * then takes the lock, reads output and unlocks, because the set has one output that the next
 * decode replaces. Blocks are built by hand where the layout is simple and cut from files made by
 * ffmpeg where a real encoder is needed. Sample counts get a tolerance where a resampler works,
 * since its filter holds back some input. The sub-block parsers, the resampler and the encoder are
 * also driven directly, without a decoder set.
 */
#include "common/media/audio/audio_decoders.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

using namespace vms_common::Audio;
namespace m = vexor::test::media;

namespace {

// Copies the stream's bytes into samples of the machine's own byte order, so the result stays
// valid after the set is unlocked. An odd last byte would be dropped by the division.
std::vector<int16_t> samplesOf(const TRyxMemoryStream& pcm)
{
    std::vector<int16_t> samples(pcm.size() / 2);
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!samples.empty()) {
        std::memcpy(samples.data(), pcm.memory(), samples.size() * 2);
    }
    return samples;
}

// Root mean square, used as a measure of loudness: a sine of amplitude 8000 gives about 5657. No
// samples give 0 instead of a division by zero.
double rms(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t s : samples) {
        // The product is taken in double because the sum of many squares would overflow an int:
        // two squares of -32768 already reach 2^31.
        sum += double(s) * s;
    }
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Writes the low byte first, so 16000 (0x3E80) becomes 80 3E. The block headers use this order
// although the L16 samples after them are big-endian.
void put16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// A rate block of n big-endian 16-bit samples of one value.
std::string l16Block(uint16_t rate, int samples, int16_t value)
{
    std::string block;
    put16(block, rate);
    // The header holds the length in bytes, not samples, in 16 bits, so a block can carry at most
    // 32767 samples. 4800 samples give 9600.
    put16(block, static_cast<uint16_t>(samples * 2));
    for (int i = 0; i < samples; ++i) {
        // High byte first: 1000 (0x03E8) goes out as 03 E8, and -1234 as FB 2E.
        block.push_back(static_cast<char>((value >> 8) & 0xFF));
        block.push_back(static_cast<char>(value & 0xFF));
    }
    return block;
}

// Decodes the file cut into fixed-size frames and returns all PCM.
std::vector<int16_t> decodeFramed(AudioDecoderSet& set, int code, const std::string& bytes, size_t frameSize)
{
    // Output is gathered frame by frame because the set holds the PCM of the latest decode. Bytes
    // at the end that do not fill a frame are left out.
    std::vector<int16_t> all;
    for (size_t at = 0; at + frameSize <= bytes.size(); at += frameSize) {
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_TRUE(set.decode(code, reinterpret_cast<const uint8_t*>(bytes.data()) + at, static_cast<int>(frameSize)));
        set.lock();
        const std::vector<int16_t> part = samplesOf(set.output());
        set.unlock();
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace

TEST(AudioDecoderSet, MuLawBlocksBecome44100HzMono)
{
    AudioDecoderSet set;
    std::string block(160, '\0');
    for (int i = 0; i < 160; ++i) {
        block[i] = static_cast<char>(i * 7);
    }
    std::vector<size_t> counts;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(set.decode(7, reinterpret_cast<const uint8_t*>(block.data()), 160));
        set.lock();
        counts.push_back(set.output().size() / 2);
        set.unlock();
    }
    // 20 ms at 8000 Hz is 882 samples at 44100 Hz once the resampler is primed.
    EXPECT_LT(counts.front(), 882u);
    // The first three blocks are passed over while the resampler fills its filter. After that 160
    // * 44100 / 8000 = 882 samples come out per block, give or take rounding.
    for (size_t i = 3; i < counts.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(counts[i]), 882.0, 2.0) << "block " << i;
    }
    EXPECT_EQ(set.decoderOf(7)->sampleRate(), 8000);
}

TEST(AudioDecoderSet, UnknownCodesGiveFalseAndNoOutput)
{
    AudioDecoderSet set;
    const std::string block(160, '\x55');
    // A known code is decoded first, so the loop also covers a set that has already worked: a
    // refused code must leave an empty output, not the PCM of the block before.
    ASSERT_TRUE(set.decode(8, reinterpret_cast<const uint8_t*>(block.data()), 160));
    for (int code : {0, 1, 35, -1}) {
        EXPECT_FALSE(set.decode(code, reinterpret_cast<const uint8_t*>(block.data()), 160)) << code;
        set.lock();
        EXPECT_EQ(set.output().size(), 0u);
        set.unlock();
    }
}

TEST(AudioDecoderSet, L16RateBlocksSetTheRateOfEachSubBlock)
{
    AudioDecoderSet set;
    // Both sub-blocks last 100 ms, 1600 / 16000 and 4800 / 48000, so each should add about 4410
    // samples to the same output.
    const std::string block = l16Block(16000, 1600, 1000) + l16Block(48000, 4800, 1000);
    ASSERT_TRUE(set.decode(9, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
    set.lock();
    const std::vector<int16_t> pcm = samplesOf(set.output());
    set.unlock();
    // One setup for each rate: the resampler is set up again when the second header names 48000
    // Hz.
    EXPECT_EQ(set.decoderOf(9)->resampler().setups(), 2);
    // 100 ms at each rate: about 8820 samples at 44100 Hz, less what the filters still hold.
    EXPECT_GT(pcm.size(), 8000u);
    EXPECT_LT(pcm.size(), 8900u);
    // A constant signal stays constant through resampling. Samples read in the wrong byte order
    // would be 0xE803, which is -6141.
    EXPECT_NEAR(pcm[pcm.size() / 2], 1000, 30);
}

TEST(AudioDecoderSet, AacCodecThatCannotOpenIsRetriedOnEveryBlock)
{
    // Declared before the set so that it is already capturing when the decoder logs and outlives
    // the set.
    vexor::test::ScopedLogCapture log;
    AudioDecoderSet set;
    std::string block;
    // The length counts the two config bytes and the four bytes of the access unit, but not
    // itself.
    put16(block, 2 + 4);
    // The explicit length is needed because the literal starts with a zero byte, where a plain C
    // string would end.
    block += std::string("\x00\x00", 2);  // AudioSpecificConfig of object type 0: no codec opens on it
    block += std::string("\x21\x10\x05\x00", 4);
    for (int i = 0; i < 2; ++i) {
        // The result is true although no PCM appears: it tells that the code is known, not that
        // the codec opened.
        ASSERT_TRUE(set.decode(30, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
        set.lock();
        EXPECT_EQ(set.output().size(), 0u);
        set.unlock();
    }
    int failures = 0;
    for (const auto& line : log->lines()) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test;
        // the comparison adds 1 or 0.
        failures += line.text.rfind("Could not open codec: ", 0) == 0;
    }
    EXPECT_EQ(failures, 2);
    EXPECT_FALSE(set.decoderOf(30)->isOpen());
}

TEST(AudioDecoderSet, L16At44100MonoPassesUnchanged)
{
    AudioDecoderSet set;
    const std::string block = l16Block(44100, 441, -1234);
    ASSERT_TRUE(set.decode(9, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
    set.lock();
    const std::vector<int16_t> pcm = samplesOf(set.output());
    set.unlock();
    ASSERT_EQ(pcm.size(), 441u);
    EXPECT_EQ(pcm[0], -1234);
    // Zero setups show that input already in the output format goes past the resampler. That is
    // why the count can be exactly 441 here, with no samples held in a filter.
    EXPECT_EQ(set.decoderOf(9)->resampler().setups(), 0);
}

TEST(AudioDecoderSet, G726RateChangeMakesANewDecoder)
{
    AudioDecoderSet set;
    const std::string block(160, '\x3C');
    ASSERT_TRUE(set.decode(3, reinterpret_cast<const uint8_t*>(block.data()), 160));
    EXPECT_EQ(set.decoderOf(3)->code(), 3);
    std::vector<size_t> counts;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(set.decode(5, reinterpret_cast<const uint8_t*>(block.data()), 160));
        set.lock();
        counts.push_back(set.output().size() / 2);
        set.unlock();
    }
    EXPECT_EQ(set.decoderOf(5)->code(), 5);
    // 32 kbit/s: 4 bits per sample, 320 samples of 8000 Hz per block: about 1764 samples at 44100 Hz
    // (the 16 kbit/s setting would read 640 samples, 3528 at 44100 Hz).
    EXPECT_NEAR(static_cast<double>(counts.back()), 1764.0, 4.0);
}

TEST(AudioResampler, SeveralChannelsAreDownMixed)
{
    // Input and output rates are equal, so the resampler has just the channels to mix and rate
    // conversion cannot blur the result.
    AudioResampler resampler;
    ASSERT_TRUE(resampler.setup(44100, 1 /* AV_SAMPLE_FMT_S16 */, 2));
    std::vector<int16_t> stereo;
    for (int i = 0; i < 4410; ++i) {
        const auto value = static_cast<int16_t>(8000 * std::sin(i * 0.1));
        stereo.push_back(value);
        stereo.push_back(static_cast<int16_t>(-value));
    }
    // Interleaved samples need a single plane pointer. The count passed to convert is per channel:
    // 4410 pairs, from 8820 values.
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(stereo.data())};
    const std::vector<int16_t> mono = samplesOf(resampler.convert(planes, 4410));
    // The size is checked as well because an empty result has an RMS of 0 and would pass the next
    // line.
    EXPECT_GT(mono.size(), 4000u);
    EXPECT_LT(rms(mono), 10.0);  // opposite channels cancel; read as interleaved mono they would not
}

TEST(AudioDecoderSet, StereoMp2IsMixedNotReadAsMono)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // 48 kHz, 192 kbit/s MPEG-1 layer II: every frame is 576 bytes.
    const std::string opposite =
        m::ffmpegFile(ffmpeg, "opposite.mp2",
                      {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-af",
                       "pan=stereo|c0=c0|c1=-1*c0", "-c:a", "mp2", "-b:a", "192k", "-f", "mp2"});
    // The same tone in both channels, so mixing keeps its level and gives the loudness to compare
    // with.
    const std::string mono = m::ffmpegFile(ffmpeg, "mono.mp2",
                                           {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                                            "-ac", "2", "-c:a", "mp2", "-b:a", "192k", "-f", "mp2"});
    ASSERT_FALSE(opposite.empty());
    ASSERT_FALSE(mono.empty());
    // Each file gets its own set, so no codec or filter state passes from one tone to the other.
    AudioDecoderSet same;
    const std::vector<int16_t> reference = decodeFramed(same, 18, vexor::test::readFile(mono), 576);
    AudioDecoderSet mixed;
    const std::vector<int16_t> cancelled = decodeFramed(mixed, 18, vexor::test::readFile(opposite), 576);
    // One second becomes about 44100 samples, not twice as many.
    EXPECT_NEAR(static_cast<double>(reference.size()), 44100.0, 2500.0);
    EXPECT_GT(rms(reference), 1000.0);
    // The bound is relative because lossy coding does not keep the two channels exact opposites.
    EXPECT_LT(rms(cancelled), rms(reference) * 0.1);
}

TEST(AudioDecoderSet, AacBlocksCarryTheirConfig)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string adts =
        vexor::test::readFile(m::ffmpegFile(ffmpeg, "tone.aac",
                                            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                                             "-c:a", "aac", "-b:a", "64k", "-f", "adts"}));
    ASSERT_GT(adts.size(), 100u);
    AudioDecoderSet set;
    size_t samples = 0;
    // Walks the ADTS stream: each 7-byte header is taken off and its fields are repacked as the
    // config that the block format puts before the raw access unit.
    for (size_t at = 0; at + 7 <= adts.size();) {
        const auto* h = reinterpret_cast<const uint8_t*>(adts.data()) + at;
        // The first sync byte must be here; a wrong length in the frame before would land
        // elsewhere.
        ASSERT_EQ(h[0], 0xFF);
        // The 13-bit length is spread over three bytes and includes the header. With low bits 0 in
        // h[3], h[4] = 0x17 and h[5] >> 5 = 3 it is 23 * 8 + 3 = 187.
        const size_t length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        const int objectType = (h[2] >> 6) + 1;
        const int rateIndex = (h[2] >> 2) & 0xF;
        const int channels = ((h[2] & 1) << 2) | (h[3] >> 6);
        // Packs 5 bits of object type, 4 of rate index and 4 of channels, with three zero bits
        // below. Type 2, index 4 and one channel give 0x1208.
        const uint16_t config = static_cast<uint16_t>(objectType << 11 | rateIndex << 7 | channels << 3);
        std::string block;
        // The header goes and the config comes in: a frame of 187 bytes gives 182.
        put16(block, static_cast<uint16_t>(length - 7 + 2));
        // The config is written high byte first, unlike the length before it, so put16 cannot be
        // used.
        block.push_back(static_cast<char>(config >> 8));
        block.push_back(static_cast<char>(config & 0xFF));
        block.append(adts, at + 7, length - 7);
        ASSERT_TRUE(set.decode(30, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
        set.lock();
        samples += set.output().size() / 2;
        set.unlock();
        at += length;
    }
    EXPECT_NEAR(static_cast<double>(samples), 44100.0, 2500.0);
}

TEST(AudioFramings_parser, SubBlocksNeverReachPastTheBlock)
{
    // Both parsers run over every case, so data laid out for one of them must also give no block
    // in the other.
    struct Case {
        const char* name;
        std::string data;
        int rateBlocks;
        int aacBlocks;
    };
    std::string twoRate = l16Block(8000, 2, 1) + l16Block(16000, 1, 2);
    std::string truncatedRate = l16Block(8000, 2, 1);
    // The header still announces 4 bytes while 3 remain, and the parser must drop the block, not
    // shorten it.
    truncatedRate.pop_back();
    std::string aacShort;
    put16(aacShort, 1);  // L < 2: no room for the config
    aacShort += "abcd";
    std::string aacBeyond;
    put16(aacBeyond, 50);
    aacBeyond += "ab12345";
    std::string aacTwo;
    put16(aacTwo, 4);
    aacTwo += "ccUU";
    // Length 2 is the smallest that holds the config. Such a block is still reported, with an
    // empty unit.
    put16(aacTwo, 2);
    aacTwo += "cc";
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"three bytes", "abc", 0, 0},
        {"two rate blocks", twoRate, 2, 0},
        {"rate block cut short", truncatedRate, 0, 0},
        {"aac block shorter than its config", aacShort, 0, 0},
        {"aac block beyond the data", aacBeyond, 0, 0},
        {"two aac blocks, the second empty", aacTwo, 0, 2},
    };
    for (const Case& c : cases) {
        int rateBlocks = 0;
        int aacBlocks = 0;
        const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
        const uint8_t* end = data + c.data.size();
        forEachRateBlock(data, c.data.size(), [&](int, const uint8_t* pcm, int count) {
            ++rateBlocks;
            EXPECT_LE(pcm + count, end) << c.name;
        });
        forEachAacBlock(data, c.data.size(), [&](const uint8_t* config, const uint8_t* unit, int count) {
            ++aacBlocks;
            EXPECT_LE(config + 2, end) << c.name;
            EXPECT_LE(unit + count, end) << c.name;
            // A negative count would slip through the check against the end above.
            EXPECT_GE(count, 0) << c.name;
        });
        EXPECT_EQ(rateBlocks, c.rateBlocks) << c.name;
        EXPECT_EQ(aacBlocks, c.aacBlocks) << c.name;
    }
}

TEST(AudioDecoderSet, TimestampedG722SkipsItsPrefix)
{
    AudioDecoderSet set;
    // Exactly as long as the prefix: the block is accepted, and nothing is left to decode.
    const std::string tiny(8, '\x11');
    ASSERT_TRUE(set.decode(31, reinterpret_cast<const uint8_t*>(tiny.data()), 8));
    set.lock();
    EXPECT_EQ(set.output().size(), 0u);
    set.unlock();
    std::string block(8, '\x7F');
    block.append(320, '\x5A');  // 20 ms of G.722 at 64 kbit/s
    size_t last = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(set.decode(31, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size())));
        set.lock();
        last = set.output().size() / 2;
        set.unlock();
    }
    // Each byte gives two samples, so 320 bytes give 640, and 640 * 44100 / 16000 = 1764. Decoding
    // the prefix as well would give 656 samples, about 1808, which is outside the tolerance.
    EXPECT_NEAR(static_cast<double>(last), 1764.0, 4.0);  // 640 samples of 16 kHz
}

TEST(FFmpegAudioEncoder, EncodesMuLaw)
{
    FFmpegAudioEncoder encoder;
    ASSERT_TRUE(encoder.open(AV_CODEC_ID_PCM_MULAW, 8000, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_MONO));
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = 8000;
    frame->nb_samples = 160;
    av_channel_layout_default(&frame->ch_layout, 1);
    // Format, sample count and channel layout must be set before this call, which sizes the buffer
    // from them.
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    // 160 samples of two bytes each.
    std::memset(frame->data[0], 0, 320);
    EXPECT_TRUE(encoder.encode(frame));
    // Mu-law stores one byte per sample.
    EXPECT_EQ(encoder.packet()->size, 160);
    av_frame_free(&frame);
    FFmpegAudioEncoder none;
    EXPECT_FALSE(none.open(AV_CODEC_ID_NONE, 8000, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_MONO));
    // After a failed open the encoder must refuse to encode, even when there is no frame to look
    // at.
    EXPECT_FALSE(none.encode(nullptr));
}
