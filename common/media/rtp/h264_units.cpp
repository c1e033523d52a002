/*
 * Forwards each Annex B helper to TRyxMemoryStream, which does the start code search; where
 * parameter sets are taken, sps is the stream the call is made on and pps goes along as its second
 * output.
 */
#include "common/media/rtp/h264_units.h"

#include "common/base/streams/memory_stream.h"

namespace vms_common::h264 {

int extractParameterSets(TRyxMemoryStream& sps, TRyxMemoryStream& pps, const void* data, int length, int offset)
{
    return sps.splitThreeStartCodes(pps, data, length, offset);
}

int skipFirstUnit(const void* data, int length)
{
    return TRyxMemoryStream::secondStartCode(data, length);
}

int skipUnit(const void* data, int length, int offset)
{
    return TRyxMemoryStream::nextStartCode(data, length, offset);
}

void splitParameterSets(TRyxMemoryStream& sps, TRyxMemoryStream& pps, const void* data, int length)
{
    sps.splitStartCodes(pps, data, length);
}

}  // namespace vms_common::h264
