#include "client/app/live_export_ctrl.h"

#include "client/app/person_list_holder.h"
#include "client/export/clips/clip_config_connections.h"
#include "client/export/clips/clip_export_run.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/video/export_format.h"
#include "client/export/video/video_export_dialog.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/base/xml/xml_document.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/osm/osm_model.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <utility>

namespace {

// Object code of a function run on the UI thread.
constexpr int kLiveExportRunFunction = 112;

}  // namespace

const ryx::mvc::Model<OSMModel>& LiveExportLayouts::onScreenMessageStyles() const
{
    return layouts_ != nullptr && layouts_->hooks().osmCtrl ? layouts_->hooks().osmCtrl->model : noStyles_;
}

std::string LiveExportLayouts::onScreenMessageText(const std::string& osmId) const
{
    if (layouts_ == nullptr || !layouts_->hooks().osmCtrl || osmId.empty() ||
        !layouts_->hooks().osmCtrl->findStyle(osmId)) {
        return {};
    }
    PugiXmlDocument document;
    writeOsmXml(layouts_->hooks().osmCtrl->model, document, osmId);
    return document.toString();
}

void LiveExportLayouts::setExportDialogOpen(bool open)
{
    if (layouts_ != nullptr) {
        layouts_->setExportDialogOpen(open);
    }
}

bool LiveExportLayouts::selectedPanelView(float& pan, float& tilt, float& zoom) const
{
    const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = selected_.lock();
    if (!viewer) {
        return false;
    }
    vms_common::kova_core_client::TDisplayContextList& contexts = viewer->displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    // A selected viewer is shown by one panel: its context is the panel's picture.
    if (contexts.begin() == contexts.end()) {
        return false;
    }
    const vms_common::kova_core_client::TDisplayContextItem* item = *contexts.begin();
    kova::TReadLocker itemReader(*item->lock);
    pan = static_cast<float>(item->panX);
    tilt = static_cast<float>(item->panY);
    zoom = static_cast<float>(item->zoom);
    return true;
}

LiveExportCtrl::LiveExportCtrl(vms_common::kova_core_client::IStorageExport* storageExport,
                               const std::string& rootFolder, const std::string& playerFolder)
    : exports_(storageExport), clips_(std::make_unique<ClipExportRun>(exports_))
{
    exports_.run().bundle().setFolders(rootFolder, playerFolder);
    exports_.startClipExport = [this] { clips_->startFromDialog(); };
    exports_.clipServerDropped = [this](uint64_t serverId) { clips_->serverDropped(serverId); };
    showEndBox = exports_.showInformation;
    showFailureBox = exports_.showFailure;
    // Each box of a run's end opens after the call that ended the run returned; without a UI thread to
    // post to, it opens there.
    auto posted = [this](std::function<void(const QString&)> LiveExportCtrl::*box, const char* what) {
        return [this, box, what](const QString& text) {
            std::weak_ptr<char> alive = alive_;
            auto show = std::make_shared<std::function<void()>>([this, alive, text, box, what] {
                if (!alive.expired() && this->*box) {
                    vms_common::logger::guardedCall(what, [&] { (this->*box)(text); });
                }
            });
            if (!postObject(kLiveExportRunFunction, show)) {
                (*show)();
            }
        };
    };
    exports_.showInformation = posted(&LiveExportCtrl::showEndBox, "LiveExportCtrl::showEndBox");
    exports_.showFailure = posted(&LiveExportCtrl::showFailureBox, "LiveExportCtrl::showFailureBox");
}

LiveExportCtrl::~LiveExportCtrl()
{
    exports_.startClipExport = nullptr;
    exports_.clipServerDropped = nullptr;
    clips_.reset();
}

void LiveExportCtrl::setPersonList(PersonListHolder* persons)
{
    if (persons == nullptr) {
        exports_.setPersonList(nullptr);
        return;
    }
    exports_.setPersonList([persons] { return persons->sortedByReference(); });
}

void LiveExportCtrl::setPlaybacks(std::array<TCtrlPlayback, 2>* playbacks)
{
    // The still pictures move the first playback to their moment; the video export takes its range from
    // the request.
    if (playbacks == nullptr) {
        exports_.movePlayback = nullptr;
        return;
    }
    exports_.movePlayback = [playbacks](const kova::TDateTime& time) { (*playbacks)[0].setPlaybackDateTime(time, ""); };
}

void LiveExportCtrl::setLayoutController(TCtrlLayout* layouts)
{
    layouts_.setLayouts(layouts);
    exports_.setLayoutController(layouts != nullptr ? &layouts_ : nullptr);
}

void LiveExportCtrl::setSettings(const vms_common::kova_core_client::OperatorRights& settings)
{
    rights_ = settings;
    exports_.setUserSettings(rights_, operatorName_);
}

void LiveExportCtrl::setOperatorName(const std::string& name)
{
    operatorName_ = name;
    exports_.setUserSettings(rights_, operatorName_);
}

void LiveExportCtrl::setViewerSelection(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)
{
    layouts_.setSelectedViewer(viewer);
    exports_.setSelectedViewer(viewer);
}

bool LiveExportCtrl::confirmClipsRunning()
{
    // Only a clip export holds the program open ("Export Clips in progress"); a native run is not asked here.
    ExportRun& run = exports_.run();
    return run.running() && run.format() == ExportFormat::Clip && run.isExportRunning();
}

std::unique_ptr<vms_common::kova_core_client::IClipConfigConnections>
makeClipConnections(vms_common::kova_core_client::TKovaServerList* servers)
{
    return std::make_unique<ClipConfigServerConnections>(
        [servers](uint64_t serverId) -> vms_common::kova_core::event_clip::IEventClips* {
            if (servers == nullptr) {
                return nullptr;
            }
            kova::TReadLocker reader(*servers->lock);
            vms_common::kova_core_client::TKovaServer* server = servers->FindById(serverId);
            return server != nullptr ? &EventClipsOf(*server) : nullptr;
        });
}

std::function<std::unique_ptr<TCtrlExport>(vms_common::kova_core_client::IStorageExport* storageExport)>
liveExportCtrlMaker(const std::string& rootFolder, const std::string& playerFolder)
{
    return [rootFolder, playerFolder](vms_common::kova_core_client::IStorageExport* storageExport) {
        return std::make_unique<LiveExportCtrl>(storageExport, rootFolder, playerFolder);
    };
}
