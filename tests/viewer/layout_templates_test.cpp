// New layouts from the built-in templates, generated camera grids with their strips, and copies of another
// layout; every panel made is registered as a panel configuration record of the layout.
#include "client/viewer/layouts/layout.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layouts_test_support.h"

#include "client/widgets/controls/custom_label.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace layout_templates_test {

using namespace layouts_test;
namespace kct = vms_common::kova_core_types;

class LayoutTemplateTest : public ::testing::Test, public WithApp {
protected:
    // A layout of the size; without a fixed resolution the usable height is 42 pixels less.
    void size(int width, int height, bool fixed)
    {
        layout.sizing().setFixedResolution(fixed);
        layout.sizing().setResolution(QSize(width, height));
    }

    std::vector<QRect> rectangles() const
    {
        std::vector<QRect> result;
        for (TfoViewerPanel* panel : layout.panels) {
            result.push_back(panel->geometry());
        }
        return result;
    }

    std::vector<int> codes() const
    {
        std::vector<int> result;
        for (TfoViewerPanel* panel : layout.panels) {
            result.push_back(panel->getPanelType());
        }
        return result;
    }

    // The panel records of this layout in the registry, in the order added.
    std::vector<std::shared_ptr<vms_common::config::PanelConfig>> records() const
    {
        std::vector<std::shared_ptr<vms_common::config::PanelConfig>> result;
        for (const auto& record : ConfigCtrlRegistry::instance().controller(2)->items(false)) {
            auto panel = std::dynamic_pointer_cast<vms_common::config::PanelConfig>(record);
            if (panel && panel->parentUid.value == layout.getTagText().toStdString()) {
                result.push_back(panel);
            }
        }
        return result;
    }

    TLayout layout;
};

TEST_F(LayoutTemplateTest, TemplateThreeFillsTheUsableHeightWithSixLivePanels)
{
    size(1920, 1080, false);
    layout.templates().createFromTemplate(3);
    EXPECT_EQ(rectangles(),
              (std::vector<QRect>{QRect(0, 0, 640, 519), QRect(640, 0, 640, 519), QRect(1280, 0, 640, 519),
                                  QRect(0, 519, 640, 519), QRect(640, 519, 640, 519), QRect(1280, 519, 640, 519)}));
    EXPECT_EQ(codes(), std::vector<int>(6, kct::Live));
    EXPECT_TRUE(layout.getPanel(0)->selected);
    EXPECT_FALSE(layout.getPanel(1)->selected);
    EXPECT_TRUE(layout.panelsLoaded);
    EXPECT_FALSE(layout.reloadOnShow);
    for (TfoViewerPanel* panel : layout.panels) {
        EXPECT_EQ(qobject_cast<TfoViewerPanelVideo*>(panel)->fitToWindow, 0);
    }
}

TEST_F(LayoutTemplateTest, EveryPanelMadeIsRegisteredWithItsNameAndPlace)
{
    size(1920, 1080, false);
    layout.templates().createFromTemplate(2);
    const auto added = records();
    ASSERT_EQ(added.size(), 4U);
    EXPECT_EQ(added[3]->name.value, "Panel4");
    EXPECT_EQ(added[3]->uid.value, layout.getPanel(3)->getTagText().toStdString());
    EXPECT_EQ(QRect(added[3]->left.value, added[3]->top.value, added[3]->width.value, added[3]->height.value),
              QRect(960, 519, 960, 519));
}

TEST_F(LayoutTemplateTest, LeftOverPixelsStayEmptyAtTheRight)
{
    size(801, 1080, false);
    layout.templates().createFromTemplate(2);
    ASSERT_EQ(layout.panels.Count(), 4);
    EXPECT_EQ(layout.getPanel(1)->geometry(), QRect(400, 0, 400, 519));
    EXPECT_EQ(layout.getPanel(3)->geometry().right(), 799) << "pixel column 800 stays empty";
}

