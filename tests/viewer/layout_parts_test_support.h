// Shared pieces of the tests of the layout controller's parts: screens as the monitor list gives them, each
// able to show a layout of a few panels, and the monitor list the parts read.
#pragma once

#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_types.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layouts_test_support.h"

#include <QRect>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace layout_parts_test {

namespace kct = vms_common::kova_core_types;
using controller_test::ControllerTestMonitor;

// Layouts of panels of the given kinds (numbered from 1 in that order), owned here, and the screens that
// show them.
class ShownLayouts : public layouts_test::WithApp {
public:
    ShownLayouts() = default;
    ShownLayouts(const ShownLayouts&) = delete;
    ShownLayouts& operator=(const ShownLayouts&) = delete;
    ~ShownLayouts() { controller_test::releaseMonitorLayouts(all); }

    // A new layout of that name and id with the panels, not shown yet.
    TLayout* makeLayout(const std::string& name, const std::string& id, std::initializer_list<kct::TDisplayType> kinds)
    {
        auto layout = std::make_unique<TLayout>();
        layout->sectionName = name;
        layout->id = id;
        for (kct::TDisplayType kind : kinds) {
            TfoViewerPanel* panel = layout->createPanel(kind);
            panel->setGeometry(QRect(0, 0, 160, 120));
            EXPECT_TRUE(layout->addPanel(panel)) << name;
        }
        owned.push_back(std::move(layout));
        return owned.back().get();
    }
    // A screen on the monitor list (in creation order).
    ControllerTestMonitor& addScreen(const std::string& name, int kind = ILayoutMonitorView::kLocalScreen,
                                     bool primary = false)
    {
        screens.push_back(std::make_unique<ControllerTestMonitor>(all, name, kind, primary));
        monitors.push_back(screens.back().get());
        return *screens.back();
    }

    std::vector<ControllerTestMonitor*> all;
    // What the parts read: the controller's monitor list.
    std::vector<ILayoutMonitorView*> monitors;

private:
    // The layouts go before the screens whose areas they were placed in.
    std::vector<std::unique_ptr<ControllerTestMonitor>> screens;
    std::vector<std::unique_ptr<TLayout>> owned;
};

}  // namespace layout_parts_test
