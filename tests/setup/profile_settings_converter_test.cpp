// The copies between a device's analytics settings and the "Profiles" page's model: the storage switches,
// the pre-event option, the licence-plate process type, clamping, silent option lists and a round trip that
// marks nothing.
#include "client/setup/profiles/profile_settings_converter.h"
#include "client/views/setup/profile_models.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/param/param_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TProcessSettings;

// Shorthand for the tests. The name must be one the settings hold, because the result of the
// lookup is dereferenced.
vms_common::param::TKVParam& converterTestParam(TProcessSettings& settings, const char* name)
{
    return *settings.findByName(name);
}

// Setting a value may mark its parameter as modified. Tests call this after their preparation, so
// that later marks come from the converter alone.
void converterTestClearMarks(TProcessSettings& settings)
{
    for (vms_common::param::TKVParam* param : settings.params()) {
        param->setModified(false);
    }
}

// Names of the modified parameters in the order of the settings' own list, so a failed comparison
// shows which one was touched.
std::vector<std::string> converterTestMarked(TProcessSettings& settings)
{
    std::vector<std::string> marked;
    for (vms_common::param::TKVParam* param : settings.params()) {
        if (param->isModified()) {
            marked.push_back(param->getName());
        }
    }
    return marked;
}

TEST(ProfileSettingsConverter, TheStorageSwitchesBecomeOneModeAndBack)
{
    struct Case {
        bool continuous;
        bool motion;
        // The model's mode before the read. In the rows where a switch is on it differs from the
        // expected result, so a read that wrote nothing would fail.
        int32_t modeBefore;
        int32_t modeRead;
    };
    const std::vector<Case> reads = {
        {false, false, 1, 1},  // neither: the mode stays
        {true, true, 0, 1},  // both: on motion wins
        {true, false, 1, 0},
        {false, true, 0, 1},
    };
    for (const Case& c : reads) {
        TProcessSettings settings;
        converterTestParam(settings, "StorageContinuous").setBool(c.continuous);
        converterTestParam(settings, "StorageMotion").setBool(c.motion);
        ProfileDeviceSettingsModel model;
        model.storageMode = c.modeBefore;
        processSettingsToModel(&settings, model);
        EXPECT_EQ(model.storageMode, c.modeRead) << c.continuous << c.motion;
    }
    struct Write {
        int32_t mode;
        bool continuous;
        bool motion;
    };
    // Mode 2 stands for neither switch. Both are set to true beforehand, so each false expected
    // here has to be written by the converter.
    for (const Write& w : std::vector<Write>{{0, true, false}, {1, false, true}, {2, false, false}}) {
        TProcessSettings settings;
        converterTestParam(settings, "StorageContinuous").setBool(true);
        converterTestParam(settings, "StorageMotion").setBool(true);
        ProfileDeviceSettingsModel model;
        model.storageMode = w.mode;
        modelToProcessSettings(model, settings);
        EXPECT_EQ(converterTestParam(settings, "StorageContinuous").getBool(), w.continuous) << w.mode;
        EXPECT_EQ(converterTestParam(settings, "StorageMotion").getBool(), w.motion) << w.mode;
    }
}

TEST(ProfileSettingsConverter, ThePreEventTimeIsTheSelectedOptionsNumber)
{
    TProcessSettings settings;
    // The parameter is a list of options: setText selects the one that reads "60", and the model
    // gets the number in that text, not the option's index.
    converterTestParam(settings, "StoragePreEvent").setText("60");
    ProfileDeviceSettingsModel model;
    processSettingsToModel(&settings, model);
    EXPECT_EQ(model.storagePreEvent, 60);
    // No option reads 45: the selection stays.
    model.storagePreEvent = 45;
    modelToProcessSettings(model, settings);
    // 45 matches no option, so the write leaves the earlier choice of 60 alone.
    EXPECT_EQ(converterTestParam(settings, "StoragePreEvent").getText(), "60");
    model.storagePreEvent = 120;
    modelToProcessSettings(model, settings);
    EXPECT_EQ(converterTestParam(settings, "StoragePreEvent").getText(), "120");
    // An index outside the options reads as 0.
    converterTestParam(settings, "StoragePreEvent").setInteger(40);
    processSettingsToModel(&settings, model);
    EXPECT_EQ(model.storagePreEvent, 0);
}

TEST(ProfileSettingsConverter, TheLicencePlateProcessTypeIsNoneWhileItsAnalysisIsOffAndStoredSilently)
{
    TProcessSettings settings;
    converterTestClearMarks(settings);
    ProfileDeviceSettingsModel model;
    // Fills the model from the settings first, so that writing it back changes only the four
    // fields set below. The marks are cleared once more afterwards to start from none.
    processSettingsToModel(&settings, model);
    converterTestClearMarks(settings);
    model.plavikActive = false;
    model.plavikMode = 2;
    model.thermalTrigger = 1;
    model.cameraExposure = 1;
    modelToProcessSettings(model, settings);
    // The model still says mode 2, but with the analysis off 0 is stored in its place.
    EXPECT_EQ(converterTestParam(settings, "PlavikProcessType").getInteger(), 0);
    EXPECT_EQ(converterTestParam(settings, "ThermalPollingType").getInteger(), 1);
    EXPECT_EQ(converterTestParam(settings, "CameraExposureMode").getInteger(), 1);
    // The two other lists did take their new value 1, as checked above, yet nothing counts as
    // modified.
    EXPECT_TRUE(converterTestMarked(settings).empty());
    model.plavikActive = true;
    modelToProcessSettings(model, settings);
    // The same mode 2 is now stored as an index, and the option at that index reads "Macro".
    EXPECT_EQ(converterTestParam(settings, "PlavikProcessType").getText(), "Macro");
    // "PlavikActive" itself is marked; the silently stored list is not.
    EXPECT_EQ(converterTestMarked(settings), std::vector<std::string>{"PlavikActive"});
}

