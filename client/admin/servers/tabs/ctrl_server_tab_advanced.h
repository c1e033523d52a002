// The controller of the servers page's "Advanced" tab: turns the selected server's settings into the tab's
// model and view, turns edits into model values, and reports every edit. It never talks to a server: the
// servers controller hands it the settings on every refresh, writes the model back when it saves, and
// performs the restart.
//
//   CtrlServerTabAdvanced tab;                          // needs the widget application (makes the view)
//   tab.onSettingsChanged = [&](bool) { servers.settingsChanged(true); };
//   tab.onRestartServer = [&] { servers.actions().restartSelectedServer(); };
//   tab.setParentWidget(page->advancedFrame());
//   tab.init();
//   tab.setSettings(server->settings.get(), server->serverSettingsFlag);   // or (nullptr, false)
//   ...on save: if (tab.modified && tab.model.editable) tab.storeInto(*server->settings);
//
// UI thread only. The view is given to the page (its parent then deletes it with the page); this object
// deletes it only while it has no parent, and forgets it when the page takes it away.
#pragma once

#include "client/admin/servers/tabs/server_tab_advanced_view.h"
#include "client/views/setup/setup_record_models.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace vms_common::kova_core {
class TKovaSettings;
}

class CtrlServerTabAdvanced {
public:
    CtrlServerTabAdvanced();
    ~CtrlServerTabAdvanced();
    CtrlServerTabAdvanced(const CtrlServerTabAdvanced&) = delete;
    CtrlServerTabAdvanced& operator=(const CtrlServerTabAdvanced&) = delete;

    // Adds the view to the page's layout (one with no margins is made when the page has none).
    void setParentWidget(QWidget* page);
    // Registers the view with the model, shows it and installs its callbacks. Once, after setParentWidget.
    void init();
    void setViewCallbacks();
    // Refills the model from the settings (under their read lock), or resets it for null, and refreshes the
    // view. Never marks the tab modified.
    void setSettings(vms_common::kova_core::TKovaSettings* settings, bool minimumStorageAvailable);
    // Writes every value of the model into its parameter under the settings' write lock (the parameters
    // clamp to their ranges) and marks the settings modified.
    void storeInto(vms_common::kova_core::TKovaSettings& settings) const;
    void restartServer();

    // Null once the page that took it is gone.
    ServerTabAdvancedView* view() const { return view_.data(); }

    ServerTabAdvancedModel model;
    // Edits not yet saved; set by every edit, cleared by the servers controller.
    bool modified = false;
    std::function<void()> onRestartServer;
    std::function<void(bool changed)> onSettingsChanged;

private:
    // Stores one edit: the value into the model (no notification), then the tab counts as modified.
    template <typename Value, typename Getter>
    void storeEdit(Value& field, Getter getter);
    void edited();

    QPointer<ServerTabAdvancedView> view_;
    QMetaObject::Connection viewGone_;
};
