#include "client/app/setup/setup_layouts_page.h"

#include "client/viewer/controllers/layout_controller.h"

void setupLayoutsEditing(TCtrlLayout& layouts, bool on)
{
    layouts.setEditMode(on);
    // The layout manager opens over the monitor window for the tab; leaving it takes every layout off the
    // monitors, so that no layout stays drawn over the page of the next tab.
    layouts.setLayoutManagerMode(on);
}

void setupLayoutsEnabled(TCtrlLayout& layouts, bool on)
{
    layouts.editor().setLayoutEditingEnabled(on);
}

void setupLayoutsRevert(TCtrlLayout& layouts, bool /*keepSelection*/)
{
    // The layouts ini holds what was last loaded or saved: reading it again drops the edits.
    layouts.loadLayouts();
    layouts.hooks().layoutsChanged = false;
}
