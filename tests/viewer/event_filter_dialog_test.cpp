#include "client/viewer/events/event_filter_dialog.h"

#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace layouts_test;
using namespace panels_test;

namespace {

// Every category but 26, all off, as the panel builds the list.
std::vector<EventTypeFlag> eventFilterAllOff()
{
    std::vector<EventTypeFlag> flags;
    for (uint32_t code = 0; code <= 28; ++code) {
        if (code != 26) {
            flags.emplace_back(code, false);
        }
    }
    return flags;
}

bool eventFilterFlag(const std::vector<EventTypeFlag>& flags, uint32_t code)
{
    for (const EventTypeFlag& flag : flags) {
        if (flag.first == code) {
            return flag.second;
        }
    }
    return false;
}

class EventFilterDialogTest : public ::testing::Test, public WithApp {
protected:
    // Runs the dialog modally and presses the button once it is shown.
    int runAndPress(const char* buttonName)
    {
        QTimer::singleShot(0, &dialog, [this, buttonName] { dialog.findChild<QPushButton*>(buttonName)->click(); });
        return dialog.exec();
    }

    TfoEventFilter dialog;
};

TEST_F(EventFilterDialogTest, TwentyEightRowsOverTwentySixBoxesWithoutCategory26)
{
    ASSERT_EQ(dialog.rows().size(), 28u);
    std::set<uint32_t> codes;
    std::set<QCheckBox*> boxes;
    for (const auto& [code, box] : dialog.rows()) {
        codes.insert(code);
        boxes.insert(box);
    }
    EXPECT_EQ(codes.size(), 28u);
    EXPECT_EQ(codes.count(26), 0u);
    EXPECT_EQ(boxes.size(), 26u);
    EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), 26);
    EXPECT_EQ(dialog.rows()[17].first, 19u);  // Plugins before Bookmarks
    EXPECT_EQ(dialog.rows()[8].second, dialog.rows()[10].second);
    EXPECT_EQ(dialog.rows()[9].second, dialog.rows()[13].second);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(EventFilterDialogTest, TheSharedBoxShowsCategory10AndOkWritesBoth)
{
    std::vector<EventTypeFlag> flags = eventFilterAllOff();
    flags[8].second = true;  // category 8 on, 10 off
    dialog.setChecks(flags);
    QCheckBox* plateFound = dialog.findChild<QCheckBox*>("cxPlavikLicensePlateFound");
    EXPECT_FALSE(plateFound->isChecked());
    ASSERT_EQ(runAndPress("btOk"), QDialog::Accepted);
    dialog.readChecks(flags);
    EXPECT_FALSE(eventFilterFlag(flags, 8));
    EXPECT_FALSE(eventFilterFlag(flags, 10));

    plateFound->setChecked(true);
    dialog.readChecks(flags);
    EXPECT_TRUE(eventFilterFlag(flags, 8));
    EXPECT_TRUE(eventFilterFlag(flags, 10));
}

TEST_F(EventFilterDialogTest, CancelChangesNothingWhateverWasClicked)
{
    std::vector<EventTypeFlag> flags = eventFilterAllOff();
    flags[1].second = true;
    const std::vector<EventTypeFlag> before = flags;
    dialog.setChecks(flags);
    QTimer::singleShot(0, &dialog, [this] {
        dialog.on_laCheckAll_clicked();
        dialog.findChild<QPushButton*>("btCancel")->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Rejected);
    // The panel reads the boxes only after OK.
    EXPECT_EQ(flags, before);
}

TEST_F(EventFilterDialogTest, UncheckAllThenOkDisablesEverything)
{
    std::vector<EventTypeFlag> flags = eventFilterAllOff();
    for (EventTypeFlag& flag : flags) {
        flag.second = true;
    }
    dialog.setChecks(flags);
    dialog.on_laUncheckAll_clicked();
    ASSERT_EQ(runAndPress("btOk"), QDialog::Accepted);
    dialog.readChecks(flags);
    for (const EventTypeFlag& flag : flags) {
        EXPECT_FALSE(flag.second) << flag.first;
    }
}

TEST_F(EventFilterDialogTest, AMissingCategoryStaysUncheckedAndIsNotAdded)
{
    std::vector<EventTypeFlag> flags{{1, true}, {26, true}};
    dialog.on_laCheckAll_clicked();
    dialog.setChecks(flags);
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("cxConnection")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("cxMotion")->isChecked());
    dialog.on_laCheckAll_clicked();
    dialog.readChecks(flags);
    EXPECT_EQ(flags, (std::vector<EventTypeFlag>{{1, true}, {26, true}}));
}

TEST_F(EventFilterDialogTest, Screenshot)
{
    dialog.setStyleSheet(styleSheetText());
    std::vector<EventTypeFlag> flags = eventFilterAllOff();
    flags[0].second = true;
    dialog.setChecks(flags);
    dialog.show();
    const QImage image = dialog.grab().toImage();
    saveScreenshot(image, "event_filter_dialog");
    // The dialog's own background, not the offscreen platform's white.
    EXPECT_NE(pixelAt(image, 5, image.height() / image.devicePixelRatio() - 5), QColor(Qt::white));
    EXPECT_EQ(dialog.findChild<QCheckBox*>("cxConnection")->isChecked(), true);
}

}  // namespace