TEST(ProfileSettingsConverter, NumbersAreClampedByTheirParameters)
{
    TProcessSettings settings;
    ProfileDeviceSettingsModel model;
    processSettingsToModel(&settings, model);
    model.osdBarOpacity = 150;
    model.storagePostEvent = -5;
    modelToProcessSettings(model, settings);
    // 150 ends at the upper limit of 100 and -5 at the lower limit of 0; neither is refused or
    // leaves the old value.
    EXPECT_EQ(converterTestParam(settings, "OsdBarOpacity").getInteger(), 100);
    EXPECT_EQ(converterTestParam(settings, "StoragePostEvent").getInteger(), 0);
}

TEST(ProfileSettingsConverter, CornersKeepTheirOrderAndAReadWriteRoundTripMarksNothing)
{
    TProcessSettings settings;
    settings.setProcessId(17);
    settings.setCameraType(73);
    // The order the model uses: top left, top right, bottom left, bottom right, with x before y.
    // The bottom corners run left to right as well, so this is not a walk around the outline.
    const char* corners[8] = {"PlavikPerspectiveTopLeftX",     "PlavikPerspectiveTopLeftY",
                              "PlavikPerspectiveTopRightX",    "PlavikPerspectiveTopRightY",
                              "PlavikPerspectiveBottomLeftX",  "PlavikPerspectiveBottomLeftY",
                              "PlavikPerspectiveBottomRightX", "PlavikPerspectiveBottomRightY"};
    for (int i = 0; i < 8; ++i) {
        // Gives each of the eight numbers its own value, 0.1 to 0.8, so that swapped corners or
        // axes show.
        converterTestParam(settings, corners[i]).setFloat(0.1F * static_cast<float>(i + 1));
    }
    converterTestParam(settings, "SettingCameraExposureWindowRight").setFloat(0.75F);
    converterTestParam(settings, "StorageContinuous").setBool(true);
    converterTestParam(settings, "StorageMotion").setBool(false);
    converterTestParam(settings, "StoragePreEvent").setText("90");
    converterTestParam(settings, "OsdTextColor").setColor(0x123456);
    converterTestParam(settings, "PlavikCountries").setText("DE,NL");
    converterTestParam(settings, "SkipFramesWithoutMotion").setBool(true);
    // From here on a mark can only come from the write-back below.
    converterTestClearMarks(settings);

    ProfileDeviceSettingsModel model;
    processSettingsToModel(&settings, model);
    EXPECT_EQ(model.processId, 17);
    EXPECT_EQ(model.deviceTypeCode, 73);
    EXPECT_EQ(model.framerateChoices.lines, converterTestParam(settings, "CameraFramerate").getList()->lines);
    // Corner 1's y is the fourth name, i = 3, hence 0.4. Likewise corner 2's x is i = 4 and 0.5,
    // and corner 3's y is i = 7 and 0.8.
    EXPECT_FLOAT_EQ(model.perspective[1].y, 0.4F);
    EXPECT_FLOAT_EQ(model.perspective[2].x, 0.5F);
    EXPECT_FLOAT_EQ(model.perspective[3].y, 0.8F);
    // Index 2 of the window is its right side; the drag test of the preview reads the left side
    // from index 0.
    EXPECT_FLOAT_EQ(model.exposureWindow[2], 0.75F);
    EXPECT_EQ(model.osdTextColor, 0x123456U);
    EXPECT_EQ(model.plavikCountries, "DE,NL");
    // The model's field has the same sense as "SkipFramesWithoutMotion" despite the different
    // wording: true is read as true.
    EXPECT_TRUE(model.sendFramesWithMotion);
    EXPECT_EQ(model.storagePreEvent, 90);
    modelToProcessSettings(model, settings);
    // Writing back equal values must not mark them, or merely opening the page would count as a
    // change. The front() is evaluated only when the expectation fails, so it is never called on
    // the empty list.
    EXPECT_TRUE(converterTestMarked(settings).empty()) << converterTestMarked(settings).front();

    // The process number and the camera type go one way only.
    model.processId = 3;
    model.deviceTypeCode = 1;
    modelToProcessSettings(model, settings);
    // The model now says 3 and 1, but the settings keep the 17 and 73 they were given.
    EXPECT_EQ(settings.processId(), 17U);
    EXPECT_EQ(settings.cameraType(), 73U);
}

TEST(ProfileSettingsConverter, NullSettingsLeaveTheModel)
{
    ProfileDeviceSettingsModel model;
    model.osdBarOpacity = 33;
    model.storageMode = 1;
    model.plavikCountries = "FR";
    // Null settings are a valid input and mean nothing to read: the model keeps its values and is
    // not reset to defaults.
    processSettingsToModel(nullptr, model);
    EXPECT_EQ(model.osdBarOpacity, 33);
    EXPECT_EQ(model.storageMode, 1);
    EXPECT_EQ(model.plavikCountries, "FR");
}

}  // namespace
