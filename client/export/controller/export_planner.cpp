// The planning of a video export while its dialog is open. See export_planner.h.
#include "client/export/controller/export_planner.h"

#include "client/export/controller/details/export_shared.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_range_step.h"
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/model/devices/device_settings_list.h"
#include "common/platform/platform_drive_info.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <QObject>

#include <utility>

namespace kcc = vms_common::kova_core_client;

namespace {

std::string plannerMediumText(vexor::platform::DriveMedium medium)
{
    switch (medium) {
    case vexor::platform::DriveMedium::removable:
        return QObject::tr("Removable Media").toStdString();
    case vexor::platform::DriveMedium::network:
        return QObject::tr("Network Location").toStdString();
    case vexor::platform::DriveMedium::optical:
        return QObject::tr("CDROM").toStdString();
    case vexor::platform::DriveMedium::hardDisk:
        return QObject::tr("Harddisk").toStdString();
    case vexor::platform::DriveMedium::unknown:
        break;
    }
    return {};
}

}  // namespace

ExportPlanner::ExportPlanner(Context context, Dialog dialog) : context_(context), dialog_(std::move(dialog))
{
}

void ExportPlanner::setVolumeSources(const std::string& mountInfoPath, const std::string& sysfsRoot)
{
    mountInfoPath_ = mountInfoPath;
    sysfsRoot_ = sysfsRoot;
}

void ExportPlanner::propose(const ExportVideoData& data, uint64_t serverId, int32_t deviceId, bool allDevices,
                            const std::string& nameSuffix)
{
    rangeStart_ = data.rangeStart.value();
    rangeEnd_ = data.rangeEnd.value();
    const double position = data.position.value();
    context_.exportStart = position - proposalHalfRange > rangeStart_ ? position - proposalHalfRange : rangeStart_;
    context_.exportEnd = position + proposalHalfRange < rangeEnd_ ? position + proposalHalfRange : rangeEnd_;

    TfoVideoExportDlg& dialog = dialog_();
    dialog.reset(keepChoices_);
    keepChoices_ = false;
    dialog.destination().setNameSuffix(nameSuffix);
    checkExportPath(dialog.destination().exportPath());
    const bool markers = data.markerStart.value() > 0 && data.markerEnd.value() > 0;
    if (markers) {
        markerStart_ = data.markerStart.value();
        markerEnd_ = data.markerEnd.value();
        dialog.range().setStartTime(markerStart_);
        dialog.range().setEndTime(markerEnd_);
    } else {
        dialog.range().setStartTime(context_.exportStart);
        dialog.range().setEndTime(context_.exportEnd);
    }
    dialog.range().setTrackbarRangeAvailable(markers);
    if (context_.storageExport != nullptr) {
        dialog.devices().setDisplayDevices(context_.storageExport->getDeviceList());
    }
    dialog.devices().preselectDevices(serverId, deviceId, allDevices);
}

void ExportPlanner::checkExportPath(const std::string& path)
{
    vexor::platform::DriveInfo drive;
    const int found = mountInfoPath_.empty()
                          ? vexor::platform::driveInfo(path, drive)
                          : vexor::platform::driveInfo(path, kova::readFileToString(mountInfoPath_), sysfsRoot_, drive);
    if (path.empty() || found != 0) {
        return;
    }
    TfoVideoExportDlg& dialog = dialog_();
    dialog.destination().showWarning(false);
    if (drive.medium == vexor::platform::DriveMedium::optical) {
        diskTotalBytes_ = 0;
        diskFreeBytes_ = 0;
        dialog.destination().showWarning(true);
    } else {
        diskTotalBytes_ = drive.totalBytes;
        diskFreeBytes_ = drive.availableBytes;
    }
    mediumType_ = plannerMediumText(drive.medium);
    dialog.destination().setMediumType(mediumType_);
    dialog.destination().setFreeSpace(diskFreeBytes_);
}

bool ExportPlanner::checkFreeSpace(uint64_t bytesNeeded)
{
    while (diskFreeBytes_ < bytesNeeded) {
        export_details::exportLog().infof("Not enough space available. free space: %llu, Space needed: %llu",
                                          static_cast<unsigned long long>(diskFreeBytes_),
                                          static_cast<unsigned long long>(bytesNeeded));
        if (!context_.askQuestion ||
            !context_.askQuestion(
                QObject::tr("You don't have enough space. \nDo you want to choose another file location?"))) {
            return false;
        }
        context_.destination = context_.chooseFolder ? context_.chooseFolder(kova::GetSpecialFolder(5)) : std::string();
        checkExportPath(context_.destination);
    }
    return true;
}

