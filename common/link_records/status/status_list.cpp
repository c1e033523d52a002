#include "common/link_records/status/status_list.h"

#include <QCoreApplication>
#include <QThread>
#include <pugixml.hpp>
#include <vector>

#include "common/base/text/text_conversions.h"

namespace vms_common::kova_core_client::status {

namespace {

// The lists are not locked: a call from another thread is a programming error that would corrupt them.
void statusListAssertUiThread()
{
#ifndef NDEBUG
    const QCoreApplication* application = QCoreApplication::instance();
    Q_ASSERT_X(application == nullptr || QThread::currentThread() == application->thread(), "StatusList",
               "status lists are used on the UI thread only");
#endif
}

// The value a category holds from its first subscription until a producer stores one.
const char* statusListDefaultValue(ConfigType type)
{
    switch (type) {
    case kDeviceStatusType:
        return kova::kConnectionLost;
    case kParkingBayStatusType:
        return kova::kBayOccupied;
    case kServerConnectionStatusType:
        return kova::kServerConnectionLost;
    default:
        return nullptr;
    }
}

// Kept until the process ends; std::map keeps the addresses of its lists stable.
std::map<ConfigType, StatusList>& statusListRegistry()
{
    static std::map<ConfigType, StatusList> registry;
    return registry;
}

}  // namespace

StatusList::StatusList() : self_(std::make_shared<StatusList*>(this))
{
}

StatusList::~StatusList() = default;

StatusList& StatusList::get(const ConfigType& type)
{
    statusListAssertUiThread();
    auto& registry = statusListRegistry();
    return registry.try_emplace(type).first->second;
}

void StatusList::set(const Status& status)
{
    set(status.uniqueId, status.value, status.type);
}

void StatusList::set(const std::string& uniqueId, const std::string& value, const ConfigType& type)
{
    statusListAssertUiThread();
    if (uniqueId.empty() || value.empty()) {
        return;
    }
    Status& entry = entries_[uniqueId];
    entry.uniqueId = uniqueId;
    entry.value = value;
    entry.type = type;
    // A callback may release another observer's subscription (a view closing another); walk a copy of
    // the keys and call only those still subscribed.
    std::vector<const void*> keys;
    keys.reserve(entry.observers.size());
    for (const auto& observer : entry.observers) {
        keys.push_back(observer.first);
    }
    for (const void* key : keys) {
        const auto found = entry.observers.find(key);
        if (found != entry.observers.end() && found->second) {
            const StatusCallback callback = found->second;
            callback(&entry);
        }
    }
}

Status* StatusList::find(const std::string& uniqueId)
{
    statusListAssertUiThread();
    return &entries_[uniqueId];
}

std::string StatusList::value(const std::string& uniqueId)
{
    return find(uniqueId)->value;
}

std::shared_ptr<void> StatusList::subscribe(const ConfigType& type, const std::string& uniqueId, const void* key,
                                            StatusCallback callback)
{
    statusListAssertUiThread();
    Status& entry = entries_[uniqueId];
    entry.uniqueId = uniqueId;
    entry.type = type;
    entry.observers[key] = callback;
    // The default goes in before the first call, so that the callback and value() agree from the start.
    if (entry.value.empty()) {
        if (const char* fallback = statusListDefaultValue(type)) {
            entry.value = fallback;
        }
    }
    if (callback) {
        callback(&entry);
    }
    std::weak_ptr<StatusList*> list = self_;
    return std::shared_ptr<void>(nullptr, [list, uniqueId, key](void*) {
        if (const auto alive = list.lock()) {
            (*alive)->unsubscribe(uniqueId, key);
        }
    });
}

void StatusList::unsubscribe(const std::string& uniqueId, const void* key)
{
    statusListAssertUiThread();
    entries_[uniqueId].observers.erase(key);
}

void StatusObserver::subscribe(const ConfigType& type, const std::string& uniqueId)
{
    // Release the earlier token first: its callback may sit in another category's list.
    subscriptions.erase(uniqueId);
    auto token = StatusList::get(type).subscribe(type, uniqueId, this,
                                                 [this](const Status* status) { onStatusChanged(status); });
    subscriptions[uniqueId] = std::move(token);
}

void StatusObserver::unsubscribe(const std::string& uniqueId)
{
    subscriptions.erase(uniqueId);
}

void StatusObserver::unsubscribeAll()
{
    // Moved out first: releasing a token may end up in code that looks at this map.
    auto released = std::move(subscriptions);
    subscriptions.clear();
    released.clear();
}

void updateFromStatusDocument(const pugi::xml_document& document)
{
    storeStatuses(readStatusDocument(document));
}

std::vector<Status> readStatusDocument(const pugi::xml_document& document)
{
    std::vector<Status> values;
    const pugi::xml_node root = document.child("status");
    for (pugi::xml_node device = root.child("device"); device; device = device.next_sibling()) {
        if (device.type() != pugi::node_element) {
            continue;
        }
        const std::string deviceId = device.child("uniqueid").text().get();
        for (pugi::xml_node item = device.child("status"); item; item = item.next_sibling()) {
            if (item.type() != pugi::node_element) {
                continue;
            }
            const std::string reference = item.child("reference").text().get();
            if (!reference.empty()) {
                const bool occupied = kova::strToIntDef(item.child("value").text().get(), 0) == 1000;
                values.emplace_back(reference, occupied ? kova::kBayOccupied : kova::kBayOk, kParkingBayStatusType);
            } else {
                values.emplace_back(deviceId, item.child("name").text().get(), kDeviceStatusType);
            }
        }
    }
    return values;
}

void storeStatuses(const std::vector<Status>& values)
{
    for (const Status& value : values) {
        StatusList::get(value.type).set(value);
    }
}

}  // namespace vms_common::kova_core_client::status
