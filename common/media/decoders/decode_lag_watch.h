// vms_common::graphics::DecodeLagWatch: tells a hardware decoder that stays slower than real time from one
// that is only briefly slow. It follows how far behind its stream the decoder's pictures come out, as if
// the frames arrived at their time stamps: a frame waits for the frames before it, then takes its own
// decoding time, so
//
//   lag = max(0, previous lag - stream time since the previous frame) + this frame's decoding time
//
// A decoder is slower than real time when the lag has been above lagBound for windowPictures frames in a
// row and is higher than when it went above. A single long stall, or a few slow frames, lift the lag once
// and it then shrinks: no verdict. Frames without a time stamp, or whose stamp goes back or jumps beyond longestStep (a new
// stream, a seek), start the count again.
//
//   DecodeLagWatch watch;
//   if (watch.add(frame.timestamp(), decodeMicroseconds)) { ... give the hardware up ... }
#pragma once

#include <cstdint>

namespace vms_common::graphics {

class DecodeLagWatch {
public:
    static constexpr int64_t lagBound = 2'000'000;  // microseconds
    static constexpr int windowPictures = 3;
    static constexpr int64_t longestStep = 10'000'000;  // microseconds

    // One decoded frame: its time stamp (a kova::TDateTime day count, 0 for none) and the microseconds
    // its decoding took. True when the decoder is slower than real time.
    bool add(double timestampDays, int64_t decodeMicroseconds);
    // How far behind its stream time the last frame's picture came out, in microseconds.
    int64_t lag() const { return lag_; }
    void restart();

private:
    double lastStamp_ = 0;
    int64_t lag_ = 0;
    int64_t firstLagAbove_ = 0;
    int above_ = 0;
};

}  // namespace vms_common::graphics
