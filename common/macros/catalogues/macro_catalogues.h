// The client's vocabulary of macro actions and signals: one entry per known kind, each also reachable
// through a member of its own. The macro editors ask the action catalogue which actions apply to the
// source they show; the live mode looks signals up by name, marks them and raises copies.
//
//   TActionList catalogue;
//   catalogue.setSource(1, "Camera", 7);           // a camera: PTZ, outputs, OSD texts ... available
//   if (catalogue.goToPresetAction->available) ...
//
//   TSignalList signalCatalogue;
//   TSignal* motion = signalCatalogue.find("Motion");   // the entry itself; exact name
//
// Each catalogue belongs to the one thread of its owner.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/lists/typed_list.h"

namespace vms_common::kova_core {

class TAction;
class TSignal;

class TActionList {
public:
    // Both switches off, every action created and unavailable.
    TActionList();
    TActionList(const TActionList&) = delete;
    TActionList& operator=(const TActionList&) = delete;
    ~TActionList();

    // Writes the device type and id into every action and marks the actions that apply to the source
    // type (1 camera, 2 Sarnel, 3 viewer, 4 server, 5 server viewer, 7 output, 9 webhook, 10 video).
    void setSource(unsigned int sourceType, const std::string& deviceType, int deviceId);
    // "devicelocation" of every action.
    void setLocation(const std::string& location);

    // Make the alarm-output trigger and reset actions available for outputs, and the microphone
    // conversations for viewers.
    bool alarmOutputSwitch = false;
    bool microphoneSwitch = false;
    // Not owning: the catalogue deletes its actions itself.
    kova::TSharedSafeTypedList<TAction*> actions;

    TAction* playSoundAction = nullptr;
    TAction* switchMultiLayoutAction = nullptr;
    TAction* switchProfileAction = nullptr;
    TAction* waitAction = nullptr;
    TAction* triggerSignalAction = nullptr;
    TAction* grabLicensePlateAction = nullptr;
    TAction* goToPresetAction = nullptr;
    TAction* switchLayoutAction = nullptr;
    TAction* selectMonitorAction = nullptr;
    TAction* licenseToWhiteListAction = nullptr;
    TAction* xmlEnrollPersonAction = nullptr;
    TAction* triggerAlarmOutputAction = nullptr;
    TAction* resetAlarmOutputAction = nullptr;
    TAction* xmlDeleteRecordAction = nullptr;
    TAction* selectPanelAction = nullptr;
    TAction* selectDeviceAction = nullptr;
    TAction* selectNextPanelAction = nullptr;
    TAction* selectPreviousPanelAction = nullptr;
    TAction* alarmOutputOnAction = nullptr;
    TAction* alarmOutputOffAction = nullptr;
    TAction* dayNightModeAction = nullptr;
    TAction* auxOnAction = nullptr;
    TAction* auxOffAction = nullptr;
    TAction* wiperAction = nullptr;
    TAction* infraredAction = nullptr;
    TAction* startTourAction = nullptr;
    TAction* stopTourAction = nullptr;
    TAction* clearPanelAction = nullptr;
    TAction* selectCameraSequenceAction = nullptr;
    TAction* stopCameraSequenceAction = nullptr;
    TAction* setOriginalLayoutAction = nullptr;
    TAction* showSystemWarningDialogAction = nullptr;
    TAction* macroSetActiveAction = nullptr;
    TAction* macroSetInactiveAction = nullptr;
    TAction* macroExecuteAction = nullptr;
    TAction* macroTerminateAction = nullptr;
    TAction* showExportImageDialogAction = nullptr;
    TAction* showBookmarkDialogAction = nullptr;
    TAction* setProfileSettingAction = nullptr;
    TAction* tagVideoStartAction = nullptr;
    TAction* tagVideoStopAction = nullptr;
    TAction* sendGenericEventAction = nullptr;
    TAction* sendDeviceCommandAction = nullptr;
    TAction* selectDeviceFromEventAction = nullptr;
    TAction* selectDeviceFromPanelAction = nullptr;
    TAction* selectMapImageAction = nullptr;
    TAction* selectMapItemAction = nullptr;
    TAction* mapItemBlinkAction = nullptr;
    TAction* mapItemBlinkDurationAction = nullptr;
    TAction* mapItemChangeColorAction = nullptr;
    TAction* enableVCAAction = nullptr;
    TAction* enableDorskAction = nullptr;
    TAction* showGPSCoordinatesAction = nullptr;
    TAction* selectOsdStyleAction = nullptr;
    TAction* setPlaybackDateTimeAction = nullptr;
    TAction* layoutobjectmousedownAction = nullptr;
    TAction* layoutobjectmouseupAction = nullptr;
    TAction* layoutobjectmousemoveAction = nullptr;
    TAction* layoutobjectdblclickAction = nullptr;
    TAction* layoutobjectmousewheelAction = nullptr;
    TAction* detectColorAction = nullptr;
    TAction* setOSDColorAction = nullptr;
    TAction* setOSDBorderColorAction = nullptr;
    TAction* setOSDText1Action = nullptr;
    TAction* setOSDText2Action = nullptr;
    TAction* getAction = nullptr;
    TAction* postAction = nullptr;
    TAction* putAction = nullptr;
    TAction* updateAction = nullptr;
    TAction* deleteAction = nullptr;
    TAction* fetchAndStoreThermalAction = nullptr;
    TAction* setTextColorAction = nullptr;
    TAction* setTextAction = nullptr;
    TAction* bandwidthAction = nullptr;
    TAction* framerateAction = nullptr;
    TAction* resolutionAction = nullptr;
    TAction* govAction = nullptr;
    TAction* bitrateAction = nullptr;
    TAction* startMicrophoneConversationAction = nullptr;
    TAction* stopMicrophoneConversationAction = nullptr;
    TAction* showMessageBoxAction = nullptr;
    TAction* enablePrivacyMaskAction = nullptr;
    TAction* setOSM1Action = nullptr;
    TAction* setOSM2Action = nullptr;
    TAction* setOSM3Action = nullptr;
    TAction* setOSM4Action = nullptr;
    TAction* selectOSMStyleAction = nullptr;

private:
    void createAll();
};

class TSignalList {
public:
    TSignalList();
    TSignalList(const TSignalList&) = delete;
    TSignalList& operator=(const TSignalList&) = delete;
    ~TSignalList();

