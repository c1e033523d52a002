#include "client/viewer/controllers/layout_display_styles.h"

#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace {

// The macro actions' target: with a layout named (found or not), its video panels of that number (all for
// 0); without one, the last layout's selected video panel when the number is 0.
void applyToTargetPanels(bool layoutNamed, TLayout* layout, TLayout* lastLayout, int panelNumber,
                         const std::function<void(TfoViewerPanelVideo*)>& apply)
{
    if (layoutNamed) {
        if (layout == nullptr) {
            return;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && (panelNumber == 0 || video->id == panelNumber)) {
                apply(video);
            }
        }
        return;
    }
    if (panelNumber == 0 && lastLayout != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(lastLayout->selectedPanel)) {
            apply(video);
        }
    }
}

}  // namespace

void LayoutDisplayStyles::setOsdStyles(const std::string& text)
{
    if (osdStyles_) {
        osdStyles_->load(text);
    }
    updateMonitorLayouts();
}

void LayoutDisplayStyles::setOnScreenMessages(const std::string& text)
{
    if (osmStyles_) {
        osmStyles_->loadFromXml(text);
    }
    updateMonitorLayouts();
}

void LayoutDisplayStyles::updateMonitorLayouts()
{
    for (ILayoutMonitorView* monitor : screens_.monitors()) {
        if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kLocalScreen || !monitor->isActive() ||
            monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video == nullptr) {
                continue;
            }
            if (osdStyles_) {
                if (auto style = osdStyles_->findById(video->osdStyleId != 0 ? video->osdStyleId : 1)) {
                    video->setOsdStyle(*style);
                }
            }
            video->setOsmConfig(findOsmStyle(video->osmId));
        }
    }
}

std::optional<vms_common::kova_core_client::osd::Style> LayoutDisplayStyles::findOsdStyle(int32_t id) const
{
    return osdStyles_ ? osdStyles_->findById(id) : std::nullopt;
}

std::optional<OSMModel> LayoutDisplayStyles::findOsmStyle(const std::string& nameOrId) const
{
    if (!osmStyles_ || nameOrId.empty()) {
        return std::nullopt;
    }
    std::optional<OSMModel> style = osmStyles_->findByName(nameOrId);
    return style ? style : osmStyles_->findById(nameOrId);
}

void LayoutDisplayStyles::applyOnScreenMessage(const std::string& name, const std::string& layoutId, int panelNumber)
{
    if (!osmStyles_) {
        return;
    }
    const std::optional<OSMModel> style = osmStyles_->findByNameIgnoringCase(name);
    if (!style) {
        return;
    }
    TLayout* layout = nullptr;
    if (!layoutId.empty()) {
        layout = layouts_.findById(layoutId);
        if (layout == nullptr) {
            layout = receivedLayouts_.findById(layoutId);
        }
    }
    applyToTargetPanels(!layoutId.empty(), layout, lastLayout_, panelNumber, [&style](TfoViewerPanelVideo* video) {
        video->osmId = style->name;
        video->setOsmConfig(style);
    });
}

void LayoutDisplayStyles::selectOsdStyle(const std::string& styleName, const std::string& layoutName, int panelId)
{
    if (!osdStyles_) {
        return;
    }
    const std::optional<vms_common::kova_core_client::osd::Style> style = osdStyles_->findByName(styleName);
    if (!style) {
        return;
    }
    TLayout* layout = nullptr;
    if (!layoutName.empty()) {
        layout = layouts_.findByName(layoutName);
        if (layout == nullptr) {
            layout = receivedLayouts_.findByName(layoutName);
        }
    }
    applyToTargetPanels(!layoutName.empty(), layout, lastLayout_, panelId, [&style](TfoViewerPanelVideo* video) {
        video->osdStyleId = style->id;
        video->setOsdStyle(*style);
    });
}

std::string LayoutDisplayStyles::osdStylesText() const
{
    return osdStyles_ ? osdStyles_->text() : std::string();
}

std::string LayoutDisplayStyles::osmStylesText() const
{
    return osmStyles_ ? osmStyles_->text() : std::string();
}
