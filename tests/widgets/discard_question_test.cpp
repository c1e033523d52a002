// Escape on a dialog: it closes at once while nothing was typed (or what was typed is back as it was), and
// asks first while an input holds an edit; No keeps the dialog and the edit, Yes closes it as Cancel does.
#include "client/widgets/dialogs/discard_question.h"

#include "client/widgets/dialogs/modal_runner.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include <gtest/gtest.h>

namespace {

class DiscardQuestionTest : protected widgets_test::WithApp, public ::testing::Test {
protected:
    DiscardQuestionTest()
    {
        auto* layout = new QVBoxLayout(&dialog);
        name = new QLineEdit(&dialog);
        count = new QSpinBox(&dialog);
        count->setRange(0, 100);
        active = new QCheckBox(&dialog);
        layout->addWidget(name);
        layout->addWidget(count);
        layout->addWidget(active);
        DiscardQuestion& question = DiscardQuestion::watch(dialog);
        question.ask = [this] {
            ++asked;
            return answer;
        };
        QObject::connect(&dialog, &QDialog::rejected, [this] { ++rejected; });
    }

    void show() { dialog.show(); }

    void escape(QWidget* at) { QTest::keyClick(at, Qt::Key_Escape); }

    QDialog dialog;
    QLineEdit* name = nullptr;
    QSpinBox* count = nullptr;
    QCheckBox* active = nullptr;
    int asked = 0;
    bool answer = false;
    int rejected = 0;
};

TEST_F(DiscardQuestionTest, AnUntouchedDialogClosesOnEscapeWithoutAQuestion)
{
    // Filled by its owner before it shows: that is what the dialog holds, not an edit.
    name->setText(QStringLiteral("Door"));
    show();
    escape(name);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, AValueItsOwnerSetsAfterItShowsIsNoEdit)
{
    show();
    count->setValue(42);
    escape(count);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, TypedEditsAskAndNoKeepsTheDialogWithTheEdit)
{
    show();
    QTest::keyClicks(name, QStringLiteral("Gate"));
    escape(name);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rejected, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Gate"));
    answer = true;
    escape(name);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, EachKindOfInputCountsAsAnEdit)
{
    show();
    QTest::keyClick(count, Qt::Key_Up);
    EXPECT_TRUE(DiscardQuestion::watch(dialog).edited());
    QTest::keyClick(count, Qt::Key_Down);
    EXPECT_FALSE(DiscardQuestion::watch(dialog).edited());
    active->click();
    EXPECT_TRUE(DiscardQuestion::watch(dialog).edited());
    active->click();
    EXPECT_FALSE(DiscardQuestion::watch(dialog).edited());
}

TEST_F(DiscardQuestionTest, AnEditTypedBackIsNone)
{
    show();
    QTest::keyClicks(name, QStringLiteral("x"));
    QTest::keyClick(name, Qt::Key_Backspace);
    escape(name);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

TEST_F(DiscardQuestionTest, ARowAddedAfterTheFirstInputIsAnEdit)
{
    show();
    // The first input (a click that adds a row, say) takes what the dialog held.
    QTest::keyClick(name, Qt::Key_Home);
    auto* added = new QLineEdit(&dialog);
    dialog.layout()->addWidget(added);
    added->show();
    escape(name);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rejected, 0);
}

TEST_F(DiscardQuestionTest, ShownAgainItStartsFromWhatItHoldsThen)
{
    show();
    QTest::keyClicks(name, QStringLiteral("Gate"));
    dialog.hide();
    show();
    escape(name);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected, 1);
}

// The question's own box, as the program asks it: where it stands while it is shown, over a dialog at each
// place of the screen.
struct DiscardPlaceCase {
    const char* name;
    // The dialog's frame's top left in the screen's available area, as parts of the room left beside it.
    double across;
    double down;
};

void PrintTo(const DiscardPlaceCase& place, std::ostream* out)
{
    *out << place.name;
}

