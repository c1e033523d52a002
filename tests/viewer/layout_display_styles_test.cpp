/*
 * Exercises LayoutDisplayStyles, which looks up display styles by name or id and puts them on
 * video panels, against three in-memory layouts. The fixture shows one layout on a local screen
 * and one on a decoder, and keeps a third in the received list; each panel starts at font size 14.
 * The styles object is built while both style controllers are still null, so a test calls
 * giveStyles first and then triggers an update, a lookup or a macro request. Results are read back
 * from the panels as style ids, font sizes and message configs.
 */
#include "client/viewer/controllers/layout_display_styles.h"

#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/media_engine/osd_style.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace layout_display_styles_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;
using OsdStyle = vms_common::kova_core_client::osd::Style;

// The font size is the marker: tests tell which style a panel shows by reading 9, 14 or 20 back
// from it.
OsdStyle fontStyle(int id, const std::string& name, int fontSize)
{
    OsdStyle style;
    style.id = id;
    style.name = name;
    style.fontSize = fontSize;
    return style;
}

// Sets the name and leaves the id as OSMModel makes it; the lookup test depends on that id not
// being empty.
OSMModel namedMessages(const std::string& name)
{
    OSMModel style;
    style.name = name;
    return style;
}

class LayoutDisplayStylesTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutDisplayStylesTest()
    {
        left.setLayout(desk);
        decoder.setLayout(wall);
        layouts.Add(desk);
        layouts.Add(wall);
        receivedLayouts.Add(received);
        // video() yields null for a panel of another class and its result is used directly here,
        // so these three layouts may hold video panels only.
        for (TLayout* layout : {desk, wall, received}) {
            for (TfoViewerPanel* panel : layout->panels) {
                video(panel)->setOsdStyle(fontStyle(0, "Own", 14));
            }
        }
    }
    static TfoViewerPanelVideo* video(TfoViewerPanel* panel) { return qobject_cast<TfoViewerPanelVideo*>(panel); }
    static TfoViewerPanelVideo* video(TLayout* layout, int index) { return video(layout->getPanel(index)); }
    // The two style controllers the owner holds, with their styles.
    void giveStyles()
    {
        osd = std::make_unique<ryx::osd::StyleCtrl>();
        // Neither 0 nor 7 is an id in this list: a panel asking for 0 ends up with the size 9 of
        // "Default", one asking for 7 keeps its 14.
        osd->styles.items = {fontStyle(1, "Default", 9), fontStyle(3, "Night", 20)};
        osm = std::make_unique<OSMCtrl>();
        osm->model.items = {namedMessages("Doors")};
    }

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& decoder = addScreen("Wall", ILayoutMonitorView::kDecoder);
    TLayout* desk = makeLayout("Desk", "D-1", {kct::Live, kct::Live, kct::Playback});
    TLayout* wall = makeLayout("Wall", "W-1", {kct::Live});
    TLayout* received = makeLayout("Sent", "R-1", {kct::Live, kct::Live});
    LayoutList layouts{false};
    LayoutList receivedLayouts{false};
    TLayout* lastLayout = nullptr;
    std::unique_ptr<ryx::osd::StyleCtrl> osd;
    std::unique_ptr<OSMCtrl> osm;
    LayoutScreens screens{monitors};
    // Members are initialised in declaration order, so this one must stay below those it is given.
    // osd, osm and lastLayout are still null at this point; tests assign them later and expect the
    // new values to be used.
    LayoutDisplayStyles styles{osd, osm, screens, layouts, receivedLayouts, lastLayout};
};

TEST_F(LayoutDisplayStylesTest, ThePanelsOnThisClientsScreensTakeTheStylesTheOwnerHoldsNow)
{
    video(desk, 0)->osdStyleId = 0;  // the default style
    video(desk, 1)->osdStyleId = 3;
    video(desk, 2)->osdStyleId = 7;  // gone: keeps what it shows
    video(wall, 0)->osdStyleId = 3;

    // Without controllers nothing is read and nothing is written.
    styles.setOsdStyles("<osdstyles/>");
    EXPECT_EQ(video(desk, 1)->getOsdStyle().fontSize, 14);
    EXPECT_EQ(styles.osdStylesText(), "");
    EXPECT_EQ(styles.osmStylesText(), "");
    EXPECT_FALSE(styles.findOsmStyle("Doors").has_value());

    // Controllers the owner puts in place after the styles were made are the ones used; a panel's message
    // style is found by its name, then held by its id.
    giveStyles();
    video(desk, 0)->osmId = "Doors";
    styles.updateMonitorLayouts();
    EXPECT_EQ(video(desk, 0)->getOsdStyle().fontSize, 9);
    EXPECT_EQ(video(desk, 1)->getOsdStyle().fontSize, 20);
    EXPECT_EQ(video(desk, 2)->getOsdStyle().fontSize, 14);
    ASSERT_TRUE(video(desk, 0)->osmConfig.has_value());
    EXPECT_EQ(video(desk, 0)->osmConfig->name, "Doors");
    EXPECT_EQ(video(desk, 0)->osmId, osm->model.items[0].id);
    EXPECT_FALSE(video(desk, 1)->osmConfig.has_value());
    // A decoder's layout, and a screen no longer in use, are not this client's pictures.
    EXPECT_EQ(video(wall, 0)->getOsdStyle().fontSize, 14);
    left.active = false;
    // Style 3 would bring size 20, so the 9 still read below shows that the inactive screen was
    // passed over.
    video(desk, 0)->osdStyleId = 3;
    styles.updateMonitorLayouts();
    EXPECT_EQ(video(desk, 0)->getOsdStyle().fontSize, 9);
}

