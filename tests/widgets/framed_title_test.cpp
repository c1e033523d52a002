// A dialog with the window manager's title bar shows its title once: its own title label stands in for the bar
// only while nothing framed the window, and goes once a frame is drawn around it.
#include "client/widgets/dialogs/framed_title.h"

#include "tests/widgets/widgets_test_support.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class FramedTitleTest : protected widgets_test::WithApp, public ::testing::Test {
protected:
    FramedTitleTest()
    {
        auto* layout = new QVBoxLayout(&dialog);
        title = new QLabel(QStringLiteral("Add User"), &dialog);
        layout->addWidget(title);
        layout->addWidget(new QLabel(QStringLiteral("Username"), &dialog));
    }

    QDialog dialog;
    QLabel* title = nullptr;
};

TEST_F(FramedTitleTest, TheWindowIsADialogOfTheWindowManagerNamedByItsLabel)
{
    useFramedTitle(dialog, *title);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add User"));
}

TEST_F(FramedTitleTest, AFramedWindowShowsItsTitleInTheFrameAlone)
{
    useFramedTitle(dialog, *title);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(windowHasFrame(dialog)) << "the platform draws no frame";
    EXPECT_FALSE(title->isVisible());
}

TEST_F(FramedTitleTest, AWindowNothingFramedKeepsItsLabel)
{
    useFramedTitle(dialog, *title);
    // As a window stands where no window manager runs: nothing drawn around it.
    dialog.setWindowFlags(dialog.windowFlags() | Qt::FramelessWindowHint);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_FALSE(windowHasFrame(dialog));
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(dialog.windowTitle(), title->text());
}

TEST_F(FramedTitleTest, ACaptionGivenAfterwardsNamesTheWindowWhenItShows)
{
    useFramedTitle(dialog, *title);
    title->setText(QStringLiteral("Add User Group"));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add User Group"));
}

}  // namespace
