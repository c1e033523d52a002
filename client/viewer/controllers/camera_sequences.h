// Camera sequences: a live panel shows the cameras of a device group one after the other, each for the
// group's interval. One object runs every sequence of the viewer, at most one per panel (by panel tag), on
// one timer. Each sequence keeps its own next-step time, and the timer is set for the earliest of them, so a
// group of 10 seconds steps every 10 seconds even while another runs at 5.
//
//   CameraSequences sequences;                           // a Qt timer on the UI thread
//   sequences.setGroupsText(userSettings.deviceGroups);  // sorted by name
//   sequences.start(layout, selectedPanel, sequences.deviceSequences()[0]);   // first camera at once
//   sequences.stop(panel->getTagText().toStdString());   // the operator gave the panel a camera by hand
//
// A sequence skips its steps while its layout's container is hidden. UI thread only.
#pragma once

#include "client/viewer/controllers/device_group_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TLayout;
class TfoViewerPanel;
class TfoViewerPanelVideo;

// The sequences' clock and single-shot timer; tests drive their own.
class SequenceTimer {
public:
    virtual ~SequenceTimer() = default;
    // Fires onTimeout once, after the delay (0: at the next chance); replaces a pending start.
    virtual void start(int64_t delayMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // A monotonic time in milliseconds.
    virtual int64_t nowMs() const = 0;

    std::function<void()> onTimeout;
};

// A QTimer of the calling thread and the steady clock.
class QtSequenceTimer : public SequenceTimer {
public:
    QtSequenceTimer();
    ~QtSequenceTimer() override;
    void start(int64_t delayMs) override;
    void stop() override;
    bool isActive() const override;
    int64_t nowMs() const override;

private:
    std::unique_ptr<QTimer> timer_;
};

struct PanelSequence {
    TLayout* layout = nullptr;  // Not owned.
    std::string panelTag;
    std::string groupId;
    std::string groupName;
    int32_t interval = 5;
    std::vector<DeviceGroupMember> devices;
    // The member shown now.
    DeviceGroupMember current;
    // When the sequence moves on, on the timer's clock.
    int64_t nextStepMs = 0;
};

class CameraSequences {
public:
    // Without a timer, a QtSequenceTimer.
    explicit CameraSequences(std::unique_ptr<SequenceTimer> timer = {});
    ~CameraSequences();
    CameraSequences(const CameraSequences&) = delete;
    CameraSequences& operator=(const CameraSequences&) = delete;

    // Replaces the groups by those of the text (see readDeviceGroups).
    void setGroupsText(const std::string& text);
    const std::vector<DeviceGroupRecord>& deviceSequences() const { return groups_; }
    // The index of the first group of that name, exactly or ignoring ASCII case; -1 when there is none.
    int groupIndexByName(const std::string& name) const;
    int groupIndexByNameIgnoringCase(const std::string& name) const;

    // Starts the group on a live panel of the layout (any other panel: false, nothing changes). A sequence
    // that runs on the panel is replaced; a group with cameras shows its first one at once.
    bool start(TLayout* layout, TfoViewerPanel* panel, const DeviceGroupRecord& group);
    // The timer stops with the last sequence.
    void stop(const std::string& panelTag);
    // Every sequence of a panel of the layout.
    void stopLayout(const TLayout* layout);
    // All sequences go; the timer stops only when asked (edit mode keeps it, clearing the layouts does not).
    void clear(bool stopTimer);
    // The timer's handler: every due sequence shows its next camera.
    void stepSequences();

    const std::vector<PanelSequence>& panelSequences() const { return running_; }
    SequenceTimer& sequenceTimer() { return *timer_; }

    // ---- Installed by the layout controller; the defaults act on the sequence's own layout.
    // Shows a group's first camera on the panel (the device assignment, with its audit line).
    std::function<void(TLayout* layout, TfoViewerPanelVideo* panel, const DeviceGroupMember& member)> assignDevice;
    // The panel of that tag on the layouts shown; null when none.
    std::function<TfoViewerPanel*(const PanelSequence& sequence)> findPanel;
    // After a start (the remote layout relays it to the other client).
    std::function<void(TLayout* layout, const std::string& groupName, int panelNumber)> onStarted;

private:
    static int64_t intervalMs(const PanelSequence& sequence);
    // The timer for the earliest next step; stopped without sequences.
    void schedule();
    TfoViewerPanel* panelOf(const PanelSequence& sequence) const;

    std::unique_ptr<SequenceTimer> timer_;
    std::vector<DeviceGroupRecord> groups_;
    std::vector<PanelSequence> running_;
};
