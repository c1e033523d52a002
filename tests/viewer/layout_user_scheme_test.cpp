// The user scheme of the login reaches every event list and timeline panel of the layout controller's
// layouts: those made after the scheme came take it when they are built, those already built take a new
// scheme at once (the event list rebuilds its rows, the timeline takes the colours), and an empty scheme
// gives both their default colours back.
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "common/macros/signals/signal_viewer.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::SignalViewer;

// One loaded scheme "day": motion blue, alarm red; every other kind has no column.
class LayoutSchemeStandIn : public IUserSchemeService {
public:
    void subscribe() override {}
    void unsubscribe() override {}
    // "day" maps to row 0. Any other id maps to 1, one past the single row, so displayData answers
    // it with an invalid QVariant instead of a colour.
    int getUserSchemeIndex(const std::string& id) const override { return id == "day" ? 0 : 1; }
    int rowCount() const override { return 1; }
    std::vector<std::string> columnNames() const override { return {"id", "type", "href", "name", "motion", "alarm"}; }
    // The column numbers are positions in columnNames, counted from 0: 4 is "motion" and 5 is
    // "alarm". Reordering those names means changing the numbers here too.
    QVariant displayData(int row, int column) const override
    {
        if (row != 0) {
            return QVariant();
        }
        return column == 4   ? QVariant(QStringLiteral("#40a0ff"))
               : column == 5 ? QVariant(QStringLiteral("#ff4040"))
                             : QVariant();
    }
};

// "Desk": an event list beside a timeline.
constexpr const char* kSchemeLayouts =
    "[Desk]\r\nname=Desk\r\nVersion=2\r\nPanelCount=2\r\n"
    "Panel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=800\r\nPanel.1.Height=300\r\n"
    "Panel.1.Type=3\r\n"
    "Panel.2.Left=0\r\nPanel.2.Top=300\r\nPanel.2.Width=800\r\nPanel.2.Height=300\r\n"
    "Panel.2.Type=28\r\n\r\n";

// Searches the timeline's colour pairs for the key "alarm". A missing entry gives "none", so a
// failed expectation can tell it from a wrong colour. The text comes back unchanged, so
// comparisons are case-sensitive.
std::string schemeAlarmColour(const TfoViewerPanelTimeline& timeline)
{
    const auto& colours = timeline.eventColourScheme().eventColours();
    const auto found =
        std::find_if(colours.begin(), colours.end(), [](const auto& pair) { return pair.first == "alarm"; });
    return found == colours.end() ? std::string("none") : found->second;
}

class LayoutUserSchemeTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    LayoutUserSchemeTest()
    {
        // The controller member is already constructed when this body runs, so the maker serves
        // only requests made from here on.
        setUserSchemeServiceMaker(
            [](vms_common::rest_collection::Client&, QObject*) { return std::make_shared<LayoutSchemeStandIn>(); });
    }
    ~LayoutUserSchemeTest() override
    {
        // Members still exist while this body runs, so the layouts are cleared before the reload
        // counter that the onReload callback writes to is gone.
        controller.clearLayouts();
        // The maker is set through a free function and would outlive the fixture, so it is reset
        // here.
        setUserSchemeServiceMaker(nullptr);
    }

    // The panels of "Desk", built now.
    void buildDesk()
    {
        TLayout* desk = controller.hooks().layouts.findByName("Desk");
        // A fatal assertion leaves only this function, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(desk, nullptr);
        desk->loadPanelsFromIni(true);
        // 3 and 28 are the Panel.1.Type and Panel.2.Type values in kSchemeLayouts.
        list = dynamic_cast<TfoViewerPanelEventList*>(desk->panels.findByType(3));
        timeline = dynamic_cast<TfoViewerPanelTimeline*>(desk->panels.findByType(28));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(timeline, nullptr);
        // Hooked up after the panels are loaded, so the count starts at 0 for a freshly built
        // list.
        list->onReload = [this] { ++reloads; };
    }

    // Declared before the controller, which takes it in its constructor, and therefore destroyed
    // after it.
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout controller{playbacks};
    // Both pointers are null until buildDesk has run.
    TfoViewerPanelEventList* list = nullptr;
    TfoViewerPanelTimeline* timeline = nullptr;
    int reloads = 0;
};

TEST_F(LayoutUserSchemeTest, PanelsBuiltAfterTheSchemeCameTakeIt)
{
    controller.setUserSchemeId("day");
    controller.layoutsStore().setText(kSchemeLayouts);
    ASSERT_NO_FATAL_FAILURE(buildDesk());
    EXPECT_EQ(list->userSchemeId, "day");
    EXPECT_EQ(timeline->eventColourScheme().userSchemeId, "day");
    EXPECT_EQ(list->eventColor(SignalViewer("Motion")), QColor(0x40, 0xa0, 0xff));
    EXPECT_EQ(list->eventColor(SignalViewer("CamAlarmInputHigh")), QColor(0xff, 0x40, 0x40));
}

TEST_F(LayoutUserSchemeTest, BuiltPanelsTakeANewSchemeAtOnceAndTheDefaultsWithoutOne)
{
    controller.layoutsStore().setText(kSchemeLayouts);
    ASSERT_NO_FATAL_FAILURE(buildDesk());
    // Baseline without a scheme, so the later colour checks prove a change.
    ASSERT_EQ(list->eventColor(SignalViewer("Motion")), TfoViewerPanelEventList::kDefaultEventColour);
    ASSERT_EQ(schemeAlarmColour(*timeline), "#FFFFFF") << "the timeline's default alarm colour";

    controller.setUserSchemeId("day");
    EXPECT_EQ(list->eventColor(SignalViewer("Motion")), QColor(0x40, 0xa0, 0xff));
    EXPECT_EQ(reloads, 1) << "the rows are built again in the scheme's colours";
    EXPECT_EQ(schemeAlarmColour(*timeline), "#ff4040");
    controller.setUserSchemeId("day");
    EXPECT_EQ(reloads, 1) << "the same scheme again changes nothing";

    controller.setUserSchemeId("");
    EXPECT_EQ(list->eventColor(SignalViewer("Motion")), TfoViewerPanelEventList::kDefaultEventColour);
    // One reload for "day", none for its repeat, one for the empty id: 2.
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(schemeAlarmColour(*timeline), "#FFFFFF");
}

}  // namespace
