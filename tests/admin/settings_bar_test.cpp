// The setup settings bar headless: masks, callbacks, keys and the revert question answered from a timer.
#include "client/admin/settings_bar.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/box_return_press.h"

#include "ui_settings_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class SettingsBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bar is really shown, because isVisible() of a button is true only while its parents
        // are shown too.
        bar.resize(1280, 34);
        bar.show();
    }
    // Collects the indexes of the buttons on screen in rising order. An index without a button,
    // such as 9, is passed over, so it can never appear in the result.
    std::vector<int> visibleIndexes() const
    {
        std::vector<int> shown;
        for (int index = 0; index <= 10; ++index) {
            if (bar.button(index) != nullptr && bar.button(index)->isVisible()) {
                shown.push_back(index);
            }
        }
        return shown;
    }

    QApplication& app = adminTestApp();  // before the first widget
    TfoSettings bar;
};

TEST_F(SettingsBar, VisibilityMaskShowsExactlyItsButtons)
{
    // 1024 is bit 10 alone, and a button's bit number is its index, so only button 10 shows.
    bar.setButtonsVisible(1024);
    EXPECT_EQ(visibleIndexes(), std::vector<int>{10});
    // Bits 0 to 15 are set, but bit 9 and the bits above 10 have no button, which leaves ten.
    bar.setButtonsVisible(0xFFFF);
    EXPECT_EQ(visibleIndexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
    // A reset hides the buttons and not the bar, and it disables Apply and Save as well.
    bar.reset();
    EXPECT_TRUE(visibleIndexes().empty());
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(bar.form().btApply->isEnabled());
    EXPECT_FALSE(bar.form().btSave->isEnabled());
    // Indexes without a button, negative ones included, give null, so callers have to check before
    // use.
    EXPECT_EQ(bar.button(9), nullptr);
    EXPECT_EQ(bar.button(11), nullptr);
    EXPECT_EQ(bar.button(-1), nullptr);
    EXPECT_EQ(bar.button(10), bar.form().btFindDevices);
}

TEST_F(SettingsBar, EnableMaskTouchesOnlyTheItemButtonsAndFind)
{
    // Everything starts enabled, so a button that is still enabled after the empty mask was left
    // alone by it.
    for (int index = 0; index <= 10; ++index) {
        if (QPushButton* b = bar.button(index)) {
            b->setEnabled(true);
        }
    }
    bar.setButtonsEnabled(0);
    for (int index : {0, 1, 2, 3, 10}) {
        EXPECT_FALSE(bar.button(index)->isEnabled()) << index;
    }
    for (int index : {4, 5, 6, 7, 8}) {
        EXPECT_TRUE(bar.button(index)->isEnabled()) << index;
    }
    // Bits that are set enable their buttons again, while Add, whose bit is missing, stays
    // disabled.
    bar.setButtonsEnabled(TfoSettings::kCopy | TfoSettings::kFindDevices);
    EXPECT_TRUE(bar.form().btCopy->isEnabled());
    EXPECT_TRUE(bar.form().btFindDevices->isEnabled());
    EXPECT_FALSE(bar.form().btAdd->isEnabled());
}

TEST_F(SettingsBar, ButtonsAndKeysRunTheirCallbacks)
{
    std::vector<std::string> calls;
    bar.onAdd = [&] { calls.push_back("add"); };
    bar.onDelete = [&] { calls.push_back("delete"); };
    bar.onCopy = [&] { calls.push_back("copy"); };
    bar.onEdit = [&] { calls.push_back("edit"); };
    bar.onApply = [&] { calls.push_back("apply"); };
    bar.onSave = [&] { calls.push_back("save"); };
    bar.onFindDevices = [&] { calls.push_back("find devices"); };
    bar.onFindRemoteStations = [&] { calls.push_back("find clients"); };
    bar.onEditVideoWall = [&] { calls.push_back("video wall"); };
    // A click on a hidden or disabled button runs nothing. The enable mask does not reach Apply
    // and Save, so these two get their own calls.
    bar.setButtonsVisible(0xFFFF);
    bar.setButtonsEnabled(0xFFFF);
    bar.setApplyEnabled(true);
    bar.setModified(true);
    // Index 5 is left out since no callback set here answers to it, and 9 has no button. The nine
    // clicks give the first nine entries below, in index order.
    for (int index : {0, 1, 2, 3, 4, 6, 7, 8, 10}) {
        QTest::mouseClick(bar.button(index), Qt::LeftButton);
    }
    // Delete and Backspace both run onDelete, which gives the last two of the eleven entries. The
    // letter A adds none.
    QTest::keyClick(&bar, Qt::Key_Delete);
    QTest::keyClick(&bar, Qt::Key_Backspace);
    QTest::keyClick(&bar, Qt::Key_A);
    EXPECT_EQ(calls, (std::vector<std::string>{"add", "delete", "copy", "edit", "apply", "save", "find clients",
                                               "video wall", "find devices", "delete", "delete"}));

    bar.onDelete = nullptr;
    QTest::keyClick(&bar, Qt::Key_Delete);  // nothing to run, nothing happens
    // Indexes without a button are ignored, so a caller may pass them.
    bar.setButtonToolTip(9, "none");
    bar.setButtonToolTip(11, "none");
    bar.setButtonToolTip(2, "Copy the camera");
    EXPECT_EQ(bar.form().btCopy->toolTip(), "Copy the camera");
    bar.setFindDevicesText("Find cameras");
    EXPECT_EQ(bar.form().btFindDevices->text(), "Find cameras");
}

TEST_F(SettingsBar, RevertAsksAndOnlyYesReverts)
{
    std::vector<bool> reverts;
    bar.onRevert = [&](bool flag) { reverts.push_back(flag); };
    bar.setButtonsVisible(TfoSettings::kRevert | TfoSettings::kSave);
    bar.setModified(true);

    {
        // The answer has to be waiting before the click, because the click returns only after the
        // question is closed. The block ends this set of answers before the next one is made.
        AdminBoxAnswers answers({QMessageBox::No});
        QTest::mouseClick(bar.form().btRevert, Qt::LeftButton);
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_EQ(answers.texts()[0], "Revert all changes. \n\n Are you sure?");
    }
    EXPECT_TRUE(reverts.empty());
    EXPECT_TRUE(bar.isModified()) << "No keeps the flag";
    EXPECT_TRUE(bar.form().btRevert->isEnabled());
    EXPECT_TRUE(bar.form().btSave->isEnabled());

    {
        AdminBoxAnswers answers({QMessageBox::Yes});
        QTest::mouseClick(bar.form().btRevert, Qt::LeftButton);
        EXPECT_EQ(answers.texts().size(), 1);
    }
    // One call in all, with false: the No before it left nothing behind.
    EXPECT_EQ(reverts, std::vector<bool>{false});
}

// Revert drops every edit of the page: Return, pressed by habit on its question, keeps them.
TEST_F(SettingsBar, ReturnOnTheRevertQuestionKeepsTheEdits)
{
    std::vector<bool> reverts;
    bar.onRevert = [&](bool flag) { reverts.push_back(flag); };
    bar.setButtonsVisible(TfoSettings::kRevert | TfoSettings::kSave);
    bar.setModified(true);
    // Has to exist before the click, which does not return while the question is open.
    BoxReturnPress press;
    QTest::mouseClick(bar.form().btRevert, Qt::LeftButton);
    ASSERT_TRUE(press.shown());
    // Return presses the default button, so the edits are kept only as long as that button is No.
    EXPECT_EQ(press.defaultButton(), "No");
    EXPECT_TRUE(reverts.empty());
    EXPECT_TRUE(bar.isModified());
}

// The page's state, in the order pages report it, against what the bar offers: a refusal keeps Revert
// offered (it puts back what the server holds) and holds Save and Apply, and an edit taken back ends both.
struct SbStateCase {
    // Becomes part of the test's name, for which GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    // Never empty: the test reads the last report to tell whether the refusal label shows.
    std::vector<std::pair<bool, QString>> reports;  // (modified, refusal) in turn
    bool apply;
    bool revert;
    bool save;
};

// A fixture of its own, since the parameterised base already brings the test class. The bar is not
// shown here, so the test asks for enabled and hidden states, which do not depend on that.
class SettingsBarStates : public ::testing::TestWithParam<SbStateCase> {
protected:
    QApplication& app = adminTestApp();
    TfoSettings bar;
};

TEST_P(SettingsBarStates, RevertFollowsAnEditOrARefusalAndSaveOnlyAnAcceptedEdit)
{
    bar.setButtonsVisible(TfoSettings::kApply | TfoSettings::kRevert | TfoSettings::kSave);
    // Every report makes the same three calls, the refusal last. Only the state after the last
    // report is compared, so a case with two reports shows whether the second one undoes the
    // first.
    for (const auto& [modified, refusal] : GetParam().reports) {
        bar.setModified(modified);
        bar.setApplyEnabled(modified);
        bar.setRefusal(refusal);
    }
    EXPECT_EQ(bar.form().btApply->isEnabled(), GetParam().apply);
    EXPECT_EQ(bar.form().btRevert->isEnabled(), GetParam().revert);
    EXPECT_EQ(bar.form().btSave->isEnabled(), GetParam().save);
    // isHidden() reads the label's own flag. isVisible() would be false in every case, because the
    // bar is not on screen.
    EXPECT_EQ(bar.refusalLabel()->isHidden(), GetParam().reports.back().second.isEmpty());
}

// For example, RefusedAfterAnEdit first reports an edit, which enables all three buttons. The
// second report keeps the edit and adds a refusal: Apply and Save go off and Revert stays on.
// RefusalMended runs the other way and ends with all three on.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBarStates,
    ::testing::Values(
        SbStateCase{"Untouched", {{false, {}}}, false, false, false},
        SbStateCase{"Edited", {{true, {}}}, true, true, true},
        SbStateCase{"RefusedWithoutAnEdit", {{false, "Name can't be empty"}}, false, true, false},
        SbStateCase{"RefusedAfterAnEdit", {{true, {}}, {true, "Name can't be empty"}}, false, true, false},
        SbStateCase{"RefusalMended", {{true, "Name can't be empty"}, {true, {}}}, true, true, true},
        SbStateCase{"EditTakenBack", {{true, {}}, {false, {}}}, false, false, false},
        SbStateCase{"RefusedThenTakenBack", {{false, "Name can't be empty"}, {false, {}}}, false, false, false}),
    [](const ::testing::TestParamInfo<SbStateCase>& info) { return std::string(info.param.name); });

}  // namespace
