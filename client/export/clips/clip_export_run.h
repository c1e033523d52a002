// ClipExportRun: the clip export of the export controller. Every chosen device becomes one clip record of
// the event clips' controller (registry kind 12), whose backend asks the servers to cut the clips. This
// object follows that controller's models: once no clip is pending or busy it checks the free space for
// all of them (once per run), makes the clip folder and downloads the finished clips; each downloaded
// clip's files move into the folder under their clip names; when every clip is complete it reports the
// failed and deleted ones and removes the records (deleting the clips on their servers unless a server
// stopped answering or deleted the clip itself). Before that report the export controller writes the
// devices' PDF reports into the folder and packs its files when the dialog asked for them.
//
//   ClipExportRun clips(exports);                 // connects to the clip controller's models
//   exports.startClipExport = [&] { clips.startFromDialog(); };
//   exports.clipServerDropped = [&](uint64_t id) { clips.serverDropped(id); };
//
// UI thread only.
#pragma once

#include "client/views/config/data_changed_notifier.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CtrlExport;
class QBaseConfigCtrl;
class QModelIndex;

namespace vms_common::config {
class BaseConfig;
class EventClipConfig;
}  // namespace vms_common::config
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class ClipExportRun : public BaseDataChangedNotifier {
    Q_OBJECT

public:
    // What one clip export asks for.
    struct Request {
        double startUtc = 0;
        double endUtc = 0;
        std::string vca;
        std::string osmId;
        bool liftPrivacyMask = false;
        // The folder below which the clip folder is made.
        std::string destination;
        std::string nameSuffix;
        // The end of the run: a PDF report per device ("Add comments"), the folder's files packed.
        bool addComments = false;
        std::string comments;
        std::string reference;
        bool compress = false;
        std::string password;
    };

    // exports: its free-space check and message hooks (not owned, outlives this). clips: the event clips'
    // controller; by default (null) the registry's kind 12.
    explicit ClipExportRun(CtrlExport& exports, QBaseConfigCtrl* clips = nullptr);
    ~ClipExportRun() override;

    // The accepted video export dialog's devices, range, VCA data, overlay and destination.
    void startFromDialog();
    // One clip record per device, in list order, handed to the clip controller (which sends them).
    void start(const vms_common::kova_core_client::TDeviceSettingsList& devices, const Request& request);
    // A server that stopped answering fails its clips that have not failed yet (error -4).
    void serverDropped(uint64_t serverId);

    bool running() const { return running_; }
    // The run's clip folder (ending with "/"); empty before the free-space check passed.
    const std::string& clipFolder() const { return clipFolder_; }
    // The sum of every clip's "fileSize".
    uint64_t clipsTotalSize() const;
    // The report of a device in the clip folder: named after the first clip of that device and server as
    // its clips are (description and local start), ".pdf"; empty without such a clip or a folder.
    std::string reportFileName(int32_t deviceId, uint64_t serverId) const;

protected:
    void onSettingChanged(const QModelIndex& index, const QString& typeName) override;
    void onStatusChanged(const QModelIndex& index, const QString& typeName) override;
    void onRowsChanged() override;

private:
    using Clip = std::shared_ptr<vms_common::config::EventClipConfig>;

    std::vector<Clip> clips() const;
    void clipStatusChanged(const QModelIndex& index);
    void clipDataChanged(const QModelIndex& index);
    void clipCompletionChanged();
    void downloadFinishedClips();
    // Marks the clip failed with the code: progress 100, the code, then status 4 with the views told.
    void failClip(const std::string& uid, int code);
    void setComplete(const std::string& uid);
    void finish();
    void showClipExportResult();
    void removeClips();

    CtrlExport& exports_;
    QBaseConfigCtrl* clips_;  // Not owned.
    Request request_;
    bool running_ = false;
    bool freeSpaceChecked_ = false;
    // The end of a run is reported and its records removed once, however many completions follow.
    bool finishing_ = false;
    std::string clipFolder_;
    // The run's devices in the dialog's order, for their reports: server and device id.
    std::vector<std::pair<uint64_t, int32_t>> devices_;
};
