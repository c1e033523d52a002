/*
 * Answers each lookup by walking the monitor list from its start and returning the first match,
 * with nothing cached between calls. Null entries in the list are skipped. The panel searches go
 * through layoutInUse and so pass over inactive monitors, while the lookups of a monitor or a
 * layout do not ask whether it is active.
 */
#include "client/viewer/controllers/layout_screens.h"

#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout.h"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// The layout of a monitor in use; null otherwise.
TLayout* layoutInUse(const ILayoutMonitorView* monitor)
{
    return monitor != nullptr && monitor->isActive() ? monitor->layout() : nullptr;
}

}  // namespace

ILayoutMonitorView* LayoutScreens::selectedMonitor() const
{
    for (ILayoutMonitorView* monitor : monitors_) {
        if (monitor != nullptr && monitor->isSelected()) {
            return monitor;
        }
    }
    return nullptr;
}

ILayoutMonitorView* LayoutScreens::primaryMonitor() const
{
    for (ILayoutMonitorView* monitor : monitors_) {
        if (monitor != nullptr && monitor->isPrimary()) {
            return monitor;
        }
    }
    return nullptr;
}

TLayout* LayoutScreens::activeLayout() const
{
    ILayoutMonitorView* monitor = selectedMonitor();
    // Null has two causes the caller can't tell apart: no monitor is selected, or the selected one
    // shows no layout.
    return monitor != nullptr ? monitor->layout() : nullptr;
}

TLayout* LayoutScreens::findShownLayoutById(const std::string& id) const
{
    for (ILayoutMonitorView* monitor : monitors_) {
        // The id is compared with case, and an empty id matches a shown layout whose own id is
        // empty.
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->layout() != nullptr &&
            monitor->layout()->id == id) {
            return monitor->layout();
        }
    }
    return nullptr;
}

TfoViewerPanel* LayoutScreens::findPanelByTag(const std::string& tagText) const
{
    const QString tag = QString::fromStdString(tagText);
    for (ILayoutMonitorView* monitor : monitors_) {
        if (TLayout* layout = layoutInUse(monitor)) {
            if (TfoViewerPanel* panel = layout->panels.findByTag(tag)) {
                return panel;
            }
        }
    }
    return nullptr;
}

TfoViewerPanel* LayoutScreens::findPanelOfType(int type, int& monitorIndex) const
{
    for (size_t index = 0; index < monitors_.size(); ++index) {
        TLayout* layout = layoutInUse(monitors_[index]);
        if (layout == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            if (panel->getPanelType() == type) {
                // Written only on a hit; otherwise the caller's value stays. It is the position in
                // the whole list, skipped entries included: with a null entry, an inactive monitor
                // and then the match, it is 2.
                monitorIndex = static_cast<int>(index);
                return panel;
            }
        }
    }
    return nullptr;
}

TfoViewerPanel* LayoutScreens::firstSelectedPanel(int type) const
{
    for (ILayoutMonitorView* monitor : monitors_) {
        TLayout* layout = layoutInUse(monitor);
        if (layout == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            // Tests each panel's own selected mark, not the layout's selectedPanel.
            if (panel->selected && (type == 0 || panel->getPanelType() == type)) {
                return panel;
            }
        }
    }
    return nullptr;
}
