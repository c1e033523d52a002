// What the clip screens ask of one recording server's event clips: list, add, change, delete, fetch and
// download them, cancel their building, and hear about clip data, clip status and added clips.
//
//   ClipResult result = clips.getClips(list);          // blocks until the reply or the reply timeout
//   if (result.code != kResultOk) show(result.text);    // "No response from server" ...
//   clips.setClipStatusHandler([](ClipRequest& clip) { ... });   // runs on the server's message thread
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/clips/event_clip_parts.h"

class TRyxMemoryStream;

namespace vms_common::kova_core::event_clip {

// The outcome of an operation: the code and its user text (resultText).
struct ClipResult {
    int32_t code = 0;
    std::string text;
};

class IEventClips {
public:
    using ClipDataFunction = std::function<void(std::unique_ptr<ClipData>)>;
    using ClipFunction = std::function<void(ClipRequest&)>;

    virtual ~IEventClips() = default;

    // Blocking operations: they wait for the server's reply up to the reply timeout and must not be
    // called on the server's message thread or from a notification function. A reply that does not come
    // gives -4 and leaves the arguments as they were.
    virtual ClipResult getClips(std::vector<ClipRequest>& clips) = 0;
    virtual ClipResult addClip(ClipRequest& clip, uint64_t& clipId) = 0;
    virtual ClipResult updateClip(ClipRequest& clip) = 0;
    virtual ClipResult deleteClip(uint64_t clipId) = 0;
    // Writes the path of the clip's first part file into the stream (position 0 afterwards).
    virtual ClipResult downloadClip(uint64_t clipId, TRyxMemoryStream& path) = 0;
    // Fire-and-forget: code 0 and an empty text; the outcome arrives through the notification functions.
    virtual ClipResult requestClipDownload(uint64_t clipId) = 0;
    virtual ClipResult requestAddClip(const ClipRequest& clip) = 0;
    virtual ClipResult requestDeleteClip(uint64_t clipId) = 0;
    virtual ClipResult getClip(uint64_t clipId, ClipRequest& clip) = 0;
    virtual ClipResult getClipSegment(uint64_t clipId, ClipRequest& clip, uint64_t segment) = 0;
    virtual ClipResult cancelClipBuilding(uint64_t clipId) = 0;
    // Notification functions, called on the server's message thread; they must not call the blocking
    // operations. An empty function stops the notification.
    virtual void setClipDataHandler(ClipDataFunction function) = 0;
    virtual void setClipStatusHandler(ClipFunction function) = 0;
    virtual void setClipAddedHandler(ClipFunction function) = 0;
};

}  // namespace vms_common::kova_core::event_clip
