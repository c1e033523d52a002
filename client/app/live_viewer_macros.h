// The viewer macros as the live mode and the setup mode's "Viewer Macros" tab both see them: one page of
// the operator's viewer macros, reached by the live mode through its narrow interface (layouts, buttons,
// map items, multi-layouts and profiles that name macros) and by the settings bar as the setup page. It is
// also the target of the user server's viewer macro list.
//
//   parts.live.viewerMacrosConfig = [] { return std::make_unique<LiveViewerMacrosConfig>(); };
//   page->setLink(&userServer);                       // saves and name tests go over the link
//   listClient.setTargets(page, &engine);
//
// UI thread only.
#pragma once

#include "client/app/live_mode_interfaces.h"
#include "client/app/setup/setup_macro_pages.h"

#include <memory>
#include <string>

class LiveViewerMacrosConfig : public ViewerMacrosConfigCtrl, public SetupViewerMacrosPage {
public:
    // Without an API the page reads the plug-ins through the local plug-in manager.
    explicit LiveViewerMacrosConfig(std::unique_ptr<kova::IPluginApi> pluginApi = nullptr);
    ~LiveViewerMacrosConfig() override;
    LiveViewerMacrosConfig(const LiveViewerMacrosConfig&) = delete;
    LiveViewerMacrosConfig& operator=(const LiveViewerMacrosConfig&) = delete;

    // ---- ViewerMacrosConfigCtrl
    MacroEditorSources& sources() override;
    void init() override;
    void renameLayoutInMacros(const std::string& oldName, const std::string& newName) override;
    void removeLayoutFromMacros(const std::string& name) override;
    kova::StringList macrosUsingLayout(const std::string& name) override;
    QString updateButtonMacro(const std::string& key, const QString& text) override;
    QString createButtonMacro(const std::string& key, const QString& text) override;
    void deleteMacro(const QString& name) override;
    QString macroNameOf(const std::string& key) override;
    QString macroNameOfId(int32_t id) override;
    void removeMultiLayoutFromMacros(const std::string& name) override;
    void renameMultiLayoutInMacros(const std::string& oldName, const std::string& newName) override;
    kova::StringList regionClickMacros(const std::string& layoutName) override;
    void clearListModel() override;
    void countProfileMacros(const std::string& profile, int* count) override;
    void removeProfileFromMacros(const std::string& profile) override;
    // Both the live mode's and the setup page's save: through the user-server link.
    void save() override;
    void renameCalendarSignal(int id, const std::string& name) override;
    void setServer(vms_common::kova_core_client::TKovaServer* server, uint64_t serverId) override;
    void editSelectedMacro() override;
};
