// Test doubles of the media service's neighbours: a request service that records every call in order and
// answers from a small device table, an engine that builds no chains (or the chain a test gives it), and
// outputs that report their destruction.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/client/engine/device_viewer.h"
#include "common/client/engine/device_viewer_engine.h"
#include "common/client/engine/engine_interface.h"
#include "common/client/engine/engine_resource.h"
#include "common/client/engine/media_outputs.h"
#include "common/client/engine/process_factory_viewer.h"
#include "common/client/engine/stream_requests.h"
#include "common/client/messages/server_message_handler.h"
#include "common/client/requests/server_request_service.h"
#include "common/model/devices/device_settings.h"

namespace vexor::test {

namespace mediasvc = vms_common::kova_core_client;

// One call of the request service as the media service made it.
struct RequestCall {
    // The name decides which other fields carry data: "live" and "playback" fill entries,
    // "processData" fills deviceIds, "start" and "stop" fill deviceId, "ptz" fills deviceId and
    // bytes, and "confirm" has only the server id. The rest stay empty or zero.
    std::string name;  // "live", "playback", "processData", "confirm", "start", "stop", "ptz"
    uint64_t serverId = 0;
    std::vector<mediasvc::StreamEntry> entries;
    std::set<int32_t> deviceIds;
    int32_t deviceId = 0;
    std::vector<uint8_t> bytes;
};

// The mutex guards the recorded calls alone. The device table, ranges, hook and handler are read
// without it, so a test sets them up before other threads can call the service. Queries such as
// hasDevice answer from those tables and leave no record.
class RecordingRequestService : public mediasvc::IServerRequestService {
public:
    class Subscription : public mediasvc::IServerMessageSubscription {
    public:
        // Holds a plain reference, so the service must outlive the subscription, whose destructor
        // writes to it.
        explicit Subscription(RecordingRequestService& owner) : owner_(owner) {}
        ~Subscription() override { owner_.handler.reset(); }

    private:
        RecordingRequestService& owner_;
    };

    // Devices the servers list: (server id, device id) -> camera uid ("" when none).
    std::map<std::pair<uint64_t, int32_t>, std::string> devices;
    std::set<uint64_t> serversOnThisHost;
    // A server without an entry here gets a default-constructed range.
    std::map<uint64_t, mediasvc::RecordingRange> ranges;
    // Applied to a viewer's device settings by applyDeviceSettings, after its uid.
    std::function<void(vms_common::kova_core::TDeviceSettings&)> deviceSetup;
    // Shared ownership keeps the subscriber alive until the subscription goes. A test can call it
    // directly to play the part of a server sending messages.
    std::shared_ptr<mediasvc::IServerIdMessageHandler> handler;

    // Adding the same pair again replaces its uid. A device added without a uid is still listed,
    // so hasDevice returns true for it.
    void addDevice(uint64_t serverId, int32_t deviceId, const std::string& uid = {})
    {
        devices[{serverId, deviceId}] = uid;
    }
    // Returns a copy made under the lock, so a test can walk through it while other threads go on
    // recording.
    std::vector<RequestCall> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<RequestCall> calls(const std::string& name, uint64_t serverId) const
    {
        std::vector<RequestCall> found;
        // Works on the copy from calls() and must not lock the mutex itself: it is not recursive,
        // and calls() already takes it.
        for (const RequestCall& call : calls()) {
            if (call.name == name && call.serverId == serverId) {
                found.push_back(call);
            }
        }
        return found;
    }
    // The names of the calls in order, e.g. "live:5 playback:5 processData:5".
    std::string sequence() const
    {
        std::string text;
        for (const RequestCall& call : calls()) {
            // The separator is left out only before the first call: "live" then "confirm" to
            // server 5 gives "live:5 confirm:5", and no calls give an empty text.
            text += (text.empty() ? "" : " ") + call.name + ":" + std::to_string(call.serverId);
        }
        return text;
    }
    // Forgets the calls only; devices, ranges and the handler stay, so a test can drop the calls
    // of its set-up and check just what follows.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

