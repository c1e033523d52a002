// The layout controller's remote layout over a monitor of another client (kind 2): it mirrors the layout
// that client shows on its monitor of the same name, on one of this client's screens under a bar naming it,
// and sends what the operator does on the mirror back as macro actions, which the other client replays.
//
//   auto remote = std::make_unique<RemoteLayoutMirror>();
//   controller.setRemoteLayout(std::move(remote));     // the controller installs the slots and shows it
//   layout->setRemoteKovaMonitor(otherClientMonitor);  // its layout states come in from now on
//   otherClientMonitor->peer().requestRemoteLayout();
//
// The monitor's packet handler runs on its link's thread and only posts (postObject 112) what it read; the
// posted functions hold a liveness token, so one that runs after this layout went does nothing. Everything
// else runs on the UI thread.
#pragma once

#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/panels/viewer_panel.h"
#include "common/system/datetime/date_time.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QString;
class RemoteMonitorBarView;
class TKovaMonitor;

namespace vms_common::network {
class TNVPacket;
}

class RemoteLayoutMirror : public TLayoutRemote, public IRelayMouseEvents {
public:
    RemoteLayoutMirror();
    ~RemoteLayoutMirror() override;

    // ---- TLayoutRemote
    // The screen that shows the mirror from now on: its full-screen panels relay too and it counts as a
    // remote view; the layout is active.
    void bind(ILayoutMonitorView* screen) override;
    // Ends remote control (close).
    void unbind() override { close(); }
    ILayoutMonitorView* remoteMonitor() const override { return remoteMonitor_; }
    void relaySelectDevice(uint64_t serverId, int32_t deviceId, int panelNumber, const std::string& layoutId) override
    {
        sendSelectDevice(serverId, deviceId, panelNumber, layoutId);
    }
    void relaySequence(const std::string& groupName, int panelNumber, const std::string& layoutId) override
    {
        sendSelectCameraSequence(groupName, panelNumber, layoutId);
    }
    void relayState(bool barAtTop) override { setBarAtTop(barAtTop); }
    // Empties the packet handler of the monitor bound before, then installs one on the new monitor.
    void setRemoteKovaMonitor(ILayoutMonitorView* monitor) override;
    // While active no other monitor can be taken over.
    bool isBusy() const override { return bound; }
    QWidget* overlayWidget() const override;
    // IRemoteActionSender: the playback commands.
    void sendRemoteAction(const std::string& action, const std::string& value) override { sendCommand(action, value); }

    // ---- TLayout
    // Also makes each panel relay to this layout and select itself through it.
    void setFormProperties(TfoViewerPanel* panel, DisplayType code) override;

    // ---- IRelayMouseEvents
    void relayWheel(const std::string& panelName, int delta, int x, int y) override;
    void relayDoubleClick(const std::string& panelName, int x, int y) override;
    void relayMouseDown(const std::string& panelName, int x, int y) override;
    void relayMouseMove(const std::string& panelName, int x, int y) override;
    void relayMouseUp(const std::string& panelName, int x, int y) override;
    void relayBackgroundMouseDown(int x, int y);
    void relayBackgroundMouseUp(int x, int y);

    // ---- Remote control
    // Nothing while not active. Shows the former layout (or none) on the screen again, hides the bar,
    // forgets screen and remote monitor (emptying its packet handler) and restores the playback time.
    void close();
    // One macro action with the parameter "value" to the remote monitor; nothing without one.
    void sendCommand(const std::string& command, const std::string& value);
    void sendSelectDevice(uint64_t serverId, int32_t deviceId, int panelId, const std::string& layoutId);
    void sendSelectCameraSequence(const std::string& value, int panelId, const std::string& layoutId);
    void setBarAtTop(bool atTop);

    // A layout state (0x400300F7) or a reply text (0x40030100) of the remote monitor's link, on the link's
    // thread: posted to the UI thread. Anything else, or a short message, is ignored.
    static void ReceivePacket(const std::weak_ptr<RemoteLayoutMirror*>& token,
                              const vms_common::network::TNVPacket* packet);
    // UI thread: what ReceivePacket posts.
    void applyLayoutState(const std::string& layoutText, const std::string& monitorName, const std::string& kind,
                          const std::string& stateText, double playbackTime);
    void showRemoteError(const std::string& text);

    // ---- Queries
    bool isActive() const { return bound; }
    bool isBarAtTop() const { return barAtTop_; }
    bool mouseDownPending() const { return mouseDownPending_; }
    const std::string& remoteMonitorName() const { return remoteMonitorName_; }
    const kova::TDateTime& savedPlaybackTime() const { return savedPlaybackTime_; }
    RemoteMonitorBarView* bar() const;

    // The warning box of showRemoteError; tests put a recorder in. Empty: the client's message box.
    std::function<void(const QString& text)> showWarning;

private:
    void placeBar();
    void setRelayOnFullScreen(ILayoutMonitorView* screen, IRelayMouseEvents* relay);
    std::string panelText(const std::string& panelName, int x, int y) const;

    ILayoutMonitorView* remoteMonitor_ = nullptr;  // Not owned.
    TKovaMonitor* remoteKovaMonitor_ = nullptr;  // Not owned; remoteMonitor_ when it is a monitor of ours.
    std::shared_ptr<kova::TIniFile> layoutIni_;
    bool barAtTop_ = false;
    bool mouseDownPending_ = false;
    std::string remoteMonitorName_;
    kova::TDateTime savedPlaybackTime_;
    // The local time is read from the first state after the link to the other monitor was set: later states
    // find the other client's time there, which the first one put in.
    bool playbackTimeSaved_ = false;
    // Owned, but a child of the screen's window while shown: the window may delete it first.
    QPointer<RemoteMonitorBarView> bar_;
    // What posted functions and the packet handler hold: empty once this layout is gone.
    std::shared_ptr<RemoteLayoutMirror*> alive_;
};
