#include "common/model/pos/pos_connection_list.h"

#include "common/base/ini/ini_file.h"

namespace vms_common::kova_core {

void PosConnectionList::loadFromIni(const kova::TIniFile& ini)
{
    std::vector<PosConnection> loaded;
    for (const std::string& section : ini.getSections()) {
        PosConnection connection;
        connection.name = section;
        for (const std::string& key : ini.getKeys(section)) {
            connection.values[key] = ini.readString(section, key, "");
        }
        loaded.push_back(std::move(connection));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    connections_ = std::move(loaded);
}

std::vector<PosConnection> PosConnectionList::connections() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

size_t PosConnectionList::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size();
}

}  // namespace vms_common::kova_core
