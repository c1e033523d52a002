#include "client/app/setup/setup_layouts_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout_model.h"

#include <string>

void setupLayoutsEditing(TCtrlLayout& layouts, bool on)
{
    layouts.setEditMode(on);
    // The layout manager opens over the monitor window for the tab; leaving it takes every layout off the
    // monitors, so that no layout stays drawn over the page of the next tab.
    layouts.setLayoutManagerMode(on);
    // Shown again with a layout still chosen (a Revert reloads the page): entering the edit mode cleared
    // the manager's fields, which show that layout's again.
    if (on && layouts.hooks().layoutModel.getSelectedLayout() != nullptr) {
        layouts.hooks().layoutModel.notifyViews();
    }
}

void setupLayoutsEnabled(TCtrlLayout& layouts, bool on)
{
    layouts.editor().setLayoutEditingEnabled(on);
}

void setupLayoutsRevert(TCtrlLayout& layouts, bool keepSelection)
{
    const LayoutInfo* chosen = layouts.hooks().layoutModel.getSelectedLayout();
    const std::string name = chosen != nullptr ? chosen->name : std::string();
    // The layouts ini holds what was last loaded or saved: reading it again drops the edits, and every
    // layout object with them (the monitors are cleared, nothing is chosen).
    layouts.loadLayouts();
    layouts.setLayoutsChanged(false);
    // Chosen again as the manager's list chooses it: the manager shows the stored fields, enabled, and the
    // layout read anew is the one shown, so that the next edit changes it (and is asked about on leaving).
    // A layout that was never saved is gone with the edits.
    if (keepSelection && !name.empty()) {
        layouts.editor().chooseLayout(name);
    }
}

// ---- The tab of the setup page table

namespace {

void setupLayoutsShow(SettingsBarCtrl& bar)
{
    const bool connected = bar.isConnected();
    if (bar.pages.layouts) {
        setupLayoutsEditing(*bar.pages.layouts, true);
        setupLayoutsEnabled(*bar.pages.layouts, bar.hasViewerManagement() && connected);
    } else {
        setupPageMissing(kSetupLayoutsTab);
    }
    bar.form().setButtonsVisible(connected ? kSetupPageMaskRevertSave : kSetupPageMaskNone);
}

void setupLayoutsHide(const SettingsBarPages& pages)
{
    if (pages.layouts) {
        setupLayoutsEditing(*pages.layouts, false);
    }
}

void setupLayoutsBind(SettingsBarCtrl& bar, const char* /*name*/)
{
    if (bar.pages.layouts) {
        bar.pages.layouts->setOnLayoutsChanged(bar.changeCallback());
    }
    if (bar.pages.multiLayouts) {
        bar.pages.multiLayouts->setChangeCallback(bar.changeCallback());
    }
}

}  // namespace

SetupPageRow setupLayoutsPageRow()
{
    return SetupPageRow::tab(kSetupLayoutsTab, SetupPageRight::ViewerManagement)
        .hooks(setupPagePresent<&SettingsBarPages::layouts>, setupLayoutsBind, setupLayoutsShow, setupLayoutsHide)
        .hooks(setupPageRevertSaveButtons);
}
