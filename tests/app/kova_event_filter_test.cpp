// The application event filter: which events go to which handler, what counts as operator activity, and
// which dialogs keep the automatic logout away.
#include "client/app/kova_event_filter.h"

#include "client/app/app_events.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// An object that records the events that reach it.
class EventTarget : public QObject {
public:
    // An application-wide filter runs before the object's own event(), so a type recorded here
    // means the filter let the event through, and an empty list means it was consumed.
    bool event(QEvent* e) override
    {
        seen.push_back(e->type());
        return QObject::event(e);
    }
    std::vector<int> seen;
};

// Each test starts with no handler bound, so a test that leaves out bindAll() sees the filter's
// unbound behaviour.
class AppEventFilter : public ::testing::Test {
protected:
    AppEventFilter() : app_(argc_, argv_) { app_.installEventFilter(&filter_); }
    // Members are destroyed after this body, so the filter and the application both still exist
    // when they are parted.
    ~AppEventFilter() override { app_.removeEventFilter(&filter_); }

    // The lambdas read keyConsumed and watched at each call, so a test can change them after
    // binding. The two posted-event handlers always claim the event.
    void bindAll()
    {
        filter_.onKovaEvent = [this](KovaEvent& e) {
            messages.push_back(e.code());
            return true;
        };
        filter_.onObjectEvent = [this](ObjectPostEvent& e) {
            objects.push_back(e.code());
            return true;
        };
        filter_.onKeyPress = [this](QKeyEvent& e) {
            keys.push_back(e.key());
            return keyConsumed;
        };
        filter_.onActivity = [this] { ++activity; };
        filter_.isActivityWatched = [this] { return watched; };
    }

    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // exist before app_ is built.
    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    KovaEventFilter filter_;
    EventTarget target_;
    std::vector<int> messages;
    std::vector<int> objects;
    std::vector<int> keys;
    int activity = 0;
    bool watched = false;
    bool keyConsumed = true;
};

TEST_F(AppEventFilter, PostedEventsGoToTheirHandlersOthersPass)
{
    bindAll();
    // 2 and 94 are the ends of the handled range, with 1 and 95 just outside. An event's Qt type
    // is 1000 plus its code, so code 95 is seen as 1095.
    for (int code : {1, 2, 40, 94, 95, 96}) {
        QCoreApplication::postEvent(&target_, new KovaEvent(code, 0, 0));
    }
    for (int code : {97, 112, 126, 127}) {
        QCoreApplication::postEvent(&target_, new ObjectPostEvent(code, std::make_shared<int>(code)));
    }
    // Delivers the queue at once and in posting order, so the test needs no running event loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(messages, (std::vector<int>{2, 40, 94}));
    EXPECT_EQ(objects, (std::vector<int>{97, 112, 126}));
    // Codes 1, 95, 96 and 127 are none of the handlers' and reach the object as usual.
    EXPECT_EQ(target_.seen, (std::vector<int>{1001, 1095, 1096, 1127}));
}

TEST_F(AppEventFilter, UnboundPostedEventsAreDroppedKeysPass)
{
    // Codes 20 and 112 belong to handlers that are not bound and still do not reach the object,
    // while 95 belongs to none and does.
    QCoreApplication::postEvent(&target_, new KovaEvent(20, 0, 0));
    QCoreApplication::postEvent(&target_, new ObjectPostEvent(112, std::make_shared<int>(1)));
    QCoreApplication::postEvent(&target_, new KovaEvent(95, 0, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(target_.seen, std::vector<int>{1095});

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&target_, &key);
    EXPECT_EQ(target_.seen.back(), static_cast<int>(QEvent::KeyPress));
}

TEST_F(AppEventFilter, KeyPressesGoToTheKeyHandlerWhichMayConsumeThem)
{
    bindAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&target_, &key);
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_F5});
    EXPECT_TRUE(target_.seen.empty());
    keyConsumed = false;
    // The same event is sent again; the handler now returns false, so it goes on to the object.
    QCoreApplication::sendEvent(&target_, &key);
    EXPECT_EQ(target_.seen, std::vector<int>{QEvent::KeyPress});
}

struct ActivityCase {
    int type;
    bool counts;
};

