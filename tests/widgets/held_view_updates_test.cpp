/*
 * Checks that a hidden view's notifications can be held back and handed on once its widget shows.
 * The model calls the view's update, which first offers the notification to HeldViewUpdates: true
 * from hold means it was kept, false means the view handles it now. Released notifications come
 * back through the same update methods, so the recorded strings show both their order and whether
 * the widget was visible by then.
 */
#include "client/widgets/base/held_view_updates.h"

#include "common/base/models/generic_model.h"
#include "tests/widgets/widgets_test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view that writes down each call it gets and whether its widget showed then.
class HeldRecordingView : public QWidget, public GenericView {
public:
    explicit HeldRecordingView(QWidget* parent = nullptr) : QWidget(parent) {}

    void update(const GenericModel* model) override
    {
        // This has to be false during a release too, even with the widget still hidden, or the
        // notification would only be queued again.
        if (!held.hold(model)) {
            calls.push_back(std::string("whole") + (isVisible() ? " shown" : " hidden"));
        }
    }
    void update(const GenericModel* model, int code) override
    {
        if (!held.hold(model, code)) {
            calls.push_back(std::to_string(code) + (isVisible() ? " shown" : " hidden"));
        }
    }

    HeldViewUpdates held{*this, *this};
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The widgets need the application first.
class HeldViewUpdatesTest : public ::testing::Test, public widgets_test::WithApp {};

// No setEnabled call here: holding is off until it is asked for.
TEST_F(HeldViewUpdatesTest, OffTheViewFollowsItsModelAtOnceEvenHidden)
{
    GenericModel model;
    HeldRecordingView view;
    model.addView(&view);
    model.notifyViews(3);
    model.notifyViews();
    EXPECT_EQ(view.calls, (Calls{"3 hidden", "whole hidden"}));
    EXPECT_FALSE(view.held.holding());
    // The view is destroyed before the model, so it is taken out of the model's list first.
    model.removeView(&view);
}

TEST_F(HeldViewUpdatesTest, HiddenEachCodeWaitsOnceInTheOrderOfItsLastArrivalUntilTheWidgetShows)
{
    GenericModel model;
    HeldRecordingView view;
    view.held.setEnabled(true);
    model.addView(&view);
    model.notifyViews(1);
    model.notifyViews(2);
    model.notifyViews();
    // The second 1 replaces the first and moves to the end: 1, 2, whole, 1 becomes 2, whole, 1.
    model.notifyViews(1);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(view.held.holding());
    view.show();
    EXPECT_EQ(view.calls, (Calls{"2 shown", "whole shown", "1 shown"}));
    EXPECT_FALSE(view.held.holding());
    // Shown, the view follows at once; hidden again, it waits again.
    model.notifyViews(4);
    view.hide();
    model.notifyViews(5);
    EXPECT_EQ(view.calls.back(), "4 shown");
    view.show();
    EXPECT_EQ(view.calls.back(), "5 shown");
    model.removeView(&view);
}

TEST_F(HeldViewUpdatesTest, AnAncestorsShowReleasesAChildsHeldNotifications)
{
    GenericModel model;
    QWidget window;
    auto* view = new HeldRecordingView(&window);
    view->held.setEnabled(true);
    model.addView(view);
    model.notifyViews(7);
    EXPECT_TRUE(view->calls.empty());
    // The child was never shown or hidden itself; it becomes visible along with its window.
    window.show();
    EXPECT_EQ(view->calls, (Calls{"7 shown"}));
    model.removeView(view);
}

TEST_F(HeldViewUpdatesTest, ReleaseForgetAndSwitchingOffHandOnOrDropWhatIsHeld)
{
    GenericModel first;
    GenericModel second;
    HeldRecordingView view;
    view.held.setEnabled(true);
    first.addView(&view);
    second.addView(&view);
    first.notifyViews(1);
    second.notifyViews(2);
    // The same code of two models is two notifications.
    second.notifyViews(1);
    // Drops both 2 and 1 of the second model and leaves code 1 of the first.
    view.held.forget(&second);
    view.held.release();
    EXPECT_EQ(view.calls, (Calls{"1 hidden"}));
    first.notifyViews(8);
    // Switching off hands on what is held, here code 8, although the widget is still hidden.
    view.held.setEnabled(false);
    EXPECT_EQ(view.calls.back(), "8 hidden");
    EXPECT_FALSE(view.held.holding());
    // Off, a show releases nothing more and the view is called at once.
    first.notifyViews(9);
    view.show();
    EXPECT_EQ(view.calls, (Calls{"1 hidden", "8 hidden", "9 hidden"}));
    first.removeView(&view);
    second.removeView(&view);
}

}  // namespace
