#include "tests/peers/demo_site/demo_site_profiles.h"

#include "tests/peers/demo_site/demo_site_texts.h"
#include "tests/peers/recording_profiles.h"

namespace vexor::demo {

std::string demoProfileSettingsText(int32_t profile)
{
    const bool night = profile == kDemoNightProfile;
    // Recording on motion needs the motion detection; "Always" leaves it off, as a viewer of the active
    // profile's settings shows the pictures then.
    const bool motion = night;
    std::string text;
    const auto line = [&text](const char* name, const std::string& value) {
        text += std::string("name=") + name + ";value=" + value + "\n";
    };
    line("DeviceActive", "-1");
    line("StorageActive", "-1");
    line("StorageContinuous", night ? "0" : "-1");
    line("StorageMotion", night ? "-1" : "0");
    line("StoragePreEvent", night ? "30" : "0");
    line("StoragePostEvent", night ? "10" : "0");
    line("MotionActive", motion ? "-1" : "0");
    line("MotionSensitivity", "85");
    line("AlarmOutputTimeout", "5000");
    line("ConnectionLostSendInterval", "60");
    line("OsdBarOpacity", "50");
    return text;
}

void demoHoldProfileSettings(vexor::test::RecordingProfiles& profiles, int cameraCount)
{
    for (int camera = 1; camera <= cameraCount; ++camera) {
        profiles.setDefaultSettings(camera, demoProfileSettingsText(kDemoAlwaysProfile));
        profiles.setSettings(kDemoNightProfile, camera, demoProfileSettingsText(kDemoNightProfile));
    }
}

}  // namespace vexor::demo
