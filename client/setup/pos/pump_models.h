// The fuel pumps of one recording server as the POS setup edits them: every pump with the domes linked to
// it, and per dome its licence-plate and person presets and three delays. Value types: copies carry the
// data, never the views. Nothing here notifies; whoever changes a model calls notifyViews afterwards.
//
//   if (!pumps.containsNumber(7)) {
//       pumps.pumps.push_back({pumps.nextId(), 7, {}});
//       pumps.notifyViews();
//   }
//   const int next = pumps.remove(pumps.pumps[pumps.selected]);   // the index to select next, or -1
//
// The users keep at most 64 pumps numbered 1 to 64, each number once, and every id once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/models/generic_model.h"

// One dome linked to a pump.
class PumpDeviceModel : public GenericModel {
public:
    PumpDeviceModel();
    PumpDeviceModel(const PumpDeviceModel& other);
    PumpDeviceModel& operator=(const PumpDeviceModel& other);
    ~PumpDeviceModel() override;

    // All seven fields.
    bool operator==(const PumpDeviceModel& other) const;
    bool operator!=(const PumpDeviceModel& other) const { return !(*this == other); }

    int32_t deviceId = -1;
    int32_t preset1 = 1;  // licence-plate preset
    int32_t preset2 = 2;  // person preset
    int32_t grabImageTime = 2;  // seconds until the plate image is grabbed
    int32_t timeToPreset2 = 2;  // seconds until the dome turns to preset2
    int32_t timeToHomePreset = 2;  // seconds until the dome returns home
    std::string deviceName;  // for showing (UTF-8); not stored in the settings
};

// The domes of one pump.
class PumpDevicesModel : public GenericModel {
public:
    PumpDevicesModel();
    PumpDevicesModel(const PumpDevicesModel& other);
    PumpDevicesModel& operator=(const PumpDevicesModel& other);
    ~PumpDevicesModel() override;

    bool hasValidSelection() const;
    // The first dome with that device id, or -1.
    int indexOf(int32_t deviceId) const;
    bool contains(int32_t deviceId) const;
    // Removes the first dome equal to device and clears the selection; the index to select next (the same
    // position, else the one before, else -1). -1 and no change when none is equal.
    int remove(const PumpDeviceModel& device);
    // remove of the first dome with that device id.
    int removeDevice(int32_t deviceId);

    std::vector<PumpDeviceModel> devices;
    int32_t selected = -1;
};

// The pumps of one recording server.
class PumpsModel : public GenericModel {
public:
    struct Pump {
        int32_t id = 0;  // unique within the model; not stored
        int32_t number = 0;  // the pump's number at the station: "PumpSetting<number>"
        PumpDevicesModel devices;

        // id and number only; the domes are not compared.
        bool operator==(const Pump& other) const { return id == other.id && number == other.number; }
    };

    PumpsModel();
    PumpsModel(const PumpsModel& other);
    PumpsModel& operator=(const PumpsModel& other);
    ~PumpsModel() override;

    bool hasValidSelection() const;
    // The first pump with that id, or -1.
    int indexOf(int32_t id) const;
    bool containsNumber(int32_t number) const;
    // 0 when empty, else the largest id + 1, never below 0.
    int32_t nextId() const;
    bool containsDevice(int32_t deviceId) const;
    // Takes the dome with that device id out of every pump that holds it.
    void removeDevice(int32_t deviceId);
    // Removes the first pump equal to pump (id and number) with its domes; returns as
    // PumpDevicesModel::remove does.
    int remove(const Pump& pump);

    std::vector<Pump> pumps;
    int32_t selected = -1;
};
