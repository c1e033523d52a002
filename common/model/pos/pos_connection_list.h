// The POS connections a recording server reports: one ini section per connection, kept as the section
// name and its keys. The POS setup screens read the connections; the recording-server link replaces them
// whole when the server sends its list.
//
//   kova::TIniFile ini(nullptr, false);
//   ini.setText(textFromServer);
//   posConnections.loadFromIni(ini);          // under the list's own lock
//   for (const PosConnection& connection : posConnections.connections()) ...
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

namespace vms_common::kova_core {

struct PosConnection {
    std::string name;
    std::map<std::string, std::string> values;
};

class PosConnectionList {
public:
    // Replaces the connections by the sections of the ini.
    void loadFromIni(const kova::TIniFile& ini);
    std::vector<PosConnection> connections() const;
    size_t count() const;

private:
    mutable std::mutex mutex_;
    std::vector<PosConnection> connections_;  // Guarded by mutex_.
};

}  // namespace vms_common::kova_core
