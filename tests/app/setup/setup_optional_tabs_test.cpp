// The four tabs that follow the recording server chosen for setup, taken out and put back as the main
// controller does when the server is deselected and chosen again, with changed settings and the settings
// bar's real save question: the tabs around the current one move without a question and the bar keeps
// highlighting the page shown; the current tab taken out asks once, is left once and the tab the bar moves
// to is entered once, whatever the answer.
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "tests/app/setup/setup_fakes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using setup_test::Journal;
using setup_test::setupTestApp;

// Answers every question box that opens while it lives, and counts them.
class OptionalTabsAnswerer {
public:
    explicit OptionalTabsAnswerer(QMessageBox::StandardButton answer) : answer_(answer)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget())) {
                if (QAbstractButton* button = box->messageBox()->button(answer_)) {
                    ++asked_;
                    button->click();
                }
            }
        });
        timer_.start();
    }
    int asked() const { return asked_; }

private:
    QMessageBox::StandardButton answer_;
    QTimer timer_;
    int asked_ = 0;
};

struct OptionalTabsCase {
    const char* name;
    const char* current;
    QMessageBox::StandardButton answer;
    int questions;
    // Tabs left and entered while the server is deselected.
    std::vector<std::string> moves;
    // The page shown afterwards, which the bar highlights.
    const char* shownAfter;
    bool stillModified;
};

