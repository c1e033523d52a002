#include "client/macros/editors/rows/macro_plugin_ctrl.h"

#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/views/plugins/plugin_records.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <algorithm>
#include <utility>
#include <vector>

void cancelPluginList(ModelHandler& handler)
{
    handler.cancelled.exchange(true);
    handler.onLoaded = nullptr;
    handler.model.reset();
}

MacroPluginCtrl::MacroPluginCtrl(std::unique_ptr<kova::IPluginApi> api) : api_(std::move(api))
{
}

MacroPluginCtrl::~MacroPluginCtrl() = default;

void MacroPluginCtrl::requestPluginList(const std::string& kind, const std::shared_ptr<ModelHandler>& handler)
{
    if (api_ == nullptr || handler == nullptr) {
        return;
    }
    // The API's callbacks stop with the API, which this controller owns: `this` outlives them.
    api_->getPluginList([this, kind, handler](const reflect::PluginList& list) { onPluginList(kind, handler, list); });
}

void MacroPluginCtrl::onPluginList(const std::string& kind, const std::shared_ptr<ModelHandler>& handler,
                                   const reflect::PluginList& list)
{
    // A row that let go of its list has nothing to fill.
    const std::shared_ptr<PluginInfoList> model = handler->model;
    if (model == nullptr) {
        return;
    }
    model->items.clear();
    model->current = -1;
    const uint64_t build = ++model->build;

    for (const reflect::Plugin& plugin : list.pluginlist) {
        const auto command = std::find_if(plugin.commandlist.begin(), plugin.commandlist.end(),
                                          [&](const reflect::Command& c) { return c.type == kind; });
        if (command == plugin.commandlist.end() || command->get.empty()) {
            continue;
        }
        PluginInfo info;
        info.name = plugin.name;
        info.settingsPath = command->get;
        model->items.push_back(std::move(info));
    }
    // Byte order as unsigned characters, a name before its extensions: std::string's own comparison.
    std::stable_sort(model->items.begin(), model->items.end(),
                     [](const PluginInfo& a, const PluginInfo& b) { return a.name < b.name; });

    const size_t count = model->items.size();
    for (size_t index = 0; index < count; ++index) {
        if (handler->cancelled.load()) {
            return;
        }
        const size_t fromEnd = count - 1 - index;
        api_->getPluginSettings(model->items[index].settingsPath,
                                [handler, model, build, index, fromEnd](const reflect::PluginSettings& settings) {
                                    onPluginSettings(handler, model, build, index, fromEnd, settings);
                                });
    }
}

void MacroPluginCtrl::onPluginSettings(const std::shared_ptr<ModelHandler>& handler,
                                       const std::shared_ptr<PluginInfoList>& model, uint64_t build, size_t index,
                                       size_t fromEnd, const reflect::PluginSettings& settings)
{
    if (model->build != build || index >= model->items.size()) {
        vms_common::logger::Logger::instance().debugf(
            "MacroPluginCtrl: settings reply of an earlier plug-in list dropped");
        return;
    }
    PluginInfo& entry = model->items[index];
    for (const reflect::PluginSettingsGroup& group : settings.groups) {
        for (const reflect::PluginSettingsSubgroup& subgroup : group.subgroups) {
            reflect::PluginSettings one;
            one.name = subgroup.name;
            reflect::PluginSettingsGroup holder;
            holder.subgroups.push_back(subgroup);
            one.groups.push_back(std::move(holder));
            entry.settings.items.push_back(std::move(one));
        }
    }
    if (fromEnd != 0 || handler->cancelled.load()) {
        return;
    }
    if (!handler->onLoaded) {
        vms_common::logger::Logger::instance().warningf("MacroPluginCtrl: plug-in list loaded without a callback");
        return;
    }
    // Copied: the callback may cancel the handler, which empties it.
    const std::function<void()> onLoaded = handler->onLoaded;
    vms_common::logger::guardedCall("MacroPluginCtrl::onLoaded", [&] { onLoaded(); });
}
