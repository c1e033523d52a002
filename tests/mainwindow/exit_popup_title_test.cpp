// The exit popup of the monitor bar names itself by what it offers, "Exit", not by its form's object name:
// its title is what a screen reader and the window list call the popup.
#include "client/mainwindow/bar/exit_choice.h"
#include "mainwindow_test_support.h"
#include "tests/screen_walk/screen_walk.h"

#include <gtest/gtest.h>

namespace {

class ExitPopupTitle : public ::testing::Test, public mainwindow_test::WithApp {};

TEST_F(ExitPopupTitle, ThePopupIsCalledExitAndItsWalkFindsNoPlaceholder)
{
    TfoExitChoice popup;
    popup.show();
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Exit"));
    const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&popup);
    walk.save("mainwindow/exit_popup");
    EXPECT_EQ(walk.count(vexor::test::ScreenFault::Placeholder), 0) << walk.problemsText().toStdString();
    popup.hide();
}

}  // namespace
