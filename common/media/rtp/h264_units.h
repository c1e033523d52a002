// Helpers over H.264/H.265 Annex B buffers (NAL units behind 00 00 01 or 00 00 00 01 start codes), used
// by the stream receivers to take parameter sets off the front of a key frame.
//
//   TRyxMemoryStream sps, pps;
//   const int pictureAt = vms_common::h264::extractParameterSets(sps, pps, data, length, 0);
//   // pictureAt > 0: sps and pps hold the first two units, the picture starts at pictureAt
#pragma once

class TRyxMemoryStream;

namespace vms_common::h264 {

// Empties both streams. With three start codes from offset on, sps gets the bytes from the first to
// the second, pps those from the second to the third, and the result is the third's offset; otherwise the
// result is offset (both streams empty).
int extractParameterSets(TRyxMemoryStream& sps, TRyxMemoryStream& pps, const void* data, int length, int offset);
// The offset of the second start code, or 0 when there are fewer than two.
int skipFirstUnit(const void* data, int length);
// The offset of the second start code found from offset on, or offset when there are fewer than two.
int skipUnit(const void* data, int length, int offset);
// Empties both streams. With two or more start codes, sps gets the bytes from the first to the second
// and pps the rest of the buffer.
void splitParameterSets(TRyxMemoryStream& sps, TRyxMemoryStream& pps, const void* data, int length);

}  // namespace vms_common::h264
