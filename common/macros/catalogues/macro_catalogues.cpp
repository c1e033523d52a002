/*
 * Builds the fixed sets of macro actions and signals from two tables and decides which actions
 * suit a given source. Each table row pairs a kind's text with a pointer to the catalogue member
 * that will hold the entry, so one loop in createAll fills both the list and the named members.
 * The list and the members point to the same objects, so a mark set through one is seen through
 * the other. setSource first clears the marks of the previous source, then sets those from
 * catalogueAvailableKinds, and last applies the two switches, which must therefore be set before
 * it is called. The entries live exactly as long as their catalogue, whose destructor deletes
 * them.
 */
#include "common/macros/catalogues/macro_catalogues.h"

#include <utility>
#include <vector>

#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"

namespace vms_common::kova_core {

namespace {

using CatalogueActionMember = TAction* TActionList::*;
using CatalogueSignalMember = TSignal* TSignalList::*;

// The action kinds in creation order.
const std::vector<std::pair<const char*, CatalogueActionMember>>& catalogueActionKinds()
{
    // Built once, on the first call, and shared by all catalogues. It holds member pointers, not
    // actions, so each catalogue applies them to itself. A new kind needs a member in TActionList
    // and a row here: without the row the member stays null and the kind is not in the list. The
    // text is what setSource compares, so it must match the spelling in catalogueAvailableKinds
    // exactly, capitals included.
    static const std::vector<std::pair<const char*, CatalogueActionMember>> kinds = {
        {"PlaySound", &TActionList::playSoundAction},
        {"SwitchMultiLayout", &TActionList::switchMultiLayoutAction},
        {"SwitchProfile", &TActionList::switchProfileAction},
        {"Wait", &TActionList::waitAction},
        {"TriggerSignal", &TActionList::triggerSignalAction},
        {"GrabLicensePlate", &TActionList::grabLicensePlateAction},
        {"GoToPreset", &TActionList::goToPresetAction},
        {"SwitchLayout", &TActionList::switchLayoutAction},
        {"SelectMonitor", &TActionList::selectMonitorAction},
        {"LicenseToWhiteList", &TActionList::licenseToWhiteListAction},
        {"XMLEnrollPerson", &TActionList::xmlEnrollPersonAction},
        {"TriggerAlarmOutput", &TActionList::triggerAlarmOutputAction},
        {"ResetAlarmOutput", &TActionList::resetAlarmOutputAction},
        {"XMLDeleteRecord", &TActionList::xmlDeleteRecordAction},
        {"SelectPanel", &TActionList::selectPanelAction},
        {"SelectDevice", &TActionList::selectDeviceAction},
        {"SelectNextPanel", &TActionList::selectNextPanelAction},
        {"SelectPreviousPanel", &TActionList::selectPreviousPanelAction},
        {"AlarmOutputOn", &TActionList::alarmOutputOnAction},
        {"AlarmOutputOff", &TActionList::alarmOutputOffAction},
        {"DayNightMode", &TActionList::dayNightModeAction},
        {"AuxOn", &TActionList::auxOnAction},
        {"AuxOff", &TActionList::auxOffAction},
        {"Wiper", &TActionList::wiperAction},
        {"Infrared", &TActionList::infraredAction},
        {"StartTour", &TActionList::startTourAction},
        {"StopTour", &TActionList::stopTourAction},
        {"ClearPanel", &TActionList::clearPanelAction},
        {"SelectCameraSequence", &TActionList::selectCameraSequenceAction},
        {"StopCameraSequence", &TActionList::stopCameraSequenceAction},
        {"SetOriginalLayout", &TActionList::setOriginalLayoutAction},
        {"ShowSystemWarningDialog", &TActionList::showSystemWarningDialogAction},
        {"MacroSetActive", &TActionList::macroSetActiveAction},
        {"MacroSetInactive", &TActionList::macroSetInactiveAction},
        {"MacroExecute", &TActionList::macroExecuteAction},
        {"MacroTerminate", &TActionList::macroTerminateAction},
        {"ShowExportImageDialog", &TActionList::showExportImageDialogAction},
        {"ShowBookmarkDialog", &TActionList::showBookmarkDialogAction},
        {"SetProfileSetting", &TActionList::setProfileSettingAction},
        {"TagVideoStart", &TActionList::tagVideoStartAction},
        {"TagVideoStop", &TActionList::tagVideoStopAction},
        {"SendGenericEvent", &TActionList::sendGenericEventAction},
        {"SendDeviceCommand", &TActionList::sendDeviceCommandAction},
        {"SelectDeviceFromEvent", &TActionList::selectDeviceFromEventAction},
        {"SelectDeviceFromPanel", &TActionList::selectDeviceFromPanelAction},
        {"SelectMapImage", &TActionList::selectMapImageAction},
        {"SelectMapItem", &TActionList::selectMapItemAction},
        {"MapItemBlink", &TActionList::mapItemBlinkAction},
        {"MapItemBlinkDuration", &TActionList::mapItemBlinkDurationAction},
        {"MapItemChangeColor", &TActionList::mapItemChangeColorAction},
        {"EnableVCA", &TActionList::enableVCAAction},
        {"EnableDorsk", &TActionList::enableDorskAction},
        {"ShowGPSCoordinates", &TActionList::showGPSCoordinatesAction},
        {"SelectOsdStyle", &TActionList::selectOsdStyleAction},
        {"SetPlaybackDateTime", &TActionList::setPlaybackDateTimeAction},
        {"layoutobjectmousedown", &TActionList::layoutobjectmousedownAction},
        {"layoutobjectmouseup", &TActionList::layoutobjectmouseupAction},
        {"layoutobjectmousemove", &TActionList::layoutobjectmousemoveAction},
        {"layoutobjectdblclick", &TActionList::layoutobjectdblclickAction},
        {"layoutobjectmousewheel", &TActionList::layoutobjectmousewheelAction},
        {"DetectColor", &TActionList::detectColorAction},
        {"SetOSDColor", &TActionList::setOSDColorAction},
        {"SetOSDBorderColor", &TActionList::setOSDBorderColorAction},
        {"SetOSDText1", &TActionList::setOSDText1Action},
        {"SetOSDText2", &TActionList::setOSDText2Action},
        {"GET", &TActionList::getAction},
        {"POST", &TActionList::postAction},
        {"PUT", &TActionList::putAction},
        {"UPDATE", &TActionList::updateAction},
        {"DELETE", &TActionList::deleteAction},
        {"FetchAndStoreThermal", &TActionList::fetchAndStoreThermalAction},
        {"SetTextColor", &TActionList::setTextColorAction},
        {"SetText", &TActionList::setTextAction},
        {"Bandwidth", &TActionList::bandwidthAction},
        {"Framerate", &TActionList::framerateAction},
        {"Resolution", &TActionList::resolutionAction},
        {"GOV", &TActionList::govAction},
        {"Bitrate", &TActionList::bitrateAction},
        {"StartMicrophoneConversation", &TActionList::startMicrophoneConversationAction},
        {"StopMicrophoneConversation", &TActionList::stopMicrophoneConversationAction},
        {"ShowMessageBox", &TActionList::showMessageBoxAction},
        {"EnablePrivacyMask", &TActionList::enablePrivacyMaskAction},
        {"SetOSM1", &TActionList::setOSM1Action},
        {"SetOSM2", &TActionList::setOSM2Action},
        {"SetOSM3", &TActionList::setOSM3Action},
        {"SetOSM4", &TActionList::setOSM4Action},
        {"SelectOSMStyle", &TActionList::selectOSMStyleAction},
    };
    // Returned by reference to the static table, which outlives the loops that walk it.
    return kinds;
}

// The signal kinds in creation order; plug-in signals have no member.
const std::vector<std::pair<const char*, CatalogueSignalMember>>& catalogueSignalKinds()
{
    // Works like the action table, but a row may hold a null member pointer, which createAll has
    // to test before using it. Such a signal is reached through the list or find. A text may
    // appear in both tables, as "MacroExecute" does; the two entries are separate objects in
    // separate catalogues.
    static const std::vector<std::pair<const char*, CatalogueSignalMember>> kinds = {
        {"AlarmInput1", &TSignalList::alarmInput1Signal},
        {"AlarmInput2", &TSignalList::alarmInput2Signal},
        {"AlarmInput3", &TSignalList::alarmInput3Signal},
        {"AlarmInput4", &TSignalList::alarmInput4Signal},
        {"Bookmark", &TSignalList::bookmarkSignal},
        {"ConnectionLost", &TSignalList::connectionLostSignal},
        {"IOConnectionLost", &TSignalList::ioConnectionLostSignal},
        {"DeviceSelected", &TSignalList::deviceSelectedSignal},
        {"DeviceDeselected", &TSignalList::deviceDeselectedSignal},
        {"Reconnect", &TSignalList::reconnectSignal},
        {"IOReconnect", &TSignalList::ioReconnectSignal},
        {"Motion", &TSignalList::motionSignal},
        {"QuiroRule1", &TSignalList::quiroRule1Signal},
        {"QuiroRule2", &TSignalList::quiroRule2Signal},
        {"QuiroRule3", &TSignalList::quiroRule3Signal},
        {"QuiroRule4", &TSignalList::quiroRule4Signal},
        {"QuiroRule5", &TSignalList::quiroRule5Signal},
        {"PavroCameraAngleChange", &TSignalList::pavroCameraAngleChangeSignal},
        {"PavroSceneLoss", &TSignalList::pavroSceneLossSignal},
        {"PavroCameraAngleChangeRef", &TSignalList::pavroCameraAngleChangeRefSignal},
        {"PavroSceneLossRef", &TSignalList::pavroSceneLossRefSignal},
        {"FaceMatch", &TSignalList::faceMatchSignal},
        {"MivelFaceFound", &TSignalList::mivelFaceFoundSignal},
        {"FaceFound", &TSignalList::faceFoundSignal},
        {"PlavikLicensePlateFound", &TSignalList::plavikLicensePlateFoundSignal},
        {"PlavikMatch", &TSignalList::plavikMatchSignal},
        {"LicensePlateFound", &TSignalList::licensePlateFoundSignal},
        {"LicensePlateNotRead", &TSignalList::licensePlateNotReadSignal},
        {"LicensePlateNotFound", &TSignalList::licensePlateNotFoundSignal},
        {"LicensePlateMatch", &TSignalList::licensePlateMatchSignal},
        {"POSNozzleOut", &TSignalList::posNozzleOutSignal},
        {"POSNozzleIn", &TSignalList::posNozzleInSignal},
        {"POSFillingStarted", &TSignalList::posFillingStartedSignal},
        {"POSFillingEnded", &TSignalList::posFillingEndedSignal},
        {"VexorNotClosedGracefully", &TSignalList::vexorNotClosedGracefullySignal},
        {"ServerConnectionLost", &TSignalList::serverConnectionLostSignal},
        {"ServerConnectionRestored", &TSignalList::serverConnectionRestoredSignal},
        {"AlarmInputHigh", &TSignalList::alarmInputHighSignal},
        {"AlarmInputLow", &TSignalList::alarmInputLowSignal},
        {"VideoLost", &TSignalList::videoLostSignal},
        {"VideoRestored", &TSignalList::videoRestoredSignal},
        {"CamAlarmInputHigh", &TSignalList::camAlarmInputHighSignal},
        {"CamAlarmInputLow", &TSignalList::camAlarmInputLowSignal},
        {"DeviceLatencyStart", &TSignalList::deviceLatencyStartSignal},
        {"DeviceLatencyStop", &TSignalList::deviceLatencyStopSignal},
        {"GenericEvent", &TSignalList::genericEventSignal},
        {"ObservisionEvent", &TSignalList::observisionEventSignal},
        {"UserButtonClick", &TSignalList::userButtonClickSignal},
        {"UserButtonDblClick", &TSignalList::userButtonDblClickSignal},
        {"RegionClick", &TSignalList::regionClickSignal},
        {"SystemFailover", &TSignalList::systemFailoverSignal},
        {"SystemRestore", &TSignalList::systemRestoreSignal},
        {"MacroExecute", &TSignalList::macroExecuteSignal},
        {"SystemEvent", &TSignalList::systemEventSignal},
        {"UserLoggedIn", &TSignalList::userLoggedInSignal},
        {"OperatorEvent", &TSignalList::operatorEventSignal},
        {"TraficonEvent", &TSignalList::traficonEventSignal},
        {"PelmarVCA", &TSignalList::pelmarVCASignal},
        {"MapPolygonClick", &TSignalList::mapPolygonClickSignal},
        {"Sarneletected", &TSignalList::sarneletectedSignal},
        {"layoutChangedTo", &TSignalList::layoutChangedToSignal},
        {"ExportEvent", &TSignalList::exportEventSignal},
        {"TempHigh", &TSignalList::tempHighSignal},
        {"TempLow", &TSignalList::tempLowSignal},
        {"PresetOn", &TSignalList::presetOnSignal},
        {"PresetOff", &TSignalList::presetOffSignal},
        {"PresetError", &TSignalList::presetErrorSignal},
        {"CounterEvent", &TSignalList::counterEventSignal},
        {"Dorsk", &TSignalList::dorskSignal},
        {"Temperature", &TSignalList::temperatureSignal},
        {"ProfileChanged", &TSignalList::profileChangedSignal},
        {"LatencyStart", &TSignalList::latencyStartSignal},
        {"CitilogAlarm", &TSignalList::citilogAlarmSignal},
        {"LatencyStop", &TSignalList::latencyStopSignal},
        {"CitilogMeasure", &TSignalList::citilogMeasureSignal},
        {"EdgeRequestStatus", &TSignalList::edgeRequestStatusSignal},
        {"Speed", &TSignalList::speedSignal},
        {"CitilogVehicle", &TSignalList::citilogVehicleSignal},
        {"CitilogConnection", &TSignalList::citilogConnectionSignal},
        {"plugin.norvo.BayEntry", nullptr},
        {"plugin.norvo.BayExit", nullptr},
        {"plugin.norvo.PlateFound", nullptr},
        {"plugin.norvo.PlateMissing", nullptr},
        {"plugin.norvo.PlateFailed", nullptr},
        {"plugin.sensit.BayExit", nullptr},
        {"plugin.sensit.BayEntry", nullptr},
        {"plugin.sensit.BayOverstay", nullptr},
    };
    return kinds;
}

// The actions each source type makes available (the switch-dependent ones are handled apart).
std::vector<const char*> catalogueAvailableKinds(unsigned int sourceType, const std::string& deviceType)
{
    // The result is a fresh vector of pointers to string literals, which stay valid for the whole
    // run, so the caller may keep the pointers. Each text has to exist in catalogueActionKinds,
    // because one without a row there matches no action and is passed over silently.
    switch (sourceType) {
    case 1:
        // Type 1 covers two cases, told apart by the exact text "IO". An IO device gets none of
        // the camera actions; setSource then gives it the two alarm output actions if their switch
        // is on.
        if (deviceType == "IO") {
            return {};
        }
        return {"AlarmOutputOn",     "AlarmOutputOff", "GrabLicensePlate", "GoToPreset",
                "DayNightMode",      "AuxOn",          "AuxOff",           "Wiper",
                "Infrared",          "StartTour",      "StopTour",         "SendGenericEvent",
                "SendDeviceCommand", "EnableVCA",      "EnableDorsk",      "SetOSM1",
                "SetOSM2",           "SetOSM3",        "SetOSM4",          "SetOSDColor",
                "SetOSDBorderColor", "SetOSDText1",    "SetOSDText2",      "FetchAndStoreThermal",
                "EnablePrivacyMask"};
    case 2:
        return {"DetectColor"};
    // The microphone actions are left out here because setSource takes their state from
    // microphoneSwitch.
    case 3:
        return {"PlaySound",
                "SwitchMultiLayout",
                "SelectMonitor",
                "SwitchLayout",
                "SelectPanel",
                "SelectNextPanel",
                "SelectPreviousPanel",
                "SelectMapImage",
                "SelectMapItem",
                "MapItemBlink",
                "MapItemBlinkDuration",
                "MapItemChangeColor",
                "SelectDevice",
                "SelectCameraSequence",
                "StopCameraSequence",
                "TriggerSignal",
                "Wait",
                "ClearPanel",
                "SetOriginalLayout",
                "ShowSystemWarningDialog",
                "ShowExportImageDialog",
                "ShowBookmarkDialog",
                "MacroSetActive",
                "MacroSetInactive",
                "MacroExecute",
                "MacroTerminate",
                "SelectDeviceFromEvent",
                "SelectDeviceFromPanel",
                "SelectOsdStyle",
                "SelectOSMStyle",
                "SetPlaybackDateTime",
                "ShowGPSCoordinates",
                "SetTextColor",
                "SetText",
                "ShowMessageBox"};
    // "Wait" and the four macro control kinds are listed for type 3 as well as here. An action can
    // suit several source types, so a change to one list does not carry over to the others.
    case 4:
        return {"SwitchProfile",    "SetProfileSetting", "LicenseToWhiteList", "Wait",          "MacroSetActive",
                "MacroSetInactive", "MacroExecute",      "MacroTerminate",     "TagVideoStart", "TagVideoStop"};
    // A subset of the type 4 list: the profile and video tagging kinds, without waiting, the
    // licence list or macro control.
    case 5:
        return {"SwitchProfile", "SetProfileSetting", "TagVideoStart", "TagVideoStop"};
    case 9:
        return {"GET", "POST", "PUT", "UPDATE", "DELETE"};
    case 10:
        return {"Bandwidth", "Framerate", "Resolution", "GOV", "Bitrate"};
    // Type 7 also ends here, since its two actions depend on a switch and are marked in setSource.
    // An unknown type gives an empty list, so every action is unavailable for it.
    default:
        return {};
    }
}

}  // namespace

// With false the list does not delete its entries, which leaves that to the destructor below;
// passing true as well as keeping that loop would delete each action twice.
TActionList::TActionList() : actions(false)
{
    // Called from the body, when the default initializers have already set the members to null, so
    // the pointers stored here are not overwritten.
    createAll();
}

TActionList::~TActionList()
{
    // The write lock is held across both the deletion and the Clear, so nobody who takes the lock
    // can meet a pointer to a deleted action.
    kova::TWriteLocker writer(*actions.lock);
    for (TAction* action : actions) {
        delete action;
    }
    // Drops the pointers, which no longer lead to live objects, before the list itself is
    // destroyed.
    actions.Clear();
}

void TActionList::createAll()
{
    kova::TWriteLocker writer(*actions.lock);
    for (const auto& [kind, member] : catalogueActionKinds()) {
        // The false makes these actions differ from a default TAction, whose isServerAction is
        // true. The other flags start false too, so nothing is available until setSource has run.
        auto* action = new TAction(kind, false);
        actions.Add(action);
        // The member pointer picks the slot in this catalogue: for the "Wait" row this line sets
        // waitAction to the action just added to the list.
        this->*member = action;
    }
}

void TActionList::setSource(unsigned int sourceType, const std::string& deviceType, int deviceId)
{
    for (TAction* action : actions) {
        action->setString("kovadevicetype", deviceType);
        action->setDeviceId(deviceId);
        // All marks are cleared before any is set, otherwise those of the last source would
        // remain. After a change from type 1 to type 9, "GoToPreset" is off again and only "GET",
        // "POST", "PUT", "UPDATE" and "DELETE" are on.
        action->available = false;
    }
    // Every listed kind is searched for in the whole list. For type 10 that means five passes,
    // from "Bandwidth" to "Bitrate", each marking the action whose text is equal. The cost is
    // small because both lists are short and fixed.
    for (const char* kind : catalogueAvailableKinds(sourceType, deviceType)) {
        for (TAction* action : actions) {
            // Compares characters, not addresses, because text is a std::string; upper and lower
            // case count as different.
            if (action->text == kind) {
                action->available = true;
            }
        }
    }
    // Neither action appears in any list above, so for other sources both keep the false set at
    // the start. Here they take the switch's value: type 1 with "IO" and the switch on gives true
    // for both, while type 1 with "Camera" leaves them false. A switch changed later has no effect
    // until the next setSource.
    if ((sourceType == 1 && deviceType == "IO") || sourceType == 7) {
        triggerAlarmOutputAction->available = alarmOutputSwitch;
        resetAlarmOutputAction->available = alarmOutputSwitch;
    }
    // Follows the same pattern as the outputs: the value is assigned rather than only raised to
    // true, so the switch alone decides for type 3.
    if (sourceType == 3) {
        startMicrophoneConversationAction->available = microphoneSwitch;
        stopMicrophoneConversationAction->available = microphoneSwitch;
    }
}

void TActionList::setLocation(const std::string& location)
{
    // A read lock is enough to keep the list from changing during the loop, as only the parameters
    // of its entries are written, not the list. setSource does not write this parameter, so the
    // two can be called in either order.
    kova::TReadLocker reader(*actions.lock);
    for (TAction* action : actions) {
        action->setString("devicelocation", location);
    }
}

// As in TActionList, false leaves the deletion of the entries to this class.
TSignalList::TSignalList() : allSignals(false)
{
    createAll();
}

TSignalList::~TSignalList()
{
    kova::TWriteLocker writer(*allSignals.lock);
    for (TSignal* signal : allSignals) {
        // Pointers obtained from find or from the named members lead to these same objects, so
        // they must not be used once the catalogue is gone.
        delete signal;
    }
    allSignals.Clear();
}

void TSignalList::createAll()
{
    kova::TWriteLocker writer(*allSignals.lock);
    for (const auto& [name, member] : catalogueSignalKinds()) {
        // Signals are added in table order, and that is the order in which find goes through them.
        auto* signal = new TSignal(name);
        allSignals.Add(signal);
        // Plug-in rows carry a null member pointer, and applying one to this object would be
        // undefined behaviour. Their signals are already in the list by now, so find still reaches
        // them.
        if (member) {
            this->*member = signal;
        }
    }
}

// Goes through the list from the front and stops at the first match, with no conversion of case:
// "Motion" is found, "motion" gives null, and "layoutChangedTo" needs its small first letter.
// Callers have to test for null. A change made through the result alters the catalogue's own
// entry, and the same object is seen by everyone who looks it up later.
TSignal* TSignalList::find(const std::string& name) const
{
    for (TSignal* signal : allSignals) {
        if (signal->text == name) {
            return signal;
        }
    }
    return nullptr;
}

}  // namespace vms_common::kova_core