    // The first entry whose name equals the text exactly; null when none. The entry itself, without the
    // list's lock.
    TSignal* find(const std::string& name) const;

    // Not owning: the catalogue deletes its signals itself. (Qt reserves the word "signals".)
    kova::TSharedSafeTypedList<TSignal*> allSignals;
    // The plug-in signals have no member of their own.
    TSignal* alarmInput1Signal = nullptr;
    TSignal* alarmInput2Signal = nullptr;
    TSignal* alarmInput3Signal = nullptr;
    TSignal* alarmInput4Signal = nullptr;
    TSignal* bookmarkSignal = nullptr;
    TSignal* connectionLostSignal = nullptr;
    TSignal* ioConnectionLostSignal = nullptr;
    TSignal* deviceSelectedSignal = nullptr;
    TSignal* deviceDeselectedSignal = nullptr;
    TSignal* reconnectSignal = nullptr;
    TSignal* ioReconnectSignal = nullptr;
    TSignal* motionSignal = nullptr;
    TSignal* quiroRule1Signal = nullptr;
    TSignal* quiroRule2Signal = nullptr;
    TSignal* quiroRule3Signal = nullptr;
    TSignal* quiroRule4Signal = nullptr;
    TSignal* quiroRule5Signal = nullptr;
    TSignal* pavroCameraAngleChangeSignal = nullptr;
    TSignal* pavroSceneLossSignal = nullptr;
    TSignal* pavroCameraAngleChangeRefSignal = nullptr;
    TSignal* pavroSceneLossRefSignal = nullptr;
    TSignal* faceMatchSignal = nullptr;
    TSignal* mivelFaceFoundSignal = nullptr;
    TSignal* faceFoundSignal = nullptr;
    TSignal* plavikLicensePlateFoundSignal = nullptr;
    TSignal* plavikMatchSignal = nullptr;
    TSignal* licensePlateFoundSignal = nullptr;
    TSignal* licensePlateNotReadSignal = nullptr;
    TSignal* licensePlateNotFoundSignal = nullptr;
    TSignal* licensePlateMatchSignal = nullptr;
    TSignal* posNozzleOutSignal = nullptr;
    TSignal* posNozzleInSignal = nullptr;
    TSignal* posFillingStartedSignal = nullptr;
    TSignal* posFillingEndedSignal = nullptr;
    TSignal* vexorNotClosedGracefullySignal = nullptr;
    TSignal* serverConnectionLostSignal = nullptr;
    TSignal* serverConnectionRestoredSignal = nullptr;
    TSignal* alarmInputHighSignal = nullptr;
    TSignal* alarmInputLowSignal = nullptr;
    TSignal* videoLostSignal = nullptr;
    TSignal* videoRestoredSignal = nullptr;
    TSignal* camAlarmInputHighSignal = nullptr;
    TSignal* camAlarmInputLowSignal = nullptr;
    TSignal* deviceLatencyStartSignal = nullptr;
    TSignal* deviceLatencyStopSignal = nullptr;
    TSignal* genericEventSignal = nullptr;
    TSignal* observisionEventSignal = nullptr;
    TSignal* userButtonClickSignal = nullptr;
    TSignal* userButtonDblClickSignal = nullptr;
    TSignal* regionClickSignal = nullptr;
    TSignal* systemFailoverSignal = nullptr;
    TSignal* systemRestoreSignal = nullptr;
    TSignal* macroExecuteSignal = nullptr;
    TSignal* systemEventSignal = nullptr;
    TSignal* userLoggedInSignal = nullptr;
    TSignal* operatorEventSignal = nullptr;
    TSignal* traficonEventSignal = nullptr;
    TSignal* pelmarVCASignal = nullptr;
    TSignal* mapPolygonClickSignal = nullptr;
    TSignal* sarneletectedSignal = nullptr;
    TSignal* layoutChangedToSignal = nullptr;
    TSignal* exportEventSignal = nullptr;
    TSignal* tempHighSignal = nullptr;
    TSignal* tempLowSignal = nullptr;
    TSignal* presetOnSignal = nullptr;
    TSignal* presetOffSignal = nullptr;
    TSignal* presetErrorSignal = nullptr;
    TSignal* counterEventSignal = nullptr;
    TSignal* dorskSignal = nullptr;
    TSignal* temperatureSignal = nullptr;
    TSignal* profileChangedSignal = nullptr;
    TSignal* latencyStartSignal = nullptr;
    TSignal* citilogAlarmSignal = nullptr;
    TSignal* latencyStopSignal = nullptr;
    TSignal* citilogMeasureSignal = nullptr;
    TSignal* edgeRequestStatusSignal = nullptr;
    TSignal* speedSignal = nullptr;
    TSignal* citilogVehicleSignal = nullptr;
    TSignal* citilogConnectionSignal = nullptr;

private:
    void createAll();
};

}  // namespace vms_common::kova_core
