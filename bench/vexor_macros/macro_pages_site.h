/*
 * Builds one populated server list in memory and hands the same object to every caller, so what
 * one benchmark changes in it the next one sees. The constructor works in a fixed order: servers
 * get their cameras, join the list and are merged, then the merged names are copied out, and last
 * come the macro rows that refer to those servers and cameras by id.
 */
#pragma once
// The site both macro page benchmarks work on: 10 servers of 200 cameras, 500 server macros of 10 signals and
// 10 actions each, and the 20 signal and 20 action rows the "Macro Rules" dialog is loaded with.
#include "bench/bench_offscreen_app.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/models/macro_models.h"
#include "client/macros/parameters/macro_editor_sources.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace macro_pages_bench_site {

inline constexpr int kPagesBenchMacros = 500;
inline constexpr int kPagesBenchItems = 10;
inline constexpr int kPagesBenchServers = 10;
inline constexpr int kPagesBenchCameras = 200;
inline constexpr int kPagesBenchRows = 20;

// Drops both callbacks without calling them, so a plug-in request made through it gets no result
// and no error.
class PagesBenchSilentPlugins : public kova::IPluginApi {
public:
    void getPluginList(ListCallback /*onList*/) override {}
    void getPluginSettings(const std::string& /*path*/, SettingsCallback /*onSettings*/) override {}
};

// Each call makes a new object that the caller owns, so no two pages share one.
inline std::unique_ptr<kova::IPluginApi> pagesBenchPlugins()
{
    return std::make_unique<PagesBenchSilentPlugins>();
}

// Ids are stored as decimal text: (3, 17) gives serverid "3" and deviceid "17". The row id is left
// for the caller to set once the row is in its list.
inline MacroSignalModel pagesBenchSignal(int serverId, int deviceId)
{
    MacroSignalModel signal;
    signal.name = "Motion";
    signal.sourceType = 1;
    signal.setParameter("serverid", std::to_string(serverId), "string");
    signal.setParameter("deviceid", std::to_string(deviceId), "string");
    return signal;
}

inline MacroActionModel pagesBenchAction(int serverId, int deviceId)
{
    MacroActionModel action;
    action.name = "GoToPreset";
    action.sourceType = 1;
    action.setParameter("serverid", std::to_string(serverId), "string");
    action.setParameter("deviceid", std::to_string(deviceId), "string");
    action.setParameter("value", "2", "string");
    return action;
}

struct PagesBenchSite {
    PagesBenchSite()
    {
        benchOffscreenApplication("vexor_macros_bench");
        for (int s = 1; s <= kPagesBenchServers; ++s) {
            auto* server = new vms_common::kova_core_client::TKovaServer();
            server->serverId = static_cast<uint64_t>(s);
            server->SetDescription("Server " + std::to_string(s));
            // Device ids restart at 1 on each server, so a camera is identified only by server and
            // device id together: device 17 of server 3 is "Camera 3.17".
            for (int d = 1; d <= kPagesBenchCameras; ++d) {
                auto* device = new vms_common::kova_core::TDeviceSettings();
                device->serverId = static_cast<uint64_t>(s);
                device->id->setValue(d);
                device->CameraName->setText("Camera " + std::to_string(s) + "." + std::to_string(d));
                server->Lists().devices->add(device);
            }
            {
                // The lock covers only the insertion and is released before the merge below.
                kova::TWriteLocker writer(*servers.lock);
                servers.AddServer(server);
            }
            servers.MergeDeviceList(server);
            if (s == 1) {
                first = server;
            }
        }
        {
            // Held for the whole walk by index; the names are copied into QStrings, so they can be
            // used after the lock is gone.
            kova::TReadLocker reader(*servers.lock);
            const auto& merged = *servers.MergedDevices();
            for (int i = 0; i < merged.count(); ++i) {
                cameraNames.push_back(QString::fromStdString(merged.get(i)->getDisplayName()));
            }
        }
        for (int m = 1; m <= kPagesBenchMacros; ++m) {
            MacroModel macro;
            macro.id = m;
            macro.name = "Macro " + std::to_string(m);
            macro.profileId = 1;
            macro.timeout = 30;
            for (int i = 0; i < kPagesBenchItems; ++i) {
                // Ten items over ten servers touch each server once per macro, and the modulo
                // keeps device ids within 1 to 200. Macro 500, item 9 gives server 10, device 1 +
                // 509 % 200 = 110. The action below names the same camera.
                macro.signalsModel.items.push_back(pagesBenchSignal(1 + i % kPagesBenchServers, 1 + (m + i) % 200));
                macro.signalsModel.items.back().id = i + 1;
                macro.actionsModel.items.push_back(pagesBenchAction(1 + i % kPagesBenchServers, 1 + (m + i) % 200));
                macro.actionsModel.items.back().id = i + 1;
            }
            rows.push_back(macro);
        }
        for (int i = 0; i < kPagesBenchRows; ++i) {
            // Twenty rows pass over the ten servers twice: row 12 is server 3, camera 13.
            edited.signalsModel.items.push_back(pagesBenchSignal(1 + i % kPagesBenchServers, 1 + i));
            edited.signalsModel.items.back().id = i + 1;
            edited.actionsModel.items.push_back(pagesBenchAction(1 + i % kPagesBenchServers, 1 + i));
            edited.actionsModel.items.back().id = i + 1;
        }
        edited.name = "Edited";
        // Points into this same object, so a copied site would still refer to the original's
        // servers; use it by reference.
        sources.servers = &servers;
    }

    // Declared before the members that point to it, so it is destroyed after them.
    vms_common::kova_core_client::TKovaServerList servers{true};
    vms_common::kova_core_client::TKovaServer* first = nullptr;  // Not owned.
    MacroEditorSources sources;
    std::vector<QString> cameraNames;
    std::vector<MacroModel> rows;
    MacroModel edited;
};

inline PagesBenchSite& pagesBenchSite()
{
    // Built on the first call, which pays for the whole setup, so call this before the timed loop.
    static PagesBenchSite site;
    return site;
}

}  // namespace macro_pages_bench_site
