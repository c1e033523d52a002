// The POS page as a person sees it with the program's style sheet: every check box and line edit of the two
// connection blocks shows whole in its row (the rows share a fixed height), and the pump overview names its
// columns above its rows.
#include "client/setup/pos/kova_pos_page.h"
#include "client/setup/pos/pump_over_view.h"

#include "client/setup/pos/pump_models.h"
#include "tests/common/client_style_sheet.h"
#include "tests/screen_walk/screen_walk.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shows two widgets under the client's style sheet and measures what the user would see of them.
// The fixture sets the sheet on the shared application object before a test and clears it
// afterwards, so the look does not leak into other tests. Both tests wait until their window is
// exposed, because layout and style are settled only then, and save a screenshot before the final
// checks so a failure leaves a picture. The first compares geometry input by input; the second
// reads the table headings and then looks for them in a walk of the drawn screen.
class PosPageLook : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override { qApp->setStyleSheet(vexor::test::clientStyleSheet()); }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(PosPageLook, EveryCheckBoxAndLineEditOfTheConnectionBlocksShowsWhole)
{
    // With an empty sheet the inputs would be measured in the default look, and the test could
    // pass without testing the styled rows.
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    TfoKovaPOS page;
    page.resize(1280, 768);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    widgets_test::saveScreenshot(widgets_test::grabWindowPixels(page), "pos_page_look", "setup");
    int inputs = 0;
    for (const char* block : {"frPOS", "frFTP"}) {
        const auto* frame = page.findChild<QFrame*>(QString::fromLatin1(block));
        ASSERT_NE(frame, nullptr) << block;
        for (const QWidget* input : frame->findChildren<QWidget*>()) {
            const bool box = qobject_cast<const QCheckBox*>(input) != nullptr;
            if (!box && qobject_cast<const QLineEdit*>(input) == nullptr) {
                continue;
            }
            ++inputs;
            SCOPED_TRACE(input->objectName().toStdString());
            EXPECT_EQ(vexor::test::visiblePartOf(input), input->rect()) << "cut by its row";
            if (box) {
                QStyleOptionButton option;
                // A check box can lie whole in its row and still have an indicator taller than
                // itself, so the style is asked where it would draw the indicator for this
                // widget's size and state.
                option.initFrom(input);
                const QRect indicator = input->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, input);
                EXPECT_TRUE(input->rect().contains(indicator))
                    << "the box " << indicator.height() << " high in " << input->height();
            }
        }
    }
    // Keeps the loop from passing on nothing: an input that is no longer found under its block
    // lowers the count.
    EXPECT_EQ(inputs, 11);
}

TEST_F(PosPageLook, ThePumpOverviewNamesItsColumnsAboveItsRows)
{
    PumpOverView view;
    PumpsModel pumps;
    pumps.pumps.push_back({7, 2, {}});
    PumpDeviceModel dome;
    dome.deviceId = 30;
    dome.deviceName = "Demo camera 2";
    dome.preset1 = 1;
    dome.grabImageTime = 5;
    dome.preset2 = 2;
    dome.timeToPreset2 = 6;
    dome.timeToHomePreset = 7;
    pumps.pumps[0].devices.devices = {dome};
    view.update(&pumps);
    view.resize(900, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* table = view.findChild<QTableWidget*>(QStringLiteral("twPump"));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->horizontalHeader()->isVisible());
    std::vector<std::string> headings;
    for (int column = 0; column < table->columnCount(); ++column) {
        headings.push_back(table->horizontalHeaderItem(column)->text().toStdString());
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Pump", "Device", "LPR preset", "Time to LPR image",
                                                  "Person Id preset", "Time to preset 2", "Time to home"}));
    const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&view);
    walk.save("setup/pump_overview");
    widgets_test::saveScreenshot(widgets_test::grabWindowPixels(view), "pump_overview", "setup");
    size_t shown = 0;
    for (const vexor::test::ScreenCaption& caption : walk.captions) {
        // A heading counts only if the walk gives its text a non-empty rectangle, so a section
        // that exists but shows no text is missed here and the sum falls below seven.
        shown += caption.kind == vexor::test::CaptionKind::HeaderSection && !caption.textRect.isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(shown, 7U) << walk.listing().toStdString();
    EXPECT_TRUE(walk.clean()) << walk.problemsText().toStdString();
}

}  // namespace
