// The macro pages of the setup mode behind their narrow page interfaces: "Server Macros" and "Viewer
// Macros", each over its page controller of the macro editors with a plug-in API of its own (one worker
// thread per page); the viewer page's controller is the target of the viewer macro list that the user server
// sends.
//
//   parts.setup.set<IServerMacrosConfigCtrl>([](const SetupPageContext&) {
//       return std::make_unique<SetupServerMacrosPage>();
//   });
//   SetupViewerMacrosPage viewerMacros(link);             // the user-server link saves and asks names
//   listClient.setTargets(&viewerMacros.page(), &engine);
//
// Each page is made once, without parent, hidden. UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

#include <memory>
#include <string>
#include <vector>

struct SetupPageRow;

namespace client_macros {
class ServerMacrosConfigCtrl;
class ViewerMacrosConfigCtrl;
}  // namespace client_macros
namespace kova {
class IPluginApi;
}
namespace vms_common::kova_core_client {
class TCtrlUserServerConnection;
}

class SetupServerMacrosPage : public IServerMacrosConfigCtrl {
public:
    // Without an API the page reads the plug-ins through the local plug-in manager.
    explicit SetupServerMacrosPage(std::unique_ptr<kova::IPluginApi> pluginApi = nullptr);
    ~SetupServerMacrosPage() override;

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    bool isChanged() const override;
    void setChangeCallback(ChangeCallback callback) override;
    void revert() override;

    void editServerMacro(int kind, const std::string& name) override;
    void setMultiLayoutSource(IMultiLayoutCtrl* multiLayouts) override;
    void setLayoutList(LayoutList* layouts) override;
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override;
    void setProfileList(std::shared_ptr<vms_common::kova_core::TProfileList> profiles) override;
    void setCameraNames(DeviceNameList* names) override;
    void setIoDeviceNames(DeviceNameList* names) override;
    void init() override;
    void setServerId(uint64_t serverId) override;
    void setServer(vms_common::kova_core_client::TKovaServer* server) override;
    void setMacroList(vms_common::kova_core_client::TKovaServer* server, uint64_t serverId,
                      kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>* macros) override;
    void updateMacro(int macroId) override;
    int countMacrosWithProfile(const std::string& profile) override;
    void removeProfileAndSave(const std::string& profile) override;
    void save() override;
    client_macros::MacroListEditing& editing() override;
    void editMacro() override;
    void requestAnswered(const std::string& method, const std::string& path, int status) override;

    client_macros::ServerMacrosConfigCtrl& page() { return *page_; }

private:
    std::unique_ptr<client_macros::ServerMacrosConfigCtrl> page_;
};

class SetupViewerMacrosPage : public IViewerMacrosConfigCtrl {
public:
    // The link saves the macros and answers the name tests; not owned, may be null (nothing is sent).
    explicit SetupViewerMacrosPage(vms_common::kova_core_client::TCtrlUserServerConnection* link,
                                   std::unique_ptr<kova::IPluginApi> pluginApi = nullptr);
    ~SetupViewerMacrosPage() override;
    // The link, when it is known only after the page is made; not owned, may be null.
    void setLink(vms_common::kova_core_client::TCtrlUserServerConnection* link) { link_ = link; }
    vms_common::kova_core_client::TCtrlUserServerConnection* link() const { return link_; }

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    bool isChanged() const override;
    void setChangeCallback(ChangeCallback callback) override;
    void revert() override;

    void save() override;
    void clearMacroList() override;
    client_macros::MacroListEditing& editing() override;
    void editMacro() override;

    // The controller: also the target of the user server's viewer macro list.
    client_macros::ViewerMacrosConfigCtrl& page() { return *page_; }

private:
    vms_common::kova_core_client::TCtrlUserServerConnection* link_;  // Not owned.
    std::unique_ptr<client_macros::ViewerMacrosConfigCtrl> page_;
};

// The "Server Macros" tab (with "ServerManagement") and the "Viewer Macros" tab (with "ViewerManagement").
SetupPageRow setupServerMacrosPageRow();
SetupPageRow setupViewerMacrosPageRow();
