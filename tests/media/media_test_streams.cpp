/*
 * Produces test material with ffmpeg, cuts raw elementary streams into the frames a decoder set
 * expects, and gathers the decoded pictures as one tight YUV string. The splitters find start
 * codes, collect units until the next picture begins, and tag each frame with a type number that
 * separates key frames from the others. Decoded output can then be compared with the raw YUV that
 * ffmpeg makes of the same file, since both hold planar 4:2:0 pictures without padding. Generated
 * files are shared through one directory and a lock.
 */
#include "tests/media/media_test_streams.h"

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/platform/platform_process.h"
#include "tests/common/test_support.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace vexor::test::media {

using vms_common::graphics::RyxBitmap;
using vms_common::graphics::TVideoDataStream;

namespace {

std::mutex& fixtureMutex()
{
    static std::mutex mutex;
    return mutex;
}

// One directory for the whole process, made on first use, so cached paths keep pointing into the
// same place.
TempDir& fixtureDir()
{
    static TempDir dir;
    return dir;
}

// One Annex B or MPEG start-code unit: [begin, end) of the stream, the code taking codeLength bytes.
struct Unit {
    size_t begin;
    size_t end;
    size_t codeLength;
    // Offsets count from behind the start code, and reading past the unit gives 0. For 00 00 00 01
    // 65 88, offset 0 is 0x65, offset 1 is 0x88 and offset 2 is 0.
    uint8_t byteAt(const std::string& s, size_t offset) const
    {
        const size_t at = begin + codeLength + offset;
        return at < end ? static_cast<uint8_t>(s[at]) : 0;
    }
};

// Units behind "00 00 01" start codes (a zero byte before one counts as part of a 4-byte code).
std::vector<Unit> startCodeUnits(const std::string& s)
{
    std::vector<size_t> starts;
    std::vector<size_t> lengths;
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            // In 00 00 00 01 the match comes at i = 1; the zero before it moves the start back to
            // 0 and makes the code four bytes long.
            const bool four = i > 0 && s[i - 1] == 0 && (starts.empty() || starts.back() + lengths.back() < i);
            starts.push_back(four ? i - 1 : i);
            lengths.push_back(four ? 4 : 3);
            i += 2;
        }
    }
    std::vector<Unit> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        // A unit includes its start code and runs to the next one, so joining units restores the
        // stream. Bytes before the first code are dropped.
        units.push_back({starts[k], k + 1 < starts.size() ? starts[k + 1] : s.size(), lengths[k]});
    }
    return units;
}

std::unique_ptr<TVideoDataStream> makeFrame(int type, const std::string& body)
{
    auto frame = std::make_unique<TVideoDataStream>();
    frame->setFrameType(type);
    frame->write(body.data(), static_cast<int>(body.size()));
    return frame;
}

// Layout: the number of parameter sets, then each set as its length and bytes, then the picture
// data. Sets of 10 and 8 bytes put 4 + 14 + 12 = 30 bytes before the body; a frame without sets
// still carries the zero count.
std::unique_ptr<TVideoDataStream> makePrefixedFrame(int type, const std::vector<std::string>& parameterSets,
                                                    const std::string& body)
{
    auto frame = std::make_unique<TVideoDataStream>();
    frame->setFrameType(type);
    frame->writeInt32(static_cast<int32_t>(parameterSets.size()));
    for (const std::string& set : parameterSets) {
        frame->writeInt32(static_cast<int32_t>(set.size()));
        frame->write(set.data(), static_cast<int>(set.size()));
    }
    frame->write(body.data(), static_cast<int>(body.size()));
    return frame;
}

