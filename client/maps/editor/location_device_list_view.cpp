/*
 * Offers device locations in one combobox and narrows a second one, bound to the same device
 * records, to the location picked in the first. The choices are a snapshot rebuilt on every show,
 * while the narrowing is done by a text filter on the device combobox's proxy model, so the
 * records themselves stay untouched.
 */
#include "client/maps/editor/location_device_list_view.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/views/generic/client_combobox_view.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "ui_location_device_list_view.h"

#include <QShowEvent>
#include <QStringList>

namespace {

constexpr int kLocationDeviceKind = 3;

}  // namespace

const QString& LocationDeviceListView::allLocations()
{
    static const QString text = QStringLiteral("All locations");
    return text;
}

LocationDeviceListView::LocationDeviceListView(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_LocationDeviceListView>())
{
    // setupUi also connects on_cbLocations_activated by its name: renaming the slot or the widget
    // breaks the link without a compile error.
    ui->setupUi(this);
    ui->cbLocations->setModel(&locationsModel);
    ClientComboboxView* devices = ui->cbDevices;
    devices->setLabelText(QStringLiteral("Devices"));
    devices->setEditMode(false, false, QString(), QCompleter::PopupCompletion);
    if (QWidget* buttons = devices->buttonFrame()) {
        buttons->hide();
    }
    devices->setConfigCtrl(ConfigCtrlRegistry::instance().controller(kLocationDeviceKind));
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
LocationDeviceListView::~LocationDeviceListView() = default;

ClientComboboxView* LocationDeviceListView::deviceList() const
{
    return ui->cbDevices;
}

void LocationDeviceListView::refreshLocations()
{
    QStringList list{allLocations()};
    if (QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(kLocationDeviceKind)) {
        for (const QModelIndex& location : devices->columnIndexes("LocationName")) {
            list.append(location.data().toString());
        }
    }
    // Order matters: once duplicates are gone at most one empty text is left, so removing one is
    // enough. "All locations", "Hall", "", "Hall", "" becomes "All locations", "Hall", "", then
    // "All locations", "Hall".
    list.removeDuplicates();
    list.removeOne(QString());
    locationsModel.setStringList(list);
}

void LocationDeviceListView::on_cbLocations_activated(const QString& text)
{
    auto* proxy = qobject_cast<ClientSortFilterProxyModel*>(ui->cbDevices->model());
    if (proxy == nullptr) {
        return;
    }
    if (text == allLocations()) {
        proxy->clearFilters();
        proxy->invalidateFilter();
        return;
    }
    proxy->setTextFilter(columnIndex(proxy->sourceModel(), std::string("LocationName")), text, false);
}

void LocationDeviceListView::showEvent(QShowEvent* event)
{
    refreshLocations();
    QWidget::showEvent(event);
}
