#include "client/search/search_intercom_tab.h"

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"

#include "ui_search_intercom_form.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cstddef>

namespace {

constexpr uint32_t kIntercomSearchCommand = 0x4003010C;
constexpr uint32_t kIntercomSearchTimeField = 0x40010002;
// The value's place among a result's display texts (time, server, device, event, value).
constexpr size_t kIntercomValueText = 4;

bool intercomIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first run of digits in the text, without its leading zeros ("0" for zeros only); empty without digits.
std::string intercomFirstNumber(const std::string& text)
{
    const auto digit = std::find_if(text.begin(), text.end(), intercomIsDigit);
    if (digit == text.end()) {
        return std::string();
    }
    const auto end = std::find_if_not(digit, text.end(), intercomIsDigit);
    auto significant = std::find_if(digit, end, [](char c) { return c != '0'; });
    if (significant == end) {
        significant = end - 1;
    }
    return std::string(significant, end);
}

bool intercomIsStarted(const std::string& name)
{
    return name == kIntercomSignalNames[0] || name == kIntercomSignalNames[2];
}

bool intercomIsEnded(const std::string& name)
{
    return name == kIntercomSignalNames[1] || name == kIntercomSignalNames[3];
}

// The box's items sorted by text, then the first item (no data) inserted and made current.
void intercomFinishBox(QComboBox* box, const QString& firstItem)
{
    box->model()->sort(0);
    box->insertItem(0, firstItem);
    box->setCurrentIndex(0);
}

}  // namespace

IntercomConversationStations splitConversationValue(const std::string& value)
{
    IntercomConversationStations stations;
    stations.first = intercomFirstNumber(value);
    if (stations.first.empty()) {
        return stations;
    }
    const size_t position = value.find(stations.first);
    // The number and the two characters after it ("12, 34": the comma and the blank); a value that ends
    // sooner has no second number.
    const size_t rest = position == std::string::npos ? std::string::npos : position + stations.first.size() + 2;
    if (rest == std::string::npos || rest > value.size()) {
        return stations;
    }
    stations.second = intercomFirstNumber(value.substr(rest));
    return stations;
}

// ---------------------------------------------------------------------------------------------------------
// TfoKovaSearchIntercom

TfoKovaSearchIntercom::TfoKovaSearchIntercom(QWidget* parent)
    : KovaSearchBasicViewWithServer(parent), ui_(new Ui_foKovaSearchIntercom)
{
    ui_->setupUi(this);
    name = kSearchViewIntercom;
    const QString selectIntercom = QCoreApplication::translate("TfoKovaSearchIntercom", "Select intercom");
    const QString selectStation = QCoreApplication::translate("TfoKovaSearchIntercom", "Select station");
    ui_->cbIntercomServerList->setItemText(0, selectIntercom);
    ui_->cbStationList1->setItemText(0, selectStation);
    ui_->cbStationList2->setItemText(0, selectStation);
    for (QComboBox* box : {ui_->cbStationList1, ui_->cbStationList2}) {
        connect(box, &QComboBox::currentTextChanged, this, [this](const QString&) { copyStationTexts(); });
    }
    copyStationTexts();
    initDateTimeEdits();
}

TfoKovaSearchIntercom::~TfoKovaSearchIntercom()
{
    delete ui_;
}

QDateTimeEdit* TfoKovaSearchIntercom::startDateTimeEdit() const
{
    return ui_->dtStartDateTime;
}

QDateTimeEdit* TfoKovaSearchIntercom::endDateTimeEdit() const
{
    return ui_->dtEndDateTime;
}

QComboBox* TfoKovaSearchIntercom::serverComboBox() const
{
    return ui_->cbKovaServerList;
}

void TfoKovaSearchIntercom::copyStationTexts()
{
    const std::string first = ui_->cbStationList1->currentText().toStdString();
    const std::string second = ui_->cbStationList2->currentText().toStdString();
    std::lock_guard<std::mutex> lock(stationsMutex_);
    station1_ = first;
    station2_ = second;
}

std::string TfoKovaSearchIntercom::stationText1() const
{
    std::lock_guard<std::mutex> lock(stationsMutex_);
    return station1_;
}

std::string TfoKovaSearchIntercom::stationText2() const
{
    std::lock_guard<std::mutex> lock(stationsMutex_);
    return station2_;
}

// The intercom box names each intercom by its id on the server (item data), not by the record: the server
// link rebuilds its intercom records whenever the server reports them again.
void TfoKovaSearchIntercom::on_cbKovaServerList_currentIndexChanged(int /*index*/)
{
    QComboBox* box = ui_->cbIntercomServerList;
    {
        const QSignalBlocker blocker(box);
        box->clear();
        if (const Server* server = selectedServer()) {
            const vms_common::kova_core::IntercomSettingsList& intercoms = *ListsOf(*server).intercoms;
            kova::TReadLocker reader(*intercoms.lock);
            for (const vms_common::kova_core::IntercomSettings* intercom : *intercoms.items) {
                if (intercom != nullptr) {
                    box->addItem(QString::fromStdString(intercom->deviceName), QString::fromStdString(intercom->id));
                }
            }
        }
    }
    box->model()->sort(0);
    box->insertItem(0, QCoreApplication::translate("TfoKovaSearchIntercom", "Select intercom"));
    box->setCurrentIndex(0);
    // The station boxes follow the intercom box even when its current row stayed 0.
    on_cbIntercomServerList_currentIndexChanged(0);
}

