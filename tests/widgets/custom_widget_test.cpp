#include "client/widgets/base/custom_widget.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

std::string at(const char* name, Qt::MouseButton button, int x, int y)
{
    return std::string(name) + " " + std::to_string(int(button)) + " " + std::to_string(x) + "," + std::to_string(y);
}

// Records the signals of a widget in the order they come.
void record(QCustomWidget& widget, Calls& calls)
{
    QObject::connect(&widget, &QCustomWidget::mouseDown,
                     [&calls](Qt::MouseButton b, int x, int y) { calls.push_back(at("mouseDown", b, x, y)); });
    QObject::connect(&widget, &QCustomWidget::mouseUp,
                     [&calls](Qt::MouseButton b, int x, int y) { calls.push_back(at("mouseUp", b, x, y)); });
    QObject::connect(&widget, &QCustomWidget::clicked,
                     [&calls](Qt::MouseButton b, int x, int y) { calls.push_back(at("clicked", b, x, y)); });
    QObject::connect(&widget, &QCustomWidget::doubleClicked,
                     [&calls](Qt::MouseButton b, int x, int y) { calls.push_back(at("doubleClicked", b, x, y)); });
    QObject::connect(&widget, &QCustomWidget::keyDown,
                     [&calls](int k) { calls.push_back("keyDown " + std::to_string(k)); });
    QObject::connect(&widget, &QCustomWidget::keyUp,
                     [&calls](int k) { calls.push_back("keyUp " + std::to_string(k)); });
    QObject::connect(&widget, &QCustomWidget::keyPress,
                     [&calls](int k) { calls.push_back("keyPress " + std::to_string(k)); });
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF position, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, position, QPointF(widget->mapToGlobal(position.toPoint())), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

class CustomWidgetTest : public ::testing::Test {
protected:
    CustomWidgetTest() { widgets_test::app(); }
};

struct MouseCase {
    const char* name;
    std::vector<std::pair<QEvent::Type, QPointF>> events;
    Calls expected;
};

}  // namespace

TEST_F(CustomWidgetTest, MouseEventsEmitInOrderWithRoundedPositionsAndClickPairing)
{
    const auto P = QEvent::MouseButtonPress;
    const auto R = QEvent::MouseButtonRelease;
    const auto D = QEvent::MouseButtonDblClick;
    const Qt::MouseButton L = Qt::LeftButton;
    const MouseCase cases[] = {
        {"click at one spot",
         {{P, {10, 5}}, {R, {10, 5}}},
         {at("mouseDown", L, 10, 5), at("mouseUp", L, 10, 5), at("clicked", L, 10, 5)}},
        {"positions compared after rounding",
         {{P, {10.4, 5.6}}, {R, {9.6, 6.4}}},
         {at("mouseDown", L, 10, 6), at("mouseUp", L, 10, 6), at("clicked", L, 10, 6)}},
        {"release elsewhere", {{P, {10, 5}}, {R, {11, 5}}}, {at("mouseDown", L, 10, 5), at("mouseUp", L, 11, 5)}},
        {"release without press", {{R, {3, 4}}}, {at("mouseUp", L, 3, 4)}},
        {"second release does not click again",
         {{P, {1, 1}}, {R, {1, 1}}, {R, {1, 1}}},
         {at("mouseDown", L, 1, 1), at("mouseUp", L, 1, 1), at("clicked", L, 1, 1), at("mouseUp", L, 1, 1)}},
        // Qt's own double-click handling, which runs after the signal, treats the event as a press: the
        // second release is a click too.
        {"double click sequence",
         {{P, {2, 2}}, {R, {2, 2}}, {D, {2, 2}}, {R, {2, 2}}},
         {at("mouseDown", L, 2, 2), at("mouseUp", L, 2, 2), at("clicked", L, 2, 2), at("doubleClicked", L, 2, 2),
          at("mouseDown", L, 2, 2), at("mouseUp", L, 2, 2), at("clicked", L, 2, 2)}},
    };
    for (const auto& c : cases) {
        QCustomWidget widget;
        widget.resize(100, 50);
        Calls calls;
        record(widget, calls);
        for (const auto& [type, position] : c.events) {
            sendMouse(&widget, type, position);
        }
        EXPECT_EQ(calls, c.expected) << c.name;
    }
}

TEST_F(CustomWidgetTest, AcceptMouseEventsDecidesWhetherTheParentSeesTheMouse)
{
    for (const bool accept : {true, false}) {
        QCustomWidget parent;
        parent.resize(200, 200);
        auto* child = new QCustomWidget(&parent);
        child->setGeometry(50, 50, 40, 40);
        child->setAcceptMouseEvents(accept);
        Calls parentCalls;
        Calls childCalls;
        record(parent, parentCalls);
        record(*child, childCalls);
        widgets_test::press(child, QPoint(5, 6));
        widgets_test::release(child, QPoint(5, 6));
        EXPECT_EQ(childCalls.size(), 3u) << accept;
        if (accept) {
            EXPECT_TRUE(parentCalls.empty());
        } else {
            // The parent gets the events at its own coordinates, and pairs them into a click.
            EXPECT_EQ(parentCalls,
                      (Calls{at("mouseDown", Qt::LeftButton, 55, 56), at("mouseUp", Qt::LeftButton, 55, 56),
                             at("clicked", Qt::LeftButton, 55, 56)}));
        }
    }
}