TEST_F(LayoutTemplateTest, TemplateTenPutsItsBottomRowAtTheHeightLessAQuarter)
{
    size(1920, 1080, false);
    layout.templates().createFromTemplate(10);
    ASSERT_EQ(layout.panels.Count(), 13);
    EXPECT_EQ(layout.getPanel(0)->geometry(), QRect(0, 0, 480, 259));
    EXPECT_EQ(layout.getPanel(4)->geometry(), QRect(0, 259, 480, 260));
    EXPECT_EQ(layout.getPanel(6)->geometry(), QRect(480, 259, 960, 520));
    EXPECT_EQ(layout.getPanel(6)->getPanelType(), kct::Target) << "the centre is a target panel";
    EXPECT_EQ(layout.getPanel(9)->geometry(), QRect(0, 779, 480, 259)) << "779 = 1038 - 1038 / 4, not 778";
    EXPECT_EQ(layout.getPanel(12)->geometry(), QRect(1440, 779, 480, 259));
}

TEST_F(LayoutTemplateTest, PlaybackTemplatesPutTheTimelineUnderTheirGrid)
{
    size(1280, 1024, true);
    layout.templates().createFromTemplate(22);
    EXPECT_EQ(codes(), (std::vector<int>{kct::Timeline, kct::Playback, kct::Playback, kct::Playback, kct::Playback}));
    EXPECT_EQ(layout.getPanel(0)->geometry(), QRect(0, 810, 1280, 214));
    EXPECT_EQ(layout.getPanel(4)->geometry(), QRect(640, 405, 640, 405));
    EXPECT_TRUE(layout.getPanel(0)->selected) << "the first panel of the layout is selected";
}

TEST_F(LayoutTemplateTest, TheEventTemplateGivesTheTimelineTheBottomRightQuarter)
{
    // Wide enough for the event list's and the timeline's minimum sizes.
    size(1920, 1200, true);
    layout.templates().createFromTemplate(32);
    EXPECT_EQ(codes(), (std::vector<int>{kct::EventLive, kct::EventPlayback, kct::EventList, kct::Timeline}));
    EXPECT_EQ(rectangles(), (std::vector<QRect>{QRect(0, 0, 960, 600), QRect(960, 0, 960, 600), QRect(0, 600, 960, 600),
                                                QRect(960, 600, 960, 600)}));
}

TEST_F(LayoutTemplateTest, CodesWithoutATemplateAddNothingButMarkThePanelsLoaded)
{
    size(1280, 1024, true);
    for (int code : {0, 28, 31, 33}) {
        layout.reloadOnShow = true;
        layout.panelsLoaded = false;
        layout.templates().createFromTemplate(code);
        EXPECT_EQ(layout.panels.Count(), 0) << code;
        EXPECT_TRUE(layout.panelsLoaded) << code;
        EXPECT_FALSE(layout.reloadOnShow) << code;
    }
}

struct GridCase {
    int cameras;
    std::string name;
    int panels;
};

class LayoutGenerateGridTest : public LayoutTemplateTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(LayoutGenerateGridTest, TakesTheFirstGridThatHoldsTheCameras)
{
    size(1280, 1024, true);
    layout.templates().generateGrid(GetParam().cameras, true, false, false);
    EXPECT_EQ(layout.sectionName, GetParam().name);
    EXPECT_EQ(layout.panels.Count(), GetParam().panels);
    EXPECT_EQ(codes(), std::vector<int>(static_cast<size_t>(GetParam().panels), kct::Live));
}

INSTANTIATE_TEST_SUITE_P(Counts, LayoutGenerateGridTest,
                         ::testing::Values(GridCase{1, "1x1", 1}, GridCase{2, "2x1", 2}, GridCase{4, "2x2", 4},
                                           GridCase{5, "3x2", 6}, GridCase{10, "4x3", 12}, GridCase{17, "5x4", 20}));

struct BarCase {
    bool live;
    bool playbackControls;
    int stripHeight;
    int stripType;
};