// Named by its case in a failure's message.
void PrintTo(const OptionalTabsCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const kServerTabs[] = {"POS", "Edge Server", "Citilog", "Failover"};

class SetupOptionalTabs : public ::testing::TestWithParam<OptionalTabsCase> {
protected:
    SetupOptionalTabs()
    {
        panel = std::make_unique<BasicLayoutPanelView>();
        menu.setLayoutPanel(panel.get());
        menu.setTabFrame(panel->tabs());
        menu.setServerPickerFrame(panel->serverPicker());
        menu.setSettingsBarFrame(panel->setupButtons());
        menu.init();
        SettingsBarPages& pages = bar.pages;
        pages.set<ICtrlServers>(&servers);
        pages.set<ISetupDevicesCtrl>(&devices);
        pages.set<ISetupProfilesAdminCtrl>(&profiles);
        pages.set<ICalendarCtrl>(&calendar);
        pages.set<ICtrlStatistics>(&statistics);
        pages.set<IServerMacrosConfigCtrl>(&serverMacros);
        pages.set<ISetupPosCtrl>(&pos);
        pages.layouts = &layouts;
        pages.set<IMonitorsCtrl>(&monitors);
        pages.set<IViewerMacrosConfigCtrl>(&viewerMacros);
        pages.set<ITfoUserGroup>(&userGroups);
        pages.set<ITfoDeviceGroup>(&deviceGroups);
        pages.set<ICtrlPlugins>(&plugins);
        pages.set<SystemTabView>(&systemTab.view());
        pages.set<IEdgeServersPage>(&edgeServers);
        pages.setAt<ISetupPage>("Citilog", &citilog);
        pages.setAt<ISetupPage>("User Schemes", &userSchemes);
        pages.setAt<ISetupPage>("Failover", &failover);
        pages.multiLayouts = &multiLayouts;
        pages.videoWall = &videoWall;
        bar.menu = &menu;
        bar.attachForm(panel->setupButtons());
        bar.init();
        // The bar's own functions, with each tab left and entered noted.
        const auto shown = menu.onTabShown;
        menu.onTabShown = [this, shown](const std::string& name) {
            moves.push_back("shown " + name);
            shown(name);
        };
        const auto hidden = menu.onTabHidden;
        menu.onTabHidden = [this, hidden](const std::string& name) {
            moves.push_back("hidden " + name);
            hidden(name);
        };
        const vms_common::kova_core_client::OperatorRights all("[ServerManagement]\nx=1\n[ViewerManagement]\nx=1\n",
                                                               std::string(), 1);
        bar.setRights(all);
        menu.setRights(all);
        menu.showMenu();
    }

    void select(const std::string& name)
    {
        for (size_t i = 0; i < menu.tabs().size(); ++i) {
            if (menu.tabs()[i].name == name) {
                menu.tabBar()->setCurrentIndex(static_cast<int>(i));
            }
        }
        ASSERT_EQ(menu.currentName(), name);
    }
    // The main controller's steps for the server chosen for setup, or for none.
    void chooseServer(bool chosen)
    {
        for (const char* name : kServerTabs) {
            menu.showOptionalTab(name, chosen);
        }
        bar.setServer(nullptr);
    }
    std::string highlighted() const
    {
        const int index = menu.tabBar()->currentIndex();
        return index < 0 ? std::string() : menu.tabBar()->tabText(index).toStdString();
    }

    struct App {
        App() { setupTestApp(); }
    } app;
    Journal journal;
    setup_test::FakeServers servers{journal};
    setup_test::FakeDevices devices{journal};
    setup_test::FakeProfiles profiles{journal};
    setup_test::FakeCalendar calendar{journal};
    setup_test::FakeStatistics statistics{journal};
    setup_test::FakeServerMacros serverMacros{journal};
    setup_test::FakePos pos{journal};
    setup_test::FakeMonitors monitors{journal};
    setup_test::FakeViewerMacros viewerMacros{journal};
    setup_test::FakeUserGroups userGroups{journal};
    setup_test::FakeDeviceGroups deviceGroups{journal};
    setup_test::FakePlugins plugins{journal, nullptr};
    setup_test::FakeSystemTab systemTab{journal};
    setup_test::FakeEdgeServers edgeServers{journal};
    setup_test::FakeCitilog citilog{journal};
    setup_test::FakeUserSchemes userSchemes{journal};
    setup_test::FakeFailover failover{journal};
    setup_test::FakeMultiLayouts multiLayouts{journal};
    setup_test::FakeVideoWall videoWall{journal};
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    std::unique_ptr<BasicLayoutPanelView> panel;
    CtrlMenuSetup menu;
    SettingsBarCtrl bar;
    std::vector<std::string> moves;
};

TEST_P(SetupOptionalTabs, DeselectingTheServerAsksOnlyForThePageThatGoes)
{
    const OptionalTabsCase& c = GetParam();
    select(c.current);
    monitors.changed = true;
    bar.setModified(true);
    moves.clear();
    journal.clear();
    {
        OptionalTabsAnswerer answerer(c.answer);
        chooseServer(false);
        EXPECT_EQ(answerer.asked(), c.questions);
    }
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(menu.currentName(), c.shownAfter);
    EXPECT_EQ(highlighted(), c.shownAfter) << "the bar highlights the page shown";
    EXPECT_EQ(menu.tabs()[static_cast<size_t>(menu.currentIndex())].name, c.shownAfter);
    EXPECT_EQ(bar.isModified(), c.stillModified);
    EXPECT_EQ(journal.count("monitors.revert"), c.stillModified ? 0u : 1u) << "an answer No reverts once";

    // Chosen again: the four come back around the page shown, without a question.
    moves.clear();
    {
        OptionalTabsAnswerer answerer(QMessageBox::Cancel);
        chooseServer(true);
        EXPECT_EQ(answerer.asked(), 0);
    }
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(menu.tabs().size(), 18u);
    EXPECT_EQ(menu.currentName(), c.shownAfter);
    EXPECT_EQ(highlighted(), c.shownAfter);

    // A click on another tab still asks first.
    OptionalTabsAnswerer answerer(QMessageBox::No);
    select(c.current == std::string("Servers") ? "Devices" : "Servers");
    EXPECT_EQ(answerer.asked(), c.stillModified ? 1 : 0);
    EXPECT_EQ(highlighted(), menu.currentName());
}

INSTANTIATE_TEST_SUITE_P(
    Server, SetupOptionalTabs,
    ::testing::Values(
        OptionalTabsCase{"LayoutsStays", "Layouts", QMessageBox::Cancel, 0, {}, "Layouts", true},
        OptionalTabsCase{"ServersBeforeThemStays", "Servers", QMessageBox::Cancel, 0, {}, "Servers", true},
        OptionalTabsCase{"MonitorsAfterThreeStays", "Monitors", QMessageBox::Cancel, 0, {}, "Monitors", true},
        OptionalTabsCase{
            "PosGoesCancelled", "POS", QMessageBox::Cancel, 1, {"hidden POS", "shown Layouts"}, "Layouts", true},
        OptionalTabsCase{
            "PosGoesReverted", "POS", QMessageBox::No, 1, {"hidden POS", "shown Layouts"}, "Layouts", false},
        OptionalTabsCase{"FailoverGoesLast",
                         "Failover",
                         QMessageBox::Cancel,
                         1,
                         {"hidden Failover", "shown System"},
                         "System",
                         true}),
    [](const ::testing::TestParamInfo<OptionalTabsCase>& info) { return std::string(info.param.name); });

}  // namespace
