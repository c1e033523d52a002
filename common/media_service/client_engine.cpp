#include "common/media_service/client_engine.h"

#include "common/base/text/text_conversions.h"
#include "common/client_audio/audio_outputs.h"
#include "common/client_audio/qt_audio_output.h"
#include "common/media_engine/blur_task.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/engine_texts.h"
#include "common/media_engine/frame_lens_corrector.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_engine/osm_renderer.h"
#include "common/media_engine/svg_task.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/recorded_video/export/edge_recording_image_synchronizer.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/playback/flashback_synchronizer.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "common/system/logger/logger.h"
#include "common/translator/translator.h"

#include <boost/asio/io_context.hpp>

namespace vms_common::kova_core_client {

namespace {

constexpr int32_t engineVideoExportType = 13;
constexpr int32_t engineImageExportType = 14;
constexpr int32_t engineEdgeRecordingType = 32;
constexpr int32_t engineOverlayType = 17;

}  // namespace

ClientEngine::ClientEngine(uint64_t threadCount)
    : threadPool_(std::make_unique<core::AsioThreadPool>(threadCount, "Engine",
                                                         core::AsioThreadPool::WakeOrder::MostRecentFirst)),
      audioOutput_(std::make_unique<QtAudioOutput>()), lensCorrector_(std::make_shared<FrameLensCorrector>()),
      osmRenderer_(std::make_shared<OsmRenderer>())
{
    auto unlimitedStrand = [this] {
        return std::make_shared<core::StrandExecutionContext>(threadPool_->ioContext(),
                                                              core::StrandExecutionContext::noLimit);
    };
    exportStoreTask_ = std::make_shared<ExportStoreTask>(unlimitedStrand());
    svgTask_ = std::make_shared<SvgTask>(unlimitedStrand());
    exportSynchronizer_ = std::make_shared<TExportSynchronizer>(unlimitedStrand());
    // An export is finished once its pictures are on disk, and a failed write ends it.
    exportSynchronizer_->setStoreStep(exportStoreTask_);
    std::weak_ptr<TExportSynchronizer> synchronizer = exportSynchronizer_;
    exportStoreTask_->onFailed = [synchronizer](const std::string& error) {
        if (std::shared_ptr<TExportSynchronizer> alive = synchronizer.lock()) {
            alive->abortExport(error);
        }
    };
    edgeRecordingImageSynchronizer_ = std::make_shared<EdgeRecordingImageSynchronizer>();
}

ClientEngine::~ClientEngine()
{
    edgeRecordingImageSynchronizer_.reset();
    exportSynchronizer_.reset();
    playbackSynchronizers_.clear();
    svgTask_.reset();
    exportStoreTask_.reset();
    // Output steps still alive only hold a pointer they never write through.
    audioOutput_.reset();
    // The synchronisers' steps hand their pictures on to the pool's strands: their thread ends first.
    synchronizerWorker_.reset();
    // Last: lets queued work run out and joins the threads.
    threadPool_.reset();
}

std::shared_ptr<SynchronizerClock>
ClientEngine::synchronizerClock(const std::shared_ptr<core::StrandExecutionContext>& strand) const
{
    return synchronizerClockFactory ? synchronizerClockFactory(strand) : nullptr;
}

std::shared_ptr<TPlaybackSynchronizer> ClientEngine::getPlaybackSynchronizer(int32_t playbackGroup)
{
    std::shared_ptr<TPlaybackSynchronizer>& synchronizer = playbackSynchronizers_[playbackGroup];
    if (!synchronizer) {
        // The synchroniser's step runs on the thread that received the answer and asks for the next picture
        // there; its timers and the pictures whose handling waits for the viewer's pool go to this strand. On
        // the pool they would wait behind the decoding and rendering of the pictures before them.
        if (!synchronizerWorker_) {
            synchronizerWorker_ = std::make_unique<core::AsioWorker>("Playback");
        }
        auto strand = std::make_shared<core::StrandExecutionContext>(synchronizerWorker_->ioContext(),
                                                                     core::StrandExecutionContext::noLimit);
        synchronizer = std::make_shared<TPlaybackSynchronizer>(strand, synchronizerClock(strand));
        synchronizer->setUserName(operatorName_);
    }
    return synchronizer;
}

void ClientEngine::setOperatorName(const std::string& name)
{
    operatorName_ = name;
    for (const auto& [group, synchronizer] : playbackSynchronizers_) {
        synchronizer->setUserName(name);
    }
    std::vector<std::weak_ptr<TFlashbackSynchronizer>> alive;
    for (const std::weak_ptr<TFlashbackSynchronizer>& weak : flashbackSynchronizers_) {
        if (const std::shared_ptr<TFlashbackSynchronizer> flashback = weak.lock()) {
            flashback->setUserName(name);
            alive.push_back(weak);
        }
    }
    flashbackSynchronizers_ = std::move(alive);
}

std::shared_ptr<TPlaybackSynchronizer> ClientEngine::findPlaybackSynchronizer(int32_t playbackGroup)
{
    auto found = playbackSynchronizers_.find(playbackGroup);
    return found != playbackSynchronizers_.end() ? found->second : nullptr;
}

void ClientEngine::createTasks(TDeviceViewer* viewer, IServerRequestService* requestService)
{
    if (viewer == nullptr || !viewer->engine()) {
        return;
    }
    const int32_t displayType = viewer->displayType();
    std::shared_ptr<MediaOutputTask> output = buildChain(*viewer->engine(), displayType, viewer->liftPrivacyMask);
    if (displayType == engineVideoExportType || displayType == engineImageExportType) {
        if (requestService != nullptr) {
            exportSynchronizer_->addExportDevice(*viewer,
                                                 displayType == engineVideoExportType
                                                     ? TExportSynchronizer::videoExportStream
                                                     : TExportSynchronizer::imageExportStream,
                                                 *requestService);
        }
        viewer->preparePool();
        return;
    }
    if (displayType == engineEdgeRecordingType) {
        if (requestService != nullptr) {
            edgeRecordingImageSynchronizer_->addEdgeDevice(*viewer, EdgeRecordingImageSynchronizer::edgeRecordingStream,
                                                           *requestService);
        }
        return;
    }
    if (!output) {
        return;
    }
    // The synchroniser leads the chain, behind the SVG step on overlay viewers.
    const ViewerTaskList tasks = viewer->engine()->tasks();
    const size_t lead = displayType == engineOverlayType ? 1 : 0;
    if (requestService != nullptr && tasks.size() > lead) {
        if (auto flashback = std::dynamic_pointer_cast<TFlashbackSynchronizer>(tasks[lead])) {
            flashback->addFlashbackDevice(viewer, *requestService);
            viewer->engine()->setFlashbackSynchronizer(flashback);
        } else if (auto playback = std::dynamic_pointer_cast<TPlaybackSynchronizer>(tasks[lead])) {
            playback->addDeviceSync(viewer, *requestService);
        }
    }
    std::weak_ptr<MediaOutputTask> weak = output;
    viewer->setRefreshCallback([weak] {
        if (std::shared_ptr<MediaOutputTask> task = weak.lock()) {
            task->refresh();
        }
    });
    viewer->setLastImageCallback(
        [weak](kova_core::TDatabaseImage* image, bool& halfHeight, bool& interlaced, math::RectFloat* cropRect) {
            if (std::shared_ptr<MediaOutputTask> task = weak.lock()) {
                task->captureLastImage(image, halfHeight, interlaced, cropRect);
            }
        });
}

std::shared_ptr<MediaOutputTask> ClientEngine::buildChain(DeviceViewerEngine& engine, int32_t displayType,
                                                          bool liftPrivacyMask)
{
    if (displayType == engineVideoExportType || displayType == engineImageExportType) {
        engine.setTasks({exportSynchronizer_, exportStoreTask_});
        return {};
    }
    if (displayType == engineEdgeRecordingType) {
        engine.setTasks({edgeRecordingImageSynchronizer_});
        return {};
    }
    if (displayType == 1) {
        std::shared_ptr<MediaOutputTask> output =
            createMediaOutputTask(engine, core::StrandExecutionContext::noLimit, liftPrivacyMask);
        // A refresh renders the kept frame again from the display step.
        output->displayStep = 2;
        engine.setTasks({createDecodeTask(liveStepLimit), createBlurTask(), createDisplayTask(liveStepLimit), output});
        return output;
    }
    std::shared_ptr<ViewerTask> synchronizer;
    if (displayType == 12) {
        auto strand = std::make_shared<core::StrandExecutionContext>(threadPool_->ioContext(),
                                                                     core::StrandExecutionContext::noLimit);
        auto flashback = std::make_shared<TFlashbackSynchronizer>(strand, synchronizerClock(strand));
        flashback->setUserName(operatorName_);
        flashbackSynchronizers_.erase(std::remove_if(flashbackSynchronizers_.begin(), flashbackSynchronizers_.end(),
                                                     [](const auto& weak) { return weak.expired(); }),
                                      flashbackSynchronizers_.end());
        flashbackSynchronizers_.push_back(flashback);
        synchronizer = flashback;
    } else {
        synchronizer = getPlaybackSynchronizer(engine.playbackGroup());
    }
    std::shared_ptr<MediaOutputTask> output = createMediaOutputTask(engine, recordedOutputLimit, liftPrivacyMask);
    // A refresh renders the kept frame again from the display step.
    if (displayType == engineOverlayType) {
        // The found-event panels: the chosen overlay is put on the picture before the group's synchroniser.
        output->displayStep = 3;
        engine.setTasks(
            {svgTask_, synchronizer, createDecodeTask(liveStepLimit), createDisplayTask(recordedDisplayLimit), output});
        return output;
    }
    output->displayStep = 2;
    engine.setTasks({synchronizer, createDecodeTask(liveStepLimit), createDisplayTask(recordedDisplayLimit), output});
    return output;
}

std::shared_ptr<DecodeTask> ClientEngine::createDecodeTask(uint64_t limit)
{
    return std::make_shared<DecodeTask>(
        std::make_shared<core::StrandExecutionContext>(threadPool_->ioContext(), limit));
}

std::shared_ptr<BlurTask> ClientEngine::createBlurTask()
{
    return std::make_shared<BlurTask>(
        std::make_shared<core::StrandExecutionContext>(threadPool_->ioContext(), liveStepLimit));
}

const StatusIcons& ClientEngine::statusIcons(const std::string& imagesDirectory)
{
    // Made once, also when many display steps are built at the same moment; read-only afterwards.
    static StatusIcons icons;
    static std::once_flag loaded;
    std::call_once(loaded, [&] { icons.load(imagesDirectory); });
    return icons;
}

std::shared_ptr<DisplayTask> ClientEngine::createDisplayTask(uint64_t limit)
{
    const StatusIcons& icons =
        statusIcons(environment_ != nullptr ? environment_->directories.imagesDirectory : std::string());
    auto task =
        std::make_shared<DisplayTask>(std::make_shared<core::StrandExecutionContext>(threadPool_->ioContext(), limit),
                                      &icons, std::make_unique<ryx::Translator>());
    task->corrector = lensCorrector_;
    task->osmRenderer = osmRenderer_;
    if (environment_ != nullptr) {
        task->highlightColor = kova::strToIntDef(environment_->options.getString(ClientOption::HighlightColor), 0);
        task->deviceLatencyInterval = environment_->options.getInt(ClientOption::DeviceLatencyInterval);
    }
    return task;
}

std::shared_ptr<MediaOutputTask> ClientEngine::createMediaOutputTask(DeviceViewerEngine& engine, uint64_t limit,
                                                                     bool liftPrivacyMask)
{
    const bool debugOutput = environment_ != nullptr && environment_->options.getBool(ClientOption::MediaOutputDebug);
    auto task = std::make_shared<MediaOutputTask>(
        std::make_shared<core::StrandExecutionContext>(threadPool_->ioContext(), limit), audioOutput_.get(),
        debugOutput, audioOutputFactory ? audioOutputFactory() : nullptr);
    task->audioEnabled.store(audioEnabled_);
    task->liftPrivacyMask = liftPrivacyMask;
    task->multipleCameraAudio = environment_ != nullptr &&
                                environment_->options.getBool(ClientOption::MultipleCameraAudio) &&
                                !environment_->setupMode;
    task->audioSwitches = engine.audioSwitches();
    std::weak_ptr<MediaOutputTask> weak = task;
    engine.setStopCallback([weak] {
        if (std::shared_ptr<MediaOutputTask> output = weak.lock()) {
            output->stop();
        }
    });
    engine.setStartCallback([weak] {
        if (std::shared_ptr<MediaOutputTask> output = weak.lock()) {
            output->start();
        }
    });
    return task;
}

}  // namespace vms_common::kova_core_client
