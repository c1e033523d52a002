// Test doubles of the media service's neighbours: the request service fake that records every call in
// order and answers from a small device table (tests/fakes), an engine that builds no chains (or the chain
// a test gives it), and outputs that report their destruction.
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

#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/link_records/requests/server_request_service.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/engine_interface.h"
#include "common/model/devices/device_settings.h"
#include "tests/fakes/fake_server_request_service.h"

namespace vexor::test {

namespace mediasvc = vms_common::kova_core_client;

// The request service fake shared with the other callers' tests.
using RequestCall = vexor::fakes::RequestCall;
using RecordingRequestService = vexor::fakes::RecordingRequestService;

// Builds no chain unless a test sets `chain`, which then makes each new viewer's task list.
class FakeEngine : public mediasvc::Engine {
public:
    std::shared_ptr<mediasvc::TPlaybackSynchronizer> getPlaybackSynchronizer(int32_t) override { return {}; }
    std::shared_ptr<mediasvc::TPlaybackSynchronizer> findPlaybackSynchronizer(int32_t) override { return {}; }
    void createTasks(mediasvc::TDeviceViewer* viewer, mediasvc::IServerRequestService*) override
    {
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
    struct Seen {
        int32_t viewerNumber;
        uint32_t displayType;
        int32_t keepWhenFull;
        int32_t deviceId;
    };
    struct Log {
        std::mutex mutex;
        std::vector<Seen> seen;
    };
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
        if (destroyed_) {
            *destroyed_ = true;
        }
    }
    void draw(const vms_common::graphics::RyxBitmap&) override { ++frames; }
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

    int frames = 0;

private:
    TestWindowHandle handle_;
    std::shared_ptr<bool> destroyed_;
};

// A status output of a panel that keeps the texts it was given.
class TestStatusOutput : public vms_common::kova_core_types::IStatusOutput {
public:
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
    void setStatusText(const char* text, int32_t length) override { texts->emplace_back(text, length); }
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
