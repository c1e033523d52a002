// The action and signal catalogues: their kinds in order, the actions each source makes available, and
// the lookup of signals by exact name.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "common/macros/actions/macro_action.h"
#include "common/macros/catalogues/macro_catalogues.h"
#include "common/macros/signals/macro_signal.h"

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TActionList;
using vms_common::kova_core::TSignalList;

std::set<std::string> catalogueWords(const std::string& text)
{
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.insert(word);
    }
    return words;
}

const char* const kCatalogueActionKinds =
    "PlaySound SwitchMultiLayout SwitchProfile Wait TriggerSignal GrabLicensePlate GoToPreset "
    "SwitchLayout SelectMonitor LicenseToWhiteList XMLEnrollPerson TriggerAlarmOutput "
    "ResetAlarmOutput XMLDeleteRecord SelectPanel SelectDevice SelectNextPanel SelectPreviousPanel "
    "AlarmOutputOn AlarmOutputOff DayNightMode AuxOn AuxOff Wiper Infrared StartTour StopTour "
    "ClearPanel SelectCameraSequence StopCameraSequence SetOriginalLayout ShowSystemWarningDialog "
    "MacroSetActive MacroSetInactive MacroExecute MacroTerminate ShowExportImageDialog "
    "ShowBookmarkDialog SetProfileSetting TagVideoStart TagVideoStop SendGenericEvent "
    "SendDeviceCommand SelectDeviceFromEvent SelectDeviceFromPanel SelectMapImage SelectMapItem "
    "MapItemBlink MapItemBlinkDuration MapItemChangeColor EnableVCA EnableDorsk ShowGPSCoordinates "
    "SelectOsdStyle SetPlaybackDateTime layoutobjectmousedown layoutobjectmouseup "
    "layoutobjectmousemove layoutobjectdblclick layoutobjectmousewheel DetectColor SetOSDColor "
    "SetOSDBorderColor SetOSDText1 SetOSDText2 GET POST PUT UPDATE DELETE FetchAndStoreThermal "
    "SetTextColor SetText Bandwidth Framerate Resolution GOV Bitrate StartMicrophoneConversation "
    "StopMicrophoneConversation ShowMessageBox EnablePrivacyMask SetOSM1 SetOSM2 SetOSM3 SetOSM4 "
    "SelectOSMStyle";

const char* const kCatalogueSignalKinds =
    "AlarmInput1 AlarmInput2 AlarmInput3 AlarmInput4 Bookmark ConnectionLost IOConnectionLost "
    "DeviceSelected DeviceDeselected Reconnect IOReconnect Motion QuiroRule1 QuiroRule2 QuiroRule3 "
    "QuiroRule4 QuiroRule5 PavroCameraAngleChange PavroSceneLoss PavroCameraAngleChangeRef "
    "PavroSceneLossRef FaceMatch MivelFaceFound FaceFound PlavikLicensePlateFound PlavikMatch "
    "LicensePlateFound LicensePlateNotRead LicensePlateNotFound LicensePlateMatch POSNozzleOut "
    "POSNozzleIn POSFillingStarted POSFillingEnded VexorNotClosedGracefully ServerConnectionLost "
    "ServerConnectionRestored AlarmInputHigh AlarmInputLow VideoLost VideoRestored CamAlarmInputHigh "
    "CamAlarmInputLow DeviceLatencyStart DeviceLatencyStop GenericEvent ObservisionEvent "
    "UserButtonClick UserButtonDblClick RegionClick SystemFailover SystemRestore MacroExecute "
    "SystemEvent UserLoggedIn OperatorEvent TraficonEvent PelmarVCA MapPolygonClick Sarneletected "
    "layoutChangedTo ExportEvent TempHigh TempLow PresetOn PresetOff PresetError CounterEvent Dorsk "
    "Temperature ProfileChanged LatencyStart CitilogAlarm LatencyStop CitilogMeasure "
    "EdgeRequestStatus Speed CitilogVehicle CitilogConnection plugin.norvo.BayEntry "
    "plugin.norvo.BayExit plugin.norvo.PlateFound plugin.norvo.PlateMissing plugin.norvo.PlateFailed "
    "plugin.sensit.BayExit plugin.sensit.BayEntry plugin.sensit.BayOverstay";

TEST(MacroCatalogues, ActionKindsInCreationOrderAllUnavailableAndLocal)
{
    TActionList catalogue;
    std::string kinds;
    for (const TAction* action : catalogue.actions) {
        kinds += (kinds.empty() ? "" : " ") + action->text;
        EXPECT_FALSE(action->available) << action->text;
        EXPECT_FALSE(action->isServerAction) << action->text;
    }
    EXPECT_EQ(catalogue.actions.Count(), 87);
    EXPECT_EQ(kinds, kCatalogueActionKinds);
    EXPECT_EQ(catalogue.waitAction->text, "Wait");
    EXPECT_EQ(catalogue.deleteAction->text, "DELETE");
    EXPECT_EQ(catalogue.selectOSMStyleAction, catalogue.actions[86]);
}

TEST(MacroCatalogues, SignalKindsInCreationOrderAndExactLookup)
{
    TSignalList catalogue;
    std::string kinds;
    for (const auto* signal : catalogue.allSignals) {
        kinds += (kinds.empty() ? "" : " ") + signal->text;
    }
    EXPECT_EQ(catalogue.allSignals.Count(), 87);
    EXPECT_EQ(kinds, kCatalogueSignalKinds);
    EXPECT_EQ(catalogue.find("Motion"), catalogue.motionSignal);
    EXPECT_EQ(catalogue.find("motion"), nullptr);
    ASSERT_NE(catalogue.find("plugin.norvo.BayEntry"), nullptr);
    EXPECT_EQ(catalogue.find("plugin.norvo.BayEntry")->text, "plugin.norvo.BayEntry");
    EXPECT_EQ(catalogue.find("Citilog"), nullptr);
}

