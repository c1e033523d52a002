#include "client/views/generic/config_ctrl.h"

#include "common/system/logger/logger_exception.h"

#include <utility>

namespace {

ConfigCtrlLookup& configCtrlLookup()
{
    static ConfigCtrlLookup lookup;
    return lookup;
}

}  // namespace

void setConfigCtrlLookup(ConfigCtrlLookup lookup)
{
    configCtrlLookup() = std::move(lookup);
}

IConfigCtrl* configCtrlOfKind(int kind)
{
    IConfigCtrl* controller = nullptr;
    // A copy, so a lookup that replaces itself while it runs does not destroy the running function.
    const ConfigCtrlLookup lookup = configCtrlLookup();
    if (lookup) {
        vms_common::logger::guardedCall("configCtrlOfKind", [&] { controller = lookup(kind); });
    }
    return controller;
}