TEST_F(LayoutDisplayStylesTest, OnScreenMessageStylesAreFoundByNameThenById)
{
    giveStyles();
    const std::string id = osm->model.items[0].id;
    // With an empty id, the lookup by id would be the same call as the one for an empty string,
    // which has to find nothing.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(styles.findOsmStyle("Doors")->id, id);
    EXPECT_EQ(styles.findOsmStyle(id)->name, "Doors");
    EXPECT_FALSE(styles.findOsmStyle("").has_value());
    EXPECT_FALSE(styles.findOsmStyle("Windows").has_value());
}

TEST_F(LayoutDisplayStylesTest, AMacrosStyleReachesTheNamedLayoutsPanelsOrTheLastLayoutsSelectedOne)
{
    giveStyles();
    lastLayout = received;
    received->selectedPanel = received->getPanel(1);
    // Panel numbers count from 1 while getPanel counts from 0, so number 2 of "Desk" is
    // video(desk, 1). Number 0 names no single panel; together with an empty layout name it means
    // the selected panel of lastLayout.
    struct Case {
        const char* what;
        std::string layoutName;
        int panelId;
        TfoViewerPanelVideo* styled;  // null: no panel changes
    };
    const Case cases[] = {
        {"a panel of a layout", "Desk", 2, video(desk, 1)},
        {"a panel of a received layout", "Sent", 1, video(received, 0)},
        {"a layout that is not there: not the last layout's", "Nowhere", 0, nullptr},
        {"the last layout's selected panel", "", 0, video(received, 1)},
        {"a panel number without a layout", "", 2, nullptr},
    };
    for (const Case& c : cases) {
        for (TLayout* layout : {desk, received}) {
            for (TfoViewerPanel* panel : layout->panels) {
                // Each case starts from id 0, so a 3 found afterwards comes from this case's call
                // and not from an earlier one.
                video(panel)->osdStyleId = 0;
            }
        }
        styles.selectOsdStyle("night", c.layoutName, c.panelId);  // style names ignoring case
        for (TLayout* layout : {desk, received}) {
            for (TfoViewerPanel* panel : layout->panels) {
                // Both layouts are checked in full, so a style that also reached a neighbouring
                // panel would fail the case. With a null styled the comparison is false for each
                // panel and 0 is expected throughout.
                EXPECT_EQ(video(panel)->osdStyleId, video(panel) == c.styled ? 3 : 0) << c.what;
            }
        }
    }
    // Every video panel of the named layout for panel 0; an unknown style changes nothing.
    styles.selectOsdStyle("Night", "Desk", 0);
    EXPECT_EQ(video(desk, 0)->osdStyleId, 3);
    EXPECT_EQ(video(desk, 2)->osdStyleId, 3);
    styles.selectOsdStyle("Dusk", "Desk", 0);
    // Size 20 belongs to "Night": the earlier call applied the style as well as storing its id,
    // and the unknown "Dusk" left it in place.
    EXPECT_EQ(video(desk, 0)->getOsdStyle().fontSize, 20);
}

// The layout is addressed by its id here, such as "D-1", where the OSD request takes its name,
// such as "Desk". Number 2 is again index 1, and number 0 reaches both panels of the received
// layout.
TEST_F(LayoutDisplayStylesTest, AMacrosOnScreenMessageStyleReachesTheLayoutOfThatId)
{
    giveStyles();
    const std::string doors = osm->model.items[0].id;
    styles.applyOnScreenMessage("DOORS", "D-1", 2);
    EXPECT_EQ(video(desk, 1)->osmId, doors);
    ASSERT_TRUE(video(desk, 1)->osmConfig.has_value());
    EXPECT_TRUE(video(desk, 0)->osmId.empty());
    styles.applyOnScreenMessage("doors", "R-1", 0);
    EXPECT_EQ(video(received, 0)->osmId, doors);
    EXPECT_EQ(video(received, 1)->osmId, doors);
    // An id no layout has: nothing, not the last layout's selected panel.
    lastLayout = desk;
    // The selection makes a wrong fallback visible: the two calls that must do nothing would
    // otherwise have no panel to change. The last call, with a known style and an empty layout id,
    // does reach this panel.
    desk->selectedPanel = desk->getPanel(0);
    styles.applyOnScreenMessage("Doors", "X-9", 0);
    styles.applyOnScreenMessage("Windows", "", 0);
    EXPECT_TRUE(video(desk, 0)->osmId.empty());
    styles.applyOnScreenMessage("Doors", "", 0);
    EXPECT_EQ(video(desk, 0)->osmId, doors);
}

}  // namespace layout_display_styles_test
