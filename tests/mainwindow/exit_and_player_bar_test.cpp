// The exit popup and the player bar.
#include "client/mainwindow/about/information_center.h"
#include "client/mainwindow/bar/exit_choice.h"
#include "client/mainwindow/bar/player_bar_view.h"
#include "mainwindow_test_support.h"
#include "tests/common/test_support.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the real widgets in-process and checks what a user would notice: texts, colours,
// visibility and the callbacks that clicks and keys set off. Callbacks are plain members that a
// test fills with lambdas, which record calls for later comparison. The player bar fixture also
// replaces the folder dialog, so a click on the location button returns at once with a prepared
// answer. The last test has no fixture and therefore calls app() itself before it builds a widget.
class ExitChoiceTest : public ::testing::Test, public mainwindow_test::WithApp {};

TEST_F(ExitChoiceTest, IsAFramelessPopupNamedMainExitMenuThatCallsItsActions)
{
    TfoExitChoice popup;
    EXPECT_EQ(popup.objectName(), QStringLiteral("MainExitMenu"));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popup.form()->btLogout->text(), QStringLiteral("Logout"));
    EXPECT_EQ(popup.form()->btCloseClient->text(), QStringLiteral("Close"));

    // click() runs its handlers before it returns, so the list holds the calls in click order
    // without an event loop.
    std::vector<std::string> calls;
    popup.onLogout = [&] { calls.push_back("logout"); };
    popup.onClose = [&] { calls.push_back("close"); };
    popup.form()->btLogout->click();
    popup.form()->btCloseClient->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"logout", "close"}));
}

TEST_F(ExitChoiceTest, ButtonsWithoutActionsDoNothingAndCloseCanBeHidden)
{
    TfoExitChoice popup;
    // Neither action is set here, so a popup that called them unchecked would fail on these
    // clicks.
    popup.form()->btLogout->click();
    popup.form()->btCloseClient->click();
    // isVisible() is false for a child of a hidden window, so without show() the Close check would
    // pass for the wrong reason.
    popup.show();
    popup.setCloseVisible(false);
    EXPECT_TRUE(popup.form()->btLogout->isVisible());
    EXPECT_FALSE(popup.form()->btCloseClient->isVisible());
    popup.hide();
}

class PlayerBarTest : public ::testing::Test, public mainwindow_test::WithApp {
protected:
    PlayerBarTest()
    {
        bar.onPlaybackLocationChanged = [this] { ++notified; };
        bar.chooseFolder = [this](QWidget*, const QString& title, const QString& start) {
            asked.push_back(start);
            EXPECT_EQ(title, QStringLiteral("Select playback location"));
            return answer;
        };
    }

    PlayerBarView bar;
    int notified = 0;
    std::vector<QString> asked;
    // Null by default, which the bar takes as a cancelled dialog; a test that wants a folder
    // chosen sets it before the click.
    QString answer;
};

TEST_F(PlayerBarTest, AnExportFolderShowsNormalAnyOtherFolderRed)
{
    vexor::test::TempDir dir;
    struct Case {
        std::string chosen;
        bool red;
    };
    // Only the last path component counts, case-sensitively and ignoring a trailing slash:
    // "Export_x/Data" ends in "Data" and turns red.
    const std::vector<Case> cases = {
        {dir.path() + "/Export_20240101_1200", false},
        {dir.path() + "/Export_20240101_1200/", false},
        {dir.path() + "/Export_x/Data", true},
        {dir.path() + "/export_lower", true},
        {dir.path() + "/Recordings", true},
    };
    int expectedNotifications = 0;
    for (const Case& c : cases) {
        answer = QString::fromStdString(c.chosen);
        bar.form()->pbPlaybackLocation->click();
        ++expectedNotifications;
        EXPECT_EQ(bar.playbackLocation(), answer);
        EXPECT_EQ(bar.form()->lePlaybackLocation->styleSheet(), c.red ? QStringLiteral("color: #ff0000") : QString())
            << c.chosen;
        // One notification per choice, although the choice also changes the edit's text; after the
        // third case the total must be 3, not 6.
        EXPECT_EQ(notified, expectedNotifications);
    }
}

TEST_F(PlayerBarTest, CancellingLeavesTextColourAndOwnerUntouched)
{
    bar.setPlaybackLocation(QStringLiteral("/no/such/folder"));
    // Set by hand so that a cancel that cleared the colour would be noticed.
    bar.form()->lePlaybackLocation->setStyleSheet(QStringLiteral("color: #ff0000"));
    answer = QString();
    bar.form()->pbPlaybackLocation->click();
    EXPECT_EQ(bar.playbackLocation(), QStringLiteral("/no/such/folder"));
    EXPECT_EQ(bar.form()->lePlaybackLocation->styleSheet(), QStringLiteral("color: #ff0000"));
    EXPECT_EQ(notified, 0);
    // A text that names no folder starts the dialog at /home/.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QStringLiteral("/home/"));
}

TEST_F(PlayerBarTest, AnExistingFolderStartsTheDialogAndEachKeystrokeNotifiesOnce)
{
    vexor::test::TempDir dir;
    bar.setPlaybackLocation(QString::fromStdString(dir.path()));
    // The answer is still null, so this click only records the start folder and adds nothing to
    // the count of 3 below.
    bar.form()->pbPlaybackLocation->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QString::fromStdString(dir.path()));

    bar.show();
    QTest::keyClicks(bar.form()->lePlaybackLocation, QStringLiteral("abc"));
    EXPECT_EQ(notified, 3);
    // Typing keeps the colour.
    EXPECT_EQ(bar.form()->lePlaybackLocation->styleSheet(), QString());
}

}  // namespace

namespace {

TEST(InformationCenterTest, CloseHidesAndOnlyTheContentGrows)
{
    mainwindow_test::app();
    TfoInformationCenter center;
    EXPECT_EQ(center.form()->laTitleBar->text(), QStringLiteral("Information Center"));
    center.show();
    center.resize(600, 700);
    // Lets pending layout work finish before the heights are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(center.form()->laTitleBar->height(), 25);
    EXPECT_LE(center.form()->frCloseButton->height(), 43);
    // Of 700 rows the title takes 25 and the close row at most 43, which leaves up to 632 or more;
    // 500 allows for margins.
    EXPECT_GT(center.form()->frContent->height(), 500);
    center.form()->pbClose->click();
    EXPECT_FALSE(center.isVisible());
}

}  // namespace
