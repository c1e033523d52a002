#include "common/client/requests/server_request_records.h"

#include "common/base/streams/memory_stream.h"

namespace vms_common::kova_core_client {

void writeImageRequestBlock(const ImageRequest& request, TRyxMemoryStream& out)
{
    out.writeInt32(request.marker);
    out.writeInt32(request.location);
    out.writeInt64(request.requestNumber);
    out.writeInt32(request.deviceId);
    out.writeDouble(request.dateTime.value());
    out.writeInt32(request.streamType);
    out.writeInt32(request.viewerNumber);
    out.writeInt32(request.viewerState);
    out.writeString(request.text);
    if (request.motionMask) {
        out.writeInt32(static_cast<int32_t>(ImageRequest::kMotionMaskSize));
        out.write(request.motionMask->data(), static_cast<int>(ImageRequest::kMotionMaskSize));
    } else {
        out.writeInt32(0);
    }
}

}  // namespace vms_common::kova_core_client