class LayoutBarTest : public LayoutTemplateTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(LayoutBarTest, TheStripTakesTheBottomAndTheGridTheRest)
{
    const BarCase& c = GetParam();
    size(1280, 1000, true);
    layout.templates().generateGrid(4, c.live, true, c.playbackControls);
    ASSERT_EQ(layout.panels.Count(), 5);
    const int gridBottom = 1000 - c.stripHeight;
    EXPECT_EQ(layout.getPanel(1)->geometry(), QRect(0, 0, 640, gridBottom / 2));
    EXPECT_EQ(layout.getPanel(4)->geometry(), QRect(640, gridBottom / 2, 640, gridBottom / 2));
    EXPECT_EQ(layout.getPanel(4)->getPanelType(), c.live ? kct::Live : kct::Playback);
    const QRect strip = layout.getPanel(0)->geometry();
    EXPECT_EQ(strip.width(), 1280);
    EXPECT_EQ(strip.bottom(), 999);
    EXPECT_EQ(strip.top(), gridBottom);
    EXPECT_EQ(layout.getPanel(0)->getPanelType(), c.stripType);
}

// Live: a live controls strip of 115 (885 to 1000, cells 442 high); playback controls 175; timeline 214.
INSTANTIATE_TEST_SUITE_P(Strips, LayoutBarTest,
                         ::testing::Values(BarCase{true, false, 115, kct::ControlsLive},
                                           BarCase{false, true, 175, kct::ControlsPlayback},
                                           BarCase{false, false, 214, kct::Timeline}));

TEST_F(LayoutTemplateTest, ACopyLoadsTheSourcesPanelsAndNamesItsOwnAnew)
{
    TLayout source;
    source.sectionName = "Source";
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText("[Source]\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\nGridSize=20\r\n"
                 "SnapToGrid=1\r\nHasTargetMode=0\r\nPanelCount=2\r\n"
                 "Panel.1.Type=2\r\nPanel.1.Name=Cam A\r\nPanel.1.Id=7\r\nPanel.1.Left=20\r\nPanel.1.Top=40\r\n"
                 "Panel.1.Width=400\r\nPanel.1.Height=300\r\n"
                 "Panel.2.Type=19\r\nPanel.2.Name=Clock\r\nPanel.2.Id=9\r\nPanel.2.Left=600\r\nPanel.2.Top=40\r\n"
                 "Panel.2.Width=200\r\nPanel.2.Height=140\r\n");
    source.loadFromIni(ini);
    ASSERT_FALSE(source.panelsLoaded);
    layout.templates().copyFrom(source);
    EXPECT_TRUE(source.panelsLoaded);
    EXPECT_EQ(layout.width, 1280);
    EXPECT_EQ(layout.height, 1024);
    EXPECT_TRUE(layout.fixedResolution);
    EXPECT_EQ(layout.gridSize, 20);
    EXPECT_TRUE(layout.snapToGrid);
    EXPECT_FALSE(layout.hasTargetMode);
    EXPECT_TRUE(layout.panelsLoaded);
    ASSERT_EQ(layout.panels.Count(), 2);
    EXPECT_EQ(codes(), (std::vector<int>{kct::Playback, kct::Clock}));
    EXPECT_EQ(rectangles(), (std::vector<QRect>{QRect(20, 40, 400, 300), QRect(600, 40, 200, 140)}));
    EXPECT_EQ(layout.getPanel(0)->name, "Panel1");
    EXPECT_EQ(layout.getPanel(1)->name, "Panel2");
    EXPECT_EQ(layout.getPanel(1)->id, 2);
    EXPECT_EQ(records().size(), 2U);
}

// ---- How a template looks in the editor and on a smaller screen

