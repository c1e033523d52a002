// TLayoutRemote: the layout that mirrors a layout shown on a monitor of another client, on one of this
// client's screens, and relays what the operator does on it to that client. The video-wall subsystem
// implements the mirroring and the link; the layout controller owns one, wires its slots and keeps its
// binding (the local screen it is shown on, the layout that screen showed before).
//
//   remote->bind(screen);                        // shown there from now on
//   remote->pendingLayout = screen->layout();    // shown again when remote control ends
//   remote->relaySelectDevice(12, 7, 3, "L-1");  // "SelectDevice" to the other client
//
// UI thread only.
#pragma once

#include "client/viewer/layouts/layout.h"
#include "common/recorded_video/playback/playback_remote.h"

#include <cstdint>
#include <functional>
#include <string>

class ILayoutMonitorView;
class QWidget;

namespace kova {
class TDateTime;
class TIniFile;
}  // namespace kova

class TLayoutRemote : public TLayout, public vms_common::kova_core_client::IRemoteActionSender {
public:
    ~TLayoutRemote() override = default;

    // ---- Binding to a local screen
    // The screen that shows the mirrored layout from now on; a bound layout counts as in use.
    virtual void bind(ILayoutMonitorView* screen)
    {
        boundMonitor = screen;
        bound = screen != nullptr;
    }
    // Forgets the screen (and the other client's monitor name).
    virtual void unbind()
    {
        boundMonitor = nullptr;
        bound = false;
    }
    bool isBoundTo(const ILayoutMonitorView* screen) const
    {
        return bound && screen != nullptr && boundMonitor == screen;
    }

    // ---- Relays to the other client
    // The monitor of the other client whose layout is mirrored; null while none is chosen.
    virtual ILayoutMonitorView* remoteMonitor() const = 0;
    // A camera put on a panel of the mirrored layout: "SelectDevice".
    virtual void relaySelectDevice(uint64_t serverId, int32_t deviceId, int panelNumber,
                                   const std::string& layoutId) = 0;
    // A camera sequence started on a panel of it: "SelectCameraSequence" with the group's name.
    virtual void relaySequence(const std::string& groupName, int panelNumber, const std::string& layoutId) = 0;
    // The owner's flag after it moved its own window.
    virtual void relayState(bool flag) = 0;
    // Mirrors that monitor of the other client from now on (null: none).
    virtual void setRemoteKovaMonitor(ILayoutMonitorView* monitor) = 0;
    // While true a new monitor cannot be chosen (a change of the mirrored monitor is under way).
    virtual bool isBusy() const = 0;
    // The controls shown over the mirrored layout; null when there are none.
    virtual QWidget* overlayWidget() const = 0;

    // ---- Slots the layout controller fills (each optional)
    // A layout's panels are being replaced by the mirrored one: its camera sequences stop.
    std::function<void(TLayout* layout)> onLayoutReplaced;
    // The other client sent the state of its monitor.
    std::function<void(kova::TIniFile* state)> onLayoutReceived;
    std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify)>
        onShowLayoutRequested;
    std::function<kova::TDateTime()> getPlaybackDateTime;
    std::function<void(const kova::TDateTime& time)> onPlaybackDateTimeChosen;

    // Not owned; the local screen it is shown on while bound.
    ILayoutMonitorView* boundMonitor = nullptr;
    bool bound = false;
    // The layout shown again on the bound screen when remote control ends; not owned.
    TLayout* pendingLayout = nullptr;
};
