// Any text as a server's system status document: the "kovaconnections" entries are read from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/link_records/status/client_connections.h"
#include "common/link_records/status/system_status_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vms_common::kova_core::SystemStatusDocument document;
    document.load(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<vms_common::kova_core_client::ClientConnectionEntry> entries;
    vms_common::kova_core_client::readClientConnections(document.kovaConnections(), entries);
    // Adding up the sizes reads the size of five strings in each entry, so an entry left in a bad
    // state has a chance to show.
    size_t total = 0;
    for (const auto& entry : entries) {
        total += entry.description.size() + entry.type.size() + entry.address.size() + entry.username.size() +
                 entry.kovaid.size();
    }
    // The result depends on the sum, which keeps the reads above from being dropped as unused; in
    // practice it is 0.
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
