// LayoutSequences: the camera sequences of the shown layouts: the device groups from the operator's text,
// started on the active layout's selected live panel or on a numbered panel of a shown layout, and stopped.
// The timing and the steps are CameraSequences' (the layout controller owns it); this class chooses the panel
// and the group, and hooks the sequences to the panels on screen.
//
//   LayoutSequences cameraSequences(sequences, screens, remoteLayout, setPanelDevice);
//   cameraSequences.setDeviceGroupsText(text);
//   cameraSequences.startSequenceByName("Entrance");   // on the active layout's selected live panel
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CameraSequences;
class LayoutScreens;
class TLayout;
class TLayoutRemote;
class TfoViewerPanel;
struct DeviceGroupRecord;

class LayoutSequences {
public:
    // How a step puts a camera on a panel (the layout controller's one way, without marking the layouts changed).
    using AssignDevice =
        std::function<void(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId)>;

    // Installs the sequences' hooks: a step's camera through assignDevice, panels found by tag on screen, and a
    // sequence started on the remote layout relayed to the client it mirrors.
    LayoutSequences(CameraSequences& sequences, const LayoutScreens& screens,
                    const std::unique_ptr<TLayoutRemote>& remoteLayout, AssignDevice assignDevice);
    // The sequences' hooks capture this object.
    LayoutSequences(const LayoutSequences&) = delete;
    LayoutSequences& operator=(const LayoutSequences&) = delete;

    // The groups of the operator's device-group text, sorted by name; each also becomes a device-group
    // configuration record (its id the uid).
    void setDeviceGroupsText(const std::string& text);
    // The group named by the device-group configuration record of that uid; nothing for an empty uid.
    void startSequenceByGroupUid(const std::string& uid);
    // Nothing without an active layout whose selected panel is a live panel.
    void startSequence(const DeviceGroupRecord& group);
    // The first group of exactly that name; nothing when there is none.
    void startSequenceByName(const std::string& name);
    void startSequenceByIndex(int index);
    void stopSequence(const std::string& panelTag);
    void stopSelectedPanelSequence();
    // The layout's sequences, or the active layout's for null.
    void stopLayoutSequences(const TLayout* layout);
    // The layout shown on a screen with that id: the numbered panel becomes its selected panel (without the
    // selection callbacks), then the group of exactly that name starts; nothing without such a layout.
    void startSequenceOnPanel(const std::string& layoutId, int panelNumber, const std::string& groupName);
    // The same, with the group at that index (nothing outside the groups).
    void startSequenceOnPanelByIndex(const std::string& layoutId, int panelNumber, int index);
    // The group whose name equals the name ignoring case, by its index; nothing (not even the selection)
    // when there is none.
    void startSequenceOnPanelByName(const std::string& groupName, const std::string& layoutId, int panelNumber);

private:
    // The numbered panel of the shown layout with that id becomes its selected one; false without the layout.
    bool selectShownPanel(const std::string& layoutId, int panelNumber);

    CameraSequences& sequences_;
    const LayoutScreens& screens_;
    const std::unique_ptr<TLayoutRemote>& remoteLayout_;
};
