// The panel kinds of a layout, one row a display type code: the name the layout manager offers it under, the
// class made for it, how the layout binds it, whether the manager shows its settings section, and the type
// the made panel reports. Adding a panel kind is a row here and its class.
//
//   const PanelKind& kind = panelKindOf(code);          // a code without a row: the live panel's row
//   TfoViewerPanel* panel = kind.make(mediaService, parent);
//   if (kind.bind) (binding.*kind.bind)(panel);
//   int32_t made = panelTypeMadeFor(13);             // 1: a stream kind of no panel class is a live panel
//   for (const PanelKind& each : panelKinds()) if (each.editorName) ...   // the manager's list, in its order
#pragma once

#include "client/viewer/panels/panel_types.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vms_common::kova_core_client {
class IMediaService;
}

class LayoutBinding;
class TfoViewerPanel;

struct PanelKind {
    using Maker = TfoViewerPanel* (*)(const std::weak_ptr<vms_common::kova_core_client::IMediaService>& media,
                                      QWidget* parent);
    using Binder = void (LayoutBinding::*)(TfoViewerPanel* panel);

    vms_common::kova_core_types::TDisplayType code;
    // The layout manager's Type list offers the kind under this name (translated in "TfoLayoutManager");
    // nullptr: a kind the manager does not offer.
    const char* editorName;
    Maker make;
    // The layout's hooks of the kind beyond those every panel gets; nullptr: none.
    Binder bind;
    // Whether the layout manager shows the panel settings section for the kind.
    bool settingsSection;
    // The type the made panel reports (getPanelType).
    vms_common::kova_core_types::TDisplayType madeAs;
};

// Every kind, the manager's offered ones first in the order of its list.
struct PanelKindList {
    const PanelKind* first;
    size_t count;
    const PanelKind* begin() const { return first; }
    const PanelKind* end() const { return first + count; }
};
PanelKindList panelKinds();

// The type that the panel made for a stored "Type" code reports (its row's `madeAs`).
int32_t panelTypeMadeFor(int32_t storedType);

// The row of the code; a code without a row of its own (a stored code from another version) is a live panel.
const PanelKind& panelKindOf(int32_t code);
