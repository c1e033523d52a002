// CtrlExport: its parts and settings, the dialogs made at their first use, and the video export dialog
// opened and handed on to the run. See export_controller.h.
#include "client/export/controller/export_controller.h"

#include "client/export/bookmark/bookmark_dialog.h"
#include "client/export/controller/details/export_shared.h"
#include "client/export/image/image_export_dialog.h"
#include "client/export/pdf/pdf_export.h"
#include "client/export/tags/add_video_tag_dialog.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/device_viewer.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"

#include <QFileDialog>

#include <utility>

namespace kcc = vms_common::kova_core_client;

CtrlExport::CtrlExport(kcc::IStorageExport* storageExport)
    : storageExport_(storageExport), userSettings_(std::make_unique<kcc::OperatorRights>("", "", 0)),
      planner_({storageExport_, synchronizer_, exportStart_, exportEnd_, destination_, askQuestion, chooseFolder},
               [this]() -> TfoVideoExportDlg& { return videoExportDialog(); }),
      reports_({storageExport_, synchronizer_, layoutCtrl_, movePlayback, reportPictureWait},
               [this]() -> vms_common::core::AsioWorker& { return worker(); }),
      run_({storageExport_, synchronizer_, storeTask_, layoutCtrl_, statusDialog_, *userSettings_, operatorName_,
            exportStart_, exportEnd_, destination_, planner_, reports_, infoCallback, askQuestion, showInformation,
            showWarningText, showFailure, clipServerDropped},
           {[this]() -> TfoVideoExportDlg& { return videoExportDialog(); },
            [this]() -> vms_common::core::AsioWorker& { return worker(); }})
{
    runImageExportDialog = [this] { return imageExportDialog().execDialog(); };
    askQuestion = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    showInformation = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
        box.exec();
    };
    showWarningText = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok);
        box.exec();
    };
    showFailure = [](const QString& text) { failureBox(text)->exec(); };
    runVideoExportDialog = [this] { return videoExportDialog().execute(); };
    runBookmarkDialog = [this] { return bookmarkDialog().execute(); };
    runVideoTagDialog = [this] { return videoTagDialog().exec(); };
    chooseFolder = [](const std::string& start) {
        return QFileDialog::getExistingDirectory(nullptr, QString(), QString::fromStdString(start),
                                                 QFileDialog::ShowDirsOnly)
            .toUtf8()
            .toStdString();
    };
}

CtrlExport::~CtrlExport()
{
    // The compression first (it may still run the archiver), then the worker's jobs, before the dialogs
    // and lists they were given copies of go.
    run_.shutDown();
    // The engine's synchroniser outlives the controller: no picture comes in once this returns (its
    // callbacks run under the lock this takes).
    if (synchronizer_) {
        synchronizer_->setSingleImageReady(nullptr);
    }
    reports_.cancelReport();
    worker_.reset();
    if (synchronizer_) {
        synchronizer_->setExportStarted(nullptr);
        synchronizer_->setExportFinished(nullptr);
        synchronizer_->setExportFailed(nullptr);
    }
}

void CtrlExport::setExportSynchronizer(std::shared_ptr<kcc::TExportSynchronizer> synchronizer)
{
    synchronizer_ = std::move(synchronizer);
    if (!synchronizer_) {
        return;
    }
    run_.watchSynchronizer();
    synchronizer_->setSingleImageReady([this](kcc::TProcessItemViewer* picture) { reports_.onExportImage(picture); });
}

void CtrlExport::setExportStoreTask(std::shared_ptr<kcc::ExportStoreTask> storeTask)
{
    storeTask_ = std::move(storeTask);
}

void CtrlExport::setLayoutController(IExportLayoutCtrl* layouts)
{
    layoutCtrl_ = layouts;
}

void CtrlExport::setUserSchemeId(const std::string& id)
{
    userSchemeId_ = id;
}

void CtrlExport::setUserSettings(const kcc::OperatorRights& rights, const std::string& operatorName)
{
    *userSettings_ = rights;
    operatorName_ = operatorName;
    rightsGiven_ = true;
    // A dialog made later takes them when it is made.
    if (videoExportDialog_) {
        videoExportDialog_->setUserSettings(rights);
    }
    if (imageExportDialog_) {
        imageExportDialog_->setUserSettings(rights);
    }
}

void CtrlExport::setPersonList(std::function<vms_common::kova_core::TPersonList*()> persons)
{
    personList_ = std::move(persons);
    if (videoExportDialog_) {
        videoExportDialog_->callbacks.personList = personList_;
    }
    if (imageExportDialog_) {
        imageExportDialog_->personList = personList_;
    }
}

