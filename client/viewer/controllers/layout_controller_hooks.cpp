#include "client/viewer/controllers/layout_controller_hooks.h"

#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "common/network/utils/network_adapter_list.h"

#include <memory>

LayoutControllerHooks::LayoutControllerHooks()
    : localAdapters(std::make_unique<vms_common::network::TNetworkAdapterList>()),
      restoreIni(std::make_shared<kova::TIniFile>(nullptr, false)),
      layoutsIni(std::make_shared<kova::TIniFile>(nullptr, false))
{
}

LayoutControllerHooks::~LayoutControllerHooks() = default;
