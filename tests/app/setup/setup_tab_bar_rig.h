// The setup mode's tab bar as the shell builds it, for a test of one page's tab: a layout panel, its tab
// bar (the menu) and settings bar, the Calendar tab to leave to, an administrator's rights and no current
// server. The test puts its page into `bar.pages` and starts the rig; a page it declares after the rig goes
// before the page area that holds its widget.
//
//   setup_test::SetupTabBarRig rig;
//   SetupCitilogPage citilog;
//   rig.bar.pages.setAt<ISetupPage>("Citilog", &citilog);
//   rig.start();
//   ASSERT_TRUE(rig.select("Citilog"));
#pragma once

#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/app/setup/setup_fakes.h"

#include <QFrame>
#include <QTabBar>

#include <memory>
#include <string>

namespace setup_test {

class SetupTabBarRig {
public:
    SetupTabBarRig()
    {
        menu.setLayoutPanel(panel.get());
        menu.setTabFrame(panel->tabs());
        menu.setServerPickerFrame(panel->serverPicker());
        menu.setSettingsBarFrame(panel->setupButtons());
        menu.init();
    }

    // The bar with the pages put into it, the rights given to both bars, the menu shown (with the optional
    // tab, when one is named) and no current server.
    void start(const char* optionalTab = nullptr)
    {
        bar.pages.set<ICalendarCtrl>(&calendar);
        bar.menu = &menu;
        bar.attachForm(panel->setupButtons());
        bar.attachPages(panel->form()->paLayout);
        bar.init();
        const vms_common::kova_core_client::OperatorRights all("[ServerManagement]\nx=1\n[ViewerManagement]\nx=1\n",
                                                               std::string(), 1);
        bar.setRights(all);
        menu.setRights(all);
        menu.showMenu();
        if (optionalTab != nullptr) {
            menu.showOptionalTab(optionalTab, true);
        }
        bar.setServer(nullptr);
    }

    // The tab of that name chosen as a click would; true when it is the current one then.
    bool select(const std::string& name)
    {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        return menu.currentName() == name;
    }

private:
    // The application before any widget.
    bool app_ = (setupTestApp(), true);

public:
    std::unique_ptr<BasicLayoutPanelView> panel = std::make_unique<BasicLayoutPanelView>();
    CtrlMenuSetup menu;
    SettingsBarCtrl bar;
    Journal journal;
    FakeCalendar calendar{journal};  // another tab to leave to
};

}  // namespace setup_test
