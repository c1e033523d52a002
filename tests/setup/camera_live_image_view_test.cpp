// The live image strip of the camera pages: its form, the reference-image button's callback, and the
// strip moved by the detail view into the page the controller names.
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/widgets/controls/custom_push_button.h"
#include "tests/setup/camera_detail_view_fixture.h"

#include <QCheckBox>
#include <QFrame>
#include <QTest>

namespace {

using namespace camera_detail_test;

// Checks the strip first on its own and then inside the detail view that borrows it. The
// standalone tests read the form's fixed sizes and names and click its button before and after a
// callback is set. The fixture tests hand widgets owned by the test to a detail view, which
// reparents them into its frames. Ownership stays with the test, so a borrowed widget has to be
// out of the view's widget tree before that tree is destroyed.
TEST(CameraLiveImageStrip, TheFormHoldsTwoPanelsAndTheButtonBetweenThem)
{
    widgets_test::app();
    SetupDevicesCamerasDetailLiveImageView strip;
    EXPECT_EQ(strip.objectName(), "SetupDevicesCamerasDetailLiveImageView");
    EXPECT_EQ(strip.windowTitle(), "Form");
    EXPECT_TRUE(strip.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(strip.testAttribute(Qt::WA_NoSystemBackground));
    for (QWidget* panel : {strip.getPreviewPanel(), strip.getRefImagePanel()}) {
        EXPECT_EQ(panel->minimumSize(), QSize(332, 220)) << panel->objectName().toStdString();
        EXPECT_EQ(panel->maximumSize(), QSize(332, 220)) << panel->objectName().toStdString();
    }
    EXPECT_EQ(strip.getPreviewPanel()->objectName(), "paPreview");
    EXPECT_EQ(strip.getRefImagePanel()->objectName(), "paRefImage");
    auto* button = strip.findChild<QCustomPushButton*>("btSetRefImage");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Set current live image as reference image");
    EXPECT_EQ(button->iconSize(), QSize(25, 19));
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_NE(strip.findChild<QObject*>("label"), nullptr);
    EXPECT_STREQ(strip.findChild<QObject*>("label")->metaObject()->className(), "QCustomImage");
}

TEST(CameraLiveImageStrip, TheButtonCallsItsCallbackOnlyOnceSetAndHidesWithoutTheReferenceImage)
{
    widgets_test::app();
    SetupDevicesCamerasDetailLiveImageView strip;
    auto* button = strip.findChild<QCustomPushButton*>("btSetRefImage");
    ASSERT_NE(button, nullptr);
    button->click();  // nothing is set yet: nothing happens
    int calls = 0;
    strip.onSetReferenceImage = [&calls] { ++calls; };
    button->click();
    EXPECT_EQ(calls, 1);
    // isVisible is true only when the parents are shown as well, so the strip has to be on screen
    // before the button's visibility means anything.
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    strip.setRefImageButtonVisible(false);
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(strip.getRefImagePanel()->isVisible());
    strip.setRefImageButtonVisible(true);
    EXPECT_TRUE(button->isVisible());
}

TEST_F(CameraDetailViewTest, TheStripMovesIntoThePageTheControllerNamesAndLeavesBeforeThePagesGo)
{
    // Created outside the block so that it outlives the detail view. A Qt parent deletes its
    // children, so a strip still in a frame when the view goes would be deleted there and again by
    // this pointer.
    auto strip = std::make_unique<SetupDevicesCamerasDetailLiveImageView>();
    {
        TSetupDevicesCamerasDetailView_ detail(&handler);
        detail.init();
        detail.setLiveImageView(strip.get());
        const std::vector<std::pair<int, QWidget*>> frames{{0, detail.form().frLiveImageGeneral},
                                                           {1, detail.form().frLiveImageAdvanced},
                                                           {2, detail.form().frLiveImageStreaming},
                                                           {3, detail.form().frLiveImagePTZ},
                                                           {10, detail.form().frLiveImageOnvifEdge}};
        for (const auto& [tab, frame] : frames) {
            // The second argument decides whether the reference-image button shows: only tab 2
            // passes false.
            detail.placeLiveImage(tab, tab != 2);
            EXPECT_EQ(strip->parentWidget(), frame) << tab;
            // isHidden reports the button's own hidden state, which can be read although the
            // detail view is never shown.
            EXPECT_EQ(strip->findChild<QWidget*>("btSetRefImage")->isHidden(), tab == 2) << tab;
        }
        EXPECT_EQ(detail.thumbnailFrameSize(), (std::pair<int, int>{332, 220}));
    }
    // The detail view is gone; the strip it held is intact and parentless.
    EXPECT_EQ(strip->parentWidget(), nullptr);
    EXPECT_NE(strip->getPreviewPanel(), nullptr);
}

TEST_F(CameraDetailViewTest, AnEmptyFormLeavesTheCheckBoxesOfThePlacedViewsAlone)
{
    QWidget placed;
    auto* own = new QCheckBox(&placed);
    own->setChecked(true);
    view.setGeoLocationView(&placed);
    // A camera is shown first, so that the null camera empties a filled form.
    show(detailCamera(1, "Axis"));
    view.showCamera(nullptr);
    EXPECT_TRUE(own->isChecked());
    EXPECT_EQ(placed.parentWidget(), f().frGeoLocation);
    // placed is a local and dies before the fixture's view, so the view lets go of it and the
    // parent link is cut first.
    view.setGeoLocationView(nullptr);
    placed.setParent(nullptr);
}

}  // namespace
