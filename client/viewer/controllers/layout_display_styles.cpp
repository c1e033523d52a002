// TCtrlLayout's display styles: the OSD styles and the on-screen-message styles, applied to the video panels
// of the shown layouts.
#include "client/viewer/controllers/layout_controller.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/threads/thread_locks.h"

#include <cstdint>
#include <optional>
#include <string>

void TCtrlLayout::setOsdStyles(const std::string& text)
{
    if (osdStyleCtrl) {
        osdStyleCtrl->load(text);
    }
    updateMonitorLayouts();
}

void TCtrlLayout::setOnScreenMessages(const std::string& text)
{
    if (osmCtrl) {
        osmCtrl->loadFromXml(text);
    }
    updateMonitorLayouts();
}

void TCtrlLayout::updateMonitorLayouts()
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kLocalScreen || !monitor->isActive() ||
            monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video == nullptr) {
                continue;
            }
            if (osdStyleCtrl) {
                if (auto style = osdStyleCtrl->findById(video->osdStyleId != 0 ? video->osdStyleId : 1)) {
                    video->setOsdStyle(*style);
                }
            }
            video->setOsmConfig(findOsmStyle(video->osmId));
        }
    }
}

std::optional<OSMModel> TCtrlLayout::findOsmStyle(const std::string& nameOrId) const
{
    if (!osmCtrl || nameOrId.empty()) {
        return std::nullopt;
    }
    std::optional<OSMModel> style = osmCtrl->findByName(nameOrId);
    return style ? style : osmCtrl->findById(nameOrId);
}

void TCtrlLayout::applyOnScreenMessage(const std::string& name, const std::string& layoutId, int panelNumber)
{
    if (!osmCtrl) {
        return;
    }
    const std::optional<OSMModel> style = osmCtrl->findByNameIgnoringCase(name);
    if (!style) {
        return;
    }
    if (!layoutId.empty()) {
        TLayout* layout = layouts.findById(layoutId);
        if (layout == nullptr) {
            layout = receivedLayouts.findById(layoutId);
        }
        if (layout == nullptr) {
            return;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && (panelNumber == 0 || video->id == panelNumber)) {
                video->osmId = style->name;
                video->setOsmConfig(style);
            }
        }
        return;
    }
    if (panelNumber == 0 && lastLayout != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(lastLayout->selectedPanel)) {
            video->osmId = style->name;
            video->setOsmConfig(style);
        }
    }
}

void TCtrlLayout::selectOsdStyle(const std::string& styleName, const std::string& layoutName, int panelId)
{
    if (!osdStyleCtrl) {
        return;
    }
    const std::optional<vms_common::kova_core_client::osd::Style> style = osdStyleCtrl->findByName(styleName);
    if (!style) {
        return;
    }
    if (!layoutName.empty()) {
        TLayout* layout = layouts.findByName(layoutName);
        if (layout == nullptr) {
            layout = receivedLayouts.findByName(layoutName);
        }
        if (layout == nullptr) {
            return;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && (panelId == 0 || video->id == panelId)) {
                video->osdStyleId = style->id;
                video->setOsdStyle(*style);
            }
        }
        return;
    }
    if (panelId == 0 && lastLayout != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(lastLayout->selectedPanel)) {
            video->osdStyleId = style->id;
            video->setOsdStyle(*style);
        }
    }
}

std::string TCtrlLayout::osdStylesText() const
{
    return osdStyleCtrl ? osdStyleCtrl->text() : std::string();
}

std::string TCtrlLayout::osmStylesText() const
{
    return osmCtrl ? osmCtrl->text() : std::string();
}
