// The client's media engine: the "Engine" pool of worker threads and the builder that gives every new
// device viewer its task chain. Each step of a chain runs on a strand of its own with a frame limit, so
// one step never runs twice at once while viewers and the steps of one viewer run in parallel; a full
// strand drops frames instead of queueing them.
//
//   auto engine = std::make_shared<ClientEngine>(vexor::platform::usableProcessorCount());
//   engine->setEnvironment(&ClientEnvironment::instance());
//   engine->createTasks(viewer, &requests);      // UI thread, when the viewer is made
//
// Live viewers (display type 1) get decode, privacy blur, render and present. Flashback viewers (12) get a
// flashback synchroniser of their own in front of decode, render and present; overlay viewers (17) the SVG
// step and their playback group's synchroniser in front of them; every other kind (recorded views, the
// live types 5 and 25, audio panels) gets the playback synchroniser of its playback group in front of
// them. Export viewers (13 video, 14 images) share the engine's export synchroniser and export store step;
// edge-recording viewers (32) share its edge-recording image synchroniser.
//
// Destruction joins the "Engine" threads after letting queued work run out. Viewers must be gone first:
// their engines wait for their frames, which only the pool can finish.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/media_service/engine_interface.h"

namespace vms_common::core {
class AsioThreadPool;
class AsioWorker;
class StrandExecutionContext;
}  // namespace vms_common::core

namespace vms_common::kova_core_client {

class BlurTask;
class ClientEnvironment;
class DecodeTask;
class DeviceViewerEngine;
class DisplayTask;
class EdgeRecordingImageSynchronizer;
class ExportStoreTask;
class FrameLensCorrector;
class IAudioOutput;
class MediaOutputTask;
class OsmRenderer;
class QtAudioOutput;
class SvgTask;
class SynchronizerClock;
class TFlashbackSynchronizer;
class TExportSynchronizer;
struct StatusIcons;

class ClientEngine : public Engine {
public:
    // Strand limits of the live chain (and of the recorded chain's decode step).
    static constexpr uint64_t liveStepLimit = 32;
    // Strand limits of the recorded chain's render and present steps.
    static constexpr uint64_t recordedDisplayLimit = 24;
    static constexpr uint64_t recordedOutputLimit = 4;

    // threadCount "Engine" threads (the main controller gives the number of processors).
    explicit ClientEngine(uint64_t threadCount);
    ~ClientEngine() override;
    ClientEngine(const ClientEngine&) = delete;
    ClientEngine& operator=(const ClientEngine&) = delete;

    // The group's synchroniser, made on first use with a strand of its own (no limit) and the operator name.
    // UI thread.
    std::shared_ptr<TPlaybackSynchronizer> getPlaybackSynchronizer(int32_t playbackGroup) override;
    std::shared_ptr<TPlaybackSynchronizer> findPlaybackSynchronizer(int32_t playbackGroup) override;
    // Builds and installs the viewer's chain and the output step's refresh and last-image callbacks, then
    // registers the viewer with the chain's synchroniser (a flashback synchroniser is also given to the
    // viewer's engine). An export viewer's factory makes 4 work items at once.
    void createTasks(TDeviceViewer* viewer, IServerRequestService* requestService) override;

    // The chain for a display type, installed in the engine; the output step's task when one was made, else
    // empty (the export and edge kinds, which have none).
    std::shared_ptr<MediaOutputTask> buildChain(DeviceViewerEngine& engine, int32_t displayType, bool liftPrivacyMask);
    // The single steps, each on a new strand with the limit (-1: none).
    std::shared_ptr<DecodeTask> createDecodeTask(uint64_t limit);
    std::shared_ptr<BlurTask> createBlurTask();
    std::shared_ptr<DisplayTask> createDisplayTask(uint64_t limit);
    // Also installs the stop and start callbacks on the viewer's engine (weak: nothing once the task is gone).
    std::shared_ptr<MediaOutputTask> createMediaOutputTask(DeviceViewerEngine& engine, uint64_t limit,
                                                           bool liftPrivacyMask);

