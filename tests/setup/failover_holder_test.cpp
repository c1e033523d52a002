// The failover page's holder with a view of the test's own that records how it was treated: hidden when
// made, placed into the container's layout, shown and hidden, and hidden when it goes, whichever of holder
// and container goes first.
#include "client/setup/devices/setup_failover_ctrl.h"
#include "tests/widgets/widgets_test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a SetupFailoverCtrl whose view writes its own end into a record kept by the fixture. The
// first two tests destroy either the holder or the container and then read the record, since the
// view itself is gone by then. The last test gives the holder no view at all.
struct FailoverViewRecord {
    bool destroyed = false;
    bool hiddenWhenDestroyed = false;
};

class FailoverRecordingView : public QWidget {
public:
    explicit FailoverRecordingView(FailoverViewRecord& record) : record_(record) {}
    ~FailoverRecordingView() override
    {
        record_.destroyed = true;
        // Asked here, while the QWidget base still exists; isHidden() gives the widget's own
        // state, whatever its parent's is.
        record_.hiddenWhenDestroyed = isHidden();
    }

private:
    // The record must outlive the view; as a fixture member it outlasts the holders and containers
    // of a test body.
    FailoverViewRecord& record_;
};

class FailoverHolder : public widgets_test::WithApp, public ::testing::Test {
protected:
    SetupFailoverCtrl::ViewFactory factory()
    {
        return [this] { return std::make_unique<FailoverRecordingView>(record); };
    }
    FailoverViewRecord record;
};

TEST_F(FailoverHolder, TheViewIsHiddenPlacedShownAndHiddenBeforeItGoes)
{
    QWidget container;
    container.show();
    auto holder = std::make_shared<SetupFailoverCtrl>(factory());
    ASSERT_NE(holder->view(), nullptr);
    EXPECT_TRUE(holder->view()->isHidden());
    holder->addToLayout(&container);
    EXPECT_EQ(holder->view()->parentWidget(), &container);
    ASSERT_NE(container.layout(), nullptr);
    EXPECT_GE(container.layout()->indexOf(holder->view()), 0);
    EXPECT_TRUE(holder->view()->isHidden());  // placing shows nothing
    holder->setVisible(true);
    EXPECT_TRUE(holder->view()->isVisible());
    holder->setVisible(false);
    EXPECT_FALSE(holder->view()->isVisible());
    // Shown once more, so that the hidden state recorded at the end comes from the holder's going
    // and not from the setVisible(false) above.
    holder->setVisible(true);
    holder.reset();
    EXPECT_TRUE(record.destroyed);
    EXPECT_TRUE(record.hiddenWhenDestroyed);
    EXPECT_EQ(container.layout()->count(), 0);
}

TEST_F(FailoverHolder, AContainerThatGoesFirstTakesTheViewAndTheHolderLetsItBe)
{
    auto container = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(container.get());
    SetupFailoverCtrl holder(factory());
    holder.addToLayout(container.get());
    EXPECT_EQ(layout->count(), 1);
    // Deleting the container deletes its child view, so the holder must drop its pointer and not
    // delete the view again.
    container.reset();
    EXPECT_TRUE(record.destroyed);
    EXPECT_EQ(holder.view(), nullptr);
    holder.setVisible(true);  // nothing left to show
}

TEST_F(FailoverHolder, WithoutAViewEveryStepDoesNothing)
{
    QWidget container;
    SetupFailoverCtrl empty(SetupFailoverCtrl::ViewFactory{});
    SetupFailoverCtrl none([] { return std::unique_ptr<QWidget>(); });
    empty.addToLayout(&container);
    none.setVisible(true);
    EXPECT_EQ(empty.view(), nullptr);
    EXPECT_EQ(container.layout(), nullptr);
}

}  // namespace
