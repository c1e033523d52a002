// ExportPlanner: the video export dialog while it is open. It proposes the record's range (ten minutes
// around the position, or the trackbar's markers), asks the servers for the size of the chosen range and
// for the recorded range, sums their answers, and shows the destination's medium and free space.
//
//   ExportPlanner plan(context, [&]() -> TfoVideoExportDlg& { return dialog; });
//   plan.propose(data, serverId, deviceId, allDevices, suffix);   // the dialog's fields
//   plan.addExportDataSize(serverId);                             // message 14: its share of the size
//
// The export's range and destination belong to the controller: proposed here, then read by the run. UI
// thread only.
#pragma once

#include "client/export/controller/export_part_interfaces.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TfoVideoExportDlg;
struct ExportVideoData;

namespace kova {
class TDateTime;
}
namespace vms_common::kova_core_client {
class IStorageExport;
class TDeviceSettingsList;
class TExportSynchronizer;
}  // namespace vms_common::kova_core_client

class ExportPlanner : public IExportSizes {
public:
    // Display type of the viewers that feed a video export.
    static constexpr int32_t videoExportDisplayType = 13;
    // Five minutes in days: half the proposed range.
    static constexpr double proposalHalfRange = 0.003472222222222222;

    // What the controller holds and the planner reads or changes.
    struct Context {
        vms_common::kova_core_client::IStorageExport* storageExport;  // Not owned; may be null.
        const std::shared_ptr<vms_common::kova_core_client::TExportSynchronizer>& synchronizer;
        // The export's range (UTC days): proposed here, then the run's.
        double& exportStart;
        double& exportEnd;
        // Where the run writes; the free-space question may choose another.
        std::string& destination;
        // The controller's hooks (each may be empty).
        const std::function<bool(const QString& text)>& askQuestion;
        const std::function<std::string(const std::string& start)>& chooseFolder;
    };
    // The video export dialog, made at its first use.
    using Dialog = std::function<TfoVideoExportDlg&()>;

    ExportPlanner(Context context, Dialog dialog);

    // Where the destination check reads the mount table and the block devices' marks; by default (empty)
    // this process's own.
    void setVolumeSources(const std::string& mountInfoPath, const std::string& sysfsRoot);
    // Fills the dialog for the record: its range proposed around the position (both comparisons strict: a
    // position within five minutes of an end proposes that end), the markers when both are set, the
    // devices preselected, the destination checked.
    void propose(const ExportVideoData& data, uint64_t serverId, int32_t deviceId, bool allDevices,
                 const std::string& nameSuffix);
    // The next proposal keeps the dialog's export list and comment, so that the operator retries an export
    // that failed without choosing the cameras and writing the comment again.
    void keepChoicesForRetry() { keepChoices_ = true; }
    // The destination's medium and free space, into the dialog; a path that is no destination on this
    // machine leaves what the dialog showed.
    void checkExportPath(const std::string& path);
    // Whether the destination has room; when not, the operator may choose another folder (asked again
    // until there is room or the operator declines).
    bool checkFreeSpace(uint64_t bytesNeeded);
    // The devices whose export viewers answer the size and range requests.
    void setExportDevices(const vms_common::kova_core_client::TDeviceSettingsList& devices);

    // The dialog's range changed, its trackbar box was ticked (fillMarkers) or reset, or it asked for the
    // whole recorded range.
    void rangeChanged();
    void useTrackbarTimeChanged(bool fillMarkers);
    void getFullRange();
    // Message 14: a server's share of the size (a repeated answer replaces its share); message 15: the
    // player's store's size; message 16: a server's recorded range, widening the dialog's.
    void addExportDataSize(uint64_t serverId) override;
    void setExportDataSize(uint64_t bytes) override;
    void addExportRange(uint64_t serverId) override;

    uint64_t expectedDataSize() const { return expectedDataSize_; }
    uint64_t diskFreeBytes() const { return diskFreeBytes_; }
    uint64_t diskTotalBytes() const { return diskTotalBytes_; }
    const std::string& mediumType() const { return mediumType_; }

private:
    void requestDataSize(const kova::TDateTime& start, const kova::TDateTime& end);
    void clearDataSize();
    void sumDataSize();

    Context context_;
    Dialog dialog_;
    double rangeStart_ = 0;
    double rangeEnd_ = 0;
    double markerStart_ = 0;
    double markerEnd_ = 0;
    uint64_t expectedDataSize_ = 0;
    // The sizes the servers reported for the current range, by server.
    std::map<uint64_t, uint64_t> serverDataSizes_;
    uint64_t diskTotalBytes_ = 0;
    uint64_t diskFreeBytes_ = 0;
    std::string mediumType_;
    std::string mountInfoPath_;
    std::string sysfsRoot_;
    bool keepChoices_ = false;
};
