// The plug-in lists of the macro editor rows: which plug-ins offer macro actions (or signals), each with
// the actions (or signals) it offers and their settings, read through one plug-in API for the whole
// editor and filled into the row's list.
//
//   auto handler = std::make_shared<ModelHandler>();
//   handler->model = row.plugins;                       // the row's own list
//   handler->onLoaded = [this] { selectPlugin(); };
//   pluginCtrl.requestPluginList("actions", handler);   // returns at once
//   ...
//   cancelPluginList(*handler);                         // the row is done with it
//
// The list is rebuilt when the plug-in list arrives (names in byte order, settings still empty); each
// plug-in's settings reply then fills its entry, and onLoaded runs once, after the last entry's reply,
// unless the handler was cancelled meanwhile. A settings reply meant for an entry of an earlier rebuild of
// the same list is dropped. The list's views are never notified here: onLoaded does that. UI thread only;
// the plug-in API hands its replies to the UI thread itself.
#pragma once

#include "client/macros/models/macro_row_models.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kova {
class IPluginApi;
}

namespace reflect {
class PluginList;
class PluginSettings;
}  // namespace reflect

// The row's side of one request; shared by the row and every pending reply.
struct ModelHandler {
    std::shared_ptr<PluginInfoList> model;
    std::function<void()> onLoaded;
    std::atomic<bool> cancelled{false};
};

// What a row does when it is done with its list: cancels, then lets go of the callback and the list.
void cancelPluginList(ModelHandler& handler);

class MacroPluginCtrl {
public:
    // Takes the plug-in API for the editor's life.
    explicit MacroPluginCtrl(std::unique_ptr<kova::IPluginApi> api);
    ~MacroPluginCtrl();
    MacroPluginCtrl(const MacroPluginCtrl&) = delete;
    MacroPluginCtrl& operator=(const MacroPluginCtrl&) = delete;

    // kind: the command type to look for, "actions" or "signals" (exact). Returns at once.
    void requestPluginList(const std::string& kind, const std::shared_ptr<ModelHandler>& handler);

private:
    void onPluginList(const std::string& kind, const std::shared_ptr<ModelHandler>& handler,
                      const reflect::PluginList& list);
    static void onPluginSettings(const std::shared_ptr<ModelHandler>& handler,
                                 const std::shared_ptr<PluginInfoList>& model, uint64_t build, size_t index,
                                 size_t fromEnd, const reflect::PluginSettings& settings);

    std::unique_ptr<kova::IPluginApi> api_;
};
