#include "common/client/status/system_status_document.h"

namespace vms_common::kova_core {

void SystemStatusDocument::load(const std::string& text)
{
    document_.reset();
    document_.load_buffer(text.data(), text.size());
    kovaConnections_ = document_.document_element().child("kovaconnections");
}

}  // namespace vms_common::kova_core
