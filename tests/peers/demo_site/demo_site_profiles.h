// What the demonstration site's recording server holds of each camera in its two recording profiles: the
// settings texts a profiles page is answered with until it stores its own. Every camera is active and
// records continuously in "Always" (without motion detection); in "Night" it records on motion. The texts are typed as a server writes
// its settings ("name=<setting>;value=<value>" lines, booleans as -1 and 0), not made by the client's records.
//
//   demoHoldProfileSettings(*site.profiles, kDemoCameraCount);
#pragma once

#include <cstdint>
#include <string>

namespace vexor::test {
class RecordingProfiles;
}

namespace vexor::demo {

// A camera's settings in the profile (kDemoAlwaysProfile, kDemoNightProfile; any other: "Always"'s).
std::string demoProfileSettingsText(int32_t profile);
// Gives the profiles' stand-in the settings of cameras 1 to cameraCount in both profiles.
void demoHoldProfileSettings(vexor::test::RecordingProfiles& profiles, int cameraCount);

}  // namespace vexor::demo
