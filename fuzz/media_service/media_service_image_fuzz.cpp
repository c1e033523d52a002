// Any bytes as a picture message for the media service, which has one live viewer with the real chain
// (decode on the real decoders, privacy, render into a 160x120 panel, present), run inline so that every
// step sees the input: routing, loading, decoding and rendering must stay within the message and the
// pictures, whatever the fields claim.
//
// Input: byte 0 picks the kind of message (even: live, odd: recorded); then fields, each a 32-bit id, a
// 16-bit length and that many bytes (a length beyond the input takes the rest). Every message names
// device 3 first, so that most inputs reach the viewer; a field 0x110003 of the input may name another.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/blur_task.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_service/engine_interface.h"
#include "common/media_service/media_service_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "fuzz/media_engine/picture_message_fuzz_support.h"
#include "tests/media_service/live_chain_engine.h"
#include "tests/media_service/media_service_fakes.h"

namespace {

// The live chain without strands: every step runs on the calling thread.
class ImageFuzzEngine : public vms_common::kova_core_client::Engine {
public:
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
        auto present = std::make_shared<engine::MediaOutputTask>(nullptr, nullptr, false,
                                                                 std::make_unique<vexor::test::LiveChainSilence>());
        present->audioSwitches = viewer->engine()->audioSwitches();
        present->displayStep = 2;
        std::weak_ptr<engine::MediaOutputTask> weak = present;
        viewer->engine()->setStopCallback([weak] {
            if (auto task = weak.lock()) {
                task->stop();
            }
        });
        viewer->engine()->setTasks({std::make_shared<engine::DecodeTask>(nullptr),
                                    std::make_shared<engine::BlurTask>(nullptr),
                                    std::make_shared<engine::DisplayTask>(nullptr, nullptr, nullptr), present});
    }
};

struct ImageFuzzService {
    ImageFuzzService()
    {
        requests.addDevice(5, 3, "image-fuzz");
        requests.deviceSetup = [](vms_common::kova_core::TDeviceSettings& settings) {
            settings.VideoSmoothing->setValue(false);
        };
        vms_common::kova_core::StreamRequest request;
        request.serverId = 5;
        request.deviceId = 3;
        request.displayType = 1;
        request.bitmapOutput = std::make_unique<vexor::test::TestBitmapOutput>(1);
        request.width = 160;
        request.height = 120;
        viewer = service.start(request);
    }
    vexor::test::RecordingRequestService requests;
    ImageFuzzEngine engine;
    vms_common::kova_core_client::ClientMediaService service{engine, 0, requests};
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer;
};

}  // namespace

// fontconfig keeps its configuration, loaded once when a viewer first finds its label face, until the
// process ends; the leak checker would report that one-time cache at exit on every run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    static ImageFuzzService fuzz;
    if (size < 1) {
        return 0;
    }
    const bool live = (data[0] & 1) == 0;
    const std::vector<uint32_t> words =
        picture_message_fuzz::messageWords(data, size, 1, live ? 0x400D012D : 0x40010137, {2u << 28 | 2, 0x110003, 3});
    NVStreamHandle stream = makeOwnedNVStream();
    stream->write(words.data(), static_cast<int>(words.size() * 4));
    TNVPacket message{NVStreamHandle()};
    if (!message.setStream(std::move(stream))) {
        return 0;
    }
    fuzz.service.processImage(5, message, live ? 1 : 2);
    return 0;
}
