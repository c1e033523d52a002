#include "common/server_link/rights/user_profile.h"

#include <algorithm>
#include <utility>

namespace vms_common::kova_core_client {

UserProfile::UserProfile() : OperatorRights(std::string(), std::string(), 0)
{
}

UserProfile::UserProfile(const std::string& rightsText, const std::string& text, uint8_t givenFlag, bool sudo,
                         std::vector<std::string> features)
    : OperatorRights(rightsText, text, givenFlag), sudo(sudo), features(std::move(features))
{
}

UserProfile::UserProfile(const OperatorRights& rights, bool sudo, std::vector<std::string> features)
    : OperatorRights(rights), sudo(sudo), features(std::move(features))
{
}

bool UserProfile::hasFeature(const std::string& name) const
{
    return std::find(features.begin(), features.end(), name) != features.end();
}

std::vector<std::string> grantedFeatures(const std::string& rightsText)
{
    return grantedFeatures(rightsSectionNames(rightsText));
}

std::vector<std::string> grantedFeatures(const std::vector<std::string>& sections)
{
    static const char* const kFeatures[] = {"Database",      "Vexor Search", "Vexor Match",    "Edge Request",
                                            "System Events", "Video Tags",   "Edge Recordings"};
    std::vector<std::string> features;
    for (const char* feature : kFeatures) {
        if (std::find(sections.begin(), sections.end(), feature) != sections.end()) {
            features.emplace_back(feature);
        }
    }
    return features;
}

std::map<std::string, bool> menuRights(const UserProfile& profile)
{
    return {
        {"Live", profile.live},
        {"Tools", profile.tools()},
        {"Setup", profile.setup},
        {"MultiLayouts", profile.treeviewMultiLayouts},
        {"Layouts", profile.treeviewLayouts},
        {"Cameras", profile.treeviewCameras},
        {"Sequences", profile.treeviewCameraSequence},
        {"Server", profile.serverManagement},
        {"Viewer", profile.viewerManagement},
        {"KeepLayoutState", profile.keepLayoutState},
        {"Sudo", profile.sudo},
        {"PtzControl", profile.ptzControl},
        {"PtzPresetControl", profile.ptzStorePresetControl},
        {"PtzToursControl", profile.ptzToursControl},
        {"PtzTraceControl", profile.ptzTraceControl},
        {"EventListControl", profile.eventListControl},
        {"ExportControl", profile.exportControl},
        {"ExportImageControl", profile.exportImageControl},
        {"AudioControl", profile.audioControl},
        {"Database", profile.hasFeature("Database")},
        {"VexorSearch", profile.hasFeature("Vexor Search")},
        {"VexorMatch", profile.hasFeature("Vexor Match")},
        {"EdgeRequests", profile.hasFeature("Edge Request")},
        {"SystemEvents", profile.hasFeature("System Events")},
        {"VideoTags", profile.hasFeature("Video Tags")},
        {"EdgeRecordings", profile.hasFeature("Edge Recordings")},
    };
}

}  // namespace vms_common::kova_core_client
