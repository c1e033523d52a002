/*
 * Sends mouse and hover events to a group of multi-state buttons and to a draggable button, then
 * reads back states, icons and drag data. The fixture writes icon files of one colour each,
 * makeGroup() fills the group and buttons_ in the same order, and states() and iconColour() turn
 * the result into comparable values. The states seen here are 0 for unchecked, 1 for checked, 2
 * for the second checked state and 3 for the hover preview. Tests that use the group must call
 * makeGroup() before they index buttons_.
 */
#include "client/widgets/buttons/multi_check_button.h"

#include "client/widgets/base/drag_exec.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class MultiCheckButtonTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    MultiCheckButtonTest()
    {
        // One colour per icon file, so the painted icon tells which file was used.
        for (const char* name : {"A", "B", "C"}) {
            const QString base = QString::fromLatin1(name);
            icons_.add(base + QStringLiteral(".png"), Qt::red, 30);
            icons_.add(base + QStringLiteral("Checked.png"), Qt::green, 30);
            icons_.add(base + QStringLiteral("MultiChecked.png"), Qt::blue, 30);
            icons_.add(base + QStringLiteral("Disabled.png"), Qt::gray, 30);
        }
    }
    // The drag test installs a runner that captures its locals by reference. Resetting it here,
    // which also happens when an ASSERT ends the test early, keeps a later drag from calling into
    // a dead stack frame.
    ~MultiCheckButtonTest() override { widgets::setDragRunner(nullptr); }

    // Three buttons named "A", "B" and "C" in a group, with the given flags.
    void makeGroup(bool allowMultiCheck, bool uncheckOnPress)
    {
        for (const char* name : {"A", "B", "C"}) {
            auto* button = new QCustomMultiCheckButton(&parent_);
            button->setObjectName(QString::fromLatin1(name));
            button->resize(30, 30);
            // The same letter serves as object name and icon name, so checkedObjectName() and
            // checkedIconName() both answer "B" for the second button.
            group_.addButton(button, QString::fromLatin1(name), allowMultiCheck, uncheckOnPress, true);
            buttons_.push_back(button);
        }
        // The folder is given to the group after the buttons have joined, so the icon checks also
        // depend on it reaching buttons already added.
        group_.setIconFolder(icons_.path());
    }

    void pressButton(int i)
    {
        widgets_test::press(buttons_[i], QPoint(10, 10));
        widgets_test::release(buttons_[i], QPoint(10, 10));
    }

    std::vector<int> states() const
    {
        std::vector<int> s;
        for (const auto* button : buttons_) {
            s.push_back(button->state);
        }
        return s;
    }

    static QColor iconColour(const QPushButton* button, QIcon::Mode mode = QIcon::Normal)
    {
        // The files are filled with a single colour, so the centre pixel of the 30 x 30 pixmap is
        // enough to tell which one was loaded for this mode.
        return button->icon().pixmap(QSize(30, 30), mode, QIcon::Off).toImage().pixelColor(15, 15);
    }

    widgets_test::IconFolder icons_;
    // Owns the buttons and is declared before group_, so it is destroyed after it: the group goes
    // while its buttons are still alive. The pointers in buttons_ own nothing.
    QWidget parent_;
    QCustomMultiCheckButtonGroup group_;
    std::vector<QCustomMultiCheckButton*> buttons_;
};

}  // namespace