// Groups NAL units into access units. kind: 264 or 265.
Frames splitNal(const std::string& s, int kind)
{
    Frames frames;
    // The parameter sets outlive a frame: finish() clears only the body, so a later key frame
    // without its own sets gets the last ones seen.
    std::string vps, sps, pps, body;
    bool hasVcl = false;
    bool key = false;
    auto finish = [&] {
        if (hasVcl) {
            if (kind == 264) {
                frames.push_back(key ? makePrefixedFrame(7, {sps, pps}, body) : makePrefixedFrame(8, {}, body));
            } else {
                frames.push_back(key ? makePrefixedFrame(12, {vps, sps, pps}, body) : makePrefixedFrame(13, {}, body));
            }
        }
        body.clear();
        hasVcl = false;
        key = false;
    };
    for (const Unit& unit : startCodeUnits(s)) {
        const uint8_t header = unit.byteAt(s, 0);
        const std::string bytes = s.substr(unit.begin, unit.end - unit.begin);
        if (kind == 264) {
            const int type = header & 0x1F;
            const bool vcl = type == 1 || type == 5;
            // Once a slice has been collected, a delimiter, parameter set, SEI or first slice
            // starts the next picture. The top bit of the byte after the header is set when
            // first_mb_in_slice is 0, as in 65 88; further slices of the same picture have it
            // clear. finish() must run before a new set is stored, or the old key frame would get
            // the new set.
            if (hasVcl && (type == 9 || type == 7 || type == 8 || type == 6 || (vcl && (unit.byteAt(s, 1) & 0x80)))) {
                finish();
            }
            if (type == 7) {
                sps = bytes;
                continue;
            }
            if (type == 8) {
                pps = bytes;
                continue;
            }
            if (vcl) {
                hasVcl = true;
                key = key || type == 5;
            }
        } else {
            // HEVC has a two-byte header with the type in bits 1 to 6 of the first byte: 0x40
            // gives 32, a VPS, and 0x26 gives 19, an IDR slice. The first-slice flag is therefore
            // the top bit at offset 2.
            const int type = (header >> 1) & 0x3F;
            const bool vcl = type < 32;
            if (hasVcl && (type == 32 || type == 33 || type == 34 || type == 35 || type == 39 ||
                           (vcl && (unit.byteAt(s, 2) & 0x80)))) {
                finish();
            }
            if (type == 32) {
                vps = bytes;
                continue;
            }
            if (type == 33) {
                sps = bytes;
                continue;
            }
            if (type == 34) {
                pps = bytes;
                continue;
            }
            if (vcl) {
                hasVcl = true;
                // Types 16 to 21 are the random access pictures: BLA, IDR and CRA.
                key = key || (type >= 16 && type <= 21);
            }
        }
        // Delimiters and SEI arriving after finish() open the next body, so they travel with the
        // slices they precede.
        body += bytes;
    }
    finish();
    return frames;
}

}  // namespace

// Gives -1 when the program cannot be started, otherwise what waiting for it returns.
int runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    int error = 0;
    const int pid = vexor::platform::spawnProcess(program, arguments, &error);
    return pid < 0 ? -1 : vexor::platform::waitForProcess(pid);
}

// Results are cached by name alone, so a name must stand for one set of arguments. A failure is
// cached as an empty path and not tried again. The lock is held while ffmpeg runs, which keeps two
// threads from making the same file.
std::string ffmpegFile(const std::string& ffmpeg, const std::string& name, const std::vector<std::string>& arguments)
{
    static std::map<std::string, std::string> made;
    std::lock_guard<std::mutex> lock(fixtureMutex());
    auto found = made.find(name);
    if (found != made.end()) {
        return found->second;
    }
    const std::string path = fixtureDir().file(name);
    std::vector<std::string> all = {"-nostdin", "-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(path);
    const std::string result = runProgram(ffmpeg, all) == 0 ? path : std::string();
    made[name] = result;
    return result;
}

std::string ffmpegRawYuv(const std::string& ffmpeg, const std::string& file, const std::string& filter)
{
    const std::string name = file.substr(file.find_last_of('/') + 1) + (filter.empty() ? "" : ".filtered") + ".ref.yuv";
    // Passthrough keeps ffmpeg from duplicating or dropping pictures to even out the frame rate,
    // which would break a picture-by-picture comparison.
    std::vector<std::string> arguments = {"-i", file, "-fps_mode", "passthrough"};
    if (!filter.empty()) {
        arguments.insert(arguments.end(), {"-vf", filter});
    }
    arguments.insert(arguments.end(), {"-f", "rawvideo", "-pix_fmt", "yuv420p"});
    const std::string path = ffmpegFile(ffmpeg, name, arguments);
    return path.empty() ? std::string() : readFile(path);
}

Frames splitH264(const std::string& stream)
{
    return splitNal(stream, 264);
}

Frames splitHevc(const std::string& stream)
{
    return splitNal(stream, 265);
}

Frames splitMpeg4(const std::string& s)
{
    Frames frames;
    std::string body;
    bool hasVop = false;
    int type = 3;
    for (const Unit& unit : startCodeUnits(s)) {
        const uint8_t id = static_cast<uint8_t>(s[unit.begin + unit.codeLength]);
        // Sequence, object, layer and group headers belong to the VOP after them, so they close
        // the current frame just as a new VOP (0xB6) does.
        const bool header = id == 0xB0 || id == 0xB5 || id <= 0x2F || id == 0xB3;
        if (hasVop && (header || id == 0xB6)) {
            frames.push_back(makeFrame(type, body));
            body.clear();
            hasVop = false;
        }
        if (id == 0xB6) {
            hasVop = true;
            // Offset 0 is the code itself; the top two bits behind it are the coding type, 0 for
            // an I-VOP. 0x10 gives type 3 and 0x56 gives type 4.
            type = (unit.byteAt(s, 1) >> 6) == 0 ? 3 : 4;
        }
        body += s.substr(unit.begin, unit.end - unit.begin);
    }
    if (hasVop) {
        frames.push_back(makeFrame(type, body));
    }
    return frames;
}

Frames splitMpeg2(const std::string& s)
{
    Frames frames;
    std::string body;
    bool hasPicture = false;
    int type = 9;
    for (const Unit& unit : startCodeUnits(s)) {
        const uint8_t id = static_cast<uint8_t>(s[unit.begin + unit.codeLength]);
        if (hasPicture && (id == 0xB3 || id == 0xB8 || id == 0x00)) {
            frames.push_back(makeFrame(type, body));
            body.clear();
            hasPicture = false;
        }
        if (id == 0x00) {
            hasPicture = true;
            // Ten bits of temporal reference come first, leaving the coding type in bits 3 to 5 of
            // the second byte: 0x08 is I, 0x10 is P, 0x18 is B.
            const int coding = (unit.byteAt(s, 2) >> 3) & 7;
            type = coding == 1 ? 9 : coding == 2 ? 10 : 11;
        }
        body += s.substr(unit.begin, unit.end - unit.begin);
    }
    if (hasPicture) {
        frames.push_back(makeFrame(type, body));
    }
    return frames;
}

Frames splitH263(const std::string& s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i + 4 < s.size(); ++i) {
        // The picture start code has 22 bits, so the low two bits of the third byte are already
        // data and are masked out.
        if (s[i] == 0 && s[i + 1] == 0 && (static_cast<uint8_t>(s[i + 2]) & 0xFC) == 0x80) {
            starts.push_back(i);
            i += 2;
        }
    }
    Frames frames;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        // Bit 1 of the fifth byte is the picture coding type: 0x08 is intra, 0x0A inter. The
        // search bound guarantees that this byte exists.
        const bool inter = (static_cast<uint8_t>(s[starts[k] + 4]) >> 1) & 1;
        frames.push_back(makeFrame(inter ? 6 : 5, s.substr(starts[k], end - starts[k])));
    }
    return frames;
}