TEST_F(AppEventFilter, ActivityTypes)
{
    bindAll();
    // Being handled and counting as activity are separate: code 40 goes to the message handler but
    // 1040 does not count, while key presses count even though the handler consumes them. 1007 and
    // 1012 bracket the run from 1008 to 1011.
    const std::vector<ActivityCase> cases = {
        {QEvent::MouseMove, true},
        {QEvent::KeyPress, true},
        {1008, true},
        {1009, true},
        {1010, true},
        {1011, true},
        {1020, true},
        {1038, true},
        {1045, true},
        {1069, true},
        {1070, true},
        {1074, true},
        {1086, true},
        {1087, true},
        {1007, false},
        {1012, false},
        {1040, false},
        {QEvent::MouseButtonPress, false},
        {QEvent::Wheel, false},
        {QEvent::Paint, false},
        {QEvent::KeyRelease, false},
    };
    for (bool on : {false, true}) {
        watched = on;
        for (const ActivityCase& c : cases) {
            activity = 0;
            // The key handler receives a QKeyEvent& and reads its key, so a plain QEvent of this
            // type would not do.
            if (c.type == QEvent::KeyPress) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
                QCoreApplication::sendEvent(&target_, &key);
            } else if (c.type >= 1000 && c.type < 1100) {
                // The constructor takes the code, not the Qt type: 1008 becomes code 8.
                KovaEvent posted(c.type - 1000, 0, 0);
                QCoreApplication::sendEvent(&target_, &posted);
            } else {
                QEvent plain(static_cast<QEvent::Type>(c.type));
                QCoreApplication::sendEvent(&target_, &plain);
            }
            // The condition groups as (on && counts) ? 1 : 0, so 1008 expects 0 unwatched and
            // exactly 1 watched.
            EXPECT_EQ(activity, on && c.counts ? 1 : 0) << "type " << c.type << " watched " << on;
        }
    }
}

TEST_F(AppEventFilter, ObjectWithBlockedSignalsReportsNoActivity)
{
    bindAll();
    watched = true;
    // Blocking signals does not stop event delivery in Qt, and a watched mouse move otherwise
    // counts, so the block alone explains the zero.
    target_.blockSignals(true);
    QEvent move(QEvent::MouseMove);
    QCoreApplication::sendEvent(&target_, &move);
    EXPECT_EQ(activity, 0);
}

// While a file, colour or message dialog is open every event counts, so the automatic logout cannot come
// while the operator reads it; the count-down box itself is not such a dialog.
TEST_F(AppEventFilter, OpenDialogsKeepTheOperatorActive)
{
    bindAll();
    watched = true;
    QMessageBox box;
    box.setModal(false);
    box.show();
    ASSERT_EQ(filter_.openDialogs().size(), 1u);
    // Showing the box sends events of its own through the filter, so the count is cleared before
    // the one event under test.
    activity = 0;
    // Paint does not count by itself, so the single activity comes from the open box.
    QEvent paint(QEvent::Paint);
    QCoreApplication::sendEvent(&target_, &paint);
    EXPECT_EQ(activity, 1);
    box.hide();
    EXPECT_TRUE(filter_.openDialogs().empty());
    activity = 0;
    QCoreApplication::sendEvent(&target_, &paint);
    EXPECT_EQ(activity, 0);

    QMessageBox countDown;
    // The name is set before show(), so the box already carries it when its show event passes the
    // filter.
    countDown.setObjectName("AutoLogoutMessageBox");
    countDown.show();
    EXPECT_TRUE(filter_.openDialogs().empty());
    countDown.hide();

    QColorDialog colours;
    // A native dialog is drawn by the platform; this option keeps it a Qt widget whose events pass
    // through the application filter.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    colours.show();
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.show();
    EXPECT_EQ(filter_.openDialogs().size(), 2u);
    colours.hide();
    files.hide();
    EXPECT_TRUE(filter_.openDialogs().empty());

    // With the automatic logout off nothing is tracked.
    watched = false;
    box.show();
    EXPECT_TRUE(filter_.openDialogs().empty());
    box.hide();
}

TEST_F(AppEventFilter, HandlerExceptionsStayInside)
{
    bindAll();
    // The return type is spelled out because a body that only throws would be deduced as void.
    filter_.onKovaEvent = [](KovaEvent&) -> bool { throw std::runtime_error("dispatch"); };
    KovaEvent posted(3, 0, 0);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&target_, &posted));
    EXPECT_TRUE(target_.seen.empty());  // consumed all the same
}

}  // namespace
