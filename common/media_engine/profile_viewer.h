// An analytics profile as the client keeps it: the recording-server link makes one per profile of a
// server's profile list and loads it from the profile's ini text (section "profile": "id", "name",
// "active", "color", "plavikChannels").
#pragma once

#include <cstdint>
#include <string>

#include "common/model/analytics/profiles/profile.h"

namespace vms_common::kova_core_client {

class TProfileViewer : public kova_core::TProfile {
public:
    // No folder: the client keeps no profile files. A new profile has an empty name.
    TProfileViewer();

    // Reads the profile text (plain or encrypted as a whole): "id", "name", "active" and "color" (each 0
    // or empty when missing) and "plavikChannels"; the active flag goes through setActive. Text that is
    // not an ini text leaves every field at its default.
    void load(const std::string& text);
    void fromText(const std::string& text) override;
    // The count the server gave: the "plavikChannels" value of the last text read (or the profile list's).
    int32_t plavikChannelCount() const override { return reportedChannelCount(); }
};

}  // namespace vms_common::kova_core_client