void ExportPlanner::setExportDevices(const kcc::TDeviceSettingsList& devices)
{
    if (context_.storageExport == nullptr) {
        return;
    }
    context_.storageExport->removeExportDevices(videoExportDisplayType);
    if (context_.synchronizer) {
        context_.synchronizer->ClearDeviceSynchronizers();
    }
    context_.storageExport->addExportDevices(devices, videoExportDisplayType);
}

void ExportPlanner::requestDataSize(const kova::TDateTime& start, const kova::TDateTime& end)
{
    const kcc::TDeviceSettingsList& devices = dialog_().devices().exportedDevices();
    if (devices.isEmpty() || start.value() == 0 || end.value() == 0 || start > end || end > kova::TDateTime::nowUtc() ||
        context_.storageExport == nullptr) {
        return;
    }
    setExportDevices(devices);
    context_.storageExport->requestExportDataSize(start, end);
}

void ExportPlanner::clearDataSize()
{
    expectedDataSize_ = 0;
    serverDataSizes_.clear();
    dialog_().destination().setDataSize(0);
}

void ExportPlanner::rangeChanged()
{
    clearDataSize();
    TfoVideoExportDlg& dialog = dialog_();
    requestDataSize(dialog.range().startTime(), dialog.range().endTime());
}

void ExportPlanner::useTrackbarTimeChanged(bool fillMarkers)
{
    clearDataSize();
    TfoVideoExportDlg& dialog = dialog_();
    if (dialog.range().isUseTrackbarChecked()) {
        if (fillMarkers && markerStart_ == 0) {
            markerStart_ = rangeStart_;
        }
        if (fillMarkers && markerEnd_ == 0) {
            markerEnd_ = rangeEnd_;
        }
        dialog.range().setStartTime(markerStart_);
        dialog.range().setEndTime(markerEnd_);
        dialog.range().setTrackbarRangeAvailable(true);
        requestDataSize(markerStart_, markerEnd_);
    } else {
        dialog.range().setStartTime(context_.exportStart);
        dialog.range().setEndTime(context_.exportEnd);
        requestDataSize(context_.exportStart, context_.exportEnd);
    }
}

void ExportPlanner::getFullRange()
{
    clearDataSize();
    rangeStart_ = kova::TDateTime::nowUtc().value();
    rangeEnd_ = 0;
    if (context_.storageExport == nullptr) {
        return;
    }
    setExportDevices(dialog_().devices().exportedDevices());
    context_.storageExport->requestExportRange();
}

void ExportPlanner::sumDataSize()
{
    expectedDataSize_ = 0;
    for (const auto& [server, bytes] : serverDataSizes_) {
        expectedDataSize_ += bytes;
    }
    dialog_().destination().setDataSize(expectedDataSize_);
}

void ExportPlanner::addExportDataSize(uint64_t serverId)
{
    if (context_.storageExport == nullptr) {
        return;
    }
    // A server that answers again (quick range changes) replaces its own share.
    serverDataSizes_[serverId] = context_.storageExport->getExportDataSize(serverId);
    sumDataSize();
}

void ExportPlanner::setExportDataSize(uint64_t bytes)
{
    serverDataSizes_.clear();
    serverDataSizes_[0] = bytes;
    sumDataSize();
}

void ExportPlanner::addExportRange(uint64_t serverId)
{
    if (context_.storageExport == nullptr) {
        return;
    }
    const double start = context_.storageExport->getExportRangeStart(serverId).value();
    const double end = context_.storageExport->getExportRangeEnd(serverId).value();
    if (start < rangeStart_) {
        rangeStart_ = start;
    }
    if (end > rangeEnd_) {
        rangeEnd_ = end;
    }
    TfoVideoExportDlg& dialog = dialog_();
    dialog.range().setStartTime(rangeStart_);
    dialog.range().setEndTime(rangeEnd_);
    requestDataSize(rangeStart_, rangeEnd_);
}
