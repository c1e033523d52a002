// The server's answer to the page's request for the current device's settings in the selected profile:
// "Loading…" from the request until the selection's own settings come, the last selection's settings
// unloaded meanwhile (so no change goes out with them), answers of another device or profile dropped, and
// what failed when no answer comes in time or the answer cannot be read.
#include "common/model/analytics/settings/process_settings.h"
#include "tests/setup/profiles_admin_fakes.h"

#include <QTest>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace profiles_test;
using vms_common::kova_core::TProcessSettings;

const char* const kAnswerLoading = "Loading…";

// As the link posts them: the device's id and the profile the reply names (0: none).
std::shared_ptr<TProcessSettings> answerSettings(int deviceId, int profileId)
{
    auto settings = std::make_shared<TProcessSettings>();
    settings->setProcessId(static_cast<uint32_t>(deviceId));
    settings->setProfileId(static_cast<uint32_t>(profileId));
    settings->findByName("MotionActive")->setBool(true);
    return settings;
}

class ProfileSettingsAnswer : public ProfilesCtrlFixture {
protected:
    void changeOpacity(int value)
    {
        form->change(ProfileControl::osdBarOpacity, [value](ProfileFormValues& v) { v.osdBarOpacity = value; });
    }
};

TEST_F(ProfileSettingsAnswer, TheRequestSaysLoadingUntilTheSelectionsOwnSettingsCome)
{
    startWithDevice(1);
    ASSERT_FALSE(selections.empty());
    ASSERT_EQ(selections.back(), (std::pair<int, int>{5, 3}));
    ASSERT_FALSE(form->settingsStatus.empty());
    ASSERT_FALSE(form->tabsEnabled.empty());
    EXPECT_EQ(form->settingsStatus.back(), kAnswerLoading);
    EXPECT_FALSE(form->tabsEnabled.back());
    EXPECT_TRUE(ctrl->settingsWait().isAwaiting());

    // Another device's, another profile's: not this selection's.
    ctrl->settingsAnswered(answerSettings(4, 5));
    ctrl->settingsAnswered(answerSettings(3, 6));
    ctrl->settingsAnswered(nullptr);
    EXPECT_FALSE(form->tabsEnabled.back());
    EXPECT_EQ(form->settingsStatus.back(), kAnswerLoading);
    EXPECT_EQ(ctrl->deviceSettings(), nullptr);

    ctrl->settingsAnswered(answerSettings(3, 5));
    EXPECT_TRUE(form->tabsEnabled.back());
    EXPECT_EQ(form->settingsStatus.back(), "");
    EXPECT_FALSE(ctrl->settingsWait().isAwaiting());
    EXPECT_TRUE(form->shownSettings.motionActive);

    // A reply that names no profile is the selected one's.
    form->pick(2);
    ctrl->settingsAnswered(answerSettings(3, 0));
    EXPECT_TRUE(form->tabsEnabled.back());
    EXPECT_EQ(form->settingsStatus.back(), "");
}

TEST_F(ProfileSettingsAnswer, AnotherProfileUnloadsTheSettingsSoNoChangeGoesOutWithThem)
{
    startWithDevice(1);
    ctrl->settingsAnswered(answerSettings(3, 5));
    form->pick(2);
    EXPECT_FALSE(form->tabsEnabled.back());
    EXPECT_EQ(form->settingsStatus.back(), kAnswerLoading);
    changeOpacity(30);
    EXPECT_TRUE(packets.empty()) << "Day's settings never go out as Night's";

    ctrl->settingsAnswered(answerSettings(3, 6));
    changeOpacity(40);
    ctrl->commitPendingEdits();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].ints.at(0x40110001), 6);
    EXPECT_EQ(packets[0].ints.at(0x110003), 3);

    // The same selection asked again (the server's next device list) keeps its settings while they are
    // renewed.
    const size_t asked = selections.size();
    ctrl->setDeviceList(&serverDevices);
    EXPECT_GT(selections.size(), asked);
    EXPECT_TRUE(form->tabsEnabled.back());
    EXPECT_FALSE(ctrl->settingsWait().isAwaiting());
    EXPECT_NE(ctrl->deviceSettings(), nullptr);
}

struct AnswerFailure {
    const char* name;
    bool unreadable;  // false: no answer at all
    const char* says;
};

void PrintTo(const AnswerFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class ProfileSettingsAnswerFailure : public ProfileSettingsAnswer,
                                     public ::testing::WithParamInterface<AnswerFailure> {};

TEST_P(ProfileSettingsAnswerFailure, IsSaidAndALateAnswerStillLoads)
{
    const AnswerFailure& failure = GetParam();
    ctrl->settingsWait().answerMs = failure.unreadable ? 60000 : 50;
    startWithDevice(1);
    ASSERT_TRUE(ctrl->settingsWait().isAwaiting());
    if (failure.unreadable) {
        ctrl->settingsWait().unreadable();
    } else {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !ctrl->settingsWait().isAwaiting(); }, 20000));
    }
    ASSERT_FALSE(form->settingsStatus.empty());
    EXPECT_EQ(form->settingsStatus.back(), failure.says);
    EXPECT_FALSE(form->tabsEnabled.back());
    EXPECT_EQ(sink->contains("no settings of device 3 in profile 5"), !failure.unreadable);
    // A failure said is not said again by a later unreadable answer to nothing asked.
    const size_t said = form->settingsStatus.size();
    ctrl->settingsWait().unreadable();
    EXPECT_EQ(form->settingsStatus.size(), said);

    ctrl->settingsAnswered(answerSettings(3, 5));
    EXPECT_TRUE(form->tabsEnabled.back());
    EXPECT_EQ(form->settingsStatus.back(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ProfileSettingsAnswerFailure,
    ::testing::Values(AnswerFailure{"NoAnswer", false,
                                    "The server did not send this camera's settings. Select the profile again to "
                                    "ask once more."},
                      AnswerFailure{"Unreadable", true,
                                    "The server's answer with this camera's settings could not be read. Select the "
                                    "profile again to ask once more."}),
    [](const ::testing::TestParamInfo<AnswerFailure>& info) { return std::string(info.param.name); });

}  // namespace
