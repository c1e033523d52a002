// CtrlServersHooks: what the owner of the servers controller sets directly: its callbacks and the screens'
// seams. CtrlServers inherits them publicly, so the owner and the tests spell them as members of the
// controller (servers.onSaveServerList = ...); the controller's parts read them through references, so a
// member the owner or a test replaces is the one they use.
//
// Each callback is empty at construction and called only when set (an empty one is logged); the seams are
// the real boxes and dialogs unless replaced. UI thread unless said otherwise.
#pragma once

#include "client/admin/servers/server_role_updater.h"
#include "common/marshalling/records/database_config_records.h"

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace vms_common::kova_core {
class TKovaSettings;
}
namespace vms_common::kova_core_client {
class SignalViewer;
class TKovaServer;
}  // namespace vms_common::kova_core_client

struct CtrlServersHooks {
    // ---- callbacks

    std::function<void(uint64_t serverId, bool& active)> isExportActive;
    // On a session's network thread.
    std::function<void(vms_common::kova_core_client::SignalViewer*)> onSignalViewer;
    std::function<void(const std::string& iniText)> onSaveServerList;
    // On a session's network thread.
    std::function<void(const std::string& text)> onServerText;
    // A server's text for the viewer (0x400102C6): its id, the value the text is for, the text. On a
    // session's network thread.
    std::function<void(uint64_t serverId, int32_t value, const std::string& text)> onEventText;
    std::function<void(vms_common::kova_core_client::SignalViewer*)> onSignal;
    std::function<int(QString& text, int& buttons)> askSaveChanges;
    std::function<void(uint64_t serverId)> onServerRemoved;
    std::function<void()> startDiscovery;
    std::function<void()> onSelectedServerChanged;
    std::function<void(bool modified)> onModifiedChanged;
    // What the tabs' fields refuse changed: the first refusing field's reason, empty when none refuses.
    std::function<void(const QString& reason)> onRefusalChanged;
    // Sends the saved settings to their server (the caller holds their read lock); false when they could not
    // be sent, and then the tabs keep their edits.
    std::function<bool(vms_common::kova_core::TKovaSettings* settings)> onSettingsSaved;
    // The database state for the general tab (installed by the tabs when empty).
    std::function<void(const vms_common::database::config::Options& options)> onDatabaseOptions;
    std::function<void(const vms_common::database::config::Options& options, bool connected)> onDatabaseStatus;
    std::function<void(const vms_common::database::config::Notification& notice)> onDatabaseNotification;
    // Opens the selected server's connected clients (the connected-clients dialog unless replaced).
    std::function<void()> onShowOpenConnections;
    // Not owned; null: the roles are not told.
    IServerRoleUpdater* roleUpdater = nullptr;

    // ---- the screens' seams (tests replace them)

    // A modal box: the icon, title, text and QMessageBox buttons; answers the button clicked.
    std::function<int(QMessageBox::Icon icon, const QString& title, const QString& text, int buttons)> messageBox;
    // The address dialog opened with the address (empty: a new server); true with the accepted address.
    std::function<bool(const std::string& address, std::string& accepted)> askAddress;
    // Opens the discovery dialog in its searching state; its OK hands the chosen addresses to
    // addDiscoveredServers.
    std::function<void()> openDiscovery;
    // The country-pack dialog (the country-pack controller's unless replaced): the chosen names.
    std::function<std::string(const std::string& names)> selectCountries;
    // Sends the restart request; false when it could not be sent.
    std::function<bool(vms_common::kova_core_client::TKovaServer* server)> sendRestart;
    // The first IPv4 address of the name, empty when none (the system resolver unless replaced).
    std::function<std::string(const std::string& name)> resolveAddress;
};
