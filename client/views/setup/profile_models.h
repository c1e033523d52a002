// The observable records of the profiles administration screen: the list of recording profiles with the
// current one, and one device's settings in the current profile. The profiles controller fills both,
// notifies, and writes the view's edits back into the fields. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

struct ProfileEntry {
    std::string name;
    int32_t id = 0;

    bool operator==(const ProfileEntry& other) const { return name == other.name && id == other.id; }
};

class ProfilesAdminModel : public GenericModel {
public:
    ProfilesAdminModel();
    ~ProfilesAdminModel() override;

    // Index of the first profile with exactly that name / that id; -1 when none.
    int32_t indexOfName(const std::string& name) const;
    int32_t indexOfId(int32_t id) const;
    // One more than the largest id (counted as at least -1), so 0 for an empty list.
    int32_t nextId() const;
    // current := indexOfName(name), then notifies.
    void selectByName(const std::string& name);
    // Erases the first profile equal in name and id; current becomes the row before it (-1 when it was the
    // first). Nothing when there is none. Does not notify: the controller does when it is done.
    void remove(const ProfileEntry& entry);

    // In the order the controller appended them.
    std::vector<ProfileEntry> profiles;
    kova::StringList names;
    // Index of the current profile; -1 for none.
    int32_t current = -1;
};

// A point of the analytics regions, in image coordinates 0 to 1.
struct ProfileRegionPoint {
    float x = 0;
    float y = 0;
};

// Corners stored top-left, top-right, bottom-left, bottom-right (drawn as top-left, top-right,
// bottom-right, bottom-left).
using ProfileQuadrilateral = std::array<ProfileRegionPoint, 4>;

// One device's settings in the current profile. Combo-box fields hold the chosen index.
class ProfileDeviceSettingsModel : public GenericModel {
public:
    ProfileDeviceSettingsModel();
    ~ProfileDeviceSettingsModel() override;

    bool deviceActive = false;
    bool storageActive = false;
    bool motionActive = false;
    bool pavroActive = false;  // scene and tamper detection
    bool plavikActive = false;  // licence plates
    bool sarnelActive = false;  // colour detection
    bool motionGrid = false;
    bool sendFramesWithMotion = false;
    bool pavroUseReferenceImage = false;
    bool plavikSendProcessedFrames = false;
    bool plavikPerspectiveCorrection = false;
    bool mivelActive = false;  // face detection
    // true: minimum face size; false: average face size.
    bool mivelUseMinimumFaceSize = false;
    bool thermalActive = false;
    // Index into framerateChoices.
    int32_t framerateIndex = 0;
    int32_t storeFactor = 0;
    int32_t alarmTimeout = 0;
    int32_t connectionLostSendInterval = 0;
    int32_t osdBarOpacity = 0;
    // The view's slider shows this value divided by 30.
    int32_t storagePreEvent = 0;
    int32_t storagePostEvent = 0;  // seconds
    int32_t storageInterval = 3600;
    int32_t motionSensitivity = 0;
    int32_t plavikConfidence = 0;
    int32_t plavikMinCharacterSize = 0;
    int32_t plavikMaxCharacterSize = 0;
    int32_t plavikMaxProcessTime = 0;
    int32_t plavikMatchDistance = 0;
    int32_t plavikLicensePlateFoundDistance = 0;
    int32_t plavikPerspectiveFrameWidth = 0;
    int32_t plavikPerspectiveFrameHeight = 0;
    int32_t mivelFaceSize = 0;
    int32_t thermalMaxThreshold = 0;
    int32_t thermalMinThreshold = 0;
    int32_t thermalPollInterval = 0;
    // 0 continuous polling, 1 by macro.
    int32_t thermalTrigger = 0;
    float motionThreshold = 0;
    // The exposure window (left, top, right, bottom) as fractions of the camera's unrotated picture.
    std::array<float, 4> exposureWindow{};
    // The device the settings belong to (the settings' process number).
    int32_t processId = 0;
    // Licence-plate perspective.
    ProfileQuadrilateral perspective{};
    // Detection region.
    ProfileQuadrilateral region{{{0.1F, 0.1F}, {0.9F, 0.1F}, {0.1F, 0.9F}, {0.9F, 0.9F}}};
    int32_t cameraInfraredMode = 0;
    int32_t cameraExposure = 0;
    int32_t cameraResolution = 0;
    int32_t croppedResolution = 0;
    int32_t imageQuality = 0;
    // 0 continuous, 1 on motion.
    int32_t storageMode = 0;
    int32_t pavroSpeed = 0;
    int32_t pavroSensitivity = 0;
    // 1 recorded frames, 2 by macro, 3 by POS.
    int32_t plavikMode = 0;
    // RGB value of on-screen texts.
    uint32_t osdTextColor = 0;
    // 0 on the server, 1 on the device.
    int32_t motionDetectionType = 0;
    // As shown in the countries line edit.
    std::string plavikCountries;
    int32_t deviceTypeCode = 0;
    kova::StringList framerateChoices;
};
