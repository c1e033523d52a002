#include "common/model/analytics/privacy_mask_settings.h"

#include "common/base/files/file_functions.h"

namespace vms_common::kova_core {

void PrivacyMaskSettings::load(const std::string& folder, std::string& xmlText)
{
    kova::ForceDirectories(folder + "blur");
    const std::string path = folder + "blur/settings.xml";
    xmlText = kova::FileExists(path) ? kova::readFileToString(path) : std::string();
}

void PrivacyMaskSettings::setXml(const std::string& folder, const std::string& xmlText)
{
    if (!folder.empty()) {
        kova::writeStringToFile(folder + "blur/settings.xml", xmlText);
    }
}

}  // namespace vms_common::kova_core