TEST_F(CustomWidgetTest, HandledWheelKeepsTheEnclosingScrollAreaStill)
{
    for (const bool handle : {false, true}) {
        QScrollArea area;
        area.resize(200, 200);
        auto* content = new QWidget;
        content->setMinimumSize(180, 2000);
        auto* layout = new QVBoxLayout(content);
        auto* widget = new QCustomWidget;
        widget->setMinimumSize(100, 100);
        layout->addWidget(widget);
        area.setWidget(content);
        area.show();
        QApplication::processEvents();
        int deltaSeen = 0;
        QPoint positionSeen;
        QObject::connect(widget, &QCustomWidget::mouseWheel,
                         [&](Qt::KeyboardModifiers, int delta, QPoint position, bool& handled) {
                             deltaSeen = delta;
                             positionSeen = position;
                             handled = handle;
                         });
        const int before = area.verticalScrollBar()->value();
        widgets_test::wheel(widget, QPoint(10, 20), QPoint(0, -120));
        EXPECT_EQ(deltaSeen, -120);
        EXPECT_EQ(positionSeen, QPoint(10, 20));
        if (handle) {
            EXPECT_EQ(area.verticalScrollBar()->value(), before);
        } else {
            EXPECT_GT(area.verticalScrollBar()->value(), before);
        }
    }
}

TEST_F(CustomWidgetTest, KeyPressNeedsTheReleaseOfTheKeyLastPressed)
{
    QCustomWidget widget;
    Calls calls;
    record(widget, calls);
    widgets_test::key(&widget, true, Qt::Key_A);
    widgets_test::key(&widget, false, Qt::Key_A);
    EXPECT_EQ(calls, (Calls{"keyDown 65", "keyUp 65", "keyPress 65"}));

    calls.clear();
    widgets_test::key(&widget, true, Qt::Key_A);
    widgets_test::key(&widget, true, Qt::Key_B);
    widgets_test::key(&widget, false, Qt::Key_A);  // A is held, B was pressed last
    widgets_test::key(&widget, false, Qt::Key_B);  // the pairing was cleared by A's release
    EXPECT_EQ(calls, (Calls{"keyDown 65", "keyDown 66", "keyUp 65", "keyUp 66"}));
}

TEST_F(CustomWidgetTest, SizeHintAsksFor16To9OnlyAfterAHeightChange)
{
    QCustomWidget widget;
    widget.aspect16to9 = true;
    widget.resize(300, 180);
    QResizeEvent heightChange(QSize(300, 180), QSize(300, 100));
    QApplication::sendEvent(&widget, &heightChange);
    EXPECT_EQ(widget.sizeHint().width(), 180 * 16 / 9);

    widget.resize(400, 180);
    QResizeEvent widthChange(QSize(400, 180), QSize(300, 180));
    QApplication::sendEvent(&widget, &widthChange);
    EXPECT_EQ(widget.sizeHint(), QSize(400, 180));

    QCustomWidget plain;
    plain.resize(123, 45);
    QResizeEvent change(QSize(123, 45), QSize(10, 10));
    QApplication::sendEvent(&plain, &change);
    EXPECT_EQ(plain.sizeHint(), QSize(123, 45));
}

TEST_F(CustomWidgetTest, ActivationChangeThroughTheFilterCallsActivateOrDeactivate)
{
    QCustomWidget widget;
    QObject watched;
    watched.installEventFilter(&widget);
    int activated = 0;
    int deactivated = 0;
    QObject::connect(&widget, &QCustomWidget::activated, [&] { ++activated; });
    QObject::connect(&widget, &QCustomWidget::deactivated, [&] { ++deactivated; });
    QEvent change(QEvent::ActivationChange);
    QApplication::sendEvent(&watched, &change);
    EXPECT_EQ(activated, 0);  // the widget is not the active window
    EXPECT_EQ(deactivated, 1);
}

TEST_F(CustomWidgetTest, ChildrenChangedForAddedAndRemovedChildren)
{
    QCustomWidget widget;
    std::vector<QEvent::Type> types;
    QObject::connect(&widget, &QCustomWidget::childrenChanged, [&](QChildEvent* e) { types.push_back(e->type()); });
    auto* child = new QObject(&widget);
    delete child;
    EXPECT_EQ(types, (std::vector<QEvent::Type>{QEvent::ChildAdded, QEvent::ChildRemoved}));
}

TEST_F(CustomWidgetTest, StyleSheetBackgroundIsPaintedUnlessTheWidgetPaintsItself)
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QCustomWidget { background-color: #ff0000; }"));
    window.resize(60, 30);
    auto* styled = new QCustomWidget(&window);
    styled->setGeometry(0, 0, 30, 30);
    window.show();
    QApplication::processEvents();
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.pixelColor(15, 15), QColor(0xff, 0, 0));
    EXPECT_NE(picture.pixelColor(45, 15), QColor(0xff, 0, 0));
}
