/*
 * Runs a clip export from the request to the removal of its records, driven by changes in the clip
 * controller rather than by a loop of its own. start() adds one record per device;
 * clipStatusChanged() waits until no clip is pending or busy, then makes the folder and starts the
 * downloads; clipDataChanged() moves a clip's files and marks it complete. Once all are complete,
 * finish() hands over to the report and archive stage, whose callback shows the failures and
 * removes the clips. The flags freeSpaceChecked_ and finishing_ keep the middle and last stages
 * from running twice in one export.
 */
#include "client/export/clips/clip_export_run.h"

#include "client/config/clip_records.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/event_clip_config_ctrl.h"
#include "client/export/clips/clip_files.h"
#include "client/export/controller/export_controller.h"
#include "client/export/video/video_export_comment_step.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/export/video/video_export_range_step.h"
#include "common/base/files/file_paths.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace clips = vms_common::kova_core::event_clip;
using vms_common::config::EventClipConfig;

namespace {

// A clip is settled from 2 upwards. 3, 4 and 5 end it with nothing to download, and 4 is also what
// ClipConfigServerConnections writes when a request times out.
constexpr int kStatusPending = 0;
constexpr int kStatusBusy = 1;
constexpr int kStatusFinished = 2;
constexpr int kStatusDeleted = 3;
constexpr int kStatusFailed = 4;
constexpr int kStatusAborted = 5;
constexpr int kResultFileNotFound = -2;

vms_common::logger::Logger& clipRunLog()
{
    return vms_common::logger::Logger::instance();
}

// The elements of a comma list: none for an empty text, none after a last comma, an empty one between two.
std::vector<std::string> clipFileList(const std::string& text)
{
    std::vector<std::string> files;
    size_t begin = 0;
    // With "a,,b" begin goes 0, 2, 3 and the list becomes "a", "" and "b"; the empty element
    // stays, so that clipDataChanged() can tell that a part is absent.
    while (begin < text.size()) {
        const size_t comma = text.find(',', begin);
        if (comma == std::string::npos) {
            files.push_back(text.substr(begin));
            break;
        }
        files.push_back(text.substr(begin, comma - begin));
        begin = comma + 1;
    }
    return files;
}

// A device's name as its clips' description: without < > : " / \ « » ? * |.
std::string clipDescription(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // strchr() also finds the zero that ends its set, so a zero byte is kept out of the test;
        // otherwise it would count as forbidden. "Gate: 2/3" becomes "Gate 23".
        if (byte != 0 && std::strchr("<>:\"/\\?*|", name[i]) != nullptr) {
            continue;
        }
        // In UTF-8 the two quotes are C2 AB and C2 BB. Both bytes have to go, as one left alone
        // would be invalid text; C2 before any other byte is an ordinary character and stays.
        if (byte == 0xC2 && i + 1 < name.size() &&
            (static_cast<unsigned char>(name[i + 1]) == 0xAB || static_cast<unsigned char>(name[i + 1]) == 0xBB)) {
            ++i;
            continue;
        }
        out.push_back(name[i]);
    }
    return out;
}

// The English text itself is the key, looked up in the context "Clip"; without a translation Qt
// returns it unchanged.
QString clipRunTr(const char* text)
{
    return QCoreApplication::translate("Clip", text);
}

}  // namespace

ClipExportRun::ClipExportRun(CtrlExport& exports, QBaseConfigCtrl* clips)
    : exports_(exports), clips_(clips != nullptr ? clips : ConfigCtrlRegistry::instance().controller(12))
{
    connectConfigCtrl(12);
}

ClipExportRun::~ClipExportRun() = default;

void ClipExportRun::startFromDialog()
{
    TfoVideoExportDlg& dialog = exports_.videoExportDialog();
    Request request;
    request.startUtc = dialog.range().startTime().value();
    request.endUtc = dialog.range().endTime().value();
    request.vca = dialog.format().vcaData();
    request.osmId = dialog.format().osmId();
    request.liftPrivacyMask = dialog.format().liftPrivacyMask();
    // Kept without a final delimiter because clipStatusChanged() puts its own "/" after it.
    request.destination = kova::ExcludeTrailingPathDelimiter(dialog.destination().exportPath());
    request.addComments = dialog.comment().isAddCommentsChecked();
    request.comments = dialog.comment().comments();
    request.reference = dialog.destination().personExportReference();
    request.compress = dialog.destination().isCompressedFolder();
    request.password = dialog.destination().password();
    start(dialog.devices().exportedDevices(), request);
}

