#include "common/base/process/encryptable_settings.h"

#include "common/base/text/text_conversions.h"

#include <vector>

bool isEncryptableSettingsFile(const std::string& fileName)
{
    static const std::vector<std::string> keptPlain = {"samsungunsupportedmodels.txt",
                                                       "vexorvideomanager.ini",
                                                       "vexorpluginmanager.ini",
                                                       "snmphosts.xml",
                                                       "kovasystems.xml",
                                                       "systemstatusconfiguration.xml",
                                                       "vexorclient.ini",
                                                       "resolutions.ini",
                                                       "statuscolors.ini",
                                                       "vexoropenapiresources.ini",
                                                       "settings.xml"};
    const std::string lower = kova::lowerCase(fileName);
    for (const std::string& name : keptPlain) {
        if (lower.find(name) != std::string::npos) {
            return false;
        }
    }
    return true;
}
