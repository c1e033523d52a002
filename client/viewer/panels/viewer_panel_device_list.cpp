#include "client/viewer/panels/viewer_panel_device_list.h"

#include "ui_viewer_panel_device_list.h"

#include "client/viewer/panels/device_list_box.h"
#include "client/views/devices/device_list_models.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/logger/logger_exception.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QSize>

#include <string>

namespace {

constexpr const char* kAllLocations = "All locations";
constexpr int kLiveDisplayType = 1;

}  // namespace

TfoViewerPanelDeviceList::TfoViewerPanelDeviceList(QWidget* parent)
    : TfoViewerPanel(parent), devices(new DeviceListPanelModel()), box(new TfrDeviceListBox())
{
    ui = new Ui_foViewerPanelDeviceList();
    ui->setupUi(this);
    setIcon("devicelist.png");
    selectOnChildClick = true;
    alwaysSelectable = true;
    allowsMultiple = true;
    positioning.minimumSize = QSize(200, 200);
    box->onItemClicked = [this](const QModelIndex& index) { itemClicked(index); };
    box->onItemDoubleClicked = [this](const QModelIndex& index) { itemDoubleClicked(index); };
    ui->gridLayout_2->addWidget(box);
    box->setModel(devices);
}

TfoViewerPanelDeviceList::~TfoViewerPanelDeviceList()
{
    // The box goes with its frame; it must not outlive the model it shows, nor call back into a panel that
    // is half gone.
    box->onItemClicked = nullptr;
    box->onItemDoubleClicked = nullptr;
    box->setModel(nullptr);
    delete ui;
    ui = nullptr;
    delete devices;
}

void TfoViewerPanelDeviceList::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    ui->paViewerPanelDeviceList->setVisible(!on);
}

void TfoViewerPanelDeviceList::on_edSearchBox_textEdited(const QString& text)
{
    devices->setLocationFilter(std::string());
    devices->setSearchText(text.toStdString());
}

QMenu* TfoViewerPanelDeviceList::buildLocationMenu()
{
    auto* menu = new QMenu(this);
    for (const std::string& location : devices->listModel().locations().lines) {
        if (location != kAllLocations) {
            menu->addAction(QString::fromStdString(location));
        }
    }
    connect(menu, &QMenu::triggered, this, &TfoViewerPanelDeviceList::onSelectLocation);
    return menu;
}

void TfoViewerPanelDeviceList::on_imDropDown_clicked()
{
    QPointer<QMenu> menu = buildLocationMenu();
    menu->exec(QCursor::pos());
    // The panel (and the menu with it) may have gone while the menu ran.
    delete menu.data();
}

void TfoViewerPanelDeviceList::onSelectLocation(QAction* action)
{
    if (action == nullptr) {
        return;
    }
    ui->edSearchBox->setText(action->text());
    devices->setLocationFilter(action->text().toStdString());
}

void TfoViewerPanelDeviceList::itemClicked(const QModelIndex& index)
{
    const vms_common::kova_core::TDeviceSettings* device = devices->deviceAt(index);
    if (device == nullptr || !onDeviceSelected) {
        return;
    }
    onDeviceSelected(device->serverId, device->id->getValue());
}

void TfoViewerPanelDeviceList::itemDoubleClicked(const QModelIndex& index)
{
    const vms_common::kova_core::TDeviceSettings* device = devices->deviceAt(index);
    if (device == nullptr || !onDeviceActivated) {
        return;
    }
    TargetActionInfo action;
    action.panelType = getPanelType();
    action.serverId = device->serverId;
    action.deviceId = device->id->getValue();
    action.streamDisplayType = kLiveDisplayType;
    onDeviceActivated(action);
}

void TfoViewerPanelDeviceList::refill()
{
    // The filler runs here, on the UI thread, which is the only one that reads the panel's list. It runs
    // inside event handling, where an exception must not pass: a failed fill is logged, and the list shows
    // what it holds.
    vms_common::logger::guardedCall("TfoViewerPanelDeviceList: filling the device list", [this] {
        devices->listModel().refill(
            [this](vms_common::kova_core_client::TDeviceSettingsList& list) { onFillDeviceList(&list); });
    });
    // A panel that comes back starts unfiltered, its search box empty as well, so what it shows always
    // matches what the box says.
    ui->edSearchBox->clear();
    devices->setLocationFilter(std::string());
    devices->setSearchText(std::string());
}

bool TfoViewerPanelDeviceList::eventFilter(QObject* watched, QEvent* event)
{
    const bool handled = TfoViewerPanel::eventFilter(watched, event);
    // Outside edit mode the content frame is the child that comes into view with the panel (and when edit
    // mode ends); the edit frame's own showing does not refill.
    if (event->type() == QEvent::Show && ui != nullptr && watched == ui->paViewerPanelDeviceList && !editMode &&
        onFillDeviceList) {
        refill();
    }
    return handled;
}

void TfoViewerPanelDeviceList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The box keeps what the operator typed: the list is filtered by it.
        const QString typed = ui->edSearchBox->text();
        ui->retranslateUi(this);
        ui->edSearchBox->setText(typed);
    }
    TfoViewerPanel::changeEvent(event);
}