struct CatalogueSourceCase {
    const char* title;
    unsigned int sourceType;
    const char* deviceType;
    bool alarmOutputSwitch;
    bool microphoneSwitch;
    const char* available;
};

class CatalogueSource : public ::testing::TestWithParam<CatalogueSourceCase> {};

TEST_P(CatalogueSource, MakesExactlyTheRowsActionsAvailable)
{
    const CatalogueSourceCase& c = GetParam();
    TActionList catalogue;
    catalogue.alarmOutputSwitch = c.alarmOutputSwitch;
    catalogue.microphoneSwitch = c.microphoneSwitch;
    catalogue.setSource(1, "Camera", 3);  // an earlier source leaves nothing behind
    catalogue.setSource(c.sourceType, c.deviceType, -4);
    std::set<std::string> available;
    for (const TAction* action : catalogue.actions) {
        if (action->available) {
            available.insert(action->text);
        }
        EXPECT_EQ(action->getString("kovadevicetype"), c.deviceType);
        EXPECT_EQ(action->getString("deviceid"), "0");
    }
    EXPECT_EQ(available, catalogueWords(c.available)) << c.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueSource,
    ::testing::Values(
        CatalogueSourceCase{
            "camera", 1, "Camera", false, false,
            "AlarmOutputOn AlarmOutputOff GrabLicensePlate GoToPreset DayNightMode AuxOn AuxOff Wiper "
            "Infrared StartTour StopTour SendGenericEvent SendDeviceCommand EnableVCA EnableDorsk SetOSM1 "
            "SetOSM2 SetOSM3 SetOSM4 SetOSDColor SetOSDBorderColor SetOSDText1 SetOSDText2 "
            "FetchAndStoreThermal EnablePrivacyMask"},
        CatalogueSourceCase{"io off", 1, "IO", false, false, ""},
        CatalogueSourceCase{"io on", 1, "IO", true, false, "TriggerAlarmOutput ResetAlarmOutput"},
        CatalogueSourceCase{"sarnel", 2, "", false, false, "DetectColor"},
        CatalogueSourceCase{
            "viewer", 3, "", false, false,
            "PlaySound SwitchMultiLayout SelectMonitor SwitchLayout SelectPanel SelectNextPanel "
            "SelectPreviousPanel SelectMapImage SelectMapItem MapItemBlink MapItemBlinkDuration "
            "MapItemChangeColor SelectDevice SelectCameraSequence StopCameraSequence TriggerSignal Wait "
            "ClearPanel SetOriginalLayout ShowSystemWarningDialog ShowExportImageDialog ShowBookmarkDialog "
            "MacroSetActive MacroSetInactive MacroExecute MacroTerminate SelectDeviceFromEvent "
            "SelectDeviceFromPanel SelectOsdStyle SelectOSMStyle SetPlaybackDateTime ShowGPSCoordinates "
            "SetTextColor SetText ShowMessageBox"},
        CatalogueSourceCase{
            "viewer mic", 3, "", false, true,
            "PlaySound SwitchMultiLayout SelectMonitor SwitchLayout SelectPanel SelectNextPanel "
            "SelectPreviousPanel SelectMapImage SelectMapItem MapItemBlink MapItemBlinkDuration "
            "MapItemChangeColor SelectDevice SelectCameraSequence StopCameraSequence TriggerSignal Wait "
            "ClearPanel SetOriginalLayout ShowSystemWarningDialog ShowExportImageDialog ShowBookmarkDialog "
            "MacroSetActive MacroSetInactive MacroExecute MacroTerminate SelectDeviceFromEvent "
            "SelectDeviceFromPanel SelectOsdStyle SelectOSMStyle SetPlaybackDateTime ShowGPSCoordinates "
            "SetTextColor SetText ShowMessageBox StartMicrophoneConversation StopMicrophoneConversation"},
        CatalogueSourceCase{"server", 4, "", false, false,
                            "SwitchProfile SetProfileSetting LicenseToWhiteList Wait MacroSetActive MacroSetInactive "
                            "MacroExecute MacroTerminate TagVideoStart TagVideoStop"},
        CatalogueSourceCase{"server viewer", 5, "", false, false,
                            "SwitchProfile SetProfileSetting TagVideoStart TagVideoStop"},
        CatalogueSourceCase{"output off", 7, "", false, false, ""},
        CatalogueSourceCase{"output on", 7, "", true, false, "TriggerAlarmOutput ResetAlarmOutput"},
        CatalogueSourceCase{"plugin", 8, "", true, true, ""},
        CatalogueSourceCase{"webhook", 9, "", false, false, "GET POST PUT UPDATE DELETE"},
        CatalogueSourceCase{"video", 10, "", false, false, "Bandwidth Framerate Resolution GOV Bitrate"},
        CatalogueSourceCase{"none", 0, "", true, true, ""}, CatalogueSourceCase{"six", 6, "", true, true, ""}),
    [](const ::testing::TestParamInfo<CatalogueSourceCase>& info) { return "row" + std::to_string(info.index); });

TEST(MacroCatalogues, LocationGoesIntoEveryAction)
{
    TActionList catalogue;
    catalogue.setLocation("All locations");
    for (const TAction* action : catalogue.actions) {
        EXPECT_EQ(action->getString("devicelocation"), "All locations");
    }
}

}  // namespace
