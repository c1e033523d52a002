#include "client/widgets/helpers/config_model_hook.h"

#include "client/widgets/base/widgets_guard.h"

#include <utility>

namespace {

ConfigModelLookup& configModelLookup()
{
    static ConfigModelLookup lookup;
    return lookup;
}

}  // namespace

void setConfigModelLookup(ConfigModelLookup lookup)
{
    configModelLookup() = std::move(lookup);
}

ConfigModels configModels(int configType)
{
    ConfigModels models;
    const ConfigModelLookup lookup = configModelLookup();
    if (lookup) {
        widgets::details::guardedCall("configModels", [&] { models = lookup(configType); });
    }
    return models;
}