    void startStream(const vms_common::kova_core::StreamRequest& request) override
    {
        // Of the request, only the server and device ids are kept.
        add(RequestCall{"start", request.serverId, {}, {}, request.deviceId, {}});
    }
    void stopStream(const vms_common::kova_core::StreamRequest& request) override
    {
        add(RequestCall{"stop", request.serverId, {}, {}, request.deviceId, {}});
    }
    void confirmStreamRequests(uint64_t serverId) override { add(RequestCall{"confirm", serverId, {}, {}, 0, {}}); }
    mediasvc::RecordingRange getRecordingRange(uint64_t serverId) override
    {
        // Uses find rather than the index operator, so asking about an unknown server adds no
        // entry to the map.
        auto found = ranges.find(serverId);
        return found == ranges.end() ? mediasvc::RecordingRange{} : found->second;
    }
    void sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Copies the bytes, so the caller may reuse its buffer after the call. The data must hold
        // at least length bytes, and length must not be negative.
        add(RequestCall{"ptz", serverId, {}, {}, deviceId, std::vector<uint8_t>(bytes, bytes + length)});
    }
    bool hasDevice(uint64_t serverId, int32_t deviceId) override { return devices.count({serverId, deviceId}) > 0; }
    bool isServerOnThisHost(uint64_t serverId) override { return serversOnThisHost.count(serverId) > 0; }
    void requestLiveStreams(uint64_t serverId, const std::vector<mediasvc::StreamEntry>& entries) override
    {
        add(RequestCall{"live", serverId, entries, {}, 0, {}});
    }
    void requestPlaybackStreams(uint64_t serverId, const std::vector<mediasvc::StreamEntry>& entries) override
    {
        add(RequestCall{"playback", serverId, entries, {}, 0, {}});
    }
    void requestProcessData(uint64_t serverId, const std::set<int32_t>& deviceIds) override
    {
        add(RequestCall{"processData", serverId, {}, deviceIds, 0, {}});
    }
    void applyDeviceSettings(uint64_t serverId, int32_t deviceId, mediasvc::TDeviceViewer& viewer) override
    {
        auto found = devices.find({serverId, deviceId});
        // An unlisted device leaves the viewer untouched, and the hook does not run.
        if (found == devices.end()) {
            return;
        }
        // The settings live on the stack, so the pointer handed to the viewer below is good only
        // during this call.
        vms_common::kova_core::TDeviceSettings settings;
        settings.id->setValue(deviceId);
        settings.CameraUid->setText(found->second);
        // Runs last, so the hook can still override the id and uid set above. The check is needed
        // because calling an empty std::function throws.
        if (deviceSetup) {
            deviceSetup(settings);
        }
        viewer.applyDeviceSettings(&settings);
    }
    void requestImage(uint64_t, const mediasvc::ImageRequest&) override {}
    // Holds for every id, even for servers that have no device in the table.
    bool isServerConnected(uint64_t) override { return true; }
    mediasvc::TDeviceSettingsList* getAllDeviceSettings() override { return nullptr; }
    void requestExportDataSize(uint64_t, const kova::TDateTime&, const kova::TDateTime&,
                               const std::vector<int32_t>&) override
    {
    }
    void requestExportRange(uint64_t, const std::vector<int32_t>&) override {}
    std::string getServerDescription(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeBegin(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return {}; }
    bool canExport(uint64_t) override { return false; }
    void startExport(uint64_t, const kova::TDateTime&, const kova::TDateTime&, const std::vector<int32_t>&) override {}
    void stopExport(uint64_t, const std::vector<int32_t>&) override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    mediasvc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }
    std::vector<uint64_t> requestVideoTags(uint64_t) override { return {}; }
    void updateVideoTag(const vms_common::kova_storage::VideoTag&) override {}
    void releaseVideoTag(const vms_common::kova_storage::VideoTag&) override {}
    std::optional<int32_t> getVideoTagStartOffset(uint64_t) override { return {}; }
    std::string getDeviceName(uint64_t, int32_t) override { return {}; }
    void requestTimeline(const mediasvc::TimelineRequest&, int32_t) override {}
    std::unique_ptr<mediasvc::IServerMessageSubscription>
    subscribeMessages(std::shared_ptr<mediasvc::IServerIdMessageHandler> subscriber) override
    {
        // There is one handler slot: a new subscriber replaces the former one.
        handler = std::move(subscriber);
        // The caller has to keep the returned object, since destroying it empties the handler
        // slot.
        return std::make_unique<Subscription>(*this);
    }

private:
    void add(RequestCall call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The order of the list is the order in which the calling threads got the mutex.
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<RequestCall> calls_;
};

// Builds no chain unless a test sets `chain`, which then makes each new viewer's task list.
class FakeEngine : public mediasvc::Engine {
public:
    std::shared_ptr<mediasvc::TPlaybackSynchronizer> getPlaybackSynchronizer(int32_t) override { return {}; }
    std::shared_ptr<mediasvc::TPlaybackSynchronizer> findPlaybackSynchronizer(int32_t) override { return {}; }
    void createTasks(mediasvc::TDeviceViewer* viewer, mediasvc::IServerRequestService*) override
    {
        // Noted before the chain is made and without removing duplicates, so a viewer whose tasks
        // are created twice appears twice.
        built.push_back(viewer->viewerNumber());
        if (chain) {
            chain(*viewer);
        }
    }

