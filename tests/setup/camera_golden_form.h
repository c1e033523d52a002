// The camera form and stream rows of the settings-text goldens in tests/data/setup/.
#pragma once

#include "client/setup/camera/camera_form_fields.h"
#include "client/setup/camera/camera_setup_views.h"
#include "common/model/devices/device_settings.h"

#include <vector>

namespace camera_setup_test {

using vms_common::kova_core::TDeviceStreamInfo;

// Builds a new value on each call, so a test may change its copy without touching another's. The
// goldens hold the text made from these exact values: a change here needs the matching change in
// tests/data/setup/.
inline CameraDetailValues settingsGoldenForm()
{
    using S = vms_common::kova_core::TDeviceSettings;
    // Plain members are assigned directly. Settings without a member of their own go into
    // v.fields, keyed by the TDeviceSettings member, and the type in set<> has to suit that
    // setting.
    CameraDetailValues v;
    v.name = "Gate 2";
    v.deviceType = "Axis";
    v.brand = "Axis";
    v.model = "P1375";
    v.address = "10.0.0.2";
    v.userName = "admin";
    // The semicolon and the equals sign are part of the password. Text that uses either character
    // as a separator has to keep this value in one piece.
    v.password = "pa;ss=word";
    v.fields.set<bool>(camera_form::key<&S::CameraUseHttps>(), true);
    v.port = "80";
    v.maxStorage = "720";
    v.fields.set<std::string>(camera_form::key<&S::CameraAngle>(), "0");
    v.fields.set<std::string>(camera_form::key<&S::MatrixType>(), "-");
    v.presetType = "Normal";
    v.timeoutAction = "None";
    v.domeAddress = "1";
    v.location = "Hall";
    v.homePresetTimeout = "30";
    v.homePreset = 2;
    v.fields.set<std::string>(camera_form::key<&S::BaudRate>(), "9600");
    v.channel = "1";
    v.ptzPollingInterval = 500;
    v.fields.set<bool>(camera_form::key<&S::VideoSmoothing>(), true);
    v.fields.set<int>(camera_form::key<&S::VideoDisplayBufferTime>(), 200);
    v.fields.set<bool>(camera_form::key<&S::CameraRtpTimestamps>(), true);
    v.dualStreaming = true;
    v.streamPort = "8080";
    v.rtspPort = "554";
    v.streamProfile = "profile1";
    v.fields.set<std::string>(camera_form::key<&S::Codec>(), "H264");
    v.fields.set<bool>(camera_form::key<&S::RTSPOverTCPEnabled>(), true);
    v.dewarpRadiusCompensation = 3;
    v.fields.set<std::string>(camera_form::key<&S::DewarpingAlgorithm>(), "Own");
    v.fields.set<std::string>(camera_form::key<&S::DewarpingLensType>(), "Standard");
    v.dewarpLocation = "1";
    // One offset is negative and the other positive, so the sign has to survive into the text.
    v.dewarpCenterOffsetX = -2;
    v.dewarpCenterOffsetY = 5;
    v.dewarpWidth = 1024;
    v.dewarpHeight = 768;
    v.distortionSlider = 250;
    v.zoomSlider = 150;
    v.fields.set<bool>(camera_form::key<&S::PerspectiveCorrectionEnabled>(), true);
    v.fields.set<float>(camera_form::key<&S::PerspectiveCorrectionFrameWidth>(), 640);
    v.fields.set<float>(camera_form::key<&S::PerspectiveCorrectionFrameHeight>(), 480);
    // Read in pairs, the numbers go round a rectangle: (0.1, 0.2), (0.9, 0.2), (0.9, 0.8), (0.1,
    // 0.8). Their order matters as much as their values.
    v.perspectiveCorners = {0.1, 0.2, 0.9, 0.2, 0.9, 0.8, 0.1, 0.8};
    v.fields.set<bool>(camera_form::key<&S::OnvifEdgeAutoSync>(), true);
    v.fields.set<int>(camera_form::key<&S::OnvifEdgeTriggerTime>(), 10);
    v.fields.set<double>(camera_form::key<&S::OnvifEdgeSyncSpeed>(), 1.5);
    return v;
}

// Returns the first count rows of a fixed set of four, always in the same order.
inline std::vector<TDeviceStreamInfo> settingsGoldenStreams(size_t count)
{
    TDeviceStreamInfo first;
    first.record = true;
    first.multicastAddress = "239.0.0.1";
    first.resolution = "1920x1080";
    first.bandwidth = 4000;
    first.bandwidthMin = 1000;
    first.bandwidthMax = 8000;
    first.framerate = "25";
    first.gov = 50;
    first.bitrate = 4096;
    first.multicastPort = 5000;
    first.path = "/axis-media/media.amp";
    // Sets neither record nor a multicast address, so this row shows the type's defaults for both.
    TDeviceStreamInfo second;
    second.resolution = "1280x720";
    second.bandwidth = 2000;
    second.bandwidthMin = 500;
    second.bandwidthMax = 4000;
    second.framerate = "15";
    second.gov = 30;
    second.bitrate = 2048;
    second.multicastPort = 5002;
    second.maximumPanelWidth = 640;
    second.streamProfile = "second";
    second.path = "/s2";
    second.isVcaStream = true;
    TDeviceStreamInfo third;
    // The one row that is switched off, and also the one that names a multicast type.
    third.enabled = false;
    third.resolution = "640x360";
    third.bandwidth = 500;
    third.bandwidthMin = 100;
    third.bandwidthMax = 1000;
    third.framerate = "10";
    third.gov = 20;
    third.bitrate = 512;
    third.multicastPort = 5004;
    third.multicastType = "MulticastTypePassive";
    third.maximumPanelWidth = 320;
    third.streamProfile = "third";
    third.path = "/s3";
    // Only path and resolution are set; everything else stays at the type's defaults.
    TDeviceStreamInfo fourth;
    fourth.path = "/s4";
    fourth.resolution = "320x180";
    std::vector<TDeviceStreamInfo> all = {first, second, third, fourth};
    // With count 2 the first and second rows remain, and with 0 none do. A count above four
    // appends default rows, so 6 gives the four rows and two default ones.
    all.resize(count);
    return all;
}

}  // namespace camera_setup_test
