/*
 * Shows the licence-plate search form and turns its settings into one event request. A new device
 * list or location refills the camera table with its signals blocked, then selects a row by the
 * key read before the refill. The controller reads the filters only when a search is sent: it
 * copies the chosen cameras into its own list, cleans the plate text, fills the request and sends
 * the packet. A form placed in a tab widget may outlive the controller, whose destructor therefore
 * unhooks it.
 */
#include "client/search/search_plavik_tab.h"

#include "client/search/search_device_rows.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/messages/event_search_request.h"
#include "common/network/nvpacket/nvpacket.h"

#include "ui_search_plavik_form.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QtGlobal>

#include <algorithm>

// ---------------------------------------------------------------------------------------------------------
// TfoKovaSearchPlavik

TfoKovaSearchPlavik::TfoKovaSearchPlavik(QWidget* parent)
    : KovaSearchBasicViewWithVideo(parent), ui_(new Ui_foKovaSearchPlavik)
{
    // Has to come first, since the accessors of this class dereference the widgets it creates. It
    // also connects the on_ slots by object name, so renaming a widget or a slot cuts that
    // connection.
    ui_->setupUi(this);
    name = kSearchViewPlavik;
    initDateTimeEdits();
    createPanel();
}

TfoKovaSearchPlavik::~TfoKovaSearchPlavik()
{
    delete ui_;
}

QDateTimeEdit* TfoKovaSearchPlavik::startDateTimeEdit() const
{
    return ui_->dtStartDateTime;
}

QDateTimeEdit* TfoKovaSearchPlavik::endDateTimeEdit() const
{
    return ui_->dtEndDateTime;
}

QWidget* TfoKovaSearchPlavik::videoFrame() const
{
    return ui_->paVideo;
}

QComboBox* TfoKovaSearchPlavik::locationComboBox() const
{
    return ui_->cbLocationList;
}

bool TfoKovaSearchPlavik::isDeviceFilterOn() const
{
    return ui_->cxDevices->isChecked();
}

bool TfoKovaSearchPlavik::isTimeFilterOn() const
{
    return ui_->cxStartDateTime->isChecked();
}

std::string TfoKovaSearchPlavik::plateText() const
{
    return ui_->edLicensePlate->text().toStdString();
}

void TfoKovaSearchPlavik::selectedDevices(DeviceList& devices) const
{
    devices.clear();
    for (const QTableWidgetItem* item : ui_->lvDevices->selectedItems()) {
        if (Device* device = searchRowDevice(item, deviceList_)) {
            devices.add(device);
        }
    }
    devices.notifyViews();
}

// Row numbers taken before this call are void afterwards: the old items are deleted, and turning
// sorting back on reorders the rows at once.
void TfoKovaSearchPlavik::fillDeviceTable()
{
    QTableWidget* table = ui_->lvDevices;
    // Without the block, emptying a table with a selection could raise itemSelectionChanged and
    // run onDeviceChanged in the middle of the refill.
    const QSignalBlocker blocker(table);
    // Sorting waits until every row is in, so that rows do not move while they are filled.
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    table->setRowCount(0);
    if (deviceList_ != nullptr) {
        const kova::TypedList<Device*>& devices = deviceList_->filteredList(locationIndex_ < 0 ? 0 : locationIndex_, 0);
        table->setRowCount(static_cast<int>(devices.size()));
        for (size_t i = 0; i < devices.size(); ++i) {
            searchSetDeviceRow(table, static_cast<int>(i), devices[i]);
        }
    }
    table->setSortingEnabled(sorting);
}

void TfoKovaSearchPlavik::setDeviceList(DeviceList* list)
{
    if (list == nullptr) {
        return;
    }
    QTableWidget* table = ui_->lvDevices;
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    // Read before the refill, which deletes the items the key comes from.
    const SearchDeviceKey chosen = selected.isEmpty() ? SearchDeviceKey() : searchRowKey(selected.first());
    deviceList_ = list;
    fillLocations();
    {
        // An unblocked currentIndexChanged would enter selectLocation, which refills the table as
        // well and runs onDeviceShown.
        const QSignalBlocker blocker(ui_->cbLocationList);
        ui_->cbLocationList->setCurrentIndex(locationIndex_ < ui_->cbLocationList->count() ? locationIndex_ : 0);
        // An empty box reports -1, which is remembered as 0. A remembered 4 with only three
        // locations left has already become 0 on the line above.
        locationIndex_ = std::max(0, ui_->cbLocationList->currentIndex());
    }
    fillDeviceTable();
    selectDevice(searchRowOf(table, chosen));
}

