/*
 * Unpacks the fields of a monitor-state command by their place in the list and keeps them for
 * readers on other threads. assign() passes the texts and numbers through two helpers that check
 * an item before touching its bytes. Writers and values() take the same mutex, so a reader gets a
 * copy from before or after an update, not a mix of both.
 */
#include "client/viewer/monitors/remote_monitor_state.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"

#include <cstring>

using vms_common::network::NVItem;

namespace {

constexpr uint32_t kMonitorLongTextId = 0x40110014;

// A text field's characters up to its first zero byte; the counted forms by their count.
std::string monitorItemText(const NVItem& item)
{
    if (item.id == kMonitorLongTextId || item.id == 0x4011000E) {
        return vms_common::network::nvItemText(item);
    }
    // The size is checked before the casts to size_t below, where a negative one would become a
    // huge length.
    if (item.kind == 1 || item.size <= 0 || item.data == nullptr) {
        return std::string();
    }
    const auto* bytes = reinterpret_cast<const char*>(item.data);
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(item.size));
    // Without a zero byte the whole field counts: the 5 bytes "Cam1\0" and the 4 bytes "Cam1" both
    // give 4 characters.
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : item.size;
    return std::string(bytes, length);
}

// A 32-bit field only when it holds exactly 4 bytes.
void monitorItemInt(const NVItem& item, int32_t& value)
{
    if (item.kind != 1 && item.size == 4 && item.data != nullptr) {
        std::memcpy(&value, item.data, 4);
    }
}

}  // namespace

void RemoteMonitorState::assign(const std::vector<NVItem>& items)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (items.size() > 0) {
        values_.identifier = monitorItemText(items[0]);
    }
    if (items.size() > 1) {
        monitorItemInt(items[1], values_.screenNumber);
    }
    if (items.size() > 2) {
        monitorItemInt(items[2], values_.width);
    }
    if (items.size() > 3) {
        monitorItemInt(items[3], values_.height);
    }
    if (items.size() > 4) {
        const std::string text = monitorItemText(items[4]);
        values_.activeLayout = items[4].id == kMonitorLongTextId ? crypto::decrypt(text, crypto::KeySet::site) : text;
    }
    if (items.size() > 5) {
        // A sixth field that is not 4 bytes long leaves the old flag; -1 stands for a missing
        // field.
        monitorItemInt(items[5], values_.flag);
    } else {
        values_.flag = -1;
    }
}

void RemoteMonitorState::setActiveLayout(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    values_.activeLayout = text;
}

RemoteMonitorState::Values RemoteMonitorState::values() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}
