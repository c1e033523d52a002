// What the storage writer helper records, shared with the tests that kill it, fill its disk or play its
// bundle read-only: deterministic frames whose content follows from their time, and the check that a
// recording store on disk is consistent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::test::storage_writer {

// Frame k of the "Video" stream lies at base + k * 40 ms (25 frames a second); every tenth is a key
// frame. "Audio" frame k lies 20 ms after it. Times are day counts.
double videoTime(int64_t k);
double audioTime(int64_t k);
bool isKeyFrame(int64_t k);
// The frame index of a video time; -1 when the time is none of them.
int64_t videoIndexOf(double time);
int64_t audioIndexOf(double time);
// The stored image of video frame k: the 12-byte frame header (type 5, the key-frame flag, the time)
// and 300 to 3300 bytes that follow from k.
std::string videoFrame(int64_t k);
std::string audioFrame(int64_t k);
// The save flags of video frame k in normal recording.
uint64_t videoFlags(int64_t k);

// Everything wrong with the store in a directory, opened the way the client opens it after a crash
// (read-write, from its "blocks.index"); empty when consistent:
//   - "blocks.index" loads (no fall-back to the legacy scan);
//   - every listed block has its video files; every index entry of every stream points at a complete
//     record inside the data file whose header matches the entry;
//   - every frame equals the one written for its time (the first frame of a block may carry the link
//     time of the block before it in its header);
//   - reading every video frame by time through the storage gives each frame once, in order.
// `videoFrames` receives the number of video frames found.
std::vector<std::string> checkStore(const std::string& directory, int64_t* videoFrames = nullptr);

}  // namespace vexor::test::storage_writer
