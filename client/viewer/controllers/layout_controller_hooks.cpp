/*
 * Moves each record of the context into the base of the same type, so that the controller can
 * later replace one record by a single assignment, and makes the adapter list and the two ini
 * objects.
 */
#include "client/viewer/controllers/layout_controller_hooks.h"

#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "common/network/utils/network_adapter_list.h"

#include <memory>
#include <utility>

LayoutControllerHooks::LayoutControllerHooks(LayoutControllerContext context)
    : LayoutLiveHooks(std::move(context.live)), LayoutMacroHooks(std::move(context.macros)),
      LayoutServices(std::move(context.services)), LayoutClientIdentity(std::move(context.client)),
      LayoutUserServerSends(std::move(context.sends)), LayoutEditorOptions(std::move(context.editorOptions)),
      localAdapters(std::make_unique<vms_common::network::TNetworkAdapterList>()),
      restoreIni(std::make_shared<kova::TIniFile>(nullptr, false)),
      layoutsIni(std::make_shared<kova::TIniFile>(nullptr, false))
{
    // The forms have no base record, so they take the same path as a later setEditorForms.
    takeEditorForms(std::move(context.forms));
}

LayoutControllerHooks::~LayoutControllerHooks() = default;

// Replaces all five, so a null in the set drops what was held: with only makeLayoutManager given,
// the old manager goes and layoutManagerForm makes the next when asked.
void LayoutControllerHooks::takeEditorForms(LayoutEditorFormSet forms)
{
    layoutManager = std::move(forms.layoutManager);
    makeLayoutManager = std::move(forms.makeLayoutManager);
    newLayoutDialog = std::move(forms.newLayoutDialog);
    nameDialog = std::move(forms.nameDialog);
    eventHistorySettings = std::move(forms.eventHistorySettings);
}