// Copies only the visible bytes of each row, so stride padding never reaches a comparison.
std::string tightYuv(const RyxBitmap& bitmap)
{
    std::string out;
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < bitmap.planeRows(plane); ++row) {
            out.append(reinterpret_cast<const char*>(bitmap.plane(plane)) + int64_t(row) * bitmap.stride(plane),
                       static_cast<size_t>(bitmap.rowBytes(plane)));
        }
    }
    return out;
}

// Pictures are read late on purpose of the ring: with three kept, picture 0 is read after 1 and 2
// were made, so a decoder that overwrites a delivered picture spoils the output.
DecodeRun decodeAll(vms_common::graphics::VideoDecoderSet& set, const Frames& frames, int keptPictures)
{
    DecodeRun run;
    const size_t kept = static_cast<size_t>(std::max(keptPictures, 1));
    std::vector<RyxBitmap> ring(kept);
    std::vector<bool> filled(kept, false);
    size_t next = 0;
    // A picture is read when its bitmap is about to take another one: after the decoder made kept - 1
    // pictures since.
    auto slot = [&]() -> RyxBitmap& {
        RyxBitmap& bitmap = ring[next % kept];
        if (filled[next % kept]) {
            run.yuv += tightYuv(bitmap);
            filled[next % kept] = false;
        }
        bitmap.setFormat(vms_common::graphics::YUV420P);
        return bitmap;
    };
    auto took = [&]() {
        filled[next % kept] = true;
        ++next;
        ++run.pictures;
    };
    int64_t sequence = 0;
    for (const auto& frame : frames) {
        // Only a result of 0 moves the ring on. After an error or a call without a picture, the
        // same bitmap is offered again.
        const int result = set.decode(frame.get(), frame->frameType(), slot(), 0, 1, false, false, sequence++, nullptr);
        if (result == 0) {
            took();
        } else if (result < 0) {
            run.errors.push_back(result);
        }
    }
    if (!frames.empty()) {
        // Drains the pictures the decoder still holds back; the limit ends the loop even if flush
        // keeps delivering.
        for (int i = 0; i < 64; ++i) {
            if (set.flush(frames.back()->frameType(), slot(), 0, false, false) != 0) {
                break;
            }
            took();
        }
    }
    // Goes once round from the oldest bitmap, so the order holds: after 5 pictures in a ring of 3
    // it visits slots 2, 0 and 1, skipping those already read.
    for (size_t i = 0; i < kept; ++i) {
        slot();
        ++next;
    }
    return run;
}

}  // namespace vexor::test::media
