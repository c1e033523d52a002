// The panel kinds' table: every display type has its one row, and what a row says of its kind is what the
// made panel is.
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/panel_kinds.h"
#include "client/viewer/panels/viewer_panel_kinds.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

namespace kct = vms_common::kova_core_types;

TEST(PanelKinds, EveryDisplayTypeHasExactlyOneRowAndEveryRowIsADisplayType)
{
    const std::set<int> enumerators(std::begin(kct::kEveryDisplayType), std::end(kct::kEveryDisplayType));
    std::multiset<int> rows;
    for (const PanelKind& kind : panelKinds()) {
        rows.insert(kind.code);
        EXPECT_EQ(enumerators.count(kind.code), 1u) << "row of code " << kind.code << " names no display type";
        EXPECT_NE(kind.make, nullptr) << kind.code;
    }
    for (const int code : enumerators) {
        EXPECT_EQ(rows.count(code), 1u) << "display type " << code;
    }
}

// Each row's maker makes a panel that reports the row's type, and the type the table tells for a stored code
// is that panel's; a code of no display type makes a live panel.
TEST(PanelKinds, EachCodeMakesAPanelThatReportsTheTypeTheTableTells)
{
    // The street map's panel is a Qt Quick view: drawn through the raster engine (no GPU here), which is to be
    // chosen before the process's first Qt Quick view, whichever case of the batch comes next.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    std::vector<int> codes(std::begin(kct::kEveryDisplayType), std::end(kct::kEveryDisplayType));
    for (const int unknown : {15, 16, 23, 26, 27, -5, 1000}) {
        codes.push_back(unknown);
    }
    for (const int code : codes) {
        const std::unique_ptr<TfoViewerPanel> panel(makeViewerPanel(code, {}));
        ASSERT_NE(panel, nullptr) << code;
        EXPECT_EQ(panel->getPanelType(), panelTypeMadeFor(code)) << code;
        EXPECT_EQ(panelKindOf(code).madeAs, panelTypeMadeFor(code)) << code;
        if (panelKindOf(code).code != code) {
            EXPECT_NE(qobject_cast<TfoViewerPanelLive*>(panel.get()), nullptr) << code << " is made a live panel";
        }
    }
}

// The layout manager offers a named kind once; those it names are all distinct.
TEST(PanelKinds, TheManagersNamesAreDistinct)
{
    std::set<std::string> names;
    for (const PanelKind& kind : panelKinds()) {
        if (kind.editorName != nullptr) {
            EXPECT_TRUE(names.insert(kind.editorName).second) << kind.editorName;
        }
    }
    EXPECT_GE(names.size(), 20u);
}

}  // namespace
