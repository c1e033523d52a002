// The keyboard focus ring with the program's style sheet, which turns every style's own focus marks off: Tab
// shows the ring round the control it reaches, whatever its kind; a mouse press takes it away, as does a
// focus the mouse gave; inside a scroll area it scrolls with its control; a window the keyboard has not moved
// the focus in shows none, and popups get none.
#include "client/widgets/helpers/keyboard_focus_ring.h"
#include "tests/common/client_style_sheet.h"
#include "tests/common/focus_ring_pixels.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using widgets_test::app;

struct FocusRingControl {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    // The part of the control the ring goes round; unset: the whole control.
    std::function<QWidget*(QWidget* control)> ringed;
};

// A window of the program's look: a line edit first, then the control, then another line edit.
class KeyboardFocusRingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app().setStyleSheet(vexor::test::clientStyleSheet());
        ASSERT_FALSE(app().styleSheet().isEmpty());
        ring = std::make_unique<vexor::ui::KeyboardFocusRing>();
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("ringWindow"));
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(20, 20, 20, 20);
        layout->setSpacing(12);
        first = new QLineEdit(window.get());
        first->setObjectName(QStringLiteral("first"));
        layout->addWidget(first);
    }

    void TearDown() override
    {
        window.reset();
        ring.reset();
        app().setStyleSheet(QString());
    }

    void showAndFocusFirstByMouse()
    {
        last = new QLineEdit(window.get());
        last->setObjectName(QStringLiteral("last"));
        layout->addWidget(last);
        window->resize(320, 260);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        first->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }

    // The window's pixels once the paints its changes posted are done.
    QImage grab()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return widgets_test::grabWindowPixels(*window);
    }

    QRect inWindow(QWidget* widget) const { return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size()); }

    void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    std::unique_ptr<vexor::ui::KeyboardFocusRing> ring;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* last = nullptr;
};

class KeyboardFocusRingControls : public KeyboardFocusRingTest,
                                  public ::testing::WithParamInterface<FocusRingControl> {};

