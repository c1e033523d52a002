// The fixed log texts of the media engine's chains. They are read by operators and support scripts, so
// their wording stays exactly as it is; tests pin each one.
#pragma once

namespace vms_common::kova_core_client::engine_texts {

// Critical: a video or audio decoder threw (device id, exception text).
inline constexpr char decodeVideoFailed[] = "Decode: DecodeVideo failed for device %d: %s";
inline constexpr char decodeAudioFailed[] = "Decode: DecodeAudio failed for device %d: %s";
// Error: an exception ended a step (where, exception text).
inline constexpr char failedWithException[] = "%s failed with exception: %s";
// Debug, with "MediaOutputDebug" on: the pacing of one presented frame (device id, frame time
// "yyyy-mm-dd hh:nn:ss.zzz", drift, age and presentation difference in ms).
inline constexpr char mediaOutputPacing[] =
    "Mediaoutput device %d timestamp %s: drift %lld, age: %lld, presentationdiff: %lld";

}  // namespace vms_common::kova_core_client::engine_texts
