/*
 * Sends hand-made Qt events to a QObject and checks which callbacks a QtEventInterface attached to
 * it runs, and that the object still receives the events. The fixture supplies the application
 * object, hooks callbacks that write text into a shared call log, and sends one fixed batch of
 * events. Delivery through sendEvent is synchronous, so each test can compare the log right after
 * sending, without an event loop. The cases cover switching the hook on and off, a null object,
 * events of the wrong class, destruction of the hook and a callback that throws.
 */
#include "client/app/qt_event_interface.h"

#include "tests/common/recording_log_sink.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what reaches the watched object itself, to show the hook never swallows an event.
class Watched : public QObject {
public:
    bool event(QEvent* e) override
    {
        received.push_back(e->type());
        return QObject::event(e);
    }
    std::vector<QEvent::Type> received;
};

class QtEventInterfaceTest : public ::testing::Test {
protected:
    // QCoreApplication keeps a reference to argc and uses argv later, so both are static and
    // outlive app_.
    QtEventInterfaceTest() : app_(argc_, argv_) {}

    // Hooks every callback of the interface to the log of calls.
    void record(QtEventInterface& hook)
    {
        // The callbacks capture the fixture, which outlives every hook because the hooks are, or
        // belong to, locals of the test bodies.
        hook.onPaint = [this] { calls_.push_back("paint"); };
        hook.onMove = [this](int x, int y) { calls_.push_back("move " + std::to_string(x) + "," + std::to_string(y)); };
        hook.onResize = [this](int w, int h) {
            calls_.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
        };
        hook.onShow = [this] { calls_.push_back("show"); };
        hook.onHide = [this] { calls_.push_back("hide"); };
    }

    // Sends six events from the stack, which sendEvent allows because it takes no ownership. The
    // User event has no callback, so an enabled hook logs five calls while the target receives six
    // events.
    void sendAll(QObject& target)
    {
        QPaintEvent paint(QRect(0, 0, 10, 10));
        QMoveEvent move(QPoint(12, -3), QPoint(0, 0));
        QResizeEvent resize(QSize(640, 480), QSize(1, 1));
        QShowEvent show;
        QHideEvent hide;
        QEvent other(QEvent::User);
        for (QEvent* e : std::initializer_list<QEvent*>{&paint, &move, &resize, &show, &hide, &other}) {
            QCoreApplication::sendEvent(&target, e);
        }
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QCoreApplication app_;
    std::vector<std::string> calls_;
};

}  // namespace

TEST_F(QtEventInterfaceTest, TurnsTheWatchedObjectsEventsIntoCallbacks)
{
    Watched watched;
    auto* hook = new QtEventInterface(&watched);  // owned by watched
    EXPECT_EQ(hook->parent(), &watched);
    EXPECT_EQ(hook->objectName(), "QtEventInterface");
    record(*hook);
    watched.received.clear();  // the hook's arrival as a child
    sendAll(watched);
    EXPECT_EQ(calls_, (std::vector<std::string>{"paint", "move 12,-3", "resize 640x480", "show", "hide"}));
    // The watched object got every event, the hook's own included.
    EXPECT_EQ(watched.received.size(), 6u);
}

TEST_F(QtEventInterfaceTest, DisableAndEnableWithAndWithoutArgument)
{
    Watched watched;
    auto* hook = new QtEventInterface(&watched);
    record(*hook);
    // The steps build on each other: a false argument reverses the call's meaning, so
    // disable(false) leaves the hook on after enable(), and enable(false) then turns it off.
    struct Step {
        std::function<void()> change;
        bool callsExpected;
    } steps[] = {
        {[&] { hook->disable(); }, false},     {[&] { hook->enable(); }, true},
        {[&] { hook->disable(false); }, true}, {[&] { hook->enable(false); }, false},
        {[&] { hook->disable(true); }, false}, {[&] { hook->enable(true); }, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        calls_.clear();
        QResizeEvent resize(QSize(800, 600), QSize(640, 480));
        QCoreApplication::sendEvent(&watched, &resize);
        EXPECT_EQ(calls_,
                  steps[i].callsExpected ? std::vector<std::string>{"resize 800x600"} : std::vector<std::string>{})
            << "step " << i;
    }
}

TEST_F(QtEventInterfaceTest, NullObjectIsNeverWatched)
{
    QtEventInterface hook(nullptr);
    record(hook);
    QObject other;
    sendAll(other);
    EXPECT_TRUE(calls_.empty());
    // Called directly, a null object runs nothing either.
    QResizeEvent resize(QSize(1, 1), QSize(0, 0));
    // The direct call bypasses Qt's dispatch, so the hook's own null object meets a null watched
    // pointer; comparing the two pointers alone would count as a match.
    hook.eventFilter(nullptr, &resize);
    EXPECT_TRUE(calls_.empty());
}

// A move or resize type on an event of another class does not reach the callbacks.
TEST_F(QtEventInterfaceTest, TypeWithoutTheMatchingEventClassIsIgnored)
{
    Watched watched;
    auto* hook = new QtEventInterface(&watched);
    record(*hook);
    // Only the type says Move; the object is a plain QEvent, so an unchecked cast to QMoveEvent
    // would read a position it does not hold.
    QEvent bareMove(QEvent::Move);
    QEvent bareResize(QEvent::Resize);
    QCoreApplication::sendEvent(&watched, &bareMove);
    QCoreApplication::sendEvent(&watched, &bareResize);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(QtEventInterfaceTest, DestroyedHookStopsWatchingAndDropsItsCallbacks)
{
    Watched watched;
    auto tracker = std::make_shared<int>(0);
    std::weak_ptr<int> watch = tracker;
    {
        QtEventInterface hook(&watched);
        hook.setParent(nullptr);  // on the stack for this test
        hook.onShow = [tracker, this] { calls_.push_back("show"); };
        // The callback's copy is now the last owner, so the weak pointer expires only if
        // destroying the hook also destroys the callback.
        tracker.reset();
    }
    EXPECT_TRUE(watch.expired());
    sendAll(watched);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(QtEventInterfaceTest, ThrowingCallbackIsLoggedAndTheEventStillArrives)
{
    vexor::test::ScopedLogCapture capture;
    Watched watched;
    auto* hook = new QtEventInterface(&watched);
    hook->onShow = [] { throw std::runtime_error("layout gone"); };
    watched.received.clear();  // the hook's arrival as a child
    QShowEvent show;
    QCoreApplication::sendEvent(&watched, &show);
    // Exactly one Show must arrive: the exception may neither lose the event nor deliver it twice.
    EXPECT_EQ(watched.received, std::vector<QEvent::Type>{QEvent::Show});
    EXPECT_TRUE(capture->contains("error", "QtEventInterface::eventFilter failed with exception: layout gone"));
}