    // Set by the main controller right after construction; its options and folders are read when chains
    // are built. Without one the options' defaults hold.
    void setEnvironment(ClientEnvironment* environment) { environment_ = environment; }
    ClientEnvironment* environment() const { return environment_; }
    // The operator's "AudioControl" right, copied into each new output step.
    void setAudioEnabled(bool enabled) { audioEnabled_ = enabled; }
    bool audioEnabled() const { return audioEnabled_; }
    // Also given to every playback and flashback synchroniser that exists; new synchronisers copy it. UI
    // thread.
    void setOperatorName(const std::string& name);
    const std::string& operatorName() const { return operatorName_; }

    core::AsioThreadPool& threadPool() { return *threadPool_; }
    // The engine's own audio output (Qt Multimedia on a thread of its own), handed to every output step.
    QtAudioOutput& audioOutput() { return *audioOutput_; }

    // The tasks every viewer of their kind shares; they live as long as the engine. The export controller
    // takes the export synchroniser and store step, the edge-recording screen its synchroniser, the viewer
    // controller the SVG step.
    const std::shared_ptr<ExportStoreTask>& exportStoreTask() const { return exportStoreTask_; }
    const std::shared_ptr<SvgTask>& svgTask() const { return svgTask_; }
    const std::shared_ptr<TExportSynchronizer>& exportSynchronizer() const { return exportSynchronizer_; }
    const std::shared_ptr<EdgeRecordingImageSynchronizer>& edgeRecordingImageSynchronizer() const
    {
        return edgeRecordingImageSynchronizer_;
    }
    // The status icons of every display step, loaded from the images folder the first time.
    static const StatusIcons& statusIcons(const std::string& imagesDirectory);

    // The own audio output of each new output step; a TWavePlayback on the default sound device when empty.
    std::function<std::unique_ptr<IAudioOutput>()> audioOutputFactory;
    // The clock of each new playback or flashback synchroniser, made from the synchroniser's strand; the
    // system clock with timers on the strand when empty. Tests give one they move by hand.
    std::function<std::shared_ptr<SynchronizerClock>(const std::shared_ptr<core::StrandExecutionContext>&)>
        synchronizerClockFactory;

private:
    // The factory's clock for a new synchroniser's strand; null (the synchroniser's own) without one.
    std::shared_ptr<SynchronizerClock>
    synchronizerClock(const std::shared_ptr<core::StrandExecutionContext>& strand) const;

    std::unique_ptr<core::AsioThreadPool> threadPool_;
    // The thread of the playback synchronisers' strands, made with the first of them.
    std::unique_ptr<core::AsioWorker> synchronizerWorker_;
    std::unique_ptr<QtAudioOutput> audioOutput_;
    // Made with the engine, each on a strand of its own without limit; the edge synchroniser has none and
    // runs on the thread that runs the picture.
    std::shared_ptr<ExportStoreTask> exportStoreTask_;
    std::shared_ptr<SvgTask> svgTask_;
    std::shared_ptr<TExportSynchronizer> exportSynchronizer_;
    std::shared_ptr<EdgeRecordingImageSynchronizer> edgeRecordingImageSynchronizer_;
    // The one lens and perspective corrector of every display step, so that a camera keeps its maps when
    // its picture moves between the live and the recorded chain.
    std::shared_ptr<FrameLensCorrector> lensCorrector_;
    // The one on-screen-message renderer of every display step, with the message texts it has parsed.
    std::shared_ptr<OsmRenderer> osmRenderer_;
    ClientEnvironment* environment_ = nullptr;  // Not owned.
    bool audioEnabled_ = false;
    std::string operatorName_;
    // UI thread only.
    std::unordered_map<int32_t, std::shared_ptr<TPlaybackSynchronizer>> playbackSynchronizers_;
    // The replays of the flashback viewers, so that a later operator name reaches them too. UI thread.
    std::vector<std::weak_ptr<TFlashbackSynchronizer>> flashbackSynchronizers_;
};

}  // namespace vms_common::kova_core_client
