// The exposure-window editor on a real video panel: placing the window from its fractions, moving it into a
// corner, resizing by an edge with the minimum span, the rotated picture, read-only and reset.
#include "client/setup/profiles/exposure_window_editor.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/model/analytics/settings/process_settings.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ExposureWindowEditor : public ::testing::Test, public widgets_test::WithApp {
protected:
    ExposureWindowEditor()
    {
        // A frame of one pixel on each side: the picture area is 400 x 300.
        panel.resize(402, 302);
        window.setPanel(&panel);
        // Counts the reports of a change, so a test can tell one report per drag from one per
        // mouse move.
        window.onChanged = [this] { ++changed; };
        settings.settingCameraExposureWindowLeft()->setFloat(0.1F);
        settings.settingCameraExposureWindowTop()->setFloat(0.1F);
        settings.settingCameraExposureWindowRight()->setFloat(0.2F);
        settings.settingCameraExposureWindowBottom()->setFloat(0.2F);
    }

    // Turns a point of the picture area into a panel pixel with the editor's own mapping, so the
    // tests can use the same units as rect() and need not know the frame's offset.
    QPoint at(int32_t x, int32_t y) const
    {
        return QPoint(static_cast<int>(std::lround(window.panelX(x))), static_cast<int>(std::lround(window.panelY(y))));
    }
    void drag(QPoint from, QPoint to)
    {
        widgets_test::press(&panel, from);
        widgets_test::move(&panel, to, Qt::LeftButton);
        widgets_test::release(&panel, to);
    }
    const vms_common::graphics::TRyxBitmapRectangle& rect() const { return window.rectangle(); }

    TfoViewerPanelVideo panel;
    TCtrlExposureWindow window;
    vms_common::kova_core::TProcessSettings settings;
    int changed = 0;
};

TEST_F(ExposureWindowEditor, FractionsArePlacedOverThePictureAndAReleaseWithoutMoveGivesThemBack)
{
    window.setSettings(&settings);
    window.setPicture(400, 300, 0);
    ASSERT_TRUE(window.active());
    EXPECT_EQ(window.areaWidth(), 400);
    EXPECT_EQ(window.areaHeight(), 300);
    // The fractions times the area: 0.1 * 400 = 40 and 0.1 * 300 = 30 for the first corner, 0.2 *
    // 400 = 80 and 0.2 * 300 = 60 for the second.
    EXPECT_EQ(rect().left(), 40);
    EXPECT_EQ(rect().top(), 30);
    EXPECT_EQ(rect().right(), 80);
    EXPECT_EQ(rect().bottom(), 60);
    // A press and release on one spot still reports once. The fractions are worked out again from
    // the rectangle, 40 / 400 = 0.1 and 60 / 300 = 0.2, so nothing may drift.
    drag(at(60, 45), at(60, 45));
    EXPECT_EQ(changed, 1);
    EXPECT_NEAR(window.left, 0.1, 1e-6);
    EXPECT_NEAR(window.bottom, 0.2, 1e-6);

    // A press outside the window and its handles starts nothing.
    drag(at(200, 200), at(250, 250));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rect().left(), 40);
}

TEST_F(ExposureWindowEditor, ARightEdgeDragKeepsTheWindowWiderThanTwentyPixels)
{
    window.setSettings(&settings);
    window.setPicture(400, 300, 0);
    // x = 80 is the right edge and y = 45 the middle of its height, so the press takes hold of
    // that edge only. Moving it to 70 leaves a width of 30, which is allowed.
    widgets_test::press(&panel, at(80, 45));
    widgets_test::move(&panel, at(70, 45), Qt::LeftButton);
    EXPECT_EQ(rect().right(), 70);
    // 15 pixels wide would be too narrow: the edge stays.
    widgets_test::move(&panel, at(55, 45), Qt::LeftButton);
    EXPECT_EQ(rect().right(), 70);
    EXPECT_EQ(rect().left(), 40);
    widgets_test::release(&panel, at(55, 45));
    // Three mouse steps but one report, made at the release, with the last accepted edge: 70 / 400
    // = 0.175.
    EXPECT_EQ(changed, 1);
    EXPECT_NEAR(window.right, 70.0 / 400, 1e-6);
    EXPECT_NEAR(window.left, 0.1, 1e-6);
}