KovaSearchBasicView::Device* TfoKovaSearchPlavik::selectedDevice() const
{
    const QList<QTableWidgetItem*> selected = ui_->lvDevices->selectedItems();
    return selected.isEmpty() ? nullptr : searchRowDevice(selected.first(), deviceList_);
}

// A row past the end is treated like a negative one: with 3 rows, 7 selects row 0. An earlier
// multiple selection shrinks to that one row.
void TfoKovaSearchPlavik::selectDevice(int row)
{
    QTableWidget* table = ui_->lvDevices;
    const QSignalBlocker blocker(table);
    if (row >= 0 && row < table->rowCount()) {
        table->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (table->rowCount() > 0) {
        table->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        table->clearSelection();
    }
}

void TfoKovaSearchPlavik::selectLocation(int /*index*/)
{
    QTableWidget* table = ui_->lvDevices;
    const SearchDeviceKey shown = searchRowKey(table->item(table->currentRow(), 0));
    locationIndex_ = std::max(0, ui_->cbLocationList->currentIndex());
    fillDeviceTable();
    selectDevice(searchRowOf(table, shown));
    // The refill and the selection ran with the table's signals blocked, so this call is what
    // reports the change.
    callIfSet(onDeviceShown);
}

void TfoKovaSearchPlavik::on_cbLocationList_currentIndexChanged(int index)
{
    selectLocation(index);
}

void TfoKovaSearchPlavik::on_cxStartDateTime_clicked(bool checked)
{
    ui_->dtStartDateTime->setEnabled(checked);
    ui_->dtEndDateTime->setEnabled(checked);
}

void TfoKovaSearchPlavik::on_lvDevices_itemSelectionChanged()
{
    callIfSet(onDeviceChanged);
}

void TfoKovaSearchPlavik::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// CtrlSearchPlavik

CtrlSearchPlavik::CtrlSearchPlavik() : form_(new TfoKovaSearchPlavik)
{
    connectView();
}

CtrlSearchPlavik::~CtrlSearchPlavik()
{
    if (form_) {
        // A form that sits in a tab widget lives on, and its callbacks would otherwise reach into
        // the destroyed controller.
        form_->clearCallbacks();
        if (form_->parent() == nullptr) {
            delete form_.data();
        }
    }
}

bool CtrlSearchPlavik::acceptsSignal(const Signal& signal)
{
    return std::any_of(kPlavikSignalNames.begin(), kPlavikSignalNames.end(),
                       [&](const char* name) { return signal.text == name; });
}

// Upper-casing precedes the filter, which would drop small letters. Trimming comes last because a
// dropped character can expose a blank: "- ab" becomes " AB", then "AB". Inner blanks all stay, so
// "ab - 12" keeps two of them. The bytes of non-ASCII letters are dropped.
std::string CtrlSearchPlavik::normalisePlateText(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            kept += c;
        }
    }
    return kova::trim(kept);
}

bool CtrlSearchPlavik::buildAndSendSearch()
{
    form_->selectedDevices(selectedDevices_);
    selectedDevices_.sort([](const Device* a, const Device* b) { return a->serverId < b->serverId; });
    // An empty selection matters only with the camera filter on; with it off, the list is filled
    // but not put into the request.
    if (form_->isDeviceFilterOn() && selectedDevices_.isEmpty()) {
        warnNotSent(QT_TRANSLATE_NOOP("QObject", "Warning: No Plavik devices available for this search."));
        return false;
    }
    const std::string plate = normalisePlateText(form_->plateText());
    Packet packet(0);
    vms_common::kova_core::EventSearchRequest request;
    request.reset(&packet);
    if (form_->isTimeFilterOn()) {
        const auto [start, end] = form_->dateTimeRange();
        // The request gets the earlier time first: 18:00 to 08:00 of one day goes out as 08:00 to
        // 18:00.
        request.start = end < start ? end : start;
        request.end = end < start ? start : end;
        setSearchedSpan(start, end);
    } else {
        setSearchedSpanUnbounded();
    }
    request.eventText = plate;
    request.signalNames.assign(kPlavikSignalNames.begin(), kPlavikSignalNames.end());
    if (form_->isDeviceFilterOn()) {
        request.devices = &selectedDevices_;
    }
    collectMasterServers();
    // The fields have to be set before build, and build has to run before send, which passes on
    // the packet bound by reset.
    request.build();
    send(0, &packet);
    return true;
}
