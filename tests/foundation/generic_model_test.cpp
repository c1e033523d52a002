/*
 * Tests how a model notifies its registered views, and how the list model built on it keeps its
 * items and current index. The views write into a journal shared by reference, so one vector shows
 * who was called, in which order and with which code. Views can also run an action from inside an
 * update, which lets the tests change the registration or notify again in the middle of a walk.
 */
#include "common/base/models/generic_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A view that records its calls into a shared journal, and can run an action from inside update.
class JournalView : public GenericView {
public:
    JournalView(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    void update(const GenericModel*) override
    {
        // Recorded before the action runs, so entries made by a nested notification come after
        // this one.
        journal_.push_back(name_);
        // Calling an empty std::function would throw, and most tests leave the action unset.
        if (onUpdate) {
            onUpdate();
        }
    }
    // Does not run onUpdate, so a notification with a code cannot set off further actions.
    void update(const GenericModel*, int code) override { journal_.push_back(name_ + ":" + std::to_string(code)); }

    std::function<void()> onUpdate;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// Overrides only the whole-model update.
class PlainView : public GenericView {
public:
    void update(const GenericModel*) override { ++calls; }
    int calls = 0;
};

class GenericModelTest : public ::testing::Test {
protected:
    std::vector<std::string> journal;
    JournalView a{"A", journal}, b{"B", journal}, c{"C", journal};
    // Declared after the views and therefore destroyed before them, so the pointers it was given
    // do not outlive the fixture's views.
    GenericModel model;
};

TEST_F(GenericModelTest, NotifiesInRegistrationOrderWithCode)
{
    model.addView(&a);
    model.addView(&b);
    model.addView(&c);
    model.notifyViews();
    model.notifyViews(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "C", "A:3", "B:3", "C:3"}));
}

TEST_F(GenericModelTest, AddingTwiceRegistersOnceAndOneRemoveUnregisters)
{
    model.addView(&a);
    model.addView(&a);
    EXPECT_EQ(model.registeredViews().size(), 1u);
    model.removeView(&b);  // not registered
    model.removeView(nullptr);  // ignored
    EXPECT_EQ(model.registeredViews().size(), 1u);
    // A single removal is enough after two additions; registrations are not counted.
    model.removeView(&a);
    model.notifyViews();
    EXPECT_TRUE(journal.empty());
}

TEST_F(GenericModelTest, BlockedNotificationsAreDroppedNotDeferred)
{
    model.addView(&a);
    model.notificationsBlocked = true;
    model.notifyViews();
    model.notifyViews(1);
    model.notificationsBlocked = false;
    EXPECT_TRUE(journal.empty());
    model.notifyViews(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"A:2"}));
}

TEST_F(GenericModelTest, CodeNotificationDoesNotReachViewsWithoutThatOverride)
{
    PlainView plain;
    model.addView(&plain);
    model.notifyViews(4);
    // The inherited version of the update with a code must not fall back to the whole-model
    // update.
    EXPECT_EQ(plain.calls, 0);
    model.notifyViews();
    EXPECT_EQ(plain.calls, 1);
}

// Views that unregister themselves or others, or register new ones, during a walk: nobody is skipped,
// called twice, or called after removal; a new view is reached in the same walk.
TEST_F(GenericModelTest, ViewsChangedDuringANotificationAreHandledSoundly)
{
    model.addView(&a);
    model.addView(&b);
    model.addView(&c);
    a.onUpdate = [&] { model.removeView(&a); };  // removes itself: B must still be called
    b.onUpdate = [&] { model.removeView(&c); };  // removes a later view: C must not be called
    JournalView d{"D", journal};
    c.onUpdate = [&] { model.addView(&d); };
    model.notifyViews();
    // C is removed before its turn, so its action does not run and D is not registered in this
    // walk.
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B"}));

    journal.clear();
    // Only B is still registered at this point. It adds D while being called, and the walk has to
    // go on to the new end of the list.
    b.onUpdate = [&] { model.addView(&d); };
    model.notifyViews();
    EXPECT_EQ(journal, (std::vector<std::string>{"B", "D"}));
}

TEST_F(GenericModelTest, NestedNotificationFromInsideAnUpdate)
{
    model.addView(&a);
    model.addView(&b);
    bool nested = false;
    a.onUpdate = [&] {
        if (!nested) {
            nested = true;
            model.notifyViews(9);
        }
    };
    model.notifyViews();
    // The inner walk runs to its end while A is still being updated, so B gets the code 9 before
    // the outer call reaches it.
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "A:9", "B:9", "B"}));
}

struct Record {
    std::string name;
    int rank;
    // Order looks at the rank and equality at the name, so a test can tell which of the two
    // operators the model used.
    bool operator<(const Record& o) const { return rank < o.rank; }
    bool operator==(const Record& o) const { return name == o.name; }
};

TEST(MvcModel, AddSetsCurrentToTheNewLastElement)
{
    ryx::mvc::Model<Record> m;
    // -1 stands for no current element.
    EXPECT_EQ(m.current, -1);
    EXPECT_EQ(m.add({"a", 1}), 0);
    EXPECT_EQ(m.current, 0);
    m.add({"b", 2});
    m.add({"c", 3});
    EXPECT_EQ(m.add({"d", 4}), 3);
    EXPECT_EQ(m.current, 3);
}

TEST(MvcModel, IndexOfFindsTheFirstEqualElement)
{
    ryx::mvc::Model<Record> m;
    EXPECT_EQ(m.indexOf({"x", 0}), -1);
    m.items = {{"a", 0}, {"x", 1}, {"b", 2}, {"c", 3}, {"x", 4}};
    m.current = 2;
    // The rank 99 occurs nowhere; the name alone decides. "x" is at 1 and 4, and the first one is
    // returned without moving current.
    EXPECT_EQ(m.indexOf({"x", 99}), 1);
    EXPECT_EQ(m.current, 2);
}

TEST(MvcModel, SortNeitherNotifiesNorMovesCurrent)
{
    std::vector<std::string> journal;
    JournalView view{"V", journal};
    ryx::mvc::Model<Record> m;
    m.addView(&view);
    // Items are assigned directly here, bypassing add, so current has to be set by hand.
    m.items = {{"c", 3}, {"a", 1}, {"b", 2}};
    m.current = 0;
    m.sort();
    EXPECT_EQ(m.items[0].name, "a");
    EXPECT_EQ(m.items[2].name, "c");
    // current is an index and does not follow its element: 0 meant "c" before the sort. Code that
    // wants to keep the element has to look it up again afterwards.
    EXPECT_EQ(m.current, 0);  // now designates "a"
    EXPECT_TRUE(journal.empty());
}

TEST(MvcModel, CopyKeepsDataButNoViews)
{
    std::vector<std::string> journal;
    JournalView v1{"1", journal}, v2{"2", journal};
    ryx::mvc::Model<Record> m;
    m.addView(&v1);
    m.addView(&v2);
    // Set on the source so that the check on the copy shows the flag is not carried over.
    m.notificationsBlocked = true;
    m.add({"a", 1});
    ryx::mvc::Model<Record> copy(m);
    EXPECT_TRUE(copy.registeredViews().empty());
    EXPECT_FALSE(copy.notificationsBlocked);
    EXPECT_EQ(copy.items.size(), 1u);
    EXPECT_EQ(copy.current, 0);
    // The copy is not blocked, so an empty journal proves that it has no link to the views of the
    // source.
    copy.notifyViews();
    EXPECT_TRUE(journal.empty());
}

}  // namespace
