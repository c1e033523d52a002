// What the settings bar does with the layout controller on the "Layouts" tab and at save and revert:
// the setup editing of layouts entered and left (the layout manager shown over the monitor window and
// hidden again, the layouts taken off the monitors), the layout manager enabled, the unsaved edits dropped.
//
//   setupLayoutsEditing(layouts, true);             // "Layouts" shown
//   setupLayoutsEnabled(layouts, viewerManagement);  // false also drops the selection
//   setupLayoutsRevert(layouts, true);              // back to the layouts last loaded or saved
//
// UI thread only.
#pragma once

struct SetupPageRow;

class TCtrlLayout;

void setupLayoutsEditing(TCtrlLayout& layouts, bool on);
void setupLayoutsEnabled(TCtrlLayout& layouts, bool on);
// keepSelection: the layout chosen in the layout manager stays chosen, its stored fields shown and enabled
// (Revert); without it nothing is chosen (the page is being left).
void setupLayoutsRevert(TCtrlLayout& layouts, bool keepSelection);

// The "Layouts" tab: with "ViewerManagement", the live mode's layout panel in place of a page of its own.
SetupPageRow setupLayoutsPageRow();