TEST_F(MultiCheckButtonTest, GroupPressesBehaveLikeRadioButtonsThatUncheckOnASecondPress)
{
    makeGroup(false, true);
    pressButton(0);
    EXPECT_EQ(states(), (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(buttons_[0]->isChecked() || !buttons_[0]->isCheckable());
    pressButton(1);
    EXPECT_EQ(states(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(group_.checkedButton(), buttons_[1]);
    EXPECT_EQ(group_.checkedObjectName(), QStringLiteral("B"));
    EXPECT_EQ(group_.checkedIconName(), QStringLiteral("B"));
    // Pressing the checked button again clears it, because uncheckOnPress is true; the group then
    // reports no button, state 0 and no icon name.
    pressButton(1);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(group_.checkedButton(), nullptr);
    EXPECT_EQ(group_.checkedState(), 0);
    EXPECT_EQ(group_.checkedIconName(), QString());
}

TEST_F(MultiCheckButtonTest, MultiCheckCyclesThroughTheSecondStateWithItsIcon)
{
    makeGroup(true, true);
    pressButton(2);
    EXPECT_EQ(iconColour(buttons_[2]), QColor(Qt::green));
    pressButton(2);
    EXPECT_EQ(buttons_[2]->state, 2);
    EXPECT_EQ(group_.checkedState(), 2);
    EXPECT_EQ(iconColour(buttons_[2]), QColor(Qt::blue));
    // The third press goes back from 2 to 1, not to 0, although uncheckOnPress is true: the states
    // run 0, 1, 2, 1.
    pressButton(2);
    EXPECT_EQ(buttons_[2]->state, 1);
    EXPECT_EQ(iconColour(buttons_[0]), QColor(Qt::red));
    // The disabled icon has a file of its own and is available while the button is still enabled.
    EXPECT_EQ(iconColour(buttons_[0], QIcon::Disabled), QColor(Qt::gray));
}

TEST_F(MultiCheckButtonTest, WithoutUncheckOnPressASecondPressKeepsTheButtonChecked)
{
    makeGroup(false, false);
    pressButton(0);
    pressButton(0);
    EXPECT_EQ(states(), (std::vector<int>{1, 0, 0}));
}

TEST_F(MultiCheckButtonTest, HoverPreviewCountsAsCheckedUntilTheMouseLeaves)
{
    makeGroup(false, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(buttons_[1], &enter);
    // The preview is a state of its own but borrows the "Checked" icon, hence green below, and the
    // group already counts the button as checked.
    EXPECT_EQ(buttons_[1]->state, 3);
    EXPECT_EQ(group_.checkedButton(), buttons_[1]);
    EXPECT_EQ(iconColour(buttons_[1]), QColor(Qt::green));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(buttons_[1], &leave);
    EXPECT_EQ(buttons_[1]->state, 0);
    EXPECT_EQ(group_.checkedButton(), nullptr);
    // A checked button shows no preview and keeps its state on leaving.
    pressButton(1);
    QApplication::sendEvent(buttons_[1], &enter);
    QApplication::sendEvent(buttons_[1], &leave);
    EXPECT_EQ(buttons_[1]->state, 1);
}

TEST_F(MultiCheckButtonTest, ButtonWithoutIconFolderChangesOnlyItsCheckedState)
{
    QCustomMultiCheckButton button;
    // Qt ignores setChecked() on a button that is not checkable, so isChecked() could not follow
    // the state without this.
    button.setCheckable(true);
    button.iconName = QStringLiteral("A");
    button.setState(1);
    EXPECT_TRUE(button.isChecked());
    EXPECT_TRUE(button.icon().isNull());
    button.uncheck();
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(button.state, 0);
}

TEST_F(MultiCheckButtonTest, GroupLookupsAndStateByName)
{
    makeGroup(false, true);
    EXPECT_EQ(group_.button(0), buttons_[0]);
    EXPECT_EQ(group_.button(3), nullptr);
    EXPECT_EQ(group_.button(-1), nullptr);
    // Setting a state by name reaches 2 even though this group was made without multi check; that
    // flag limits presses only.
    group_.setButtonState(QStringLiteral("C"), 2);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 2}));
    group_.uncheckAll();
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0}));
    // A button destroyed elsewhere leaves the group.
    delete buttons_[1];
    // Keeps buttons_ in step with the group, which has closed the gap itself: index 1 is now "C"
    // in both.
    buttons_.erase(buttons_.begin() + 1);
    EXPECT_EQ(group_.button(1), buttons_[1]);
    group_.clear();
    // A button does not change its state on a press by itself; the group does that, so after
    // clear() the state stays 0.
    pressButton(0);
    EXPECT_EQ(buttons_[0]->state, 0);  // no longer grouped
}

// Unlike in the fixture, the buttons are children of the group. The base class destructor deletes
// them once the group's own members are gone, so a dying button must not make the group touch its
// list.
TEST_F(MultiCheckButtonTest, GroupThatOwnsItsButtonsIsDestroyedCleanly)
{
    auto group = std::make_unique<QCustomMultiCheckButtonGroup>();
    for (int i = 0; i < 3; ++i) {
        group->addButton(new QCustomMultiCheckButton(group.get()), QStringLiteral("B%1").arg(i), false, true, true);
    }
    // The state is set on the button directly, and checkedButton() still finds it.
    group->button(1)->setState(1);
    EXPECT_EQ(group->checkedButton(), group->button(1));
    group.reset();  // the buttons go with the group, after its list
}

TEST_F(MultiCheckButtonTest, DraggableButtonDragsItsTextsAndCodeBeyondTheStartDistanceOnly)
{
    DraggablePushButton button;
    button.resize(30, 30);
    button.iconFolder = icons_.path();
    button.iconName = QStringLiteral("A");
    button.setIconSize(QSize(30, 30));
    // Assigning the folder and the name loads nothing by itself, so both are set before the state
    // change that picks the icon.
    button.setState(1);
    button.dragType = QStringLiteral("type");
    button.dragUid = QStringLiteral("uid");
    button.dragName = QStringLiteral("name");
    button.dragCode = 2;
    std::vector<QString> drags;
    QPoint hotSpot;
    QSize pictureSize;
    // Stands in for the real drag loop, which would block the test, and records what would have
    // been dragged.
    widgets::setDragRunner([&](QDrag& drag, Qt::DropActions supported, Qt::DropAction) {
        drags.push_back(drag.mimeData()->text());
        hotSpot = drag.hotSpot();
        pictureSize = drag.pixmap().size();
        EXPECT_EQ(supported, Qt::MoveAction);
        return Qt::MoveAction;
    });
    const int distance = QApplication::startDragDistance();
    widgets_test::press(&button, QPoint(5, 5));
    // One pixel short of the start distance: with a distance of 10 the move ends at x = 14, only 9
    // from the press.
    widgets_test::move(&button, QPoint(5 + distance - 1, 5), Qt::LeftButton);
    EXPECT_TRUE(drags.empty());
    // Far enough now, but no button is held, so this is plain hovering.
    widgets_test::move(&button, QPoint(5 + distance, 5), Qt::NoButton);
    EXPECT_TRUE(drags.empty());
    // The same position with a button held starts the drag, so the move without a button did not
    // discard the press point.
    widgets_test::move(&button, QPoint(5 + distance, 5), Qt::RightButton);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0], QStringLiteral("type;uid;name;2"));
    // The hot spot is the bottom-right corner of the 30 x 30 picture, not the point of the press
    // at (5, 5).
    EXPECT_EQ(hotSpot, QPoint(30, 30));
    EXPECT_EQ(pictureSize, QSize(30, 30));
}
