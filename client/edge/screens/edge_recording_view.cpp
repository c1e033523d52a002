#include "client/edge/screens/edge_recording_view.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/edge/screens/edge_recording_list_view_widget.h"
#include "client/edge/screens/edge_recordings_server_picker.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/helpers/ui_helpers.h"

#include "ui_edge_recording_view.h"

#include <QItemSelectionModel>

namespace edge_recording {

namespace {

constexpr int kCameraKind = 3;
constexpr int kCameraSortPopupRows = 20;

}  // namespace

EdgeRecordingView::EdgeRecordingView(QWidget* parent) : QWidget(parent), ui(new Ui_EdgeRecordingView)
{
    ui->setupUi(this);
    if (QWidget* buttons = ui->clientListView->buttonFrame()) {
        buttons->hide();
    }
    ui->clientListView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ui->edgeRecordsListViewWidget, &EdgeRecordingListViewWidget::itemDoubleClicked, this,
            [this](uint64_t serverId, int deviceId, int recordingId, const std::string& start) {
                if (itemDoubleClickedCallback) {
                    itemDoubleClickedCallback(serverId, deviceId, recordingId, start);
                }
            });
}

EdgeRecordingView::~EdgeRecordingView()
{
    delete ui;
}

void EdgeRecordingView::init()
{
    ClientListView* cameras = ui->clientListView;
    cameras->addCurrentUidCallback([this](const QString& uid) {
        if (currentCameraCallback) {
            currentCameraCallback(uid);
        }
    });
    cameras->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cameras->popupRows = kCameraSortPopupRows;
    cameras->setIconPath(QStringLiteral(":/LiveMenu/images/LiveMenu/"));
    cameras->setListDelegate(&cameraDelegate);
    cameras->setIconName(QStringLiteral("Camera"));
    cameraDelegate.frameHighlighted = true;
    cameraDelegate.showStatus = true;
    cameraDelegate.detailColumns = QStringList{QStringLiteral("LocationName")};
    cameraDelegate.imageColumn = QStringLiteral("thumbnail");
    connect(&cameraDelegate, &ryx::view::ResourceDelegate::onRequestImage, this,
            [this](const QModelIndex& index, const QSize& size) {
                if (cameraImageRequestCallback) {
                    cameraImageRequestCallback(index, size);
                }
            });
}

EdgeRecordingsServerPicker* EdgeRecordingView::serverPicker()
{
    return ui->serverPickerWidget;
}

ClientListView* EdgeRecordingView::cameraList()
{
    bindCameras();
    return ui->clientListView;
}

void EdgeRecordingView::bindCameras()
{
    // A sorted proxy over the site's cameras sorts every list the servers send, thousands of records at a
    // login: the list takes the records once the screen is shown or its list is asked for.
    if (camerasBound_) {
        return;
    }
    camerasBound_ = true;
    ClientListView* cameras = ui->clientListView;
    cameras->resetFilter();
    cameras->clearSortOptions();
    cameras->setConfigCtrl(ConfigCtrlRegistry::instance().controller(kCameraKind));
    if (auto* proxy = qobject_cast<ClientSortFilterProxyModel*>(cameras->model())) {
        proxy->setBoolFilter(columnIndex(proxy, QStringLiteral("LocationName")), false);
    }
    cameras->setFilterColumn("LocationName");
    cameras->sortBy("Name");
    for (const char* option : {"Name", "DeviceId", "IP address", "Driver"}) {
        cameras->addSortOption(option);
    }
}

void EdgeRecordingView::showEvent(QShowEvent* event)
{
    bindCameras();
    QWidget::showEvent(event);
}

EdgeRecordingListViewWidget* EdgeRecordingView::recordingList() const
{
    return ui->edgeRecordsListViewWidget;
}

void EdgeRecordingView::clearAndHide()
{
    if (QItemSelectionModel* selection = ui->clientListView->selectionModel()) {
        selection->clearSelection();
    }
    ui->clientListView->clearCurrentUid();
    hide();
}

void EdgeRecordingView::setServerChosenCallback(ServerChosen callback)
{
    ui->serverPickerWidget->setServerChosenCallback(std::move(callback));
}

void EdgeRecordingView::setServerId(uint64_t serverId)
{
    ui->edgeRecordsListViewWidget->setServer(serverId);
}

void EdgeRecordingView::setDeviceId(int deviceId)
{
    ui->edgeRecordsListViewWidget->setDevice(deviceId);
}

void EdgeRecordingView::setCameraPreview(const QPixmap& pixmap)
{
    ui->edgeRecordsListViewWidget->setCameraPreview(pixmap);
}

void EdgeRecordingView::setRecordingPreview(const kova::TDateTime& time, const QPixmap& pixmap)
{
    ui->edgeRecordsListViewWidget->setRecordingPreview(time, pixmap);
}

void EdgeRecordingView::setPreviewRequestCallback(PreviewWanted callback)
{
    ui->edgeRecordsListViewWidget->setImageRequestCallback(std::move(callback));
}

void EdgeRecordingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

}  // namespace edge_recording