    std::vector<int32_t> built;
    std::function<void(mediasvc::TDeviceViewer&)> chain;
};

// A chain step without a strand that notes, in one list shared by all its viewers' steps and in arrival
// order, what reached it: the viewer, the display type of the picture, keepWhenFull and the device id.
class CaptureTask : public mediasvc::ViewerTask {
public:
    // Plain values copied on arrival, so an entry does not change with the item later.
    struct Seen {
        int32_t viewerNumber;
        uint32_t displayType;
        int32_t keepWhenFull;
        int32_t deviceId;
    };
    // The mutex sits beside the list because steps of several viewers append to it; a test takes
    // it too while steps may still run.
    struct Log {
        std::mutex mutex;
        std::vector<Seen> seen;
    };
    // The log must not be null, as process() uses it unchecked. Sharing it lets a test read the
    // entries after the steps are gone.
    CaptureTask(int32_t viewerNumber, std::shared_ptr<Log> log) : viewerNumber_(viewerNumber), log_(std::move(log)) {}
    void process(const std::shared_ptr<mediasvc::ViewerItem>& item) override
    {
        std::lock_guard<std::mutex> lock(log_->mutex);
        log_->seen.push_back(
            Seen{viewerNumber_, item->resource->displayType(), item->keepWhenFull, item->resource->deviceId()});
    }

private:
    int32_t viewerNumber_;
    std::shared_ptr<Log> log_;
};

// A window handle compared by its number.
class TestWindowHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    explicit TestWindowHandle(int window) : window(window) {}
    bool equals(const IBitmapOutputHandle* other) const override
    {
        // The cast gives null both for a null pointer and for a handle of another type, so either
        // compares as unequal. Two separate handles made with window 3 are equal.
        const auto* same = dynamic_cast<const TestWindowHandle*>(other);
        return same != nullptr && same->window == window;
    }
    int window;
};

// An output of a window that counts its frames and notes its destruction.
class TestBitmapOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    TestBitmapOutput(int window, std::shared_ptr<bool> destroyed = {})
        : handle_(window), destroyed_(std::move(destroyed))
    {
    }
    ~TestBitmapOutput() override
    {
        // The flag is optional; being shared, it can still be read once the output is gone.
        if (destroyed_) {
            *destroyed_ = true;
        }
    }
    void draw(const vms_common::graphics::RyxBitmap&) override { ++frames; }
    // Points into this output, so the handle is valid only as long as the output lives.
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

    int frames = 0;

private:
    TestWindowHandle handle_;
    std::shared_ptr<bool> destroyed_;
};

// A status output of a panel that keeps the texts it was given.
class TestStatusOutput : public vms_common::kova_core_types::IStatusOutput {
public:
    // The list of texts is required, since setStatusText writes to it unchecked; the destruction
    // flag may be left out.
    TestStatusOutput(int panel, std::shared_ptr<std::vector<std::string>> texts, std::shared_ptr<bool> destroyed = {})
        : panel(panel), texts(std::move(texts)), destroyed_(std::move(destroyed))
    {
    }
    ~TestStatusOutput() override
    {
        if (destroyed_) {
            *destroyed_ = true;
        }
    }
    // Takes exactly length characters, so the text needs no closing zero: "ready" with length 4 is
    // stored as "read".
    void setStatusText(const char* text, int32_t length) override { texts->emplace_back(text, length); }
    // Only the panel number counts: two outputs of panel 2 are the same even with different text
    // lists.
    bool isSame(const IStatusOutput& other) const override
    {
        const auto* same = dynamic_cast<const TestStatusOutput*>(&other);
        return same != nullptr && same->panel == panel;
    }

    int panel;
    std::shared_ptr<std::vector<std::string>> texts;

private:
    std::shared_ptr<bool> destroyed_;
};

}  // namespace vexor::test
