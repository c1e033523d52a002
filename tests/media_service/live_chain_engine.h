// An Engine that gives every live viewer the real four-step live chain (decode, privacy, render, present on
// strands of its own pool, limits 32/32/32/none) with a silent audio output, for the tests that stream
// pictures through the media service end to end. Other display types get no chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/client_audio/audio_outputs.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/blur_task.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/engine_interface.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/datetime/date_time.h"
#include "tests/fakes/silent_audio_output.h"

namespace vexor::test {

using LiveChainSilence = vexor::fakes::SilentAudioOutput;

class LiveChainEngine : public vms_common::kova_core_client::Engine {
public:
    explicit LiveChainEngine(uint64_t threads)
        : pool_(threads, "Engine", vms_common::core::AsioThreadPool::WakeOrder::MostRecentFirst)
    {
    }

    std::shared_ptr<vms_common::kova_core_client::TPlaybackSynchronizer> getPlaybackSynchronizer(int32_t) override
    {
        return {};
    }
    std::shared_ptr<vms_common::kova_core_client::TPlaybackSynchronizer> findPlaybackSynchronizer(int32_t) override
    {
        return {};
    }
    void createTasks(vms_common::kova_core_client::TDeviceViewer* viewer,
                     vms_common::kova_core_client::IServerRequestService*) override
    {
        namespace engine = vms_common::kova_core_client;
        using vms_common::core::StrandExecutionContext;
        if (viewer->displayType() != 1) {
            return;
        }
        auto strand = [this](uint64_t limit) {
            return std::make_shared<StrandExecutionContext>(pool_.ioContext(), limit);
        };
        auto present = std::make_shared<engine::MediaOutputTask>(strand(StrandExecutionContext::noLimit), nullptr,
                                                                 false, std::make_unique<LiveChainSilence>());
        present->audioSwitches = viewer->engine()->audioSwitches();
        present->displayStep = 2;
        std::weak_ptr<engine::MediaOutputTask> weak = present;
        viewer->engine()->setStopCallback([weak] {
            if (auto task = weak.lock()) {
                task->stop();
            }
        });
        viewer->engine()->setTasks({std::make_shared<engine::DecodeTask>(strand(32)),
                                    std::make_shared<engine::BlurTask>(strand(32)),
                                    std::make_shared<engine::DisplayTask>(strand(32), nullptr, nullptr), present});
    }

    vms_common::core::AsioThreadPool& pool() { return pool_; }

private:
    vms_common::core::AsioThreadPool pool_;
};

// Hands a picture to the viewer's chain as the receiving thread does, stamped 25 frames a second from a
// fixed day; false when the viewer had no free item for it. The pass's result is not read: once run() has
// posted the item to the first strand, that strand's thread owns it.
inline bool feedLiveChain(vms_common::kova_core_client::DeviceViewerEngine& engine,
                          const vms_common::graphics::TVideoDataStream& frame, int64_t index)
{
    std::shared_ptr<vms_common::kova_core_client::ViewerItem> item = engine.createItem();
    if (!item) {
        return false;
    }
    item->resource->setFrameData(frame);
    item->resource->setReceiveTime(kova::TDateTime(46000.0 + static_cast<double>(index) / 86400.0 / 25.0));
    item->run();
    return true;
}

}  // namespace vexor::test