TEST_F(ExposureWindowEditor, MovingIntoACornerStopsThereWithTheSizeKept)
{
    window.setSettings(&settings);
    window.setPicture(400, 300, 0);
    // The press is in the window's centre, 20 and 15 pixels from its corner, so following the
    // mouse to (0, 0) would put the corner at (-20, -15). It stops at 0 and keeps its 40 by 30
    // size.
    drag(at(60, 45), at(0, 0));
    EXPECT_EQ(rect().left(), 0);
    EXPECT_EQ(rect().top(), 0);
    EXPECT_EQ(rect().right(), 40);
    EXPECT_EQ(rect().bottom(), 30);
    // The centre is now at (20, 15). On this side the limit is the last pixel, 399 and 299, not
    // the size of 400 and 300.
    drag(at(20, 15), at(399, 299));
    EXPECT_EQ(rect().right(), 399);
    EXPECT_EQ(rect().bottom(), 299);
    EXPECT_EQ(rect().right() - rect().left(), 40);
    EXPECT_EQ(changed, 2);
}

TEST_F(ExposureWindowEditor, WithTheCameraTurnedNinetyDegreesTheTopOfThePanelIsTheRightOfThePicture)
{
    window.setSettings(&settings);
    window.setPicture(400, 300, 90);
    // Left and right of the picture run up the panel here: 0.1 to 0.2 becomes 300 * (1 - 0.2) =
    // 240 to 300 * (1 - 0.1) = 270. Its top and bottom run across: 400 * 0.1 = 40 to 400 * 0.2 =
    // 80.
    EXPECT_EQ(rect().left(), 40);
    EXPECT_EQ(rect().top(), 240);
    EXPECT_EQ(rect().right(), 80);
    EXPECT_EQ(rect().bottom(), 270);
    // Dragged straight up, the window stops at 0 to 30. Read back that is 1 - 30 / 300 = 0.9 for
    // the left and 1.0 for the right, while top and bottom stay as they were because x did not
    // change.
    drag(at(60, 255), at(60, 0));
    EXPECT_EQ(rect().top(), 0);
    EXPECT_NEAR(window.left, 0.9, 1e-6);
    EXPECT_NEAR(window.right, 1.0, 1e-6);
    EXPECT_NEAR(window.top, 0.1, 1e-6);
    EXPECT_NEAR(window.bottom, 0.2, 1e-6);
}

TEST_F(ExposureWindowEditor, ReadOnlyIgnoresTheMouseAndResetStillRestoresTheDefaults)
{
    settings.settingCameraExposureWindowRight()->setFloat(0.5F);
    window.setSettings(&settings);
    window.setPicture(400, 300, 0);
    window.readOnly = true;
    // With the right side at 0.5 the window spans 40 to 200, so the press lands inside it and
    // would move it if the editor were not read-only.
    drag(at(60, 45), at(0, 0));
    EXPECT_EQ(rect().left(), 40);
    EXPECT_EQ(changed, 0);
    window.reset();
    EXPECT_EQ(changed, 1);
    // The expected value comes from freshly made settings, so the test keeps holding if the
    // default is changed.
    const vms_common::kova_core::TProcessSettings defaults;
    EXPECT_NEAR(window.right, defaults.settingCameraExposureWindowRight()->getFloat(), 1e-6);
    EXPECT_EQ(rect().right(), std::lround(400 * defaults.settingCameraExposureWindowRight()->getFloat()));
}

TEST_F(ExposureWindowEditor, WithoutAPictureSizeItWaitsAndTheOverlayShowsOnlyItsWindow)
{
    window.setSettings(&settings);
    // A width of 0 is no usable size, so the window cannot be placed yet, although the height is
    // known.
    window.setPicture(0, 300, 0);
    EXPECT_TRUE(window.waitingForPicture());
    EXPECT_FALSE(window.active());
    // No device in the panel: a move finds no size and the editor keeps waiting.
    widgets_test::move(&panel, QPoint(50, 50));
    EXPECT_TRUE(window.waitingForPicture());
    drag(QPoint(50, 40), QPoint(10, 10));
    EXPECT_EQ(changed, 0);

    // The list must not delete its entries: one is a local of this test and the other is the
    // editor's own rectangle.
    TCtrlExposureWindow::OverlayList overlay(false);
    vms_common::graphics::TRyxBitmapRectangle other;
    overlay.Add(&other);
    window.setOverlay(&overlay);
    window.setPicture(400, 300, 0);
    // The entry added beforehand is gone, so the editor replaces what the overlay held. It puts in
    // the address of its own rectangle, not a copy, so later moves show without adding it again.
    ASSERT_EQ(overlay.Count(), 1);
    EXPECT_EQ(overlay[0], &rect());
}

}  // namespace