void TfoKovaSearchIntercom::on_cbIntercomServerList_currentIndexChanged(int /*index*/)
{
    fillStationBox(ui_->cbStationList1);
    fillStationBox(ui_->cbStationList2);
}

void TfoKovaSearchIntercom::fillStationBox(QComboBox* box)
{
    const QVariant chosen = ui_->cbIntercomServerList->currentData();
    {
        const QSignalBlocker blocker(box);
        box->clear();
        const Server* server = selectedServer();
        if (server != nullptr && chosen.isValid()) {
            const std::string id = chosen.toString().toStdString();
            const vms_common::kova_core::IntercomSettingsList& intercoms = *ListsOf(*server).intercoms;
            kova::TReadLocker reader(*intercoms.lock);
            for (const vms_common::kova_core::IntercomSettings* intercom : *intercoms.items) {
                if (intercom == nullptr || intercom->id != id) {
                    continue;
                }
                const vms_common::kova_core::IntercomStationList& stations = *intercom->getStations();
                kova::TReadLocker stationsReader(*stations.lock);
                for (const vms_common::kova_core::IntercomStation* station : stations) {
                    if (station != nullptr) {
                        box->addItem(QString::fromStdString(station->callNumber));
                    }
                }
                break;
            }
        }
        intercomFinishBox(box, QCoreApplication::translate("TfoKovaSearchIntercom", "Select station"));
    }
    copyStationTexts();
}

void TfoKovaSearchIntercom::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        ui_->cbIntercomServerList->setItemText(0,
                                               QCoreApplication::translate("TfoKovaSearchIntercom", "Select intercom"));
        for (QComboBox* box : {ui_->cbStationList1, ui_->cbStationList2}) {
            box->setItemText(0, QCoreApplication::translate("TfoKovaSearchIntercom", "Select station"));
        }
        copyStationTexts();
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// CtrlSearchIntercom

CtrlSearchIntercom::CtrlSearchIntercom() : form_(new TfoKovaSearchIntercom)
{
    connectView();
}

CtrlSearchIntercom::~CtrlSearchIntercom()
{
    if (form_) {
        form_->clearCallbacks();
        if (form_->parent() == nullptr) {
            delete form_.data();
        }
    }
}

bool CtrlSearchIntercom::acceptsSignal(const Signal& signal)
{
    return intercomIsStarted(signal.text) || intercomIsEnded(signal.text);
}

// Matches when the chosen stations are the conversation's two, in either order, or when a box is empty and
// the other names one of them (or is empty too). The boxes' first item "Select station" is a text like any
// other, so nothing is listed until both stations are chosen.
bool CtrlSearchIntercom::matchesFilter(const Signal& signal)
{
    const std::string t1 = form_->stationText1();
    const std::string t2 = form_->stationText2();
    const IntercomConversationStations stations = splitConversationValue(signal.getValue());
    const std::string& a = stations.first;
    const std::string& b = stations.second;
    if ((t1 == a && t2 == b) || (t1 == b && t2 == a)) {
        return true;
    }
    if (t1.empty()) {
        return t2.empty() || t2 == a || t2 == b;
    }
    return t2.empty() && (t1 == a || t1 == b);
}

// The shown value names both stations. The record's "value" parameter stays as the server sent it: the tab
// tells a repeated conversation by it, as every tab tells repeats by their values.
void CtrlSearchIntercom::prepareResult(Signal& record)
{
    CtrlSearchBasic::prepareResult(record);
    const IntercomConversationStations stations = splitConversationValue(record.getValue());
    // A value that does not name two stations is shown as it came.
    if (stations.first.empty() || stations.second.empty() || record.displayTexts.lines.size() <= kIntercomValueText) {
        return;
    }
    std::string& shown = record.displayTexts.lines[kIntercomValueText];
    if (intercomIsStarted(record.text)) {
        shown = "Conversation started: " + stations.first + " and " + stations.second;
    } else if (intercomIsEnded(record.text)) {
        shown = "Conversation ended: " + stations.first + " and " + stations.second;
    }
}

bool CtrlSearchIntercom::buildAndSendSearch()
{
    const kova::TDateTime start = startDateTime();
    const kova::TDateTime end = endDateTime();
    const double earlier = (end < start ? end : start).value();
    const double later = (end < start ? start : end).value();
    setSearchedSpan(start, end);
    Packet packet(kIntercomSearchCommand);
    packet.addField(kIntercomSearchTimeField, &earlier, sizeof earlier, vms_common::network::NVKind::Field);
    packet.addField(kIntercomSearchTimeField, &later, sizeof later, vms_common::network::NVKind::Field);
    return send(form_->selectedServerId(), &packet);
}
