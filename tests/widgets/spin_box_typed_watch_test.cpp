// A spin box being typed into tells whether its text differs from the one it was entered with: typed over,
// typed back, left, a value its page sets, and a page shown again under the focused box.
#include "client/widgets/inputs/spin_box_typed_watch.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QFocusEvent>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

class SpinBoxTypedWatchTest : protected widgets_test::WithApp, public ::testing::Test {
protected:
    SpinBoxTypedWatchTest()
    {
        auto* layout = new QVBoxLayout(&page);
        box = new QSpinBox(&page);
        box->setLocale(QLocale::c());
        box->setRange(500, 3600000);
        box->setValue(5000);
        other = new QSpinBox(&page);
        layout->addWidget(box);
        layout->addWidget(other);
        watch.onTyped = [this](bool differs) { told.push_back(differs); };
        watch.watchAll(&page);
    }

    void enter(QWidget* widget)
    {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(widget, &in);
    }

    void typeOver(const QString& text)
    {
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    QWidget page;
    QSpinBox* box = nullptr;
    QSpinBox* other = nullptr;
    SpinBoxTypedWatch watch;
    std::vector<bool> told;
};

TEST_F(SpinBoxTypedWatchTest, ATypedValueDiffersUntilItIsTypedBack)
{
    enter(box);
    typeOver(QStringLiteral("7000"));
    EXPECT_TRUE(watch.differs());
    typeOver(QStringLiteral("5000"));
    EXPECT_FALSE(watch.differs());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(SpinBoxTypedWatchTest, LeavingTheBoxEndsWhatItTells)
{
    enter(box);
    typeOver(QStringLiteral("7000"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(watch.differs());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // The taken value is the one a new edit is told apart from.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QStringLiteral("0"));
    EXPECT_FALSE(watch.differs());
}

TEST_F(SpinBoxTypedWatchTest, AValueThePageSetsIsNoTypedChange)
{
    enter(box);
    box->setValue(9000);
    EXPECT_FALSE(watch.differs());
    EXPECT_TRUE(told.empty());
}

TEST_F(SpinBoxTypedWatchTest, RebaseTakesWhatTheFocusedBoxShowsNow)
{
    enter(box);
    typeOver(QStringLiteral("7000"));
    // The page shown again under the focused box, with its stored value.
    box->setValue(5000);
    watch.rebase();
    EXPECT_FALSE(watch.differs());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    told.clear();
    // Typed again, it differs on the way ("5", "50", "500") and not once it reads the stored value.
    typeOver(QStringLiteral("5000"));
    EXPECT_FALSE(watch.differs());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(SpinBoxTypedWatchTest, BoxesAddedLaterAreWatchedOnceEach)
{
    auto* later = new QSpinBox(&page);
    later->setValue(3);
    watch.watchAll(&page);
    watch.watchAll(&page);
    enter(later);
    later->selectAll();
    QTest::keyClicks(later, QStringLiteral("4"));
    EXPECT_TRUE(watch.differs());
    EXPECT_EQ(told, (std::vector<bool>{true}));
}

}  // namespace
