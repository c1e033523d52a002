#include "client/search/search_events_tab.h"

#include "client/search/search_device_rows.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/messages/event_search_request.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server_list.h"

#include "ui_search_events_form.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <set>

namespace {

// Letter case folded for ASCII only, as every case-insensitive comparison of the program.
struct SearchEventsCaseLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y));
        });
    }
};

// The event type chosen before the operator chose one: a camera's alarm input going high, the alarm that
// cameras raise (the first row, a legacy numbered alarm input, is no event of today's cameras).
constexpr char kSearchEventsDefaultType[] = "CamAlarmInputHigh";

void searchEventsSelectOne(QTableWidget* table, int row)
{
    table->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TfoKovaSearchEvents

TfoKovaSearchEvents::TfoKovaSearchEvents(QWidget* parent) : KovaSearchBasicView(parent), ui_(new Ui_foKovaSearchEvents)
{
    ui_->setupUi(this);
    name = kSearchViewEvents;
    initDateTimeEdits();
}

TfoKovaSearchEvents::~TfoKovaSearchEvents()
{
    delete ui_;
}

QDateTimeEdit* TfoKovaSearchEvents::startDateTimeEdit() const
{
    return ui_->dtStartDateTime;
}

QDateTimeEdit* TfoKovaSearchEvents::endDateTimeEdit() const
{
    return ui_->dtEndDateTime;
}

void TfoKovaSearchEvents::setDeviceList(DeviceList* list)
{
    if (list == nullptr) {
        return;
    }
    deviceList_ = list;
    fillLocationTable();
    fillDeviceTable();
}

void TfoKovaSearchEvents::fillLocationTable()
{
    QTableWidget* table = ui_->lvLocations;
    const QSignalBlocker blocker(table);
    table->setRowCount(0);
    if (deviceList_ == nullptr) {
        return;
    }
    const std::vector<std::string> locations = deviceList_->getLocations().lines;
    table->setRowCount(static_cast<int>(locations.size()));
    for (size_t i = 0; i < locations.size(); ++i) {
        const QString text = i == 0 ? QCoreApplication::translate("TfoKovaSearchEvents", "All locations")
                                    : QString::fromStdString(locations[i]);
        table->setItem(static_cast<int>(i), 0, new QTableWidgetItem(text));
    }
    if (table->rowCount() > 0 && locationRow_ < 0) {
        locationRow_ = 0;
    }
    if (locationRow_ < table->rowCount()) {
        searchEventsSelectOne(table, locationRow_);
    } else {
        // The location is gone: every camera is shown, under "All locations".
        locationRow_ = 0;
        searchEventsSelectOne(table, 0);
    }
}

void TfoKovaSearchEvents::fillDeviceTable()
{
    QTableWidget* table = ui_->lvDevices;
    const QSignalBlocker blocker(table);
    table->setRowCount(0);
    if (deviceList_ == nullptr) {
        return;
    }
    const kova::TypedList<Device*>& devices = deviceList_->filteredList(locationRow_ < 0 ? 0 : locationRow_, 0);
    table->setRowCount(static_cast<int>(devices.size()));
    for (size_t i = 0; i < devices.size(); ++i) {
        searchSetDeviceRow(table, static_cast<int>(i), devices[i]);
    }
}

void TfoKovaSearchEvents::selectDeviceRow(int row)
{
    QTableWidget* table = ui_->lvDevices;
    if (row >= 0 && row < table->rowCount()) {
        searchEventsSelectOne(table, row);
    } else if (table->rowCount() > 0) {
        searchEventsSelectOne(table, 0);
    } else {
        table->clearSelection();
    }
}

KovaSearchBasicView::Device* TfoKovaSearchEvents::deviceOfRow(int row) const
{
    return searchRowDevice(ui_->lvDevices->item(row, 0), deviceList_);
}

void TfoKovaSearchEvents::on_lvLocations_itemSelectionChanged()
{
    const int location = ui_->lvLocations->currentRow();
    const SearchDeviceKey shown = searchRowKey(ui_->lvDevices->item(ui_->lvDevices->currentRow(), 0));
    locationRow_ = location < 0 ? 0 : location;
    fillDeviceTable();
    selectDeviceRow(searchRowOf(ui_->lvDevices, shown));
    callIfSet(onDeviceShown);
}

void TfoKovaSearchEvents::fillEventTypeTable()
{
    std::set<std::string, SearchEventsCaseLess> names;
    for (const EventTypeInfo& type : eventTypes()) {
        const bool serverEvent =
            std::find(type.sourceKinds.begin(), type.sourceKinds.end(), 9) != type.sourceKinds.end();
        if (type.name != "CounterEvent" && !serverEvent) {
            names.insert(type.name);
        }
    }
    QTableWidget* table = ui_->lvSignals;
    for (const std::string& typeName : names) {
        const QSignalBlocker blocker(table);
        const int row = table->rowCount();
        table->insertRow(row);
        auto* item = new QTableWidgetItem(QString::fromStdString(translator_.translate("Signal", typeName)));
        item->setData(Qt::UserRole, QString::fromStdString(typeName));
        table->setItem(row, 0, item);
    }
}

void TfoKovaSearchEvents::refreshEventTypes()
{
    QTableWidget* table = ui_->lvSignals;
    const int current = table->currentRow();
    {
        const QSignalBlocker blocker(table);
        table->setRowCount(0);
    }
    fillEventTypeTable();
    if (table->rowCount() == 0) {
        table->clearSelection();
        return;
    }
    int chosen = current;
    for (int row = 0; (chosen < 0 || chosen >= table->rowCount()) && row < table->rowCount(); ++row) {
        if (table->item(row, 0)->data(Qt::UserRole).toString() == QLatin1String(kSearchEventsDefaultType)) {
            chosen = row;
        }
    }
    searchEventsSelectOne(table, chosen >= 0 && chosen < table->rowCount() ? chosen : 0);
}

void TfoKovaSearchEvents::selectedEventTypes(std::vector<std::string>& types) const
{
    types.clear();
    for (const QTableWidgetItem* item : ui_->lvSignals->selectedItems()) {
        types.push_back(item->data(Qt::UserRole).toString().toStdString());
    }
}

void TfoKovaSearchEvents::selectedDevices(DeviceList& devices) const
{
    devices.clear();
    for (const QTableWidgetItem* item : ui_->lvDevices->selectedItems()) {
        if (Device* device = searchRowDevice(item, deviceList_)) {
            devices.add(device);
        }
    }
    devices.notifyViews();
}

std::string TfoKovaSearchEvents::eventText() const
{
    return ui_->meEventText->toPlainText().toStdString();
}

void TfoKovaSearchEvents::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        ui_->meEventText->clear();
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// CtrlSearchEvents

CtrlSearchEvents::CtrlSearchEvents() : form_(new TfoKovaSearchEvents), ioEventTypes_(eventTypesForSourceKind(12))
{
    connectView();
}

CtrlSearchEvents::~CtrlSearchEvents()
{
    if (form_) {
        form_->clearCallbacks();
        if (form_->parent() == nullptr) {
            delete form_.data();
        }
    }
}

bool CtrlSearchEvents::acceptsSignal(const Signal& /*signal*/)
{
    return true;
}

bool CtrlSearchEvents::isIoEventType(const Signal& signal) const
{
    return std::any_of(ioEventTypes_.begin(), ioEventTypes_.end(),
                       [&](const EventTypeInfo& type) { return type.name == signal.text; });
}

void CtrlSearchEvents::prepareResult(Signal& record)
{
    CtrlSearchBasic::prepareResult(record);
    if (!isIoEventType(record)) {
        return;
    }
    ServerList* servers = namingServers();
    if (servers == nullptr) {
        return;
    }
    {
        kova::TReadLocker reader(*servers->lock);
        record.deviceName = servers->GetIoDeviceNameById(record.getServerId(), record.getDeviceId());
    }
    record.displayTextCount = record.updateDisplayTexts();
}

void CtrlSearchEvents::refreshDevices()
{
    CtrlSearchBasic::refreshDevices();
    refreshEventTypes();
}

void CtrlSearchEvents::refreshEventTypes()
{
    form_->refreshEventTypes();
}

void CtrlSearchEvents::collectEventTypes()
{
    form_->selectedEventTypes(selectedEventTypes_);
}

void CtrlSearchEvents::collectDevices()
{
    form_->selectedDevices(selectedDevices_);
    selectedDevices_.sort([](const Device* a, const Device* b) { return a->serverId < b->serverId; });
}

std::string CtrlSearchEvents::normaliseEventText(const std::string& text)
{
    return kova::trim(kova::trimLineBreaks(kova::removeChars(text, "'\"")));
}

bool CtrlSearchEvents::buildAndSendSearch()
{
    collectEventTypes();
    collectDevices();
    const std::string text = normaliseEventText(form_->eventText());
    Packet packet(0);
    vms_common::kova_core::EventSearchRequest request;
    request.reset(&packet);
    const kova::TDateTime start = startDateTime();
    const kova::TDateTime end = endDateTime();
    request.start = end < start ? end : start;
    request.end = end < start ? start : end;
    setSearchedSpan(start, end);
    request.eventText = text;
    request.signalNames = selectedEventTypes_;
    request.devices = &selectedDevices_;
    collectMasterServers();
    request.build();
    send(0, &packet);
    return true;
}
