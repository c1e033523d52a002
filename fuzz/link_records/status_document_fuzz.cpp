// Any text as the device status document a recording server sends, read into the status lists, and as
// its system status document, read through every reader and written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "common/link_records/status/status_list.h"
#include "common/link_records/status/system_status_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace status = vms_common::kova_core_client::status;
    pugi::xml_document devices;
    devices.load_buffer(data, size);
    status::updateFromStatusDocument(devices);

    vms_common::kova_core::SystemStatusDocument document;
    document.load(reinterpret_cast<const char*>(data), size);
    size_t total = document.cpuValue("load").size() + document.memoryValue("load").size() +
                   document.processMemoryValue("workingsetsize").size() +
                   document.networkValue("inputbandwidth").size() + document.hardDiskValue("readbandwidth").size() +
                   document.statusEventValue("managementconnectionstatus").size() +
                   document.taggedShareValue("percentage").size();
    document.addDomePosition(0, 1, 2, 3, 4, 5);
    total += document.toString().size();
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
