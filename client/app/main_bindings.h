// MainBindings: the callbacks through which the main controller's parts reach each other, set once by its
// init: the monitors, the primary monitor bar, the user-server link, the servers controller and the settings
// bar. It holds what those bindings make (the servers' role updater, the settings bar's monitors page) for
// the main controller's life.
//
//   bindings.bindMonitors();       // init, steps 9 and 10, with the monitors controller
//   bindings.bindServers();        // init, step 13, with the servers controller
//
// The callbacks run on the UI thread; those the servers' network threads call only post copies to it, each
// dropped when the main controller has gone in between.
#pragma once

#include <memory>

class IServerRoleUpdater;
class SetupMonitorsPage;
class TCtrlMain;

namespace vms_common::kova_core_client {
class SignalViewer;
}

class MainBindings {
public:
    // The main controller outlives its bindings (it owns them).
    explicit MainBindings(TCtrlMain& main);
    ~MainBindings();
    MainBindings(const MainBindings&) = delete;
    MainBindings& operator=(const MainBindings&) = delete;

    // Each needs its part (the caller checks it is there); the primary bar and the settings bar's
    // pages of a missing part are left out.
    void bindMonitors();
    void bindMonitorBar();
    void bindUserServer();
    void bindServers();
    void bindSettingsBar();

private:
    // A server's signal on the UI thread: a copy to the viewer macros, the signal to the live and setup
    // modes. A raw one (search answers come so too) reaches the search layout as well.
    void deliverServerSignal(const vms_common::kova_core_client::SignalViewer& signal, bool raw);

    TCtrlMain& main_;
    // The servers page tells the user server's roles of a server's new address or its deletion; it
    // outlives the page, which holds it.
    std::unique_ptr<IServerRoleUpdater> roleUpdater_;
    // The settings bar's monitors page over the monitors controller.
    std::unique_ptr<SetupMonitorsPage> monitorsPage_;
};
