// A layout without a fixed resolution in a monitor window body takes the shape of the window's layout area,
// also when the window changes its size after the layout was shown (a window that goes full screen once the
// window system has placed it): its panels cover the area the window has now.
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class LayoutWindowFit : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    LayoutWindowFit()
    {
        window.resize(640, 480);
        window.show();
        layout.width = 640;
        layout.height = 480;
    }
    ~LayoutWindowFit() override { layout.setContainer(nullptr); }

    // The panels' rectangles in the layout area's coordinates.
    std::vector<QRect> panelRects() const
    {
        std::vector<QRect> rects;
        for (const TfoViewerPanel* panel : layout.panels) {
            rects.push_back(QRect(panel->mapTo(window.layoutArea(), QPoint(0, 0)), panel->size()));
        }
        return rects;
    }

    // The panels together cover the layout area but for the pixels a division leaves over.
    ::testing::AssertionResult coverTheArea() const
    {
        const QRect area = window.layoutArea()->rect();
        QRect covered;
        for (const QRect& rect : panelRects()) {
            covered = covered.united(rect);
        }
        if (covered.left() == 0 && covered.top() == 0 && std::abs(covered.width() - area.width()) <= 2 &&
            std::abs(covered.height() - area.height()) <= 2) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the panels cover " << covered.width() << "x" << covered.height() << " at " << covered.left() << ","
               << covered.top() << " of " << area.width() << "x" << area.height();
    }

    BasicLayoutPanelView window;
    TLayout layout;
};

struct FitCase {
    const char* name;
    int cameras;
    QSize grown;
};

class LayoutWindowFitSizes : public LayoutWindowFit, public ::testing::WithParamInterface<FitCase> {};

TEST_P(LayoutWindowFitSizes, TheLayoutFollowsTheWindowThatGrowsAfterItWasShown)
{
    layout.templates().generateGrid(GetParam().cameras, false, false, false);
    layout.setContainer(window.layoutArea());
    layout.showPanels();
    layout.setLayoutVisible(true);
    layout.adjustToContainer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(coverTheArea());

    window.resize(GetParam().grown);
    const QSize grown = GetParam().grown;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == grown; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(coverTheArea()); }, 10000)) << coverTheArea().message();
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutWindowFitSizes,
                         ::testing::Values(FitCase{"OneCameraWider", 1, {1600, 900}},
                                           FitCase{"ThreeCamerasTaller", 3, {1280, 1024}}),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
