// The pump models the POS setup edits: defaults, ids, lookups, and what removing a pump or a dome leaves
// selected next.
#include "client/setup/pos/pump_models.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

PumpDeviceModel dome(int deviceId, const char* name = "")
{
    PumpDeviceModel d;
    d.deviceId = deviceId;
    d.deviceName = name;
    return d;
}

std::vector<int> deviceIds(const PumpDevicesModel& model)
{
    std::vector<int> ids;
    for (const PumpDeviceModel& d : model.devices) {
        ids.push_back(d.deviceId);
    }
    return ids;
}

TEST(PumpModels, ANewDomeHasNoDeviceAndTheUsualPresetsAndDelays)
{
    const PumpDeviceModel d;
    EXPECT_EQ(d.deviceId, -1);
    EXPECT_EQ(d.preset1, 1);
    EXPECT_EQ(d.preset2, 2);
    EXPECT_EQ(d.grabImageTime, 2);
    EXPECT_EQ(d.timeToPreset2, 2);
    EXPECT_EQ(d.timeToHomePreset, 2);
    EXPECT_EQ(PumpsModel().selected, -1);
    EXPECT_EQ(PumpDevicesModel().selected, -1);
}

TEST(PumpModels, NextIdIsOneMoreThanTheLargest)
{
    PumpsModel pumps;
    EXPECT_EQ(pumps.nextId(), 0);
    for (int id : {0, 5, 1}) {
        pumps.pumps.push_back({id, id + 1, {}});
    }
    EXPECT_EQ(pumps.nextId(), 6);
    // Ids 0, 1, 2; removing 1 does not hand its id out again.
    PumpsModel added;
    for (int i = 0; i < 3; ++i) {
        added.pumps.push_back({added.nextId(), 10 + i, {}});
    }
    EXPECT_EQ(added.remove(added.pumps[1]), 1);
    EXPECT_EQ(added.nextId(), 3);
}

struct RemoveCase {
    std::vector<int> devices;
    int removed;
    int expectedNext;
    std::vector<int> left;
};

void PrintTo(const RemoveCase& c, std::ostream* out)
{
    *out << c.devices.size() << " domes, removing " << c.removed;
}

class PumpModelsRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(PumpModelsRemove, ReturnsTheIndexToSelectNextAndClearsTheSelection)
{
    const RemoveCase& c = GetParam();
    PumpDevicesModel model;
    for (int id : c.devices) {
        model.devices.push_back(dome(id));
    }
    model.selected = 0;
    EXPECT_EQ(model.removeDevice(c.removed), c.expectedNext);
    EXPECT_EQ(deviceIds(model), c.left);
    EXPECT_EQ(model.selected, -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PumpModelsRemove,
                         ::testing::Values(RemoveCase{{1, 2, 3}, 3, 1, {1, 2}}, RemoveCase{{1, 2, 3}, 2, 1, {1, 3}},
                                           RemoveCase{{1, 2, 3}, 1, 0, {2, 3}}, RemoveCase{{7}, 7, -1, {}}));

TEST(PumpModels, RemovingWhatIsNotThereChangesNothing)
{
    PumpDevicesModel model;
    model.devices = {dome(1, "Gate"), dome(2)};
    model.selected = 1;
    EXPECT_EQ(model.removeDevice(9), -1);
    // Equality takes every field: another name is another dome.
    EXPECT_EQ(model.remove(dome(1, "Yard")), -1);
    EXPECT_EQ(deviceIds(model), (std::vector<int>{1, 2}));
    EXPECT_EQ(model.selected, 1);

    PumpsModel pumps;
    pumps.pumps.push_back({0, 3, {}});
    pumps.selected = 0;
    EXPECT_EQ(pumps.remove({0, 4, {}}), -1);
    EXPECT_EQ(pumps.remove({1, 3, {}}), -1);
    EXPECT_EQ(pumps.pumps.size(), 1u);
    EXPECT_EQ(pumps.selected, 0);
}

TEST(PumpModels, APumpIsRemovedByIdAndNumberWhateverItsDomes)
{
    PumpsModel pumps;
    pumps.pumps.push_back({0, 3, {}});
    pumps.pumps.push_back({1, 4, {}});
    pumps.pumps[0].devices.devices = {dome(1), dome(2)};
    PumpsModel::Pump copy = pumps.pumps[0];
    copy.devices.devices.clear();
    EXPECT_EQ(pumps.remove(copy), 0);
    ASSERT_EQ(pumps.pumps.size(), 1u);
    EXPECT_EQ(pumps.pumps[0].number, 4);
    EXPECT_FALSE(pumps.containsNumber(3));
    EXPECT_TRUE(pumps.containsNumber(4));
    EXPECT_EQ(pumps.indexOf(1), 0);
    EXPECT_EQ(pumps.indexOf(0), -1);
}

TEST(PumpModels, ADeletedCameraLeavesOnlyThePumpsThatLinkedIt)
{
    PumpsModel pumps;
    pumps.pumps.push_back({0, 1, {}});
    pumps.pumps.push_back({1, 2, {}});
    pumps.pumps[0].devices.devices = {dome(5), dome(6)};
    pumps.pumps[0].devices.selected = 1;
    pumps.pumps[1].devices.devices = {dome(6), dome(7)};
    ASSERT_TRUE(pumps.containsDevice(7));
    pumps.removeDevice(7);
    EXPECT_FALSE(pumps.containsDevice(7));
    EXPECT_EQ(deviceIds(pumps.pumps[0].devices), (std::vector<int>{5, 6}));
    EXPECT_EQ(pumps.pumps[0].devices.selected, 1);
    EXPECT_EQ(deviceIds(pumps.pumps[1].devices), (std::vector<int>{6}));
    pumps.removeDevice(6);
    EXPECT_EQ(deviceIds(pumps.pumps[0].devices), (std::vector<int>{5}));
    EXPECT_TRUE(pumps.pumps[1].devices.devices.empty());
}

TEST(PumpModels, SelectionIsValidOnlyInsideTheList)
{
    PumpsModel pumps;
    EXPECT_FALSE(pumps.hasValidSelection());
    pumps.pumps.push_back({0, 1, {}});
    pumps.selected = 0;
    EXPECT_TRUE(pumps.hasValidSelection());
    pumps.selected = 1;
    EXPECT_FALSE(pumps.hasValidSelection());
    PumpDevicesModel devices;
    devices.devices = {dome(1)};
    devices.selected = 0;
    EXPECT_TRUE(devices.hasValidSelection());
    devices.selected = -1;
    EXPECT_FALSE(devices.hasValidSelection());
}

// A copy carries the data, never the views: a controller's copy must not repaint the owner's views.
struct CountingView : GenericView {
    void update(const GenericModel*) override { ++updates; }
    int updates = 0;
};

TEST(PumpModels, ACopyCarriesTheDataButNotTheViews)
{
    PumpsModel pumps;
    CountingView view;
    pumps.addView(&view);
    pumps.pumps.push_back({0, 8, {}});
    pumps.pumps[0].devices.devices = {dome(3, "Süd")};
    PumpsModel copy = pumps;
    copy.notifyViews();
    EXPECT_EQ(view.updates, 0);
    ASSERT_EQ(copy.pumps.size(), 1u);
    EXPECT_EQ(copy.pumps[0].devices.devices[0].deviceName, "Süd");
    pumps.notifyViews();
    EXPECT_EQ(view.updates, 1);
    pumps.removeView(&view);
}

}  // namespace
