// One camera of a recorded-video synchroniser (playback, flashback, export, edge images): the camera and
// stream to ask for, the picture requests sent with the synchroniser's running request number, and the
// times and marks the synchroniser works with. Recorded pictures are asked for one at a time; an answer
// carries the number of its request, so the synchroniser drops an answer whose number is no longer the
// entry's lastRequestNumber.
//
//   DeviceSynchronization entry(&viewerFactory, &requests);
//   entry.serverId = 7;
//   entry.deviceId = 3;
//   int64_t counter = 10;
//   entry.requestImageFrom(counter, time, DeviceSynchronization::directionForward);  // request number 10
//
// Threads: the entry has no lock. Its synchroniser owns it and calls it, and reads and writes its fields,
// under the synchroniser's own lock or on the synchroniser's strand. The counter belongs to the
// synchroniser and is shared by all of its entries, so request numbers are unique per synchroniser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/link_records/requests/server_request_records.h"
#include "common/media_engine/engine_resource.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class IServerRequestService;
class TProcessFactoryViewer;

class DeviceSynchronization {
public:
    // Locations of a request (ImageRequest::location).
    static constexpr int32_t locationBefore = 0;  // the last picture before the date-time
    static constexpr int32_t locationAfter = 1;  // the first picture after it
    static constexpr int32_t locationAt = 2;  // the picture at it
    // Directions of requestImageFrom.
    static constexpr int32_t directionBackward = 0;
    static constexpr int32_t directionForward = 1;
    // Kinds of the last request that requestImageFrom leaves.
    static constexpr int32_t kindNext = 1;
    static constexpr int32_t kindPrevious = 2;

    // Neither is owned; both outlive the entry.
    DeviceSynchronization(TProcessFactoryViewer* processFactory, IServerRequestService* requestService);
    // Resets the entry (onActiveChanged is called once more).
    virtual ~DeviceSynchronization();
    DeviceSynchronization(const DeviceSynchronization&) = delete;
    DeviceSynchronization& operator=(const DeviceSynchronization&) = delete;

    // Stores the flag and calls onActiveChanged.
    void setActive(bool active);
    bool isActive() const { return active_; }

    // Ends the entry's run: drops heldImage, clears finished, the marks and the active flag, sets
    // lastRequestNumber to -1 (so every answer still on its way is stale), zeroes lastImageWallTime and
    // targetDateTime, and calls onActiveChanged even when the entry was not active. The frame times, the
    // last request's date-time and kind and endDateTime keep their values.
    void reset();

    // The picture at the date-time (location 2); the last request kind becomes kind.
    void requestImageAt(int64_t& counter, const std::string& text, const kova::TDateTime& dateTime, int32_t kind);
    // A request with the given location; the last request kind stays.
    void requestImageWithLocation(int64_t& counter, const std::string& text, const kova::TDateTime& dateTime,
                                  int32_t location);
    // Direction 1: the first picture after the date-time, otherwise the last one before it (last request kind
    // 1 or 2). A date-time after a set endDateTime resets the entry instead and sends nothing.
    void requestImageFrom(int64_t& counter, const kova::TDateTime& dateTime, int32_t direction);

    // The viewer's process factory (flow control of the synchronisers). Not owned.
    TProcessFactoryViewer* processFactory() const { return processFactory_; }
    IServerRequestService* requestService() const { return requestService_; }
    int32_t lastRequestKind() const { return lastRequestKind_; }

    // Filled from the viewer by the synchroniser that adds the entry.
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int32_t streamType = 0;  // kova_core_types::TPlaybackStreamType
    int32_t viewerNumber = 0;
    int32_t playbackGroup = 0;

    // A picture held back until the synchroniser may release it.
    std::shared_ptr<ViewerItem> heldImage;
    // The number of the last request; answers bring it back. -1 after reset.
    int64_t lastRequestNumber = 0;
    // The export of this camera reached its end.
    bool finished = false;
    kova::TDateTime currentFrameTime;
    // Wall-clock time when the last picture was handled (flashback pacing).
    kova::TDateTime lastImageWallTime;
    kova::TDateTime lastRequestedDateTime;
    kova::TDateTime previousFrameTime;
    kova::TDateTime nextFrameTime;
    kova::TDateTime headerTimeStamp;
    // What a seek or step aims at.
    kova::TDateTime targetDateTime;
    // When above zero, requests after it reset the entry instead.
    kova::TDateTime endDateTime;
    // Called after every change of the active flag and after every reset.
    std::function<void()> onActiveChanged;
    // Decoding marks of the playback synchroniser.
    bool keyFrameSeen = false;
    bool intraRequested = false;
    // Sent with every request when set; never set by this client.
    std::unique_ptr<ImageRequest::MotionMask> extraBlock;

private:
    void send(int64_t& counter, const std::string& text, const kova::TDateTime& dateTime, int32_t location);
    void notifyActiveChanged();

    bool active_ = false;
    int32_t lastRequestKind_ = 0;
    TProcessFactoryViewer* processFactory_;  // Not owned.
    IServerRequestService* requestService_;  // Not owned.
};

}  // namespace vms_common::kova_core_client