// The dialogs are made at their first use: most sessions export nothing, and their widgets would be made
// and styled at every start.
TfoVideoExportDlg& CtrlExport::videoExportDialog()
{
    if (!videoExportDialog_) {
        videoExportDialog_ = std::make_unique<TfoVideoExportDlg>();
        TfoVideoExportDlg& dialog = *videoExportDialog_;
        dialog.callbacks.onExportPathChanged = [this](const std::string& path) { planner_.checkExportPath(path); };
        dialog.callbacks.onRangeChanged = [this] { planner_.rangeChanged(); };
        dialog.callbacks.onUseTrackbarTime = [this] { planner_.useTrackbarTimeChanged(true); };
        dialog.callbacks.onResetRange = [this] { planner_.useTrackbarTimeChanged(false); };
        dialog.callbacks.onGetFullRange = [this] { planner_.getFullRange(); };
        dialog.init();
        dialog.callbacks.personList = personList_;
        if (rightsGiven_) {
            dialog.setUserSettings(*userSettings_);
        }
    }
    return *videoExportDialog_;
}

TfoImageExportDlg& CtrlExport::imageExportDialog()
{
    if (!imageExportDialog_) {
        imageExportDialog_ = std::make_unique<TfoImageExportDlg>();
        TfoImageExportDlg& dialog = *imageExportDialog_;
        // Ticking "Lift privacy mask" takes the pictures again, with or without the masks.
        dialog.liftPrivacyMaskChanged = [this] { requestSnapshot(); };
        dialog.applyOptions();
        dialog.personList = personList_;
        if (rightsGiven_) {
            dialog.setUserSettings(*userSettings_);
        }
    }
    return *imageExportDialog_;
}

TfoBookmarkDlg& CtrlExport::bookmarkDialog()
{
    if (!bookmarkDialog_) {
        bookmarkDialog_ = std::make_unique<TfoBookmarkDlg>();
        bookmarkDialog_->init();
    }
    return *bookmarkDialog_;
}

TfoAddVideotagDlg& CtrlExport::videoTagDialog()
{
    if (!videoTagDialog_) {
        videoTagDialog_ = std::make_unique<TfoAddVideotagDlg>();
        videoTagDialog_->init();
    }
    return *videoTagDialog_;
}

kova::TDateTime CtrlExport::proposedStart() const
{
    return exportStart_;
}

kova::TDateTime CtrlExport::proposedEnd() const
{
    return exportEnd_;
}

void CtrlExport::syncWorker()
{
    if (worker_) {
        worker_->sync();
    }
}

vms_common::core::AsioWorker& CtrlExport::worker()
{
    if (!worker_) {
        worker_ = std::make_unique<vms_common::core::AsioWorker>("AsioExecutor");
    }
    return *worker_;
}

std::unique_ptr<QCustomMessageBox> CtrlExport::failureBox(const QString& text)
{
    return std::make_unique<QCustomMessageBox>(QMessageBox::Critical, export_details::exportTr("Export failed"), text,
                                               QMessageBox::Ok);
}

void CtrlExport::setDialogOpen(bool open)
{
    if (layoutCtrl_ != nullptr) {
        layoutCtrl_->setExportDialogOpen(open);
    }
}

void CtrlExport::audit(const std::string& line)
{
    export_details::exportLog().user(line);
}

// ---- The video export

void CtrlExport::exportVideo(ExportVideoData* data, uint64_t serverId, int32_t deviceId, bool allDevices,
                             const std::string& name)
{
    if (data == nullptr || run_.isExportRunning() || run_.running()) {
        return;
    }
    // Without a playback panel's camera, the selected panel's camera is the one proposed.
    if (serverId == 0 && deviceId == 0 && !allDevices) {
        if (const std::shared_ptr<kcc::TDeviceViewer> viewer = lockSelectedViewer()) {
            serverId = viewer->serverId;
            deviceId = viewer->deviceId();
        }
    }
    run_.setNameSuffix(name);
    planner_.propose(*data, serverId, deviceId, allDevices, safeNameSuffix(name));
    showVideoExportDialog();
}

void CtrlExport::showVideoExportDialog()
{
    TfoVideoExportDlg& dialog = videoExportDialog();
    if (layoutCtrl_ != nullptr) {
        dialog.format().setOsmStyles(layoutCtrl_->onScreenMessageStyles());
    }
    setDialogOpen(true);
    dialog.destination().setExportPathSelectable(userSettings_->exportPathSelection);
    dialog.callbacks.userSchemeId = userSchemeId_;
    const bool accepted = runVideoExportDialog ? runVideoExportDialog() : false;
    if (accepted) {
        run_.setFormat(dialog.format().exportFormat());
        if (dialog.format().exportFormat() == ExportFormat::Native) {
            run_.postStart();
        } else if (startClipExport) {
            startClipExport();
        } else {
            export_details::exportLog().infof("%s: no clip export in this program; the request is dropped",
                                              "exportVideo");
        }
    }
    setDialogOpen(false);
}

void CtrlExport::clearDialogCallbacks()
{
    if (videoExportDialog_) {
        videoExportDialog_->callbacks.onExportPathChanged = nullptr;
        videoExportDialog_->callbacks.onUseTrackbarTime = nullptr;
    }
}

void CtrlExport::showStatusDialog()
{
    setDialogOpen(true);
    statusDialog_.exec();
    setDialogOpen(false);
}

// ---- A recording server that dropped

void CtrlExport::serverConnectionChanged(kcc::TKovaServer* server, bool connected)
{
    if (server != nullptr && !connected) {
        run_.serverDropped(server->ServerId());
    }
}