void ClipExportRun::start(const vms_common::kova_core_client::TDeviceSettingsList& devices, const Request& request)
{
    if (clips_ == nullptr) {
        return;
    }
    // All state is reset before addConfigs(), since the changes that call causes may come straight
    // back into this object. A clipFolder_ left from the previous run would let clipDataChanged()
    // move files into the old folder.
    request_ = request;
    running_ = true;
    exports_.run().setClipExportRunning(true);
    freeSpaceChecked_ = false;
    finishing_ = false;
    clipFolder_.clear();
    devices_.clear();
    exports_.planner().checkExportPath(request_.destination);
    std::vector<QBaseConfigCtrl::Record> records;
    for (int32_t i = 0; i < devices.count(); ++i) {
        const vms_common::kova_core::TDeviceSettings* device = devices.get(i);
        // The pairs are remembered apart from the records, so finish() has its list of devices
        // even when a clip is gone by then.
        devices_.emplace_back(device->serverId, device->id->getInteger());
        auto clip = std::make_shared<EventClipConfig>();
        clip->serverId.value = device->serverId;
        clip->deviceId.value = device->id->getInteger();
        // The description is later passed to clipFileName() and clipReportFileName(), so
        // characters that do not belong in a file name are taken out before the record is added.
        clip->description.value = clipDescription(device->getDisplayName());
        // The range is UTC already.
        clip->startDate.value = request_.startUtc;
        clip->endDate.value = request_.endUtc;
        clip->vca.value = request_.vca;
        clip->osmId.value = request_.osmId;
        clip->liftPrivacyMask.value = request_.liftPrivacyMask;
        clip->storageLocation.value = request_.destination;
        records.push_back(clip);
    }
    clips_->addConfigs(records);
}

// Returns a new list that shares the records with the controller. Callers can therefore change or
// remove clips while they loop over it without upsetting the iteration.
std::vector<ClipExportRun::Clip> ClipExportRun::clips() const
{
    std::vector<Clip> found;
    if (clips_ == nullptr) {
        return found;
    }
    for (const QBaseConfigCtrl::Record& item : clips_->items(false)) {
        if (auto clip = std::dynamic_pointer_cast<EventClipConfig>(item)) {
            found.push_back(clip);
        }
    }
    return found;
}

uint64_t ClipExportRun::clipsTotalSize() const
{
    uint64_t total = 0;
    for (const Clip& clip : clips()) {
        total += clip->fileSize.value;
    }
    return total;
}

// Follows the clip records, which items(false) lists; onStatusChanged() follows the separate
// status records of items(true), where "complete" is kept.
void ClipExportRun::onSettingChanged(const QModelIndex& index, const QString& typeName)
{
    (void)typeName;
    if (isColumn(index, QStringLiteral("status"))) {
        clipStatusChanged(index);
    } else if (isColumn(index, QStringLiteral("tempFilePaths"))) {
        clipDataChanged(index);
    }
}

void ClipExportRun::onStatusChanged(const QModelIndex& index, const QString& typeName)
{
    (void)typeName;
    if (isColumn(index, QStringLiteral("complete"))) {
        clipCompletionChanged();
    }
}

// The run ends here, when the last record has gone, and not in finish(). This also covers a
// refused free-space check, which just removes the clips.
void ClipExportRun::onRowsChanged()
{
    if (clips_ != nullptr && clips_->items(false).empty() && running_) {
        running_ = false;
        exports_.run().setClipExportRunning(false);
    }
}

void ClipExportRun::setComplete(const std::string& uid)
{
    clips_->setData(QString::fromStdString(uid), "complete", QVariant(true), true, false);
}

// The status goes last because clipStatusChanged() acts on it and should find progress and error
// code in place. That handler also marks the clip complete, so callers do not call setComplete()
// after this.
void ClipExportRun::failClip(const std::string& uid, int code)
{
    const QString id = QString::fromStdString(uid);
    clips_->setData(id, "progress", QVariant(100), false, true);
    clips_->setData(id, "errorcode", QVariant(code), false, true);
    clips_->setData(id, "status", QVariant(kStatusFailed), false, false);
}

