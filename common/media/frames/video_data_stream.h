// vms_common::graphics::TVideoDataStream: one encoded video frame. The buffer starts with a 12-byte
// header and the coded picture follows, so a frame is stored, sent and copied as one block:
//
//   offset 0  uint16  frame type (0 JPEG ... 16 MxPEG, table in frameKindOf)
//   offset 2  uint16  flags: bits 0-2 rotation 90/180/270, 3 key frame, 4 half-height field,
//                     5 interlaced, 6 blur required
//   offset 4  double  time stamp, a kova::TDateTime day count
//   offset 12         payload
//
// Every stream operation of the class sees the payload only (read, write, memory, size, seek...), so
// decoders and writers treat a frame as a plain stream of its picture; rawData() and rawSize() give the
// whole buffer, header included. H.264 and H.265 payloads start with a parameter-set prefix: a 32-bit
// count, then per entry a 32-bit length and one NAL unit with its start code (SPS and PPS of an H.264 key
// frame, VPS, SPS and PPS of an H.265 one; count 0 for delta frames), then the picture's NAL units.
//
// A frame has no lock: it is filled by one thread and handed over whole.
#pragma once

#include "common/base/streams/memory_stream.h"

#include <cstdint>
#include <string>

namespace vms_common::graphics {

class TVideoDataStream : public TRyxMemoryStream {
public:
    static constexpr int kHeaderSize = 12;
    static constexpr uint16_t kRotate90 = 0x0001;
    static constexpr uint16_t kRotate180 = 0x0002;
    static constexpr uint16_t kRotate270 = 0x0004;
    static constexpr uint16_t kKeyFrame = 0x0008;
    static constexpr uint16_t kHalfHeight = 0x0010;
    static constexpr uint16_t kInterlaced = 0x0020;
    static constexpr uint16_t kBlurRequired = 0x0040;
    // Frame types that are decodable on their own: 0, 3, 5, 7, 9, 12, 15.
    static constexpr uint16_t kKeyFrameTypes = 0x92A9;

    // Type 0, key frame, time stamp 0.0, payload empty; the buffer holds exactly the header.
    TVideoDataStream();
    TVideoDataStream(const TVideoDataStream& other) = default;
    TVideoDataStream& operator=(const TVideoDataStream& other) = default;
    ~TVideoDataStream() override = default;

    int frameType() const;
    // Writes the type and sets the key-frame bit for the key types (clears it for any other).
    void setFrameType(int type);
    double timestamp() const;
    void setTimestamp(double dayCount);
    // 90, 180, 270 from bits 0, 1, 2 (the first set bit wins), else 0.
    int rotation() const;
    // Bits 0-2 cleared, then one set for 90, 180 or 270; other angles leave them clear.
    void setRotation(int degrees);
    bool isKeyFrame() const;
    bool isHalfHeight() const;
    void setHalfHeight(bool on);
    bool isInterlaced() const;
    void setInterlaced(bool on);
    bool isBlurRequired() const;
    void setBlurRequired(bool on);
    uint16_t flags() const;

    // Header back to a new frame's (payload empty, position at its start); the buffer stays.
    void reset();
    // Takes over a frame stored or received as one block (header and payload); the position is at the
    // end. Fewer than 12 bytes cannot hold a frame: the frame is reset instead.
    void assignRaw(const void* bytes, uint64_t length);
    // The whole buffer, header included, and its length.
    const char* rawData() const;
    uint64_t rawSize() const;

    int read(void* destination, int count) override;
    int write(const void* source, int count) override;
    // The payload becomes the other stream's whole content.
    void loadFromStream(TRyxMemoryStream& other) override;
    // The payload becomes the file's whole content; the header stays. False (nothing changed) when the
    // file cannot be read.
    bool loadFromFile(const std::string& fileName) override;
    char* memory() const override;
    uint64_t size() const override;
    // Payload size; the header is kept whatever keep says.
    void setSize(uint64_t size, bool keep) override;
    // Whole size, never below the header, content kept.
    void resize(uint64_t size) override;
    uint64_t position() const override;
    uint64_t seek(uint64_t offset) override;

private:
    void writeFlags(uint16_t flags);
    void setFlag(uint16_t bit, bool on);
    void writeHeader(uint16_t type, uint16_t flags, double stamp);
    void skipHeader();
};

// Reset step of the frame pool.
struct VideoDataStreamResetPolicy {
    void reset(TVideoDataStream* frame) const
    {
        if (frame) {
            frame->reset();
        }
    }
};

}  // namespace vms_common::graphics
