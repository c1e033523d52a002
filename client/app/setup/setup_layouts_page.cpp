#include "client/app/setup/setup_layouts_page.h"

#include "client/viewer/controllers/layout_controller.h"

void setupLayoutsEditing(TCtrlLayout& layouts, bool on)
{
    layouts.setEditMode(on);
}

void setupLayoutsEnabled(TCtrlLayout& layouts, bool on)
{
    if (!on) {
        layouts.resetMonitors();
    }
}

void setupLayoutsRevert(TCtrlLayout& layouts, bool /*keepSelection*/)
{
    // The layouts ini holds what was last loaded or saved: reading it again drops the edits.
    layouts.loadLayouts();
    layouts.layoutsChanged = false;
}
