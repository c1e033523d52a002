// The members of SetupDevicesListCtrl. Only a tab's .cpp includes this, and instantiates the template for
// itself there:
//
//   #include "client/setup/devices/details/device_setup_list_ctrl_impl.h"
//   template class SetupDevicesListCtrl<SetupDevicesIntercomsCtrl, IntercomSettings, IntercomSettingsList,
//                                       IIntercomDetailView>;
//
// UI thread only.
#pragma once

#include "client/setup/device_commands.h"
#include "client/setup/devices/details/device_setup_commands.h"
#include "client/setup/devices/details/device_setup_tab.h"
#include "client/setup/devices/setup_devices_list_ctrl.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/fields/field_rules.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>

#include <string>

template <class Derived, class Record, class RecordList, class DetailView>
SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::SetupDevicesListCtrl(const DeviceSetupKind<Record>& kind,
                                                                                    IDeviceSetupListView& list,
                                                                                    DetailView& detail)
    : kind_(kind), listView_(list), detailView_(detail), records_(std::make_unique<RecordList>(true, false))
{
}

template <class Derived, class Record, class RecordList, class DetailView>
SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::~SetupDevicesListCtrl()
{
    details::detachDeviceSetupViews(*records_, listView_, detailView_);
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::init()
{
    details::initDeviceSetupViews(
        listView_, detailView_, [this] { onListSelection(); }, [this] { derived().validateDetail(); },
        [this] { derived().fillTypes(); });
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::show(bool visible)
{
    details::showDeviceSetupTab(*records_, listView_, detailView_, visible);
    active_ = visible;
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::setList(const RecordList* list)
{
    addSent_.clear();
    details::assignDeviceSetupList(*records_, list, listView_, detailView_);
    setModified(false);
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::filter(const std::string& text)
{
    details::filterDeviceSetupList(*records_, text, kind_.shownFields);
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::sort(int key)
{
    details::sortDeviceSetupList(*records_, key);
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::addDevice()
{
    Record* record = kind_.newRecord();
    record->isNew = true;
    details::addDeviceSetupRecord(*records_, record);
    derived().validateDetail();
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::copyDevice()
{
    const Record* source = records_->current;
    if (source == nullptr) {
        return;
    }
    auto* copy = new Record(*source);
    copy->isNew = true;
    kind_.prepareCopy(*copy);
    records_->items->Add(copy);
    records_->current = copy;
    notify(kDeviceViewsListChanged);
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::deleteDevice()
{
    Record* record = records_->current;
    if (record == nullptr) {
        return;
    }
    if (record->isNew) {
        addSent_.erase(record);
        records_->remove(record);
        notify(kDeviceViewsListChanged);
        setModified(false);
        return;
    }
    if (!askToDelete(QString::fromUtf8(kDeleteQuestion))) {
        return;
    }
    const int32_t id = kind_.recordId(*record);
    records_->remove(record);
    notify(kDeviceViewsListChanged);
    setModified(false);
    vms_common::network::TNVPacket packet(device_commands::kDeleteDevice);
    details::addDeviceSetupInt(packet, device_commands::kDeviceIdField, id);
    details::addDeviceSetupInt(packet, device_commands::kDeviceKindField, kind_.deviceKind);
    const std::string where = std::string(kind_.ctrlName) + "::deleteDevice";
    if (details::sendDeviceSetupPacket(sendPacket, packet, where.c_str())) {
        kind_.auditDelete(id);
    }
}

template <class Derived, class Record, class RecordList, class DetailView>
bool SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::save()
{
    Record* record = records_->current;
    if (record == nullptr) {
        return false;
    }
    if (addSent_.count(record) != 0) {
        vms_common::logger::Logger::instance().infof(
            "%s: the new %s \"%s\" was sent already; saving again waits for the server's list", kind_.ctrlName,
            kind_.recordNoun, kind_.recordName(*record).c_str());
        setModified(false);
        return false;
    }
    derived().readDetail(*record);

    const std::string text = record->toIniText();
    if (text.empty()) {
        vms_common::logger::Logger::instance().errorf("%s: no site key; the %s \"%s\" is not sent", kind_.ctrlName,
                                                      kind_.recordNoun, kind_.recordName(*record).c_str());
        return false;
    }
    const bool add = record->isNew;
    vms_common::network::TNVPacket packet(add ? device_commands::kAddDevice : device_commands::kUpdateDevice);
    details::fillDeviceSetupText(packet, add, kind_.recordId(*record), text, kind_.deviceKind);
    const std::string where = std::string(kind_.ctrlName) + "::save";
    if (!details::sendDeviceSetupPacket(sendPacket, packet, where.c_str())) {
        return false;
    }
    if (add) {
        addSent_.insert(record);
        // The device reaches the server only now, so this is where its creation is logged.
        kind_.auditAdd(*record);
    }
    detailView_.setUserEdited(false);
    setModified(false);
    // The row shows what was sent (a new record's row would keep its placeholder name and address until the
    // server's next list).
    notify(kDeviceViewsListChanged);
    return true;
}

template <class Derived, class Record, class RecordList, class DetailView>
int SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::askSave()
{
    return details::askDeviceSetupSave(
        modified_, kSaveQuestion, [this] { save(); }, [this] { setModified(false); });
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::onListSelection()
{
    askSave();
    records_->current = details::shownDeviceSetupRecord(*records_, listView_.currentRow());
    notify(kDeviceViewsCurrentChanged);
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::setModified(bool modified)
{
    modified_ = modified;
    if (onChanged) {
        const std::string where = std::string(kind_.ctrlName) + "::onChanged";
        vms_common::logger::guardedCall(where.c_str(), [this, modified] { onChanged(modified); });
    }
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::discardChanges()
{
    notify(kDeviceViewsCurrentChanged);
    detailView_.setUserEdited(false);
    setModified(false);
}

template <class Derived, class Record, class RecordList, class DetailView>
bool SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::showReasons(
    const std::vector<std::pair<DeviceField, QString>>& reasons)
{
    QString first;
    for (const auto& [field, reason] : reasons) {
        detailView_.setFieldReason(field, reason);
        if (first.isEmpty()) {
            first = reason;
        }
    }
    // A stored record is shown as it is; only what the operator typed keeps the page from saving.
    const QString refusal = detailView_.isUserEdited() ? first : QString();
    if (refusal != refusal_) {
        refusal_ = refusal;
        if (onRefusalChanged) {
            onRefusalChanged(refusal_);
        }
    }
    return first.isEmpty();
}

template <class Derived, class Record, class RecordList, class DetailView>
QString SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::nameReason(const std::string& name) const
{
    const FieldNameTaken taken = [this](const QString& text) {
        const QString wanted = text.trimmed();
        for (const Record* record : *records_->items) {
            if (record != records_->current &&
                QString::fromStdString(kind_.recordName(*record)).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    };
    return fieldNameRule(QCoreApplication::translate("SetupDevicesListCtrl", "Name"), kFieldNameMostCharacters,
                         taken)(QString::fromStdString(name));
}

template <class Derived, class Record, class RecordList, class DetailView>
void SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::notify(int code)
{
    records_->notifyViews(code);
}

template <class Derived, class Record, class RecordList, class DetailView>
bool SetupDevicesListCtrl<Derived, Record, RecordList, DetailView>::currentWaiting() const
{
    return records_->current != nullptr && addSent_.count(records_->current) != 0;
}