class DiscardQuestionPlaceTest : protected widgets_test::WithApp, public ::testing::TestWithParam<DiscardPlaceCase> {
protected:
    DiscardQuestionPlaceTest()
    {
        auto* layout = new QVBoxLayout(&dialog);
        name = new QLineEdit(&dialog);
        layout->addWidget(name);
        // The program's own question, asked in its own box.
        DiscardQuestion::watch(dialog);
    }

    QDialog dialog;
    QLineEdit* name = nullptr;
};

TEST_P(DiscardQuestionPlaceTest, TheQuestionStandsCentredOverTheDialogThatAsksAndInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    dialog.resize(300, 200);
    dialog.move(area.left() + static_cast<int>(GetParam().across * (area.width() - 300)),
                area.top() + static_cast<int>(GetParam().down * (area.height() - 200)));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QRect box;
    QWindow* owner = nullptr;
    int runs = 0;
    const modal_dialogs::ScopedModalRunner runner([&](QDialog& question) {
        ++runs;
        question.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&question));
        // Its layout settles its size after it shows; each posted relayout is taken.
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        box = question.frameGeometry();
        owner = question.windowHandle() != nullptr ? question.windowHandle()->transientParent() : nullptr;
        question.hide();
        return static_cast<int>(QMessageBox::No);
    });
    QTest::keyClicks(name, QStringLiteral("Gate"));
    QTest::keyClick(name, Qt::Key_Escape);
    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog";
    EXPECT_EQ(owner, dialog.windowHandle());
    EXPECT_TRUE(area.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    // Centred over the dialog where the screen leaves room for it; else as near as the screen lets it be.
    QRect wanted(QPoint(), box.size());
    wanted.moveCenter(dialog.frameGeometry().center());
    wanted.moveRight(std::min(wanted.right(), area.right()));
    wanted.moveBottom(std::min(wanted.bottom(), area.bottom()));
    wanted.moveLeft(std::max(wanted.left(), area.left()));
    wanted.moveTop(std::max(wanted.top(), area.top()));
    EXPECT_LE(std::abs(box.center().x() - wanted.center().x()), 1) << box.x() << " for " << wanted.x();
    EXPECT_LE(std::abs(box.center().y() - wanted.center().y()), 1) << box.y() << " for " << wanted.y();
}

// A dialog that belongs to a page of a window (a parent widget of its own) is asked over all the same.
TEST(DiscardQuestionOwned, TheQuestionStandsOverADialogWithAParentWidget)
{
    widgets_test::app();
    QWidget window;
    window.resize(700, 500);
    auto* page = new QWidget(&window);
    page->setGeometry(50, 50, 600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog dialog(page, Qt::Dialog | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    layout->addWidget(name);
    DiscardQuestion::watch(dialog);
    dialog.resize(400, 300);
    dialog.move(150, 120);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QRect box;
    const modal_dialogs::ScopedModalRunner runner([&](QDialog& question) {
        question.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&question));
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        box = question.frameGeometry();
        question.hide();
        return static_cast<int>(QMessageBox::No);
    });
    QTest::keyClicks(name, QStringLiteral("Gate"));
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_LE(std::abs(box.center().x() - dialog.frameGeometry().center().x()), 1)
        << box.x() << "," << box.y() << " over " << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
    EXPECT_LE(std::abs(box.center().y() - dialog.frameGeometry().center().y()), 1);
}

INSTANTIATE_TEST_SUITE_P(Places, DiscardQuestionPlaceTest,
                         ::testing::Values(DiscardPlaceCase{"Middle", 0.5, 0.5}, DiscardPlaceCase{"TopLeft", 0, 0},
                                           DiscardPlaceCase{"BottomRight", 1, 1},
                                           DiscardPlaceCase{"RightEdge", 1, 0.3}),
                         [](const ::testing::TestParamInfo<DiscardPlaceCase>& info) { return info.param.name; });

}  // namespace
