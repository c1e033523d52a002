#include "client/edge/screens/edge_recording_list_view_widget.h"

#include "client/edge/connection/edge_connection_handler.h"
#include "client/edge/screens/edge_custom_list_view.h"
#include "client/edge/service/edge_model_service.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/helpers/custom_checkable_button.h"
#include "client/widgets/pickers/date_time_picker_dialog.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/login/http_current_login.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/log_entry.h"

#include "ui_edge_recording_list_view_widget.h"

#include <QStyle>

namespace edge_recording {

EdgeRecordingListViewWidget::EdgeRecordingListViewWidget(QWidget* parent)
    : FunctionEventReceiver(parent), ui(new Ui_EdgeRecordingListViewWidget),
      connectionHandler_(std::make_unique<ConnectionHandler>(*this))
{
    ui->setupUi(this);
    modelService_ = std::make_shared<ModelService>(*connectionHandler_, this, nullptr);
    dateTimePicker_ = new DateTimePickerDialog(this);

    // 1. The buttons' two texts.
    ui->searchButton->setUncheckedText(tr("SEARCH"));
    ui->searchButton->setCheckedText(tr("STOP SEARCH"));
    ui->syncButton->setUncheckedText(tr("SYNC"));
    ui->syncButton->setCheckedText(tr("STOP SYNC"));
    // 2. The period picker.
    connect(dateTimePicker_, &QDialog::accepted, this, &EdgeRecordingListViewWidget::onSearchAccepted);
    connect(dateTimePicker_, &QDialog::rejected, this, [this] {
        ui->searchButton->setEnabled(true);
        ui->searchButton->setChecked(false);
    });
    // 3. The commands.
    connect(ui->searchButton, &QPushButton::clicked, this, &EdgeRecordingListViewWidget::onSearchClicked);
    connect(ui->syncButton, &QPushButton::clicked, this, &EdgeRecordingListViewWidget::onSyncClicked);
    // 4. The service over the grid.
    modelService_->init(ui->edgeRecordingsList, ui->searchButton);
    // 5. What the service's answers do to the controls.
    modelService_->searchStateCallback = [this](bool enabled, bool active) {
        ui->searchButton->setEnabled(enabled);
        ui->searchButton->setChecked(active);
        ui->searchButton->updateText(active);
        ui->edgeRecordingsList->setEnabled(!(active && enabled));
    };
    modelService_->syncStateCallback = [this](bool enabled, bool active) {
        ui->syncButton->setEnabled(enabled);
        ui->syncButton->setChecked(active);
        ui->syncButton->updateText(active);
    };
    modelService_->refreshCallback = [this] { updateSelectionInfo(); };
    // 6. Enabled by the first connection report or camera choice.
    setEnabled(false);
    // 7. The order of the tiles follows the sort box, from the start on.
    connect(ui->sortCheckBox, &QCheckBox::stateChanged, this, &EdgeRecordingListViewWidget::onSortChanged);
    onSortChanged(ui->sortCheckBox->checkState());
    // 8.
    ui->edgeRecordingsList->setMouseTracking(true);
    setMouseTracking(true);
    ui->selectedRecordingsLabel->hide();
    connect(ui->edgeRecordingsList, &QListView::clicked, this, [this] { updateSelectionInfo(); });
    ui->placeholderWidget->hide();
    ui->syncButton->setEnabled(false);
    // 9. Relays.
    connect(ui->edgeRecordingsList, &CustomListView::itemDoubleClicked, this,
            &EdgeRecordingListViewWidget::itemDoubleClicked);
    connect(&modelService_->delegate, &EdgeRecordingDelegate::requestImage, this,
            &EdgeRecordingListViewWidget::onImageRequest);
}

EdgeRecordingListViewWidget::~EdgeRecordingListViewWidget()
{
    closeConnection();
    modelService_.reset();
    delete ui;
}

void EdgeRecordingListViewWidget::closeConnection()
{
    // The grid lets go of the service's models and delegate before they go.
    ui->edgeRecordingsList->setModel(nullptr);
    ui->edgeRecordingsList->setItemDelegate(nullptr);
    // The poller and the worker end first: a request under way holds the service, which must go after.
    connectionHandler_.reset();
}

void EdgeRecordingListViewWidget::setServer(uint64_t serverId)
{
    modelService_->stopUpdates();
    modelService_->reset();
    serverId_ = serverId;
    modelService_->setServerId(serverId);
    reload();
}

void EdgeRecordingListViewWidget::setDevice(int deviceId)
{
    modelService_->stopUpdates();
    modelService_->reset();
    deviceId_ = deviceId;
    modelService_->setDeviceId(deviceId);
    reload();
    ui->searchButton->setEnabled(true);
    setEnabled(true);
}

void EdgeRecordingListViewWidget::setCameraPreview(const QPixmap& pixmap)
{
    modelService_->delegate.previewPixmap = pixmap;
    ui->edgeRecordingsList->viewport()->update();
}

void EdgeRecordingListViewWidget::setRecordingPreview(const kova::TDateTime& time, const QPixmap& pixmap)
{
    modelService_->listModel.setPreviewPixmap(time, pixmap);
}

void EdgeRecordingListViewWidget::reload()
{
    if (deviceId_ != -1 && serverId_ != 0) {
        modelService_->loadRecordings();
        updateSelectionInfo();
        return;
    }
    ui->syncButton->setEnabled(false);
    ui->searchButton->setEnabled(false);
}

void EdgeRecordingListViewWidget::updateSelectionInfo()
{
    const bool inProgress = modelService_->hasSelectedInProgress();
    const int selected = modelService_->selectedCount();
    ui->syncButton->setEnabled(true);
    ui->syncButton->setChecked(inProgress);
    ui->syncButton->updateText(inProgress);
    ui->selectedRecordingsLabel->setText(QStringLiteral("%1 selected").arg(selected));
    ui->selectedRecordingsLabel->setVisible(selected > 0);
    ui->syncButton->setEnabled(selected > 0);
}

void EdgeRecordingListViewWidget::onSearchClicked()
{
    if (ui->searchButton->isChecked()) {
        dateTimePicker_->open();
        return;
    }
    const bool stopped = modelService_->stopSearch();
    ui->searchButton->setEnabled(!stopped);
    ui->syncButton->setEnabled(!stopped);
}

void EdgeRecordingListViewWidget::onSearchAccepted()
{
    const auto utcText = [](const QDateTime& local) {
        const kova::TDateTime picked(local.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
        return picked.localToUtc().format("yyyy-mm-dd hh:nn:ss");
    };
    const bool sent =
        modelService_->startSearch(utcText(dateTimePicker_->startDateTime()), utcText(dateTimePicker_->endDateTime()));
    ui->searchButton->setEnabled(!sent);
    ui->searchButton->setChecked(sent);
    ui->selectedRecordingsLabel->hide();
}

void EdgeRecordingListViewWidget::onSyncClicked(bool checked)
{
    if (checked) {
        const bool sent = modelService_->syncSelected();
        ui->syncButton->setEnabled(!sent);
        ui->syncButton->setChecked(sent);
        ui->searchButton->setEnabled(!sent);
        return;
    }
    const bool sent = modelService_->abortSelected();
    ui->syncButton->setEnabled(!sent);
    ui->searchButton->setEnabled(!sent);
}

void EdgeRecordingListViewWidget::onSortChanged(int state)
{
    modelService_->proxyModel.sort(0, state == Qt::Unchecked ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void EdgeRecordingListViewWidget::onImageRequest(uint64_t serverId, int deviceId, std::string eventdatetime,
                                                 int recordingId)
{
    if (imageRequestCallback) {
        imageRequestCallback(serverId, deviceId, eventdatetime, recordingId);
    }
}

// ---- IConnectionHandler

void EdgeRecordingListViewWidget::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo EdgeRecordingListViewWidget::connectionInfo()
{
    return currentConnectionSettings();
}

void EdgeRecordingListViewWidget::onConnected()
{
    setEnabled(true);
    const QString host = QString::fromStdString(CurrentLogin::instance().get().host);
    ui->connectionStatus->setText(tr("Connected to: %1").arg(host));
    setStyleProperty(ui->connectionStatus, "type", QStringLiteral("connected"));
}

void EdgeRecordingListViewWidget::onDisconnected(bool)
{
    const QString host = QString::fromStdString(CurrentLogin::instance().get().host);
    ui->connectionStatus->setText(tr("Disconnected from: %1").arg(host));
    setStyleProperty(ui->connectionStatus, "type", QStringLiteral("disconnected"));
    modelService_->unsubscribe();
    ui->selectedRecordingsLabel->hide();
    setEnabled(true);
}

void EdgeRecordingListViewWidget::onError(int level, int source, const std::string& message)
{
    const std::string channel = source == 1 ? "http" : source == 2 ? "WebSocket" : "unknown";
    switch (level) {
    case 1: {
        ::Error entry(0);
        entry.cmd(channel).add("msg", message);
        break;
    }
    case 0: {
        Info entry(0);
        entry.cmd(channel).add("msg", message);
        break;
    }
    case 2: {
        Debug entry(0);
        entry.cmd("WebSocket").add("msg", message);
        break;
    }
    default:
        break;
    }
}

// ---- Qt

void EdgeRecordingListViewWidget::showEvent(QShowEvent* event)
{
    modelService_->subscribe();
    QWidget::showEvent(event);
}

void EdgeRecordingListViewWidget::hideEvent(QHideEvent* event)
{
    modelService_->unsubscribe();
    ui->selectedRecordingsLabel->hide();
    QWidget::hideEvent(event);
}

}  // namespace edge_recording