void ClipExportRun::clipStatusChanged(const QModelIndex& index)
{
    const auto changed = std::dynamic_pointer_cast<EventClipConfig>(clips_->find(index, false));
    if (!changed) {
        return;
    }
    const int status = changed->status.value;
    // There are no files to wait for, so these clips are complete at once. A finished clip becomes
    // complete only when clipDataChanged() has dealt with its files.
    if (status == kStatusDeleted || status == kStatusFailed || status == kStatusAborted) {
        setComplete(changed->uid.value);
    }
    // The downloads wait for the slowest clip, as the space check needs the sizes of all. With A
    // finished and B busy this returns; when B then fails, B is marked complete above and A goes
    // on to the download.
    for (const Clip& clip : clips()) {
        if (clip->status.value == kStatusPending || clip->status.value == kStatusBusy) {
            return;
        }
    }
    if (freeSpaceChecked_ || !running_) {
        return;
    }
    // Nothing was built: no folder to make and nothing to download.
    bool anyBuilt = false;
    // If no clip was built, clipFolder_ stays empty and the run reaches finish() through the
    // completion marks alone.
    for (const Clip& clip : clips()) {
        anyBuilt = anyBuilt || clip->status.value == kStatusFinished;
    }
    if (!anyBuilt) {
        return;
    }
    // Set before the check because the steps below can change clips and so lead back into this
    // function; the flag then stops a second check and a second folder.
    freeSpaceChecked_ = true;
    const std::string before = exports_.destination();
    if (!exports_.planner().checkFreeSpace(clipsTotalSize())) {
        removeClips();
        return;
    }
    // The operator may have chosen another folder in the check.
    if (exports_.destination() != before && !exports_.destination().empty()) {
        request_.destination = kova::ExcludeTrailingPathDelimiter(exports_.destination());
    }
    const std::string stamp = kova::TDateTime::now().format("yyyymmdd_hhnnss");
    const std::string folder =
        request_.destination + "/" +
        CtrlExport::exportFolderName(request_.destination, stamp, ExportFormat::Clip, request_.nameSuffix) + "/";
    // The destination's missing folders too (a fresh account's Documents), as the native export makes them.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        clipRunLog().errorf("Cannot create the clip folder %s: %s", folder.c_str(),
                            error ? error.message().c_str() : "a file of that name is in the way");
        // Clips that have failed or been deleted keep their own error code. The others fail with
        // file-not-found, and the completion marks that follow still bring the run to finish().
        for (const Clip& clip : clips()) {
            if (clip->status.value != kStatusFailed && clip->status.value != kStatusDeleted) {
                failClip(clip->uid.value, kResultFileNotFound);
            }
        }
        return;
    }
    // Has to be set before the downloads start: clipDataChanged() ignores files for as long as
    // this is empty.
    clipFolder_ = folder;
    downloadFinishedClips();
}

void ClipExportRun::downloadFinishedClips()
{
    auto* eventClips = dynamic_cast<QEventClipConfigCtrl*>(clips_);
    if (eventClips == nullptr) {
        return;
    }
    for (const Clip& clip : clips()) {
        if (clip->status.value == kStatusFinished) {
            eventClips->download(clip);
        }
    }
}

void ClipExportRun::clipDataChanged(const QModelIndex& index)
{
    const auto clip = std::dynamic_pointer_cast<EventClipConfig>(clips_->find(index, false));
    if (!clip || clipFolder_.empty()) {
        return;
    }
    const std::vector<std::string> files = clipFileList(clip->tempFilePaths.value);
    for (size_t part = 0; part < files.size(); ++part) {
        const std::string& file = files[part];
        if (file.empty()) {
            // A part the client did not get: the clip cannot be whole.
            clipRunLog().errorf("%s: clip %llu lacks a part file", "clipDataChanged",
                                static_cast<unsigned long long>(clip->clipId.value));
            failClip(clip->uid.value, kResultFileNotFound);
            return;
        }
        // The zero-based part index and the number of parts go into the name, so the parts of one
        // clip can be told apart.
        const std::string target =
            clipFileName(clipFolder_, clip->description.value, kova::TDateTime(clip->startDate.value),
                         request_.nameSuffix, part, files.size());
        if (!std::filesystem::exists(file)) {
            clipRunLog().debugf("%s the temponary file for clip %llu has been deleted before it could be moved to its "
                                "final destination",
                                "clipDataChanged", static_cast<unsigned long long>(clip->clipId.value));
            continue;
        }
        std::string error;
        if (!moveClipFile(file, target, error)) {
            clipRunLog().errorf("%s: clip %llu could not be moved to %s: %s", "clipDataChanged",
                                static_cast<unsigned long long>(clip->clipId.value), target.c_str(), error.c_str());
            // Leaving here skips setComplete() below; the clip is completed by clipStatusChanged()
            // when it sees the failed status.
            failClip(clip->uid.value, kResultFileNotFound);
            return;
        }
    }
    setComplete(clip->uid.value);
}

