// The analytics editor's settings column beside the camera's picture, with the program's style sheet, in a
// camera page of the size a 1920x1080 window gives it: as wide as its settings need, so that no caption or
// input of a rule's settings is squeezed or cut, while the picture keeps the rest.
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "tests/common/client_style_sheet.h"
#include "tests/screen_walk/screen_walk.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_pelmar_vca_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace vca_editor_test;

class VcaSettingsColumn : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        qApp->setStyleSheet(vexor::test::clientStyleSheet());
        page.setLayout(new QVBoxLayout);
        page.layout()->setContentsMargins(0, 0, 0, 0);
        ctrl.init(&page, false);
        view = ctrl.view();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    PelmarVcaCtrl ctrl;
    QWidget page;
    PelmarVcaView* view = nullptr;
};

TEST_F(VcaSettingsColumn, TheColumnIsAsWideAsARulesSettingsNeed)
{
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    PelmarVcaModel zone = namedRuleSet("Entrance", "zone");
    zone.setZoneCount(1, true);
    zone.selectedKind = "zone";
    ctrl.ruleSets().add(zone);
    ctrl.settings().enabled = true;
    ctrl.settings().notifyViews();
    ctrl.ruleSets().notifyViews();
    view->handleVideoStatus("CameraNormal");
    ctrl.selectObject("zone", 0);
    // The camera page's VCA tab in a 1920x1080 window.
    page.resize(1548, 915);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::processEvents();
    const auto& form = view->form();
    ASSERT_TRUE(form.settingsBottom->isVisible());
    QWidget* contents = form.scrollArea_2->widget();
    EXPECT_GE(form.scrollArea_2->viewport()->width(), contents->sizeHint().width()) << "the settings are squeezed";
    // Room for a caption and its input side by side, as the settings' own rows have them, and the settings
    // fill the column.
    EXPECT_GE(form.scrollArea_2->width(), 320);
    EXPECT_GE(form.settingsFrame->width(), form.scrollArea_2->viewport()->width() - 2);
    EXPECT_GT(form.wiPanel->width(), page.width() / 2) << "the picture keeps most of the page";
    const vexor::test::ScreenWalk walk = vexor::test::walkScreen(form.scrollArea_2);
    walk.save("setup/vca_settings_column");
    widgets_test::saveScreenshot(widgets_test::grabWindowPixels(page), "vca_settings_column", "setup");
    EXPECT_EQ(walk.count(vexor::test::ScreenFault::CutText), 0) << walk.problemsText().toStdString();
    EXPECT_EQ(walk.count(vexor::test::ScreenFault::Overlap), 0) << walk.problemsText().toStdString();
}

}  // namespace
