// The operations on what the operator sees: monitors, layouts, multi-layouts, panels, maps, texts and
// synthetic mouse input to layout objects.
#include "client/macros/runtime/client_macro_action_handler.h"
#include "client/macros/runtime/client_macro_texts.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/multilayouts/multi_layout_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/map_panel_macro_actions.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_remote.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"

#include <QColor>
#include <QString>

#include <array>
#include <string>
#include <vector>

namespace client_macros {

using vms_common::kova_core::TAction;

namespace {

int viewOpsInteger(const TAction& action, const char* name, int fallback)
{
    int value = fallback;
    std::string text;
    if (action.getValue(name, text)) {
        value = kova::strToIntDef(kova::trim(text), fallback);
    }
    return value;
}

bool viewOpsDigitsOnly(const std::string& text)
{
    return text.find_first_not_of("0123456789") == std::string::npos;
}

// Ignoring case, over a layout list.
TLayout* viewOpsFindLayout(const LayoutList& list, const std::string& name)
{
    for (TLayout* layout : list) {
        if (layout && kova::sameText(layout->sectionName, name)) {
            return layout;
        }
    }
    return nullptr;
}

// The selected panel of the selected monitor's current layout; null when there is none.
TfoViewerPanel* viewOpsSelectedPanel(MonitorsCtrl& monitors)
{
    TKovaMonitor* monitor = monitors.model().getSelectedMonitor();
    TLayout* layout = monitor ? monitor->layout() : nullptr;
    return layout ? layout->selectedPanel : nullptr;
}

// "Unsigned integer" with a default: digits only.
unsigned viewOpsUnsigned(const std::string& text, unsigned fallback)
{
    const std::string trimmed = kova::trim(text);
    if (trimmed.empty() || trimmed.size() > 9 || !viewOpsDigitsOnly(trimmed)) {
        return fallback;
    }
    return static_cast<unsigned>(std::stoul(trimmed));
}

// Every occurrence, left to right; an inserted text is not searched again.
std::string viewOpsReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, from)) {
        out.append(text, from, at - from);
        out += replacement;
        from = at + pattern.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

bool parseZoomRegion(const std::string& value, std::array<unsigned, 4>& region)
{
    const std::vector<std::string> parts = kova::splitString(value, ";", true);
    if (parts.size() != 4) {
        return false;
    }
    const unsigned defaults[4] = {0, 0, 1920, 1080};
    for (size_t i = 0; i < 4; ++i) {
        region[i] = viewOpsUnsigned(parts[i], defaults[i]);
    }
    return true;
}

void ClientMacroActionHandler::registerViewOperations()
{
    const auto remote = [this](const TAction& action) {
        sendActionToRemoteMonitor(controllers_.monitors->model().getSelectedMonitor(), action);
    };

    registerOperation("selectmonitor", [this](PendingMacroAction& item) {
        const std::string value = item.action.valueText();
        bool done = controllers_.monitors->selectMonitor(value);
        if (!done && viewOpsDigitsOnly(value)) {
            const int index = value.empty() || value.size() > 9 ? -1 : kova::strToIntDef(value, -1);
            if (index != -1) {
                done = controllers_.monitors->selectMonitorByIndex(index);
            }
        }
        return done;
    });
    registerOperation("selectmonitorwithlayout", [this](PendingMacroAction& item) {
        const std::string value = item.action.valueText();
        MonitorsModel& model = controllers_.monitors->model();
        for (int i = 0; i < model.getMonitorCount(); ++i) {
            TKovaMonitor* monitor = model.getMonitor(i);
            if (monitor && monitor->layout() && kova::sameText(monitor->layout()->sectionName, value)) {
                return controllers_.monitors->selectMonitor(monitor->tag());
            }
        }
        return false;
    });
    registerOperation("switchmultilayout", [this](PendingMacroAction& item) {
        const std::string value = item.action.valueText();
        MultiLayoutController& multi = *controllers_.multiLayouts;
        if (kova::sameText(value, "Original Multi-Layout")) {
            multi.switchToPreviousMultiLayout();
            return true;
        }
        const int index = multi.model().indexOfName(value);
        if (index == -1) {
            return false;
        }
        multi.switchToMultiLayout(index);
        return true;
    });
    registerOperation("switchlayout", [this](PendingMacroAction& item) {
        const std::string value = item.action.valueText();
        TCtrlLayout& layouts = *controllers_.layouts;
        if (kova::sameText(value, "Original Layout")) {
            layouts.placement().showPreviousLayout();
            return true;
        }
        layouts.ensureLayoutsLoaded();
        TLayout* layout = viewOpsFindLayout(layouts.hooks().layouts, value);
        if (!layout) {
            layout = viewOpsFindLayout(layouts.hooks().externalLayouts, value);
        }
        if (!layout) {
            return false;
        }
        layouts.placement().showLayoutAt(layout, false, viewOpsInteger(item.action, "monitorindex", -1));
        return true;
    });
    registerOperation("setoriginallayout", [this](PendingMacroAction&) {
        controllers_.layouts->placement().setOriginalLayout();
        return true;
    });

    registerOperation("selectpanel", [this](PendingMacroAction& item) {
        const std::string value = item.action.valueText();
        const std::string layoutId = item.action.getString("layoutid");
        if (layoutId.empty()) {
            TLayout* active = controllers_.monitors->getActiveLayout();
            if (!active) {
                return false;
            }
            active->selectPanelByName(value);
            return true;
        }
        TLayout* byId = controllers_.layouts->hooks().layouts.findById(layoutId);
        MonitorsModel& model = controllers_.monitors->model();
        for (int i = 0; i < model.getMonitorCount(); ++i) {
            TKovaMonitor* monitor = model.getMonitor(i);
            TLayout* current = monitor ? monitor->layout() : nullptr;
            if (!current) {
                continue;
            }
            if (current->id == layoutId || (byId && current->sectionName == byId->sectionName)) {
                current->selectPanelByName(value);
                return true;
            }
            // Kept as the system has always done it: an empty name clears the first shown layout's selection.
            if (value.empty()) {
                current->selectPanelByName("");
                return true;
            }
        }
        return false;
    });
    const auto stepPanel = [this, remote](PendingMacroAction& item, bool forward) {
        MonitorsCtrl& monitors = *controllers_.monitors;
        TKovaMonitor* selected = monitors.model().getSelectedMonitor();
        if (selected) {
            TLayout* layout = selected->layout();
            const auto move = [forward](TLayout* on) {
                return on && (forward ? on->selectNextVideoPanel() : on->selectPreviousVideoPanel());
            };
            if (!move(layout) && selected->kind() == 0) {
                TKovaMonitor* next = selected;
                bool moved = false;
                for (;;) {
                    next = forward ? monitors.locals().next(next) : monitors.locals().previous(next);
                    if (!next || next == selected) {
                        break;
                    }
                    if (move(next->layout())) {
                        monitors.selectMonitor(next->tag());
                        moved = true;
                        break;
                    }
                }
                if (!moved && layout) {
                    layout->selectPanelByName("");
                    if (forward) {
                        layout->selectNextVideoPanel();
                    } else {
                        layout->selectPreviousVideoPanel();
                    }
                }
            }
        }
        remote(item.action);
        return true;
    };
    registerOperation("selectnextpanel", [stepPanel](PendingMacroAction& item) { return stepPanel(item, true); });
    registerOperation("selectpreviouspanel", [stepPanel](PendingMacroAction& item) { return stepPanel(item, false); });
    registerOperation("clearpanel", [this, remote](PendingMacroAction& item) {
        controllers_.layouts->panelDevices().clearPanel(item.action.getString("layoutid"),
                                                        viewOpsInteger(item.action, "panelindex", -1),
                                                        viewOpsInteger(item.action, "panelid", 0));
        remote(item.action);
        return true;
    });
    registerOperation("zoom", [this](PendingMacroAction& item) {
        std::array<unsigned, 4> region{};
        if (!parseZoomRegion(item.action.valueText(), region)) {
            return false;
        }
        controllers_.layouts->panelDevices().zoomSelectedPanel(static_cast<int>(region[0]), static_cast<int>(region[1]),
                                                               static_cast<int>(region[2]),
                                                               static_cast<int>(region[3]));
        return true;
    });

    // The target of a panel style or sequence: the active layout's selected panel when none is named.
    const auto target = [this](const TAction& action, std::string& layoutId, int& panelId) {
        layoutId = action.getString("layoutid");
        panelId = viewOpsInteger(action, "panelid", 0);
        if (layoutId.empty() && panelId == 0) {
            if (TLayout* active = controllers_.monitors->getActiveLayout()) {
                layoutId = active->id;
                panelId = active->selectedPanel ? active->selectedPanel->id : 0;
            }
        }
    };
    registerOperation("selectcamerasequence", [this, target](PendingMacroAction& item) {
        std::string layoutId;
        int panelId = 0;
        target(item.action, layoutId, panelId);
        controllers_.layouts->cameraSequences().startSequenceOnPanelByName(item.action.valueText(), layoutId, panelId);
        return true;
    });
    registerOperation("stopcamerasequence", [this](PendingMacroAction&) {
        controllers_.layouts->cameraSequences().stopSelectedPanelSequence();
        return true;
    });
    registerOperation("selectosdstyle", [this, target](PendingMacroAction& item) {
        std::string layoutId;
        int panelId = 0;
        target(item.action, layoutId, panelId);
        // The layout controller finds the layout of an OSD style by its name.
        TLayout* byId = layoutId.empty() ? nullptr : controllers_.layouts->hooks().layouts.findById(layoutId);
        if (!byId && !layoutId.empty()) {
            byId = controllers_.layouts->screens().findShownLayoutById(layoutId);
        }
        controllers_.layouts->displayStyles().selectOsdStyle(item.action.valueText(),
                                                             byId ? byId->sectionName : layoutId, panelId);
        return true;
    });
    registerOperation("selectosmstyle", [this, target](PendingMacroAction& item) {
        std::string layoutId;
        int panelId = 0;
        target(item.action, layoutId, panelId);
        controllers_.layouts->displayStyles().applyOnScreenMessage(item.action.valueText(), layoutId, panelId);
        return true;
    });
    registerOperation("showgpscoordinates", [this](PendingMacroAction&) {
        controllers_.layouts->mapActions().showGpsCoordinates();
        return true;
    });

    const auto onScreenMessage = [this](PendingMacroAction& item) {
        static const std::vector<std::string> names{"EventId",  "EventName",  "EventValue", "extravalue",
                                                    "ServerId", "ServerName", "DeviceId",   "DeviceName"};
        {
            kova::TReadLocker reader(*controllers_.macros->lock);
            for (const vms_common::kova_core::TMacro* macro : *controllers_.macros) {
                if (!macro || !kova::sameText(macro->name, item.macroName)) {
                    continue;
                }
                std::string value = item.action.valueText();
                for (const std::string& name : names) {
                    const auto found = item.eventParameters.find(name);
                    value = viewOpsReplaceAll(value, "%" + name + "%",
                                              found == item.eventParameters.end() ? std::string() : found->second);
                }
                item.action.setValueText(value);
            }
        }
        sendToServers(item);
        return true;
    };
    for (const char* name : {"setosm1", "setosm2", "setosm3", "setosm4"}) {
        registerOperation(name, onScreenMessage);
    }

    const auto layoutObject = [this](PendingMacroAction& item) {
        // The layout controller knows the lower-case names only.
        controllers_.layouts->mapActions().layoutObjectAction(item.action.valueText(),
                                                              kova::lowerCase(item.action.text));
        return true;
    };
    for (const char* name : {"layoutobjectmousedown", "layoutobjectmouseup", "layoutobjectmousemove",
                             "layoutobjectdblclick", "layoutobjectmousewheel"}) {
        registerOperation(name, layoutObject);
    }

    registerOperation("settextcolor", [this](PendingMacroAction& item) {
        TfoViewerPanel* panel = viewOpsSelectedPanel(*controllers_.monitors);
        if (auto* counter = qobject_cast<TfoViewerPanelCounter*>(panel)) {
            counter->setTextColor(item.action.valueText());
            return true;
        }
        if (auto* button = qobject_cast<TfoViewerPanelButton*>(panel)) {
            button->setFontColor(QColor(QString::fromStdString(item.action.valueText())));
            return true;
        }
        return false;
    });
    registerOperation("settext", [this](PendingMacroAction& item) {
        MapPanelMacroActions maps(*controllers_.layouts);
        if (maps.setItemText(item.action.valueText(), item.eventParameters)) {
            return true;
        }
        if (auto* button = qobject_cast<TfoViewerPanelButton*>(viewOpsSelectedPanel(*controllers_.monitors))) {
            button->setCaption(replaceTextPlaceholders(item.action.valueText(), item.eventParameters).toStdString());
            return true;
        }
        return false;
    });
    for (const char* name :
         {"selectmapimage", "selectmapitem", "mapitemchangecolor", "mapitemblink", "mapitemblinkduration"}) {
        const std::string key = name;
        registerOperation(key, [this, key](PendingMacroAction& item) {
            MapPanelMacroActions maps(*controllers_.layouts);
            return maps.execute(key, item.action.valueText());
        });
    }
}

}  // namespace client_macros