// Holds the layout's background for one test and gives it back before it goes.
class Holder : public QWidget {
public:
    explicit Holder(TLayout& layout) : layout_(layout)
    {
        setObjectName(QStringLiteral("host"));
        setStyleSheet(QStringLiteral("QWidget#host { background: rgb(10, 10, 10); }"));
        layout_.background->setParent(this);
    }
    ~Holder() override { layout_.background->setParent(nullptr); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    TLayout& layout_;
};

TEST_F(LayoutTemplateTest, TemplateThreeInTheEditorWithGridAndGuideLinesAndScaledIntoAScreen)
{
    const QColor host(10, 10, 10);
    size(1920, 1080, false);
    Holder holder(layout);
    holder.resize(1920, 1038);
    layout.templates().createFromTemplate(3);
    // The last panel shrinks to its corner, so that the grid shows in the rest of its cell.
    TfoViewerPanel* corner = layout.getPanel(5);
    corner->positioning.setSize(QSize(120, 120));
    ASSERT_EQ(corner->geometry(), QRect(1280, 519, 120, 120));
    layout.setGridSize(20);
    layout.setSnapToGrid(true);
    layout.setEditMode(true);
    layout.setLayoutVisible(true);
    holder.show();
    QApplication::processEvents();
    const QImage dots = holder.grab().toImage();
    EXPECT_FALSE(saveScreenshot(dots, "layout_template_3_edit_grid").empty());
    for (const QPoint& point : {QPoint(1600, 800), QPoint(1420, 1020), QPoint(1900, 660)}) {
        EXPECT_EQ(pixelAt(dots, point.x(), point.y()), QColor(0x80, 0x80, 0x80)) << point.x() << "," << point.y();
    }
    EXPECT_EQ(pixelAt(dots, 1610, 810), host);
    // In the editor the panels let the grid show through and draw their frames: one between the middle and
    // the right column, one between the rows.
    const auto framed = [&](const std::vector<QPoint>& points) {
        for (const QPoint& point : points) {
            const QColor colour = pixelAt(dots, point.x(), point.y());
            if (colour != host && colour != QColor(0x80, 0x80, 0x80)) {
                return true;
            }
        }
        return false;
    };
    std::vector<QPoint> acrossColumns;
    std::vector<QPoint> acrossRows;
    for (int d = -3; d <= 3; ++d) {
        acrossColumns.emplace_back(1280 + d, 810);
        acrossRows.emplace_back(310, 519 + d);
    }
    EXPECT_TRUE(framed(acrossColumns));
    EXPECT_TRUE(framed(acrossRows));
    EXPECT_FALSE(framed({QPoint(1610, 810), QPoint(1700, 900), QPoint(1500, 700)})) << "an empty cell has no frame";

    layout.setSnapToGrid(false);
    layout.sizing().showGuideLines(corner->id);
    QApplication::processEvents();
    const QImage guides = holder.grab().toImage();
    EXPECT_FALSE(saveScreenshot(guides, "layout_template_3_edit_guide_lines").empty());
    const QColor guide(QRgb(0x666C37));
    // The top edge of the bottom row and the left edge of the right column, where no panel covers them.
    EXPECT_EQ(pixelAt(guides, 1600, 519), guide);
    EXPECT_EQ(pixelAt(guides, 1280, 800), guide);
    EXPECT_EQ(pixelAt(guides, 1600, 800), host) << "no dots with guide lines";

    layout.sizing().hideGuideLines();
    layout.setEditMode(false);
    holder.resize(1280, 1024);
    layout.sizing().scaleToContainer(true);
    QApplication::processEvents();
    const QImage screen = holder.grab().toImage();
    EXPECT_FALSE(saveScreenshot(screen, "layout_template_3_scaled_1280x1024").empty());
    // Without a fixed resolution the layout takes the screen's shape: the whole 1280 x 1024, each axis scaled
    // on its own (2/3 across, 1024/1038 down).
    EXPECT_EQ(layout.background->geometry(), QRect(0, 0, 1280, 1024));
    EXPECT_NEAR(layout.getPanel(1)->geometry().left(), 427, 1);
    EXPECT_NEAR(layout.getPanel(4)->geometry().top(), 512, 1);
    // The background's border shows where the shrunk panel left its cell, down to the screen's last row;
    // nothing of the screen shows below the layout.
    const QColor border(0x27, 0x27, 0x27);
    EXPECT_EQ(pixelAt(screen, 1279, 600), border);
    EXPECT_EQ(pixelAt(screen, 1100, 1023), border);
    EXPECT_NE(pixelAt(screen, 640, 900), host);
    EXPECT_NE(pixelAt(screen, 200, 200), host) << "a scaled panel";
}

}  // namespace layout_templates_test
