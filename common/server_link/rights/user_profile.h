// The logged-in operator's profile: the rights flags of OperatorRights (the operator's own settings ini
// included), plus the sudo flag the user-server link hands over and the named features the operator may
// use ("Database", "Vexor Search", "Vexor Match", "Edge Request", "System Events", "Video Tags", "Edge
// Recordings"). "Applying new user" builds it; the monitor bar, the live menu, layouts and panels get a
// copy.
//
//   UserProfile profile(rightsText, settingsText, 0, sudo, grantedFeatures(rightsText));
//   if (profile.hasFeature("Database")) { ... }
//   std::map<std::string, bool> rights = menuRights(profile);   // the 26 menu keys
#pragma once

#include "common/server_link/rights/operator_rights.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {

class UserProfile : public OperatorRights {
public:
    // An operator without rights, sections or features.
    UserProfile();
    UserProfile(const std::string& rightsText, const std::string& text, uint8_t givenFlag, bool sudo,
                std::vector<std::string> features);
    // The same from rights already read from those texts: each text is deciphered once per login.
    UserProfile(const OperatorRights& rights, bool sudo, std::vector<std::string> features);

    // Whether the operator may use Tools: the operator's own settings text has a section.
    bool tools() const { return hasOwnSections; }
    // By exact name (case matters).
    bool hasFeature(const std::string& name) const;

    bool sudo = false;
    std::vector<std::string> features;
};

// The named features a rights text grants: those of the seven names it has a section of exactly that name,
// as the rights flags are granted by the sections of theirs.
std::vector<std::string> grantedFeatures(const std::string& rightsText);
// The same from the section names of a rights text read already (OperatorRights::rightsSections).
std::vector<std::string> grantedFeatures(const std::vector<std::string>& rightsSections);

// The menu rights the monitor bar keeps and hands to the about page: 26 keys ("Live", "Tools", "Setup",
// "MultiLayouts", ..., "EdgeRecordings") with the profile's answers.
std::map<std::string, bool> menuRights(const UserProfile& profile);

}  // namespace vms_common::kova_core_client