TEST_P(KeyboardFocusRingControls, TabDrawsTheRingRoundTheControlItReaches)
{
    QWidget* control = GetParam().make(window.get());
    control->setObjectName(QString::fromLatin1(GetParam().name));
    layout->addWidget(control);
    showAndFocusFirstByMouse();
    EXPECT_EQ(ring->target(), nullptr) << "a focus the mouse gave shows no ring";
    const QImage before = grab();
    tab();
    ASSERT_EQ(QApplication::focusWidget() == control || control->isAncestorOf(QApplication::focusWidget()), true)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    QWidget* ringed = GetParam().ringed ? GetParam().ringed(control) : control;
    EXPECT_EQ(ring->target(), ringed);
    const QImage after = grab();
    widgets_test::saveScreenshot(after, std::string("keyboard_focus_ring_") + GetParam().name);
    EXPECT_GE(vexor::test::focusRingDrawn(before, after, inWindow(ringed), window->devicePixelRatioF()), 0.8);
    // Nothing was drawn round the control the focus left.
    EXPECT_LT(vexor::test::focusRingDrawn(before, after, inWindow(first), window->devicePixelRatioF()), 0.2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KeyboardFocusRingControls,
    ::testing::Values(
        FocusRingControl{"lineEdit", [](QWidget* parent) { return new QLineEdit(parent); }},
        FocusRingControl{"checkBox", [](QWidget* parent) { return new QCheckBox(QStringLiteral("Active"), parent); }},
        FocusRingControl{"pushButton", [](QWidget* parent) { return new QPushButton(QStringLiteral("Save"), parent); }},
        FocusRingControl{"comboBox",
                         [](QWidget* parent) {
                             auto* box = new QComboBox(parent);
                             box->addItems({QStringLiteral("Corridor"), QStringLiteral("Gate")});
                             return box;
                         }},
        // Its line edit takes the focus; the ring goes round the whole spin box.
        FocusRingControl{"spinBox", [](QWidget* parent) { return new QSpinBox(parent); }},
        // It hands its focus to its tab bar: the ring marks the bar, not the pages.
        FocusRingControl{"tabWidget",
                         [](QWidget* parent) {
                             auto* tabs = new QTabWidget(parent);
                             tabs->addTab(new QWidget, QStringLiteral("General"));
                             tabs->addTab(new QWidget, QStringLiteral("Advanced"));
                             tabs->setMinimumHeight(80);
                             return tabs;
                         },
                         [](QWidget* control) { return static_cast<QWidget*>(control->findChild<QTabBar*>()); }},
        FocusRingControl{"listWidget",
                         [](QWidget* parent) {
                             auto* list = new QListWidget(parent);
                             list->addItems({QStringLiteral("Demo camera 1"), QStringLiteral("Demo camera 2")});
                             return list;
                         }}),
    [](const ::testing::TestParamInfo<FocusRingControl>& info) { return std::string(info.param.name); });

TEST_F(KeyboardFocusRingTest, AMousePressTakesTheRingAwayAndTheNextTabBringsItBack)
{
    showAndFocusFirstByMouse();
    tab();
    ASSERT_EQ(ring->target(), last);
    widgets_test::press(window.get(), QPoint(2, 2));
    widgets_test::release(window.get(), QPoint(2, 2));
    EXPECT_EQ(ring->target(), nullptr);
    EXPECT_FALSE(ring->ring()->isVisible());
    // The program moving the focus in a window the mouse was last used in shows no ring either.
    first->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(ring->target(), nullptr);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(ring->target(), last);
    // Once the keyboard moved the focus, the program's moves take the ring along.
    first->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(ring->target(), first);
}

TEST_F(KeyboardFocusRingTest, InsideAScrollAreaTheRingScrollsWithItsControlAndGoesWhenItIsScrolledAway)
{
    auto* area = new QScrollArea(window.get());
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* inside = new QLineEdit(content);
    inside->setObjectName(QStringLiteral("inside"));
    column->addWidget(inside);
    column->addSpacing(600);
    area->setWidget(content);
    area->setFixedHeight(120);
    layout->addWidget(area);
    showAndFocusFirstByMouse();
    window->resize(320, 300);
    tab();
    ASSERT_EQ(ring->target(), inside);
    // The band is in the viewport, so the area clips it as it clips the control.
    EXPECT_EQ(ring->ring()->parentWidget(), area->viewport());
    const QPoint at = ring->ring()->pos();
    area->verticalScrollBar()->setValue(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(ring->ring()->pos(), at - QPoint(0, 5));
    EXPECT_TRUE(ring->ring()->isVisible());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ring->ring()->isVisible()) << "the control is scrolled out of the area";
    area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ring->ring()->isVisible());
}

TEST_F(KeyboardFocusRingTest, AWindowTheKeyboardHasNotMovedTheFocusInShowsNoRing)
{
    showAndFocusFirstByMouse();
    tab();
    ASSERT_EQ(ring->target(), last);
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.resize(200, 80);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    field->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(ring->target(), nullptr);
    // Qt gives a window that becomes active its first focus for the Tab reason: no Tab was pressed.
    field->clearFocus();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ring->target(), nullptr);
    other.hide();
    // The focus back in the first window, where the keyboard moved it last: the ring is back.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    last->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(ring->target(), last);
}

TEST_F(KeyboardFocusRingTest, TheRingGoesWithItsControlAndNeverShowsInAPopup)
{
    auto* box = new QComboBox(window.get());
    box->addItems({QStringLiteral("Corridor"), QStringLiteral("Gate")});
    layout->addWidget(box);
    auto* doomed = new QLineEdit(window.get());
    layout->addWidget(doomed);
    showAndFocusFirstByMouse();
    tab();
    ASSERT_EQ(ring->target(), box);
    box->showPopup();
    QCoreApplication::processEvents();
    EXPECT_NE(ring->target(), box->view()) << "the popup list shows its current row itself";
    box->hidePopup();
    QCoreApplication::processEvents();
    tab();
    ASSERT_EQ(ring->target(), doomed);
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_TRUE(ring->target() == nullptr || ring->target() == QApplication::focusWidget());
}

}  // namespace
