// SelectedServerSettings: the selected server's settings as the tabs edit them, saved into its session (the
// description and management address, the advanced settings, the per-host transcoding, the active country
// packs), and what the tabs and the database dialog ask of a listed server's settings: its cluster
// membership and its external database, sent to it as commands. It is the IServerCtrl the tabs hold.
//
//   SelectedServerSettings settings(context, steps);
//   if (!settings.save(selectedServer)) { ... }   // each modified tab's edits; false when not sent
//   settings.saveSettings();                       // the selected server's, through steps.selected
//   settings.joinCluster("10.0.0.1", 443, server, "admin", password);
//
// A host names a listed server exactly, or, for an address of this computer, the server listed under the
// loopback address or the loopback host name. UI thread only.
#pragma once

#include "client/admin/servers/tabs/server_ctrl_interface.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ServerPageTabs;
class ServerSessionList;
class TranscodeSettings;

namespace vms_common::kova_core {
class TKovaServerInfoList;
class TKovaSettings;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TKovaServer;
}

class SelectedServerSettings : public IServerCtrl {
public:
    // The cluster commands of a recording server.
    static constexpr uint32_t kCmdJoinCluster = 0x40110179;
    static constexpr uint32_t kCmdLeaveCluster = 0x4011017A;

    // What the owner holds and the save reads or changes.
    struct Context {
        const ServerPageTabs& tabs;
        ServerSessionList& sessions;
        TranscodeSettings& transcodeSettings;
        vms_common::kova_core::TKovaServerInfoList& infos;
        const std::function<bool(vms_common::kova_core::TKovaSettings* settings)>& onSettingsSaved;
    };
    // The owner's own steps.
    struct Steps {
        // The description and the management address are part of the stored list.
        std::function<void()> saveServerList;
        // The selected session; null when none.
        std::function<vms_common::kova_core_client::TKovaServer*()> selected;
        // A save of the selected server whose edits were sent: nothing is left modified, the infos again.
        std::function<void()> saved;
    };

    SelectedServerSettings(Context context, Steps steps);

    // Each modified tab's edits, sent to the server through onSettingsSaved (a copy of the server's settings
    // with the edits, under its read lock); the server's own settings, description and stored list take them
    // only once they were sent. The client connection tab's transcoding is this computer's and is kept in any
    // case. The advanced tab's values go over the server's only when the tab holds a server's settings.
    // False when the server's settings could not be sent (then the tabs keep their edits); true otherwise,
    // also without a server or with nothing to send.
    bool save(vms_common::kova_core_client::TKovaServer* server);
    // The selected server as the tabs know it; empty without one.
    std::optional<SelectedServerInfo> describe(const vms_common::kova_core_client::TKovaServer* server) const;

    // ---- IServerCtrl: the selected server, and requests by host

    std::optional<SelectedServerInfo> selectedServer() override;
    // The selected server's edits saved; nothing is left modified once they were sent. Edits the server could
    // not be sent stay, and the page stays modified.
    void saveSettings() override;
    std::optional<ClusterJoinRequest> clusterJoinRequest(const std::string& host) override;
    // The password travels only in the site key set's form, in a zero-terminated field; false, with nothing
    // sent, without that form or a listed server.
    bool joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                     const std::string& userName, const std::string& password) override;
    void leaveCluster(const SelectedServerInfo& server) override;
    void setDatabaseOptions(const SelectedServerInfo& server,
                            const vms_common::database::config::Options& options) override;
    vms_common::database::config::Options databaseOptions(const std::string& host) override;
    bool isDatabaseConnected(const std::string& host) override;

private:
    Context context_;
    Steps steps_;
};
