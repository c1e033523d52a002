// The walk that finds one wanted picture of a recording: for codecs with predicted frames a picture can
// only be decoded from its group's intra frame on, so the walk asks for the intra frame first, decodes
// forward frame by frame, and stops at the frame nearest the entry's target date-time. Pictures that only
// serve the walk are decoded (so the decoder holds the reference frames) but not handed out.
//
// The image export and the edge-recording images share it; each passes its own name for the log lines.
// The caller holds the lock that guards the entry.
#pragma once

#include <cstdint>

namespace vms_common::kova_core_client {

class DeviceSynchronization;
class TProcessItemViewer;

// One picture through the walk (the entry's target date-time is the wanted one); asks for the next frame
// when the walk must move on. True when the picture is the wanted one: it is then decoded and its times are
// in the entry. logName is the first %s of the five debug lines. jpegScale is the divisor a JPEG picture is
// decoded at (1, 4 or 8); pictures of other codecs are always decoded whole.
bool walkToSingleImage(DeviceSynchronization& entry, TProcessItemViewer& picture, int64_t& requestCounter,
                       const char* logName, int32_t jpegScale = 1);

}  // namespace vms_common::kova_core_client