void ClipExportRun::clipCompletionChanged()
{
    if (clips_ == nullptr || finishing_) {
        return;
    }
    const std::vector<QBaseConfigCtrl::Record> statuses = clips_->items(true);
    // The loop below would take an empty list as all complete and finish a run that has no clips.
    if (statuses.empty()) {
        return;
    }
    for (const QBaseConfigCtrl::Record& item : statuses) {
        const auto* status = dynamic_cast<const vms_common::config::EventClipStatus*>(item.get());
        if (status == nullptr || !status->complete.value) {
            return;
        }
    }
    // Set when finish() is queued, not when it runs, so another change in between cannot queue it
    // a second time.
    finishing_ = true;
    // After the change that completed the last clip has reached every view.
    QMetaObject::invokeMethod(
        this, [this] { finish(); }, Qt::QueuedConnection);
}

// Takes the first clip that matches both device and server. The name is empty when no folder was
// made or the clip is gone, and finish() passes it on like that.
std::string ClipExportRun::reportFileName(int32_t deviceId, uint64_t serverId) const
{
    if (clipFolder_.empty()) {
        return std::string();
    }
    for (const Clip& clip : clips()) {
        if (clip->deviceId.value == deviceId && clip->serverId.value == serverId) {
            return clipReportFileName(clipFolder_, clip->description.value, kova::TDateTime(clip->startDate.value));
        }
    }
    return std::string();
}

void ClipExportRun::finish()
{
    CtrlExport::ClipFinish end;
    end.folder = clipFolder_;
    end.startUtc = request_.startUtc;
    end.liftPrivacyMask = request_.liftPrivacyMask;
    end.addComments = request_.addComments;
    end.comments = request_.comments;
    end.reference = request_.reference;
    end.compress = request_.compress;
    end.password = request_.password;
    if (request_.addComments) {
        // One entry per exported device, in the order start() met them, and only when comments
        // were asked for.
        for (const auto& [serverId, deviceId] : devices_) {
            end.reports.push_back({serverId, deviceId, reportFileName(deviceId, serverId)});
        }
    }
    // The report of the failures and the removal after the reports and the archives; not once this is gone.
    QPointer<ClipExportRun> self(this);
    exports_.run().finishClipExport(std::move(end), [self] {
        if (self) {
            // The result comes first because it reads the records that removeClips() then takes
            // away.
            self->showClipExportResult();
            self->removeClips();
        }
    });
}

void ClipExportRun::showClipExportResult()
{
    std::vector<ClipFailure> failures;
    for (const Clip& clip : clips()) {
        // Aborted clips are not reported. A result code whose text is empty is shown as "Ok".
        if (clip->status.value == kStatusDeleted || clip->status.value == kStatusFailed) {
            const char* result = clips::resultText(clip->errorCode.value);
            failures.push_back({clip->description.value, clip->status.value == kStatusDeleted,
                                clipRunTr(*result != '\0' ? result : "Ok").toUtf8().toStdString()});
        }
    }
    const std::string text = clipExportResultText(failures);
    if (!text.empty() && exports_.showWarningText) {
        exports_.showWarningText(QString::fromStdString(text));
    }
}

void ClipExportRun::removeClips()
{
    const std::vector<Clip> all = clips();
    for (auto clip = all.rbegin(); clip != all.rend(); ++clip) {
        // A clip its server deleted, or whose server stopped answering, is the client's alone.
        const bool onServer =
            (*clip)->errorCode.value != clips::kResultNoResponse && (*clip)->status.value != kStatusDeleted;
        clips_->remove(QString::fromStdString((*clip)->uid.value), false, onServer);
    }
}

void ClipExportRun::serverDropped(uint64_t serverId)
{
    if (clips_ == nullptr) {
        return;
    }
    for (const Clip& clip : clips()) {
        // Clips that failed earlier keep their first error code, and clips of other servers are
        // not touched.
        if (clip->serverId.value != serverId || clip->status.value == kStatusFailed) {
            continue;
        }
        const QString uid = QString::fromStdString(clip->uid.value);
        clips_->setData(uid, "progress", QVariant(100), false, true);
        clips_->setData(uid, "errorcode", QVariant(clips::kResultNoResponse), false, true);
        // A finished clip is waiting for files, not for a status, so it is marked complete right
        // here. The others get there through clipStatusChanged(), which then also looks whether
        // the remaining clips can be downloaded.
        if (clip->status.value == kStatusFinished) {
            clips_->setData(uid, "status", QVariant(kStatusFailed), false, true);
            setComplete(clip->uid.value);
        } else {
            clips_->setData(uid, "status", QVariant(kStatusFailed), false, false);
        }
    }
}
